#include <unistd.h>

#include <exception>
#include <stdexcept>

#include "cli/arguments.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/disk_files.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"

DocumentOptions documentOptions(const Arguments& arguments) {
  DocumentOptions options;
  if (arguments.has("--cp437")) options.encoding = InputEncoding::cp437;
  options.title = arguments.value("--title");
  options.transliterate = arguments.has("--transliterate");
  options.text = arguments.has("--text");
  options.warn = [](const std::string& warning) { reportError("warning: " + warning); };
  return options;
}

DiskFileSink hostFiles(const Arguments& arguments, const std::string& directory) {
  std::array<PrintCommand, 2> printers;
  for (size_t port = 0; port < printers.size(); ++port) {
    std::string option = kPrintOptions[port];
    printers[port] = splitCommand(arguments.value(option).value_or("lp"));
    if (printers[port].empty()) throw UsageError(option + " needs a command");
  }
  return DiskFileSink(directory, std::move(printers));
}

void reportWriteFailures(const char* verb, const DiskFileSink& files) {
  const std::vector<std::string>& failures = files.failures();
  if (failures.empty()) return;
  std::string message = std::string(verb) + ": T " + failures.back();
  size_t earlier = failures.size() - 1;
  if (earlier == 1) message += " (one earlier write failed too)";
  if (earlier > 1) message += " (" + std::to_string(earlier) + " earlier writes failed too)";
  reportError(message);
}

std::string transliterationNote(const std::string& path, size_t changed) {
  return path + ": note: " + std::to_string(changed) +
         (changed == 1 ? " character" : " characters") +
         " changed to the nearest code page 437 or ASCII form (--transliterate)";
}

void loadDocumentOperand(const std::string& operand, const DocumentOptions& options,
                         HostMachine& machine) {
  if (operand == "-") {
    // Read only as far as a document can reach: a pipe may never end.
    std::vector<uint8_t> file =
        readDescriptorLimited(STDIN_FILENO, kStandardInputName, documentInputLimit(), "a document");
    machine.titleField = loadDocument(file, kStandardInputName, options, machine.segment);
  } else {
    machine.titleField = loadDocumentFile(operand, options, machine.segment);
  }
}

int reportingErrors(const char* verb, int (*body)(const std::vector<std::string>&),
                    const std::vector<std::string>& args) {
  try {
    return body(args);
  } catch (const UsageError& error) {
    reportError(std::string(verb) + ": " + error.what() + " (see 'mervalo " + verb + " --help')");
    return kExitUsage;
  } catch (const KeyScriptError& error) {
    reportError(error.what());  // it says which script, and where in it
    return kExitUsage;
  } catch (const std::exception& error) {
    reportError(error.what());
    return kExitFailure;
  }
}

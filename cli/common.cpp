#include <unistd.h>

#include <exception>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/disk_files.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"

DocumentOptions documentOptions(const ParsedArguments& arguments) {
  DocumentOptions options;
  if (arguments.has("--cp437")) options.encoding = InputEncoding::cp437;
  options.title = arguments.value("--title");
  options.transliterate = arguments.has("--transliterate");
  options.text = arguments.has("--text");
  options.warn = [](const std::string& warning) { reportError("warning: " + warning); };
  return options;
}

DiskFileSink hostFiles(const ParsedArguments& arguments, const std::string& directory) {
  std::array<PrintCommand, 2> printers;
  for (size_t port = 0; port < printers.size(); ++port) {
    printers[port] = splitCommand(arguments.value(kPrintOptions[port]).value_or("lp"));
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

int reportingErrors(std::string_view verb, const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& error) {
    std::string name(verb);
    reportError(name + ": " + error.what() + " (see 'mervalo " + name + " --help')");
    return kExitUsage;
  } catch (const KeyScriptError& error) {
    reportError(error.what());  // it says which script, and where in it
    return kExitUsage;
  } catch (const std::exception& error) {
    reportError(error.what());
    return kExitFailure;
  }
}

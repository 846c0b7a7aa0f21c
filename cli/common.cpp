/*
 * Turns a verb's parsed arguments into what the converter and the host work with, and turns
 * failures into messages and exit statuses. Options become a DocumentOptions and a DiskFileSink;
 * an operand becomes bytes with a display name and, for a regular file, an identity. A verb's body
 * runs inside reportingErrors, so a UsageError thrown while its options are read ends as a message
 * and kExitUsage.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/document_input.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/open_document.h"
#include "platform/host/disk_files.h"
#include "platform/host/file_reading.h"
#include "platform/host/key_script.h"
#include "text/encoding.h"

// extract passes false for `cp437Reads`, because there --cp437 chooses the bytes written, not how
// the input is read.
DocumentOptions documentOptions(const ParsedArguments& arguments, bool cp437Reads) {
  DocumentOptions options;
  if (cp437Reads && arguments.has(Option::cp437)) options.encoding = InputEncoding::cp437;
  options.characterSet = arguments.value(Option::encoding);
  if (options.characterSet) {
    if (options.encoding == InputEncoding::cp437) {
      throw UsageError("give --cp437 or --encoding, not both");
    }
    if (!knownCharset(*options.characterSet)) {
      throw UsageError(unknownCharacterSet(*options.characterSet));
    }
  }
  options.title = arguments.value(Option::title);
  options.transliterate = arguments.has(Option::transliterate);
  options.text = arguments.has(Option::text);
  options.plain = arguments.has(Option::plain);
  // The parser's tab stop check lets through only 1 to 80, so std::stoi has digits to read.
  if (std::optional<std::string> tabs = arguments.value(Option::tabs)) {
    options.tabStop = std::stoi(*tabs);
  }
  if (arguments.has(Option::ansi)) options.ansi = true;
  options.steadyColours = arguments.has(Option::steadyColours);
  options.brightBackgrounds = arguments.has(Option::brightBackgrounds);
  options.large = arguments.has(Option::large);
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

// One line however many writes failed: the latest in full, the earlier ones as a count. Three
// failures print the third and "(2 earlier writes failed too)".
void reportWriteFailures(const char* verb, const DiskFileSink& files) {
  const std::vector<std::string>& failures = files.failures();
  if (failures.empty()) return;
  std::string message = std::string(verb) + ": T " + failures.back();
  size_t earlier = failures.size() - 1;
  if (earlier == 1) message += " (one earlier write failed too)";
  if (earlier > 1) message += " (" + std::to_string(earlier) + " earlier writes failed too)";
  reportError(message);
}

namespace {

// A pipe, a terminal or a failed stat gives no identity; for a regular file, device and inode
// together identify it whatever path named it.
std::optional<FileIdentity> regularFileIdentity(int status, const struct stat& info) {
  if (status != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

std::string operandName(const std::string& operand) {
  return operand == "-" ? kStandardInputName : operand;
}

DocumentInput readDocumentOperand(const std::string& operand) {
  DocumentInput input;
  input.name = operandName(operand);
  struct stat info {};
  if (operand == "-") {
    // Standard input redirected from a regular file still gets that file's identity, since fstat
    // looks at the open descriptor.
    input.identity = regularFileIdentity(::fstat(STDIN_FILENO, &info), info);
    input.bytes = readDescriptorLimited(STDIN_FILENO, kStandardInputName, documentInputLimit(),
                                        documentInputWhat());
  } else {
    input.identity = regularFileIdentity(::stat(operand.c_str(), &info), info);
    input.bytes = readDocumentFile(operand);
  }
  return input;
}

// The handlers go from special to general: UsageError is a std::runtime_error, so behind
// std::exception it would lose its --help hint and return kExitFailure.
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
  } catch (const OutputFailure& error) {
    reportError(error.what());
    return kExitOutputFailed;
  } catch (const std::exception& error) {
    reportError(error.what());
    return kExitFailure;
  }
}

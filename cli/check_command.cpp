/*
 * Examines each operand and prints the diagnostics as text or JSON, ending with a status for the
 * gravest one. Each operand first becomes a FileReport, one that cannot be read included, so a
 * failed read does not stop the others. The printed report and the exit status are both drawn from
 * that one list, and quiet affects only the printing.
 */
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/diagnostic.h"
#include "converter/open_document.h"

namespace {

// Exit statuses of check, as linters have them.
constexpr int kClean = 0;
constexpr int kWarningsOnly = 1;
constexpr int kErrors = 2;  // also a file that cannot be read

struct FileReport {
  std::string name;
  std::vector<Diagnostic> found;
};

// A message that begins with the file's name, without it: the record names the file.
std::string aboutTheFile(const std::string& message, const std::string& name) {
  // With the name "a.txt", "a.txt: cannot read" becomes "cannot read"; a message without that
  // prefix stays whole.
  std::string prefix = name + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

FileReport checkOperand(const std::string& operand, const DocumentOptions& options) {
  DocumentInput input;
  try {
    input = readDocumentOperand(operand);
  } catch (const std::runtime_error& error) {
    // The failed read left input.name unset, so the name has to come from the operand.
    std::string name = operandName(operand);
    return {name, {{0, 0, Severity::error, aboutTheFile(error.what(), name)}}};
  }
  return {
      input.name,
      groupRepeated(openDocument(input.bytes, input.name, options, Opening::check).diagnostics)};
}

bool shown(const Diagnostic& diagnostic, bool quiet) {
  return !quiet || diagnostic.severity != Severity::note;
}

std::string reportText(const std::vector<FileReport>& reports, bool quiet) {
  std::string out;
  for (const FileReport& report : reports) {
    for (const Diagnostic& diagnostic : report.found) {
      if (shown(diagnostic, quiet)) out += formatDiagnostic(report.name, diagnostic) + "\n";
    }
  }
  return out;
}

std::string reportJson(const std::vector<FileReport>& reports, bool quiet) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const FileReport& report : reports) {
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    for (const Diagnostic& diagnostic : report.found) {
      if (!shown(diagnostic, quiet)) continue;
      nlohmann::ordered_json record;
      // This assignment replaces the whole record, so it must come before the other fields are
      // set.
      if (diagnostic.line > 0) record = {{"line", diagnostic.line}, {"column", diagnostic.column}};
      record["severity"] = severityName(diagnostic.severity);
      record["message"] = diagnostic.message;
      if (diagnostic.grouped > 0) {
        record["grouped"] = diagnostic.grouped;
        if (diagnostic.line > 0) record["lastLine"] = diagnostic.lastLine;
      }
      found.push_back(std::move(record));
    }
    // A file with nothing to show is still listed, with an empty array.
    files.push_back({{"file", report.name}, {"diagnostics", std::move(found)}});
  }
  return jsonText(nlohmann::ordered_json{{"files", std::move(files)}});
}

// An error ends the scan at once, but after a warning it goes on, as a later error outranks it: a
// warning and then an error give 2, notes alone give 0.
int exitStatus(const std::vector<FileReport>& reports) {
  int status = kClean;
  for (const FileReport& report : reports) {
    for (const Diagnostic& diagnostic : report.found) {
      if (diagnostic.severity == Severity::error) return kErrors;
      if (diagnostic.severity == Severity::warning) status = kWarningsOnly;
    }
  }
  return status;
}

}  // namespace

int runCheck(const ParsedArguments& arguments) {
  DocumentOptions options = documentOptions(arguments);
  options.warn = nullptr;  // what a build would warn of is among the records
  std::vector<FileReport> reports;
  for (const std::string& operand : arguments.operands()) {
    reports.push_back(checkOperand(operand, options));
  }
  bool quiet = arguments.has(Option::quiet);
  writeStandardOutput(arguments.has(Option::json) ? reportJson(reports, quiet)
                                                  : reportText(reports, quiet));
  return exitStatus(reports);
}

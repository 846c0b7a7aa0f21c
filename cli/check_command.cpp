#include <cstdio>

#include "cli/command_line.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"

namespace {

int check(const ParsedArguments& arguments) {
  DocumentInput input = readDocumentOperand(arguments.operands().front());
  const std::string& path = input.name;
  DocumentOptions options = documentOptions(arguments);
  ConvertedText converted = convertDocumentText(input.bytes, path, options);
  std::vector<Diagnostic> warnings = conversionDiagnostics(converted);
  std::string out;
  bool warned = false;
  for (const Diagnostic& warning : warnings) {
    out += formatWarning(path, warning) + "\n";
    warned = warned || warning.severity != Severity::note;
  }
  if (options.steadyColours) out += steadyColoursNote(path, converted) + "\n";
  if (converted.conversion.transliterated > 0) {
    out += transliterationNote(path, converted.conversion.transliterated) + "\n";
  }
  SizeUse use = sizeUse(converted.text);
  out += formatSizeUse(path, use) + "\n";
  writeStandardOutput(out);
  return !warned && use.used <= use.room ? kExitOk : kExitWarnings;
}

}  // namespace

int runCheck(const ParsedArguments& arguments) {
  return check(arguments);
}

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
  ConvertedText converted = convertDocumentText(input.bytes, path, documentOptions(arguments));
  std::vector<DocumentWarning> warnings = checkDocument(converted.text, converted.conversion);
  std::string out;
  for (const DocumentWarning& warning : warnings) out += formatWarning(path, warning) + "\n";
  if (converted.conversion.transliterated > 0) {
    out += transliterationNote(path, converted.conversion.transliterated) + "\n";
  }
  SizeUse use = sizeUse(converted.text);
  out += formatSizeUse(path, use) + "\n";
  writeStandardOutput(out);
  return warnings.empty() && use.used <= use.room ? kExitOk : kExitWarnings;
}

}  // namespace

int runCheck(const ParsedArguments& arguments) {
  return check(arguments);
}

#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"
#include "converter/packing.h"

int runBuild(const ParsedArguments& arguments) {
  std::optional<std::string> output = arguments.value(Option::output);
  DocumentInput file = readDocumentOperand(arguments.operands().front());
  const std::string& input = file.name;
  DocumentOptions options = documentOptions(arguments);
  BuiltDocument built = buildDocument(file.bytes, input, options);
  std::vector<Diagnostic> told = conversionDiagnostics(built.converted);
  if (options.steadyColours) told.push_back(steadyColoursNote(built.converted));
  if (built.converted.conversion.transliterated > 0) {
    told.push_back(transliterationNote(built.converted.conversion.transliterated));
  }
  for (const Diagnostic& diagnostic : told) {
    std::fprintf(stderr, "%s\n", formatDiagnostic(input, diagnostic).c_str());
  }
  writeOutput(*output,
              arguments.has(Option::pack) ? packExecutable(built.executable) : built.executable,
              file);
  return kExitOk;
}

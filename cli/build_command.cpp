#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"

namespace {

int build(const ParsedArguments& arguments) {
  std::optional<std::string> output = arguments.value("--output");
  DocumentInput file = readDocumentOperand(arguments.operands().front());
  const std::string& input = file.name;
  DocumentOptions options = documentOptions(arguments);
  BuiltDocument built = buildDocument(file.bytes, input, options);
  for (const Diagnostic& warning : conversionDiagnostics(built.converted)) {
    std::fprintf(stderr, "%s\n", formatWarning(input, warning).c_str());
  }
  if (options.steadyColours) {
    std::fprintf(stderr, "%s\n", steadyColoursNote(input, built.converted).c_str());
  }
  if (built.converted.conversion.transliterated > 0) {
    std::fprintf(stderr, "%s\n",
                 transliterationNote(input, built.converted.conversion.transliterated).c_str());
  }
  writeOutput(*output, built.executable, file);
  return kExitOk;
}

}  // namespace

int runBuild(const ParsedArguments& arguments) {
  return build(arguments);
}

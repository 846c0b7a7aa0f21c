/*
 * Turns one document into an executable: the operand is read and converted, its diagnostics go to
 * standard error, and the result, packed on request, is written to the output target.
 */
#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/open_document.h"
#include "converter/packing.h"

int runBuild(const ParsedArguments& arguments) {
  // Dereferenced below unchecked, so the caller must have ensured the option is present.
  std::optional<std::string> output = arguments.value(Option::output);
  DocumentInput file = readDocumentOperand(arguments.operands().front());
  const std::string& input = file.name;
  DocumentOptions options = documentOptions(arguments);
  OpenedDocument built = openDocument(file.bytes, input, options, Opening::build);
  for (const Diagnostic& diagnostic : groupRepeated(built.diagnostics)) {
    std::fprintf(stderr, "%s\n", formatDiagnostic(input, diagnostic).c_str());
  }
  writeOutput(*output,
              arguments.has(Option::pack) ? packExecutable(built.executable) : built.executable,
              file);
  return kExitOk;
}

#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_file.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"

namespace {

int build(const ParsedArguments& arguments) {
  std::optional<std::string> output = arguments.value("--output");
  const std::string& input = arguments.operands().front();
  BuiltDocument built = buildDocumentFromFile(input, documentOptions(arguments));
  for (const DocumentWarning& warning :
       checkDocument(built.converted.text, built.converted.conversion)) {
    std::fprintf(stderr, "%s\n", formatWarning(input, warning).c_str());
  }
  if (built.converted.conversion.transliterated > 0) {
    std::fprintf(stderr, "%s\n",
                 transliterationNote(input, built.converted.conversion.transliterated).c_str());
  }
  writeFileAtomically(*output, built.executable);
  return kExitOk;
}

}  // namespace

int runBuild(const ParsedArguments& arguments) {
  return build(arguments);
}

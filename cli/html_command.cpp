#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_file.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "converter/page.h"

namespace {

int html(const ParsedArguments& arguments) {
  std::optional<std::string> output = arguments.value("--output");
  Segment segment;
  Pos titleField =
      loadDocumentFile(arguments.operands().front(), documentOptions(arguments), segment);
  PageOptions options;
  options.brightBackgrounds = arguments.has("--bright-backgrounds");
  std::string page = makePage(segment, titleField, options);
  writeFileAtomically(*output,
                      std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  return kExitOk;
}

}  // namespace

int runHtml(const ParsedArguments& arguments) {
  return html(arguments);
}

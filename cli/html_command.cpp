#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "converter/page.h"

int runHtml(const ParsedArguments& arguments) {
  std::optional<std::string> output = arguments.value(Option::output);
  Segment segment;
  DocumentInput input = readDocumentOperand(arguments.operands().front());
  DocumentOptions document = documentOptions(arguments);
  Pos titleField = loadDocument(input.bytes, input.name, document, segment);
  PageOptions options;
  options.brightBackgrounds =
      documentViewer(input.bytes, input.name, document) == ViewerKind::brightBackgrounds;
  writeOutput(*output, makePage(segment, titleField, options), input);
  return kExitOk;
}

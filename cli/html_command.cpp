/*
 * Builds the web page for one document: reads and opens the operand, loads it into a Segment, and
 * writes the page made from that.
 */
#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/open_document.h"
#include "converter/page.h"

int runHtml(const ParsedArguments& arguments) {
  // Dereferenced below without a test: the option table demands --output of html.
  std::optional<std::string> output = arguments.value(Option::output);
  Segment segment;
  DocumentInput input = readDocumentOperand(arguments.operands().front());
  OpenedDocument document = openDocument(input.bytes, input.name, documentOptions(arguments));
  Pos titleField = loadDocument(document, segment);
  PageOptions options;
  options.brightBackgrounds = showsBrightBackgrounds(document.viewer);
  writeOutput(*output, makePage(segment, titleField, options), input);
  return kExitOk;
}

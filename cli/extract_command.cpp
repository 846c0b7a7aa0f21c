#include <cstdio>

#include "cli/command_line.h"
#include "cli/output_file.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "converter/extract.h"
#include "converter/loader.h"
#include "converter/stored_document.h"

namespace {

void warnOfInnerCrs(const std::string& path, const std::vector<int>& lines) {
  for (int line : lines) {
    reportError(path + ": line " + std::to_string(line) +
                " holds a CR inside it, which a text file cannot carry: built again, the line "
                "ends there (--cp437 keeps the bytes)");
  }
}

int extract(const ParsedArguments& arguments) {
  const std::string& path = arguments.operands().front();
  std::vector<uint8_t> file = readWholeFile(path);
  if (!looksLikeExecutable(file)) {
    throw LoadError(path + ": not an executable (extract reads the document out of one)");
  }
  StoredDocument stored = readStoredDocument(file, path);
  std::vector<uint8_t> out = stored.text;
  if (!arguments.has("--cp437")) {
    ExtractedText text = storedTextAsUtf8(stored.text);
    warnOfInnerCrs(path, text.linesWithInnerCr);
    out.assign(text.utf8.begin(), text.utf8.end());
  }
  std::optional<std::string> output = arguments.value("--output");
  if (output) {
    writeFileAtomically(*output, out);
  } else {
    writeStandardOutput(out);
  }
  return kExitOk;
}

}  // namespace

int runExtract(const ParsedArguments& arguments) {
  return extract(arguments);
}

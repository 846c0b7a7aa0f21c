#include <cstdio>

#include "cli/arguments.h"
#include "cli/output_file.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "converter/extract.h"
#include "converter/loader.h"
#include "converter/stored_document.h"

namespace {

constexpr const char* kHelp = R"(usage: mervalo extract FILE.EXE [-o OUTPUT] [--cp437]

Writes the document that FILE.EXE carries as a text file: UTF-8 with LF line
ends and the markup as it is stored, so that 'mervalo build' of that file with
the same title (see 'mervalo info') makes the same executable again, byte for
byte. Executables of other builds are read too, wherever their viewer puts the
document, as long as the document itself has this layout.

  -o, --output OUTPUT  the text file to write (written whole, or not at all);
                       default: standard output
  --cp437              write the bytes as stored: code page 437, CR LF line
                       ends (build it again with --cp437)
)";

void warnOfInnerCrs(const std::string& path, const std::vector<int>& lines) {
  for (int line : lines) {
    reportError(path + ": line " + std::to_string(line) +
                " holds a CR inside it, which a text file cannot carry: built again, the line "
                "ends there (--cp437 keeps the bytes)");
  }
}

int extract(const std::vector<std::string>& args) {
  Arguments arguments(args,
                      {{"-o", true}, {"--output", true}, {"--cp437", false}, {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE.EXE");
  if (arguments.has("-o") && arguments.has("--output")) throw UsageError("give -o only once");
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
  std::optional<std::string> output = arguments.value("-o");
  if (!output) output = arguments.value("--output");
  if (output) {
    writeFileAtomically(*output, out);
  } else {
    writeStandardOutput(out);
  }
  return kExitOk;
}

}  // namespace

int runExtract(const std::vector<std::string>& args) {
  return reportingErrors("extract", extract, args);
}

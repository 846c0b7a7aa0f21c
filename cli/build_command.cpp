#include <cstdio>

#include "cli/arguments.h"
#include "cli/output_file.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo build INPUT -o OUTPUT [--title TEXT] [--cp437] [--transliterate]
                            [--text]

Makes OUTPUT, a DOS executable that shows the text of INPUT when it is run.

  -o, --output OUTPUT  the executable to write (written whole, or not at all)
  --title TEXT         the title row, centred (default: INPUT's file name);
                       at most 80 characters
  --cp437              INPUT is in code page 437 already; take its bytes as they
                       are (default: INPUT is UTF-8 and is converted to 437)
  --transliterate      write the typography that 437 lacks (curly quotes,
                       dashes, the ellipsis, special spaces and the like) in its
                       nearest 437 or ASCII form, and say how many characters
                       changed; without it, such characters are errors
  --text               INPUT is text even though it begins with "MZ", as a DOS
                       executable does (without it, such an INPUT is refused)

OUTPUT is written to a temporary file beside it, then renamed, so that it is
either the whole new executable or as it was; a symbolic link is followed, and
the file it names replaced (the link stays). A device or a FIFO (/dev/stdout, a
pipe) is written straight into; a directory is refused. A new OUTPUT gets the
mode 0666 less the umask.

Lines may end with LF, CR LF or CR. The document, the viewer and its stack
share one 64 KiB segment; a document too large for it is refused. The
warnings of 'mervalo check' are printed on standard error, and the executable
is made all the same.

Markup in the text: ~1f sets the colour (background, foreground in hex),
~~ shows a tilde, ~#1 to ~#0 mark bookmarks for F1 to F10.
)";

int build(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"-o", true},
                             {"--output", true},
                             {"--title", true},
                             {"--cp437", false},
                             {"--transliterate", false},
                             {"--text", false},
                             {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one INPUT file");
  std::optional<std::string> output = arguments.value("-o");
  if (!output) output = arguments.value("--output");
  if (!output) throw UsageError("give the executable to write with -o OUTPUT");
  if (arguments.has("-o") && arguments.has("--output")) throw UsageError("give -o only once");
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

int runBuild(const std::vector<std::string>& args) {
  return reportingErrors("build", build, args);
}

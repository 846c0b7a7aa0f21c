#include <cstdio>

#include "cli/arguments.h"
#include "cli/output_file.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "converter/page.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo html FILE -o PAGE [--bright-backgrounds] [--title TEXT] [--cp437]

Writes PAGE, one HTML file that shows FILE as the DOS executable does: the
80 x 25 screen, the same keys, and Esc to end, which leaves the page on the
screen. The page runs the viewer itself, compiled for WebAssembly, and needs
nothing else: open it from disk in a current browser, or put it on a web site.

  -o, --output PAGE     the page to write (written whole, or not at all)
  --bright-backgrounds  show bit 7 of a colour as a bright background (default:
                        blinking, as the PC's text mode starts)
  --title TEXT, --cp437
                        as for build, when FILE is a text file

T writes the document as a download under the name typed; LPT1 and LPT2 open
the browser's print dialog for it.

FILE is an executable made by build, or a text file, converted exactly as build
converts it.
)";

int html(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"-o", true},
                             {"--output", true},
                             {"--bright-backgrounds", false},
                             {"--title", true},
                             {"--cp437", false},
                             {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE");
  if (arguments.has("-o") && arguments.has("--output")) throw UsageError("give -o only once");
  std::optional<std::string> output = arguments.value("-o");
  if (!output) output = arguments.value("--output");
  if (!output) throw UsageError("give the page to write with -o PAGE");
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

int runHtml(const std::vector<std::string>& args) {
  return reportingErrors("html", html, args);
}

#include <unistd.h>

#include <cstdio>

#include "cli/arguments.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/machine.h"
#include "platform/terminal/terminal_view.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo view FILE [--bright-backgrounds] [--title TEXT] [--cp437]

Shows FILE in this terminal with the viewer the executable carries, as it runs
under DOS: the 80 x 25 screen at the top left, the same keys, and Esc to end,
which leaves the page above the shell's prompt. The terminal must be at least
80 x 25.

  --bright-backgrounds  show bit 7 of a colour as a bright background (default:
                        blinking, as the PC's text mode starts)
  --title TEXT, --cp437
                        as for build, when FILE is a text file

FILE is an executable made by build, or a text file, converted exactly as build
converts it.
)";

int view(const std::vector<std::string>& args) {
  Arguments arguments(
      args,
      {{"--bright-backgrounds", false}, {"--title", true}, {"--cp437", false}, {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE");
  if (!isatty(STDOUT_FILENO)) {
    reportError(
        "view: standard output is not a terminal; to print the screen as text, use "
        "'mervalo screen FILE'");
    return kExitUsage;
  }
  const std::string& path = arguments.operands().front();
  HostMachine machine;
  machine.titleField = loadDocumentFile(path, documentOptions(arguments), machine.segment);
  MemoryFileSink files;  // writing the document out is not offered here yet
  machine.files = &files;
  viewInTerminal(machine,
                 arguments.has("--bright-backgrounds") ? HighBit::brightBackground : HighBit::blink,
                 runViewer);
  return kExitOk;
}

}  // namespace

int runView(const std::vector<std::string>& args) {
  return reportingErrors("view", view, args);
}

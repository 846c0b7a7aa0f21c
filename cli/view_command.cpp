#include <unistd.h>

#include <cstdio>
#include <set>

#include "cli/arguments.h"
#include "cli/verbs.h"
#include "cli/view_watch.h"
#include "converter/document_file.h"
#include "platform/host/disk_files.h"
#include "platform/host/machine.h"
#include "platform/terminal/terminal_view.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo view FILE [--watch] [--rows 24|25] [--bright-backgrounds]
                    [--lpt1 COMMAND] [--lpt2 COMMAND] [--title TEXT] [--cp437]
                    [--transliterate] [--text]

Shows FILE in this terminal with the viewer the executable carries, as it runs
under DOS: the 80 x 25 screen at the top left, the same keys, and Esc to end,
which leaves the page above the shell's prompt. On a terminal of 24 rows, rows
1-24 show (the text and the status row) and the title goes to the window title
where the terminal has one. Ctrl+Z suspends, Ctrl+L redraws the terminal.

  --watch               read FILE again whenever it changes on disk, and show it
                        at the same line and column where the new text still
                        has them; while it does not build, the error is shown in
                        place of the page
  --rows 24|25          24: always rows 1-24; 25: all rows, so the terminal must
                        have 25 (default: 25 where the terminal has them)
  --bright-backgrounds  show bit 7 of a colour as a bright background (default:
                        blinking, as the PC's text mode starts)
  --lpt1 COMMAND, --lpt2 COMMAND
                        what T runs to print to LPT1 (or PRN) and to LPT2, the
                        document text on its standard input: a program and its
                        arguments, split at spaces and run without a shell
                        (default: lp)
  --title TEXT, --cp437, --transliterate, --text
                        as for build, when FILE is a text file

FILE is an executable made by build, or a text file, converted exactly as build
converts it; - reads it from standard input (titled "stdin" unless --title
says otherwise), and the keys still come from the terminal.

T writes the document text, as the executable stores it (markup and CR LF
line ends included), to the file whose name is typed: a path, relative to the
current directory. An existing file is replaced whole, or written over in
place where its directory cannot be written; a file without write permission
is left as it is, also for root; a symbolic link is written through, and a
FIFO or a device is written into. LPT1 and LPT2 (in any case, with a colon or
an extension; PRN is LPT1) print instead. What T could not write is said on
stderr when the viewer ends.
)";

int view(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"--watch", false},
                             {"--rows", true},
                             {"--bright-backgrounds", false},
                             {"--lpt1", true},
                             {"--lpt2", true},
                             {"--title", true},
                             {"--cp437", false},
                             {"--transliterate", false},
                             {"--text", false},
                             {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE");
  TerminalViewOptions options;
  if (arguments.has("--bright-backgrounds")) options.highBit = HighBit::brightBackground;
  if (std::optional<std::string> rows = arguments.value("--rows")) {
    if (*rows != "24" && *rows != "25") throw UsageError("--rows takes 24 or 25");
    options.rows = std::stoi(*rows);
  }
  if (!isatty(STDOUT_FILENO)) {
    reportError(
        "view: standard output is not a terminal; to print the screen as text, use "
        "'mervalo screen FILE'");
    return kExitUsage;
  }
  const std::string& path = arguments.operands().front();
  // Warnings are said once the viewer has ended, like the write failures: until then the
  // terminal is the viewer's screen. A file watched may say the same one at every reading.
  DocumentOptions document = documentOptions(arguments);
  std::set<std::string> warnings;
  document.warn = [&](const std::string& warning) { warnings.insert(warning); };
  DiskFileSink files = hostFiles(arguments, "");
  if (arguments.has("--watch")) {
    if (path == "-") throw UsageError("--watch needs a file: standard input cannot change");
    viewWatching(path, document, options, files);
  } else {
    HostMachine machine;
    loadDocumentOperand(path, document, machine);
    machine.files = &files;
    viewInTerminal(machine, options, runViewer);
  }
  reportWriteFailures("view", files);
  for (const std::string& warning : warnings) reportError("warning: " + warning);
  return kExitOk;
}

}  // namespace

int runView(const std::vector<std::string>& args) {
  return reportingErrors("view", view, args);
}

#include <unistd.h>

#include <cstdio>
#include <set>

#include "cli/command_line.h"
#include "cli/verbs.h"
#include "cli/view_watch.h"
#include "converter/open_document.h"
#include "platform/host/disk_files.h"
#include "platform/host/machine.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/terminal_view.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// As the viewer says itself: no command's prompt is open.
bool waitsForCommand() {
  return viewer.mode == kOnPage;
}

TerminalViewOptions terminalOptions(const ParsedArguments& arguments) {
  TerminalViewOptions options;
  if (arguments.has(Option::brightBackgrounds)) options.highBit = HighBit::brightBackground;
  if (std::optional<std::string> rows = arguments.value(Option::rows)) {
    options.rows = std::stoi(*rows);
  }
  options.lessKeys = arguments.has(Option::lessKeys);
  options.waitsForCommand = waitsForCommand;
  options.mouse = arguments.has(Option::mouse);
  if (std::optional<std::string> line = arguments.value(Option::line)) {
    options.openingKeys = goToLineWords(std::stoi(*line));
  }
  return options;
}

}  // namespace

int runView(const ParsedArguments& arguments) {
  TerminalViewOptions options = terminalOptions(arguments);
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
  if (arguments.has(Option::watch)) {
    if (path == "-") throw UsageError("--watch needs a file: standard input cannot change");
    viewWatching(path, document, options, files);
  } else {
    HostMachine machine(Segment::unfilled);  // loaded just below
    DocumentInput input = readDocumentOperand(path);
    OpenedDocument opened = openDocument(input.bytes, input.name, document);
    machine.titleField = loadDocument(opened, machine.segment);
    if (opened.viewer == ViewerKind::brightBackgrounds) {
      options.highBit = HighBit::brightBackground;
    }
    machine.files = &files;
    viewInTerminal(machine, options, runViewer);
  }
  reportWriteFailures("view", files);
  for (const std::string& warning : warnings) reportError("warning: " + warning);
  return kExitOk;
}

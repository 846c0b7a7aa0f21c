#include <stdio_ext.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "cli/view_watch.h"
#include "converter/document_file.h"
#include "converter/extract.h"
#include "platform/host/disk_files.h"
#include "platform/host/machine.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/terminal_view.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// The viewer waits for a command when its status row shows the status text, whatever the
// digits say, and the cursor rests on the row's last cell, where drawing it leaves the
// cursor; F and N print their prompts over the row, and T moves the cursor to its field.
bool waitsForCommand(const CellScreen& cells) {
  CursorPos cursor = cells.cursor();
  if (cursor.row != kStatusRow || cursor.column != kScreenColumns - 1) return false;
  for (int column = 0; column < kScreenColumns; ++column) {
    uint8_t shown = cells.cell(kStatusRow, column).character;
    uint8_t text = kStatusTemplate.cells[column];
    bool digit = text == '0' && shown >= '0' && shown <= '9';
    if (shown != text && !digit) return false;
  }
  return true;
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

// With its output into a pipe or a file, view writes the document's text as extract does, so
// that `mervalo view FILE | head` shows its first lines, as a pager's output does there.
int writeText(const std::string& operand, const DocumentOptions& document) {
  DocumentInput input = readDocumentOperand(operand);
  StoredDocument stored = storedDocument(input.bytes, input.name, document);
  ExtractedText text = storedTextAsUtf8(stored.text);
  // A reader that has seen enough and closes the pipe ends the text, not in a failure.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    writeOutput("-", std::vector<uint8_t>(text.utf8.begin(), text.utf8.end()), input);
  } catch (const StandardOutputClosed&) {
    __fpurge(stdout);  // what the reader will never read
    std::clearerr(stdout);
  }
  return kExitOk;
}

}  // namespace

int runView(const ParsedArguments& arguments) {
  TerminalViewOptions options = terminalOptions(arguments);
  const std::string& path = arguments.operands().front();
  DocumentOptions document = documentOptions(arguments);
  if (!isatty(STDOUT_FILENO)) return writeText(path, document);
  // Warnings are said once the viewer has ended, like the write failures: until then the
  // terminal is the viewer's screen. A file watched may say the same one at every reading.
  std::set<std::string> warnings;
  document.warn = [&](const std::string& warning) { warnings.insert(warning); };
  DiskFileSink files = hostFiles(arguments, "");
  if (arguments.has(Option::watch)) {
    if (path == "-") throw UsageError("--watch needs a file: standard input cannot change");
    viewWatching(path, document, options, files);
  } else {
    HostMachine machine;
    DocumentInput input = loadDocumentOperand(path, document, machine);
    if (documentViewer(input.bytes, input.name, document) == ViewerKind::brightBackgrounds) {
      options.highBit = HighBit::brightBackground;
    }
    machine.files = &files;
    viewInTerminal(machine, options, runViewer);
  }
  reportWriteFailures("view", files);
  for (const std::string& warning : warnings) reportError("warning: " + warning);
  return kExitOk;
}

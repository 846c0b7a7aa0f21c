#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "cli/view_watch.h"
#include "converter/extract.h"
#include "converter/open_document.h"
#include "document/document.h"
#include "platform/host/disk_files.h"
#include "platform/host/keyboard.h"
#include "platform/host/machine.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/terminal_view.h"
#include "viewer/facts.h"
#include "viewer/search.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// As the viewer says itself: no command's prompt is open.
bool waitsForCommand() {
  return viewer.mode == kOnPage;
}

// What the viewer reads first for --line's value: Go to line for a number, End for G, and
// F for /TEXT, its field emptied (Home) before the text.
std::vector<uint16_t> openingWords(const std::string& value) {
  if (value == "G") return {*keyForName("End")};
  if (!value.starts_with('/')) return goToLineWords(std::stoi(value));
  std::vector<uint16_t> words = {*keyForCharacter('F'), *keyForName("Home")};
  for (char c : value.substr(1)) words.push_back(*keyForCharacter(c));
  words.push_back(*keyForName("Enter"));
  return words;
}

// The document of the machine the viewer runs on, as less's keys ask about it.
LessPlace lessPlace() {
  int lines = entryCount() - 1;
  int first = std::min<int>(topLine(), lines);
  int last = std::min<int>(topLine() + kWindowRows, lines);
  return LessPlace{first + 1, last, lines,
                   static_cast<long>(lineStart(static_cast<int16_t>(last)) - textStart()),
                   static_cast<long>(textLength())};
}

std::optional<int> lessFind(const std::string& text, int from, int step) {
  setSearchText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
  int16_t line = findLineStepping(static_cast<int16_t>(from), static_cast<int8_t>(step));
  if (line == kNotFound) return std::nullopt;
  return line;
}

LessDocument lessDocument(const std::string& path) {
  return LessDocument{
      [name = operandName(path)] { return name; },
      [file = path == "-" ? "" : path] { return file; },
      [] { return static_cast<int>(topLine()); },
      [] { return entryCount() - 1; },
      lessPlace,
      lessFind,
      {},
  };
}

TerminalViewOptions terminalOptions(const ParsedArguments& arguments) {
  TerminalViewOptions options;
  if (arguments.has(Option::brightBackgrounds)) options.highBit = HighBit::brightBackground;
  if (std::optional<std::string> rows = arguments.value(Option::rows)) {
    options.rows = std::stoi(*rows);
  }
  options.lessKeys = arguments.has(Option::lessKeys);
  if (arguments.has(Option::lineNumbers) && !options.lessKeys) {
    throw UsageError("--line-numbers is a mode of --less-keys; give both");
  }
  options.lineNumbers = arguments.has(Option::lineNumbers);
  options.waitsForCommand = waitsForCommand;
  const std::string& path = arguments.operands().front();
  options.lessDocument = lessDocument(path);
  options.mouse = arguments.has(Option::mouse);
  if (std::optional<std::string> line = arguments.value(Option::line)) {
    options.openingKeys = openingWords(*line);
    if (line->starts_with('/')) options.lessPattern = line->substr(1);
  }
  return options;
}

// With its output into a pipe or a file, view writes the text of each FILE in turn as extract
// does, so that `mervalo view FILE | head` shows its first lines, as a pager's output does
// there.
int writeTexts(const std::vector<std::string>& operands, const DocumentOptions& document) {
  // A reader that has seen enough and closes the pipe ends the text, not in a failure.
  std::signal(SIGPIPE, SIG_IGN);
  for (const std::string& operand : operands) {
    DocumentInput input = readDocumentOperand(operand);
    StoredDocument stored = storedDocument(openDocument(input.bytes, input.name, document));
    ExtractedText text = storedTextAsUtf8(stored.text);
    try {
      writeOutput("-", std::vector<uint8_t>(text.utf8.begin(), text.utf8.end()), input);
    } catch (const StandardOutputClosed&) {
      dropUnreadStandardOutput();
      break;
    }
  }
  return kExitOk;
}

// The FILEs of one view, shown one at a time: less's :n and :p ready the next or the previous
// one while the viewer runs, and it is shown once the viewer has ended.
class FileList {
 public:
  FileList(std::vector<std::string> paths, DocumentOptions document)
      : paths_(std::move(paths)), document_(std::move(document)) {}

  const std::string& current() const { return paths_[static_cast<size_t>(current_)]; }

  bool ready(int step, std::string& message) {
    int target = current_ + step;
    if (target < 0 || target >= static_cast<int>(paths_.size())) {
      message = step > 0 ? "No next file" : "No previous file";
      return false;
    }
    const std::string& path = paths_[static_cast<size_t>(target)];
    auto segment = std::make_unique<Segment>();
    try {
      DocumentInput input = readDocumentOperand(path);
      Pos title = loadDocument(openDocument(input.bytes, input.name, document_), *segment);
      readied_ = Readied{target, std::move(segment), title};
    } catch (const std::exception& failure) {
      message = failure.what();
      return false;
    }
    message = operandName(path) + " (file " + std::to_string(target + 1) + " of " +
              std::to_string(paths_.size()) + ")";
    return true;
  }

  // The viewer on the first FILE, loaded already, then on each one readied, until it ends
  // with none readied.
  void run(HostMachine& machine) {
    for (;;) {
      runViewer();
      if (!readied_) return;
      machine.segment = *readied_->segment;
      machine.titleField = readied_->title;
      current_ = readied_->index;
      readied_.reset();
    }
  }

 private:
  struct Readied {
    int index;
    std::unique_ptr<Segment> segment;
    Pos title;
  };

  std::vector<std::string> paths_;
  DocumentOptions document_;
  int current_ = 0;
  std::optional<Readied> readied_;
};

// Several FILEs are gone through with less's :n and :p, each read as it is shown.
void checkSeveralFiles(const ParsedArguments& arguments) {
  const std::vector<std::string>& paths = arguments.operands();
  if (paths.size() < 2) return;
  if (!arguments.has(Option::lessKeys)) {
    throw UsageError("several FILEs are gone through with less's :n and :p: give --less-keys");
  }
  if (arguments.has(Option::watch)) throw UsageError("--watch takes one FILE");
  if (std::find(paths.begin(), paths.end(), "-") != paths.end()) {
    throw UsageError("standard input can only be the one FILE");
  }
}

}  // namespace

int runView(const ParsedArguments& arguments) {
  checkSeveralFiles(arguments);
  TerminalViewOptions options = terminalOptions(arguments);
  const std::string& path = arguments.operands().front();
  DocumentOptions document = documentOptions(arguments);
  if (!isatty(STDOUT_FILENO)) return writeTexts(arguments.operands(), document);
  // Warnings are said once the viewer has ended, like the write failures: until then the
  // terminal is the viewer's screen. A file watched may say the same one at every reading.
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
    if (showsBrightBackgrounds(opened.viewer)) {
      options.highBit = HighBit::brightBackground;
    }
    machine.files = &files;
    FileList list(arguments.operands(), document);
    if (arguments.operands().size() > 1) {
      options.lessDocument.name = [&] { return operandName(list.current()); };
      options.lessDocument.path = [&] { return list.current(); };
      options.lessDocument.switchFile = [&](int step, std::string& message) {
        return list.ready(step, message);
      };
    }
    viewInTerminal(machine, options, [&] { list.run(machine); });
  }
  reportWriteFailures("view", files);
  for (const std::string& warning : warnings) reportError("warning: " + warning);
  return kExitOk;
}

// `mervalo view` run in a tmux pane by the tests, and what the pane must show: the host
// viewer's cell screen after the same keys, in the colours the terminal type gives them.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/open_document.h"
#include "platform/host/cell_screen.h"
#include "platform/terminal/terminal_colours.h"
#include "tests/support/temporary_directory.h"
#include "tests/tmux/tmux_pane.h"

inline const std::string kMervalo = MERVALO_BINARY;
inline const std::string kSample = MERVALO_SAMPLE;

inline constexpr int kRows = CellScreen::kRows;
inline constexpr int kColumns = CellScreen::kColumns;

// A key as tmux types it into the pane, and the word a PC keyboard gives for it.
struct Key {
  std::string tmux;
  uint16_t word;
};

Key named(const std::string& tmux, std::string_view bios);
Key typed(char c);

// The host viewer's screen when it waits after `keys` (or ends on them).
CellScreen hostScreen(const std::string& path, const DocumentOptions& options,
                      const std::vector<Key>& keys);

struct Look {
  ColourDepth depth = ColourDepth::sixteen;
  HighBit highBit = HighBit::blink;
  // Under a terminal type that erases in colour (bce), the viewer erases blanks, and tmux's
  // capture leaves erased cells out at the end of a row: those can only be taken as blank.
  bool erasedCellsUnseen = false;
};

PaneRows expectedRows(const CellScreen& screen, int rows, Look look);

// The first few cells where `shown` differs from `expected` (which may cover only the top
// rows), or "" when none does.
std::string differences(const PaneRows& expected, const PaneRows& shown,
                        bool erasedCellsUnseen = false);

// The pane's rows, trailing blanks dropped, joined by spaces: a message as the user reads it
// across the lines it was broken into.
std::string paneWords(TmuxPane& pane);
std::string waitForWords(TmuxPane& pane, const std::string& wanted);

// A directory of fixture documents for one test.
class Fixtures {
 public:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  TemporaryDirectory dir_{"mervalo-view"};
};

// How `mervalo view` is started in a pane: the document, options, pane size, environment,
// and what feeds its standard input.
struct PaneRun {
  std::string path;
  std::vector<std::string> options = {};
  int columns = kColumns;
  int rows = kRows;
  std::string environment = "";
  bool piped = false;  // the document comes through a pipe, as `view -`
};

// `mervalo view` on one document in a pane; the shell's stand-in prints the exit status
// where the prompt would come, and the pane stays open after the command.
class ViewInPane {
 public:
  explicit ViewInPane(PaneRun run)
      : run_(std::move(run)),
        documentOptions_(optionsFrom(run_)),
        pane_(run_.columns, run_.rows, command(run_)) {}
  ViewInPane(std::string path, std::vector<std::string> options = {}, int columns = kColumns,
             int rows = kRows, std::string environment = "")
      : ViewInPane(
            PaneRun{std::move(path), std::move(options), columns, rows, std::move(environment)}) {}

  TmuxPane& pane() { return pane_; }
  const std::vector<Key>& typedKeys() const { return keys_; }

  // Keys typed before the viewer has set the terminal up may be lost: wait for a screen
  // first.
  void press(const Key& key) {
    keys_.push_back(key);
    pane_.sendKeys({key.tmux});
  }

  // A key that types other key words than a PC's (one of less's, say): `pcKeys` are what
  // the viewer should read for it, perhaps none.
  void pressAs(const std::string& tmux, const std::vector<Key>& pcKeys) {
    keys_.insert(keys_.end(), pcKeys.begin(), pcKeys.end());
    pane_.sendKeys({tmux});
  }

  // Key words the viewer should read that came another way than through this pane's keys
  // (the mouse).
  void expectKeys(const std::vector<Key>& pcKeys) {
    keys_.insert(keys_.end(), pcKeys.begin(), pcKeys.end());
  }

  // Waits until the pane shows the host viewer's screen after the keys pressed so far,
  // cursor included, from PC row `firstRow` on; returns what still differed if it never
  // does.
  std::string showsHostScreen(Look look = {}, int firstRow = 0) {
    CellScreen expected = hostScreen(run_.path, documentOptions_, keys_);
    PaneRows rows = expectedRows(expected, kRows, look);
    rows.erase(rows.begin(), rows.begin() + firstRow);
    PaneCursor cursor{expected.cursor().row - firstRow, expected.cursor().column};
    return waitFor([&] {
      std::string problem = differences(rows, pane_.cells(), look.erasedCellsUnseen);
      PaneCursor shown = pane_.cursor();
      if (problem.empty() && shown != cursor) {
        problem = "cursor at " + std::to_string(shown.row) + "," + std::to_string(shown.column) +
                  ", expected " + std::to_string(cursor.row) + "," + std::to_string(cursor.column);
      }
      return problem.empty()
                 ? problem
                 : problem + "expected:\n" + paneText(rows) + "shown:\n" + paneText(pane_.cells());
    });
  }

  const std::string& path() const { return run_.path; }
  const DocumentOptions& documentOptions() const { return documentOptions_; }

 private:
  static DocumentOptions optionsFrom(const PaneRun& run) {
    DocumentOptions document;
    for (size_t k = 0; k < run.options.size(); ++k) {
      if (run.options[k] == "--cp437") document.encoding = InputEncoding::cp437;
      if (run.options[k] == "--title") document.title = run.options[k + 1];
    }
    if (run.piped && !document.title) document.title = "stdin";
    return document;
  }

  static std::string command(const PaneRun& run) {
    std::string line = run.piped ? "cat " + shellQuoted(run.path) + " | " : std::string();
    line.append(run.environment).append(" ").append(shellQuoted(kMervalo)).append(" view ");
    line.append(run.piped ? std::string("-") : shellQuoted(run.path));
    for (const std::string& option : run.options) line.append(" ").append(shellQuoted(option));
    return line + "; printf 'status %s' $?; exec sleep 600";
  }

  PaneRun run_;
  DocumentOptions documentOptions_;
  std::vector<Key> keys_;
  TmuxPane pane_;
};

// `mervalo view` on the sample, started as a job of an interactive shell in a pane, for
// what job control does to it.
class ViewAsJob {
 public:
  ViewAsJob() : pane_(kColumns, kRows, "PS1='$ ' exec bash --norc --noprofile -i") {}

  TmuxPane& pane() { return pane_; }

  // Waits for the shell's prompt, then starts the viewer by the command line, `after` run
  // once it has ended.
  std::string start(const std::string& after = "") {
    std::string problem = waitForRow(pane_, 0, "$");
    if (problem.empty()) {
      pane_.sendKeys({shellQuoted(kMervalo) + " view " + shellQuoted(kSample) + after, "Enter"});
    }
    return problem;
  }

  void press(const Key& key) {
    keys_.push_back(key);
    pane_.sendKeys({key.tmux});
  }

  // Waits until the pane's rows are the host viewer's after the keys pressed so far.
  std::string shows() {
    PaneRows rows = expectedRows(hostScreen(kSample, {}, keys_), kRows, {});
    return waitFor([&] { return differences(rows, pane_.cells()); });
  }

 private:
  TmuxPane pane_;
  std::vector<Key> keys_;
};

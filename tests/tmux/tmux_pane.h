// A tmux pane as a terminal a test can type into and look at: its cells with their
// colours as tmux shows them, and its cursor.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One cell as the pane shows it. Colours are terminal colour numbers (0-15, or 16-255),
// -1 for the terminal's own.
struct PaneCell {
  std::string glyph = " ";  // UTF-8
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const PaneCell&) const = default;
};

using PaneRows = std::vector<std::vector<PaneCell>>;

// What `capture-pane -p -e -N` prints, as rows of cells: SGR sequences set the rendition
// of the characters that follow, on this row and the next ones.
PaneRows parseCapture(const std::string& captured);

// Each row's glyphs as one string, for messages and for looking for text.
std::string paneText(const PaneRows& rows);

struct PaneCursor {
  int row;
  int column;
  bool operator==(const PaneCursor&) const = default;
};

// A detached session on a tmux server of its own (its own socket), so tests can run side by
// side; the server ends with the object.
class TmuxPane {
 public:
  // Runs `command` with sh in a pane of `columns` x `rows`.
  TmuxPane(int columns, int rows, const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Keys by tmux's names: Down, PageDown, C-n, M-n, S-Down, F5, BSpace, Escape, 3.
  void sendKeys(const std::vector<std::string>& keys);
  void resize(int columns, int rows);

  PaneRows cells();
  PaneCursor cursor();
  bool alternateScreen();
  std::string title();
  // The pane's terminal device, for writing into it from outside.
  std::string tty();
  // A format of tmux's display-message for the pane ("#{alternate_on}"), as tmux expands it.
  std::string format(const std::string& format);
  // The process the pane runs, and the process that runs under it (the command a shell
  // started), if there is one.
  int processId();
  std::optional<int> childProcessId();
  // Sets a global option of the pane's tmux server ("mouse", "on").
  void setOption(const std::string& option, const std::string& value);
  // The command that attaches a client to the pane's session, for a terminal to run.
  std::string attachCommand() const;
  // Everything the pane's command writes from now on is appended to the file `path`.
  void recordOutput(const std::string& path);

 private:
  std::string tmux(const std::string& arguments);

  std::string socket_;
  std::string socketPath_;
};

// Quotes `text` for sh.
std::string shellQuoted(const std::string& text);

// Waits until `check` finds nothing wrong, and returns what it last found. The deadline is
// there to end a test that would otherwise wait for ever, not to time anything.
std::string waitFor(const std::function<std::string()>& check);

// The text of the pane's row, trailing blanks dropped; empty for a row the pane lacks.
std::string rowText(TmuxPane& pane, int row);

// Waits until row `row` holds `wanted`; returns what it holds if it never does.
std::string waitForRow(TmuxPane& pane, int row, const std::string& wanted);

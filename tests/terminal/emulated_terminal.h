// A terminal emulated in-process, to check what the terminal writer sends: libvterm parses
// the output and carries out its controls (motions, scroll regions, scrolls, insert and
// delete character, renditions, the window title), and the cells are kept here, so that
// erasing follows the terminal type's own rules: in the current background only where its
// terminfo entry says `bce`, in the terminal's own colours otherwise. Anything it does not
// know, or that a real terminal of the type would do differently, is a fault.
#pragma once

#include <string>
#include <vector>

struct VTerm;
struct VTermState;

struct EmulatedCell {
  char32_t glyph = U' ';
  int foreground = -1;  // a colour number, or -1 for the terminal's own
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // False where terminals of the type differ on what the cell shows (erased in reverse
  // video, say), or where it still holds what was there before the program started.
  bool known = true;
};

// What a terminal type does that libvterm does not ask about.
struct EmulatedRules {
  bool eraseInColour = false;  // bce
  bool wrapsAtOnce = false;    // am without xenl: writing the last column wraps at once
};

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns, EmulatedRules rules);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void write(const std::string& bytes);
  // A new size, the cells that remain keeping what they show, as a terminal window does.
  void resize(int rows, int columns);
  // Makes every cell unknown, as the screen a program finds when it starts.
  void forget();

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const EmulatedCell& cell(int row, int column) const;
  int cursorRow() const;
  int cursorColumn() const;
  const std::string& title() const { return title_; }
  // What the output held that this terminal type would not show as checked here.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  friend struct EmulatedTerminalCallbacks;

  EmulatedCell& at(int row, int column);
  void fault(std::string what);

  VTerm* vterm_ = nullptr;
  VTermState* state_ = nullptr;
  int rows_;
  int columns_;
  EmulatedRules rules_;
  std::vector<EmulatedCell> cells_;
  Pen pen_;
  std::string title_;
  std::vector<std::string> titleStack_;
  std::vector<std::string> faults_;
};

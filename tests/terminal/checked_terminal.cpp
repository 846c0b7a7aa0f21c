/*
 * Runs the viewer with a key source that doubles as the checker. Each time the viewer asks for a
 * key, the source has the terminal writer turn the machine's screen into bytes, plays them into
 * the emulated terminal and compares cells, cursor and title with what the machine holds. Only
 * then may it disturb or resize the terminal, so the next update has to repair that, and hand over
 * the next key. The first difference is kept as the result; from there on nothing more is checked
 * and Esc is sent until the viewer ends.
 */
#include "tests/terminal/checked_terminal.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "converter/loader.h"
#include "platform/host/keyboard.h"
#include "platform/host/machine.h"
#include "tests/terminal/emulated_terminal.h"
#include "tests/terminal/terminfo_entry.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "viewer/viewer.h"

namespace {

std::string utf8(char32_t glyph) {
  std::string text;
  appendUtf8(text, glyph);
  return text;
}

// Wanted and shown cells both go through this form, such as 'A' fg 7 bg 1 bold, so that the two
// can be compared by eye in a failure.
std::string describe(char32_t glyph, int foreground, int background, bool bold, bool blink,
                     bool reverse) {
  std::string text = "'";  // appended piece by piece: GCC 12's -O3 misreads "'" + string
  text += utf8(glyph);
  text += "' fg " + std::to_string(foreground) + " bg " + std::to_string(background);
  return text + (bold ? " bold" : "") + (blink ? " blink" : "") + (reverse ? " reverse" : "");
}

std::string describe(const TerminalCell& c) {
  const TerminalStyle& s = c.style;
  return describe(c.glyph, s.foreground, s.background, s.bold, s.blink, s.reverse);
}

std::string describe(const EmulatedCell& c) {
  if (!c.known) return "a cell no terminal of the type shows the same";
  return describe(c.glyph, c.foreground, c.background, c.bold, c.blink, c.reverse);
}

// Controls as ESC, ^H and the like, the rest as it is.
std::string printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for controls without
    // this cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      text += "ESC";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += '^';
      // Flipping bit 6 gives the caret letter: 0x08 becomes H, and 0x7F becomes a question mark.
      text += static_cast<char>(byte ^ 0x40);
    } else {
      text += c;
    }
  }
  return text;
}

// Whether a user would see the cell as wanted: of a blank, only the background shows.
bool showsAsWanted(const EmulatedCell& shown, const TerminalCell& wanted) {
  if (!shown.known) return false;
  // A reversed space is not counted as blank, because reverse paints it in the foreground colour.
  // A plain yellow on blue space therefore matches a white on blue one, but no reversed space.
  bool blankWanted = wanted.glyph == U' ' && !wanted.style.reverse;
  bool blankShown = shown.glyph == U' ' && !shown.reverse;
  if (blankWanted || blankShown) {
    return blankWanted && blankShown && shown.background == wanted.style.background;
  }
  const TerminalStyle& s = wanted.style;
  return shown.glyph == wanted.glyph && shown.foreground == s.foreground &&
         shown.background == s.background && shown.bold == s.bold && shown.blink == s.blink &&
         shown.reverse == s.reverse;
}

std::string titleOf(const CellScreen& cells) {
  std::string title;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    appendUtf8(title, cp437Glyph(cells.cell(0, column).character));
  }
  // Blanks around the title are cut: with two blanks on each side of TEST, first is 2, the last is
  // 5, and 4 characters remain. A row of blanks gives an empty title.
  size_t first = title.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

// Written over the terminal by another program: text, a colour left in force and, where the
// type has them, a scroll region of its own.
constexpr const char* kOutsideWrite = "\033[3;7H\033[41;33mwritten over\033[5;1H";
// Kept apart from the text so that it is sent only to types that have a scroll region.
constexpr const char* kOutsideRegion = "\033[2;9r";

// Holds references to the run, the machine and the capabilities, which must outlive it. Since
// checks happen only on a key read, whatever the viewer draws after its last read is not compared.
class CheckingKeys : public KeySource {
 public:
  // The list of geometries must not be empty. Members are initialised in the order they are
  // declared, so geometry_ has to stay declared before terminal_, which takes its size from it.
  CheckingKeys(const CheckedRun& run, HostMachine& machine, const TerminalCapabilities& caps)
      : run_(run),
        machine_(machine),
        caps_(caps),
        screen_(caps, run.highBit),
        geometry_(run.geometries.front()),
        terminal_(geometry_.lines, geometry_.columns,
                  EmulatedRules{caps.eraseInColour, caps.autoMargins && !caps.lateWrap}),
        events_(run.eventSeed) {
    screen_.resize(geometry_.lines, geometry_.columns, geometry_.layout);
    screen_.assumePlainRendition();
  }

  uint16_t readKey() override {
    // The check comes before the key is chosen, so it sees the screen that the previous key led
    // to, and a failure found now already ends the script.
    if (result_.failure.empty()) check();
    if (next_ >= run_.keys.size() || !result_.failure.empty()) {
      // The count bounds the Escs, so a viewer that ignores them raises an exception instead of
      // looping forever.
      if (++escapes_ > ScriptedKeys::kMaxEscapesAfterScript) {
        throw std::runtime_error("the viewer did not end on Esc");
      }
      return *keyForName("Esc");
    }
    // A number is drawn even when the chance is 0. With the same seed, keys and geometries the
    // events come out the same, so a failure can be repeated.
    if (events_() % 100 < run_.eventPercent) event();
    return run_.keys[next_++];
  }

  CheckedResult result() const { return result_; }

 private:
  void event() {
    if (events_() % 2 == 0) {
      terminal_.write(kOutsideWrite);
      if (caps_.scrollRegion != nullptr) terminal_.write(kOutsideRegion);
      // The writer cannot see the outside write, so it must be told that what it remembers of the
      // terminal no longer holds.
      screen_.invalidate();
      return;
    }
    // The size drawn may be the present one. The stored geometry, the emulated terminal and the
    // writer must change together, because the comparison uses all three.
    geometry_ = run_.geometries[events_() % run_.geometries.size()];
    terminal_.resize(geometry_.lines, geometry_.columns);
    screen_.resize(geometry_.lines, geometry_.columns, geometry_.layout);
  }

  void check() {
    std::string out = screen_.present(machine_.screen);
    result_.bytes += out.size();
    ++result_.updates;
    terminal_.write(out);
    std::string failure = differences();
    if (!failure.empty()) {
      // next_ counts the script keys already handed over, so 0 means the first screen was wrong.
      result_.failure = "after " + std::to_string(next_) + " keys, on " +
                        std::to_string(geometry_.lines) + " x " +
                        std::to_string(geometry_.columns) + ": " + failure +
                        "\nthe last update: " + printable(out);
    }
  }

  TerminalCell wanted(int row, int column) const {
    const ScreenLayout& layout = geometry_.layout;
    // Terminal cells outside the part of the PC screen that is shown are expected to hold a
    // default cell.
    if (row >= layout.rows || column >= CellScreen::kColumns) return {};
    const Cell& cell = machine_.screen.cell(row + layout.firstRow, column);
    TerminalStyle style = styleFor(cell.attribute, screen_.depth(), run_.highBit);
    // What the type has no capability for, it does not show.
    style.bold = style.bold && caps_.bold != nullptr;
    style.blink = style.blink && caps_.blink != nullptr;
    style.reverse = style.reverse && caps_.reverse != nullptr;
    return {cp437Glyph(cell.character), style};
  }

  std::string wantedRow(int row) const {
    std::string text;
    for (int column = 0; column < terminal_.columns(); ++column) {
      appendUtf8(text, wanted(row, column).glyph);
    }
    return text;
  }

  std::string shownRow(int row) const {
    std::string text;
    for (int column = 0; column < terminal_.columns(); ++column) {
      const EmulatedCell& cell = terminal_.cell(row, column);
      appendUtf8(text, cell.known ? cell.glyph : U'?');
    }
    return text;
  }

  // A terminal that wraps as soon as its last cell is written, and can neither erase that
  // cell in colour nor insert a character before it, cannot be made to show it.
  bool unreachable(int row, int column) const {
    bool wrapsAtOnce = caps_.autoMargins && !caps_.lateWrap;
    bool last = row == terminal_.rows() - 1 && column == terminal_.columns() - 1;
    return wrapsAtOnce && last && caps_.insertCharacters == nullptr && !caps_.eraseInColour;
  }

  std::string differences() const {
    // Returns the first fault the emulated terminal recorded, ahead of any difference in the
    // cells.
    for (const std::string& fault : terminal_.faults()) return fault;
    for (int row = 0; row < terminal_.rows(); ++row) {
      for (int column = 0; column < terminal_.columns(); ++column) {
        TerminalCell expected = wanted(row, column);
        const EmulatedCell& shown = terminal_.cell(row, column);
        if (showsAsWanted(shown, expected) || unreachable(row, column)) continue;
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": expected " +
               describe(expected) + ", shown " + describe(shown) + "\nexpected |" + wantedRow(row) +
               "|\nshown    |" + shownRow(row) + "|";
      }
    }
    const ScreenLayout& layout = geometry_.layout;
    CursorPos cursor = machine_.screen.cursor();
    int row = cursor.row - layout.firstRow;
    // The cursor is compared only when its row is among those shown; with firstRow 1, a cursor on
    // PC row 0 gives -1 and is skipped.
    if (row >= 0 && row < layout.rows &&
        (terminal_.cursorRow() != row || terminal_.cursorColumn() != cursor.column)) {
      return "the cursor at " + std::to_string(terminal_.cursorRow()) + "," +
             std::to_string(terminal_.cursorColumn()) + ", expected " + std::to_string(row) + "," +
             std::to_string(cursor.column);
    }
    bool titled = caps_.titleStart != nullptr && caps_.titleEnd != nullptr;
    // With firstRow 1 the title row is off the terminal, and its text is expected in the window
    // title instead, if the type can set one.
    if (layout.firstRow == 1 && titled && terminal_.title() != titleOf(machine_.screen)) {
      return "the window title \"" + terminal_.title() + "\", expected \"" +
             titleOf(machine_.screen) + "\"";
    }
    return "";
  }

  const CheckedRun& run_;
  HostMachine& machine_;
  const TerminalCapabilities& caps_;
  TerminalScreen screen_;
  TerminalGeometry geometry_;
  EmulatedTerminal terminal_;
  std::mt19937_64 events_;
  size_t next_ = 0;
  int escapes_ = 0;
  CheckedResult result_;
};

}  // namespace

CheckedResult runChecked(const CheckedRun& run) {
  // The capabilities are read without naming a type, so the entry for the wanted one has to be set
  // up first.
  TerminfoEntry entry(run.term);
  TerminalCapabilities caps = TerminalCapabilities::fromTerminfo();
  auto machine = std::make_unique<HostMachine>();
  machine->titleField = loadExecutable(run.executable, machine->segment);
  MemoryFileSink files;
  machine->files = &files;
  CheckingKeys keys(run, *machine, caps);
  machine->keys = &keys;
  {
    AttachedMachine attached(*machine);
    runViewer();
  }
  return keys.result();
}

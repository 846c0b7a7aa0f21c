/*
 * Keeps a grid of cells in step with what libvterm makes of the bytes fed to write(). The parser
 * calls the static callbacks during that write, with the terminal as the user pointer: glyphs are
 * stored with the current pen, scrolls arrive as a move and an erase, and whatever the checks do
 * not expect is added to the faults. One table serves the controls libvterm knows and a second
 * those it does not. The grid has to have the size libvterm works with, because the callbacks
 * index it without a bounds check.
 */
#include "tests/terminal/emulated_terminal.h"

#include <vterm.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The default tests come first: libvterm marks a default colour by flags beside its indexed or
// direct type, so it could otherwise pass for one of those.
int colourNumber(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct colour: the writer sends none
}

// Rebuilds a sequence for a fault message: leader "?", argument 25 and command 'h' give "CSI
// ?25h". A missing argument leaves its place empty, and subparameters are also joined by ';'.
std::string csiText(const char* leader, const long args[], int argcount, const char* intermed,
                    char command) {
  std::string text = "CSI ";
  if (leader != nullptr) text += leader;
  for (int k = 0; k < argcount; ++k) {
    if (k > 0) text += ';';
    if (!CSI_ARG_IS_MISSING(args[k])) text += std::to_string(CSI_ARG(args[k]));
  }
  if (intermed != nullptr) text += intermed;
  return text + command;
}

}  // namespace

// libvterm's state layer calls these with the terminal as `user`.
struct EmulatedTerminalCallbacks {
  static EmulatedTerminal& of(void* user) { return *static_cast<EmulatedTerminal*>(user); }

  // A wide or combined glyph is a fault, yet its first character is still stored and the cell
  // becomes known.
  static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    EmulatedTerminal& t = of(user);
    if (info->width != 1 || info->chars[0] == 0 || info->chars[1] != 0) {
      t.fault("a glyph that is not one character of one cell at " + std::to_string(pos.row) + "," +
              std::to_string(pos.col));
    }
    // Positions count from 0, so on 24 rows of 80 columns this is row 23, column 79.
    if (t.rules_.wrapsAtOnce && pos.row == t.rows_ - 1 && pos.col == t.columns_ - 1) {
      t.fault("the last cell written on a terminal that scrolls when it is written");
    }
    const EmulatedTerminal::Pen& p = t.pen_;
    t.at(pos.row, pos.col) =
        EmulatedCell{info->chars[0], p.foreground, p.background, p.bold, p.blink, p.reverse, true};
    return 1;
  }

  static int moverect(VTermRect dest, VTermRect src, void* user) {
    EmulatedTerminal& t = of(user);
    // Source and destination may overlap, as when rows 1 to 23 move to 0 to 22, so the cells are
    // copied out before one is overwritten.
    std::vector<EmulatedCell> moved;
    for (int row = src.start_row; row < src.end_row; ++row) {
      for (int column = src.start_col; column < src.end_col; ++column) {
        moved.push_back(t.at(row, column));
      }
    }
    size_t next = 0;
    for (int row = dest.start_row; row < dest.end_row; ++row) {
      // Walks in the same order as the copy above, which pairs the cells rightly as long as both
      // rectangles have the same shape.
      for (int column = dest.start_col; column < dest.end_col; ++column) {
        t.at(row, column) = moved[next++];
      }
    }
    return 1;
  }

  static int erase(VTermRect rect, int, void* user) {
    EmulatedTerminal& t = of(user);
    EmulatedCell blank;
    // With background 4 in the pen, erased cells are spaces on 4 under this rule and on -1 without
    // it. Rows uncovered by a scroll get the same treatment.
    if (t.rules_.eraseInColour) blank.background = t.pen_.background;
    // Terminals differ on whether an erase in reverse video shows reversed.
    blank.known = !(t.rules_.eraseInColour && t.pen_.reverse);
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int column = rect.start_col; column < rect.end_col; ++column) t.at(row, column) = blank;
    }
    return 1;
  }

  static int initpen(void* user) {
    of(user).pen_ = {};
    return 1;
  }

  // Attributes come one at a time and add up in the pen. The member of the value that is read has
  // to suit the attribute, since the value is a union.
  static int setpenattr(VTermAttr attr, VTermValue* value, void* user) {
    EmulatedTerminal& t = of(user);
    EmulatedTerminal::Pen& p = t.pen_;
    switch (attr) {
      case VTERM_ATTR_BOLD:
        p.bold = value->boolean != 0;
        break;
      case VTERM_ATTR_BLINK:
        p.blink = value->boolean != 0;
        break;
      case VTERM_ATTR_REVERSE:
        p.reverse = value->boolean != 0;
        break;
      case VTERM_ATTR_FOREGROUND:
        p.foreground = colourNumber(value->color);
        break;
      case VTERM_ATTR_BACKGROUND:
        p.background = colourNumber(value->color);
        break;
      default:
        // Underline, italic, fonts and the like: the writer sets none of them, and a reset
        // takes them all to 0.
        if (value->number != 0) t.fault("a rendition the writer has no use for");
        break;
    }
    return 1;
  }

  // Properties other than the title are accepted without a fault.
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_TITLE) of(user).title_ = value->string != nullptr ? value->string : "";
    return 1;
  }

  static int control(unsigned char control, void* user) {
    char text[16];
    std::snprintf(text, sizeof text, "control 0x%02X", control);
    of(user).fault(text);
    return 1;
  }

  // xterm's window operations 22 and 23 keep the window title on a stack.
  static int csi(const char* leader, const long args[], int argcount, const char* intermed,
                 char command, void* user) {
    EmulatedTerminal& t = of(user);
    long first = argcount > 0 ? CSI_ARG(args[0]) : 0;
    if (leader == nullptr && intermed == nullptr && command == 't' &&
        (first == 22 || first == 23)) {
      if (first == 22) {
        // With title "A", operation 22, title "B" and operation 23 bring back "A". A 23 with
        // nothing pushed changes nothing and is no fault; further arguments are not looked at.
        t.titleStack_.push_back(t.title_);
      } else if (!t.titleStack_.empty()) {
        t.title_ = t.titleStack_.back();
        t.titleStack_.pop_back();
      }
      return 1;
    }
    t.fault("an unknown sequence, " + csiText(leader, args, argcount, intermed, command));
    return 1;
  }

  static int osc(const char* command, size_t length, void* user) {
    of(user).fault("an unknown operating system command, " + std::string(command, length));
    return 1;
  }

  static int dcs(const char* command, size_t length, void* user) {
    of(user).fault("an unknown device control string, " + std::string(command, length));
    return 1;
  }
};

namespace {

// The entries go by position and must follow the order of the library's struct. libvterm keeps the
// address, so the table has to outlive each terminal.
const VTermStateCallbacks kStateCallbacks = {
    EmulatedTerminalCallbacks::putglyph,
    nullptr,  // movecursor: the state keeps the cursor
    nullptr,  // scrollrect: done as moverect and erase
    EmulatedTerminalCallbacks::moverect,
    EmulatedTerminalCallbacks::erase,
    EmulatedTerminalCallbacks::initpen,
    EmulatedTerminalCallbacks::setpenattr,
    EmulatedTerminalCallbacks::settermprop,
    nullptr,  // bell
    nullptr,  // resize: the cells are kept by resize()
    nullptr,  // setlineinfo
};

const VTermParserCallbacks kFallbacks = {
    nullptr,  // text
    EmulatedTerminalCallbacks::control,
    nullptr,  // escape
    EmulatedTerminalCallbacks::csi,
    EmulatedTerminalCallbacks::osc,
    EmulatedTerminalCallbacks::dcs,
    nullptr,  // resize
};

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns, EmulatedRules rules)
    : rows_(rows), columns_(columns), rules_(rules) {
  // The grid must exist before the reset below, whose erase writes into it through the callbacks.
  forget();
  vterm_ = vterm_new(rows, columns);
  if (vterm_ == nullptr) throw std::runtime_error("libvterm could not make a terminal");
  vterm_set_utf8(vterm_, 1);
  state_ = vterm_obtain_state(vterm_);
  vterm_state_set_callbacks(state_, &kStateCallbacks, this);
  vterm_state_set_unrecognised_fallbacks(state_, &kFallbacks, this);
  // Off, so that bold with colour 3 stays colour 3 and bold instead of becoming colour 11.
  vterm_state_set_bold_highbright(state_, 0);
  vterm_state_reset(state_, 1);
  forget();  // what the reset erased is what the terminal showed before: not known
}

// The state belongs to the VTerm and is freed with it.
EmulatedTerminal::~EmulatedTerminal() {
  vterm_free(vterm_);
}

// The callbacks have run by the time this returns. The parser keeps its place between calls, so a
// sequence may be split over two writes.
void EmulatedTerminal::write(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void EmulatedTerminal::resize(int rows, int columns) {
  std::vector<EmulatedCell> kept(static_cast<size_t>(rows * columns), EmulatedCell{});
  for (int row = 0; row < rows && row < rows_; ++row) {
    for (int column = 0; column < columns && column < columns_; ++column) {
      // at() still works with the old width here, so the size fields change only after the copy:
      // going from 80 to 100 columns, row 1 moves from index 80 to 100.
      kept[static_cast<size_t>(row * columns + column)] = at(row, column);
    }
  }
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(kept);
  // Comes last, so that a callback made during the change finds the grid at its new size.
  vterm_set_size(vterm_, rows, columns);
}

void EmulatedTerminal::forget() {
  // Differs from a blank cell in glyph, colours and bold as well as in known. The pen, the title
  // and the cursor are left alone.
  EmulatedCell unknown{U'?', 1, 6, true, false, false, false};
  cells_.assign(static_cast<size_t>(rows_ * columns_), unknown);
}

// Row by row: row 2, column 5 of 80 columns is index 165. The caller keeps both within the size.
EmulatedCell& EmulatedTerminal::at(int row, int column) {
  return cells_[static_cast<size_t>(row * columns_ + column)];
}

const EmulatedCell& EmulatedTerminal::cell(int row, int column) const {
  return cells_[static_cast<size_t>(row * columns_ + column)];
}

int EmulatedTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col;
}

void EmulatedTerminal::fault(std::string what) {
  // Keeps the first eight and drops the rest, so the number of faults is not a full count.
  if (faults_.size() < 8) faults_.push_back(std::move(what));
}

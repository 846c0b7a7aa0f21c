#include "platform/terminal/shell_rows.h"

#include <curses.h>
#include <term.h>

#include "text/cp437.h"
#include "text/utf8.h"

namespace {

std::string* output = nullptr;

int appendCharacter(int character) {
  output->push_back(static_cast<char>(character));
  return character;
}

// Appends a terminfo string, padding and all; absent capabilities add nothing.
void emit(std::string& out, const char* capability) {
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return;
  output = &out;
  tputs(capability, 1, appendCharacter);
  output = nullptr;
}

void emitColor(std::string& out, const char* capabilityName, int color) {
  const char* capability = tigetstr(capabilityName);
  if (color < 0 || capability == nullptr || capability == reinterpret_cast<const char*>(-1)) {
    return;
  }
  emit(out, tiparm(capability, color));
}

void emitReset(std::string& out) {
  emit(out, tigetstr("sgr0"));
  emit(out, tigetstr("op"));
}

void emitStyle(std::string& out, const TerminalStyle& style) {
  emitReset(out);
  if (style.bold) emit(out, tigetstr("bold"));
  if (style.blink) emit(out, tigetstr("blink"));
  if (style.reverse) emit(out, tigetstr("rev"));
  emitColor(out, "setaf", style.foreground);
  emitColor(out, "setab", style.background);
}

void appendRow(std::string& out, const CellScreen& cells, int row, ColorDepth depth,
               HighBit highBit) {
  bool first = true;
  TerminalStyle current;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    const Cell& cell = cells.cell(row, column);
    TerminalStyle style = styleFor(cell.attribute, depth, highBit);
    if (first || style != current) emitStyle(out, style);
    first = false;
    current = style;
    appendUtf8(out, cp437Glyph(cell.character));
  }
  emitReset(out);
}

}  // namespace

std::string shellRows(const CellScreen& cells, int first, int last, ColorDepth depth,
                      HighBit highBit, int terminalColumns) {
  bool wrapsAtOnce =
      terminalColumns == CellScreen::kColumns && tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  std::string out;
  for (int row = first; row <= last; ++row) {
    appendRow(out, cells, row, depth, highBit);
    if (!wrapsAtOnce) out += '\n';
  }
  return out;
}

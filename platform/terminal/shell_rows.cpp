#include "platform/terminal/shell_rows.h"

#include <curses.h>
#include <term.h>

#include <utility>
#include <vector>

#include "platform/terminal/terminfo.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

// The renditions of the rows, each expanded once: a row has few, and the rows share them.
class Renditions {
 public:
  Renditions()
      : plain_(stringCapability("sgr0")),
        defaultColours_(stringCapability("op")),
        bold_(stringCapability("bold")),
        blink_(stringCapability("blink")),
        reverse_(stringCapability("rev")),
        foreground_(stringCapability("setaf")),
        background_(stringCapability("setab")) {}

  // Everything reset, then `style` set.
  const std::string& of(const TerminalStyle& style) {
    // A linear search is enough for the few styles a screen uses. The reference returned lasts
    // only until the next new style, which may move the vector's elements, so callers append it at
    // once.
    for (const auto& [known, text] : known_) {
      if (known == style) return text;
    }
    // Starting from a reset makes each text independent of the style before it, so a cached one
    // fits after any other.
    std::string text = reset();
    if (style.bold) text += TerminfoOutput::of(bold_);
    if (style.blink) text += TerminfoOutput::of(blink_);
    if (style.reverse) text += TerminfoOutput::of(reverse_);
    if (style.foreground >= 0) text += TerminfoOutput::of(foreground_, style.foreground);
    if (style.background >= 0) text += TerminfoOutput::of(background_, style.background);
    return known_.emplace_back(style, std::move(text)).second;
  }

  std::string reset() const {
    return TerminfoOutput::of(plain_) + TerminfoOutput::of(defaultColours_);
  }

 private:
  const char* plain_;
  const char* defaultColours_;
  const char* bold_;
  const char* blink_;
  const char* reverse_;
  const char* foreground_;
  const char* background_;
  std::vector<std::pair<TerminalStyle, std::string>> known_;
};

void appendRow(std::string& out, const CellScreen& cells, int row, ColourDepth depth,
               HighBit highBit, Renditions& renditions) {
  // A run of cells in one attribute, as most of a row is, needs its style worked out once.
  int attribute = -1;
  TerminalStyle current;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    const Cell& cell = cells.cell(row, column);
    if (cell.attribute != attribute) {
      TerminalStyle style = styleFor(cell.attribute, depth, highBit);
      if (attribute < 0 || style != current) out += renditions.of(style);
      attribute = cell.attribute;
      current = style;
    }
    char32_t glyph = cp437Glyph(cell.character);
    if (glyph < 0x80) {
      out.push_back(static_cast<char>(glyph));
    } else {
      appendUtf8(out, glyph);
    }
  }
  out += renditions.reset();
}

}  // namespace

std::string shellRows(const CellScreen& cells, int first, int last, ColourDepth depth,
                      HighBit highBit, int terminalColumns) {
  bool wrapsAtOnce =
      terminalColumns == CellScreen::kColumns && tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  std::string out;
  // Room for every cell as a 3-byte glyph and some renditions, so that it grows rarely.
  out.reserve(static_cast<size_t>(last - first + 1) * (4 * CellScreen::kColumns));
  Renditions renditions;
  for (int row = first; row <= last; ++row) {
    appendRow(out, cells, row, depth, highBit, renditions);
    if (!wrapsAtOnce) out += '\n';
  }
  return out;
}

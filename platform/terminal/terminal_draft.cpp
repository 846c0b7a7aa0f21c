/*
 * Composes terminal output while keeping a record of what that output leaves on the terminal.
 * Moves, erases, scrolls and shifts append to out_ and update the cells, cursor, rendition or
 * region they touch, because later calls choose their output from that record. An empty optional
 * means unknown, so the next rendition then starts from a reset. A caller tries a plan by saving a
 * state, painting, comparing lengths and restoring; take() hands the output over but keeps the
 * record.
 */
#include "platform/terminal/terminal_draft.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr int kColumns = CellScreen::kColumns;

// The length of the ECMA-48 rendition sequence ("ESC [ 1 ; 44 m") at `at`, or 0.
size_t renditionLength(const std::string& text, size_t at) {
  // At the end of the text compare() sees an empty piece and the result is 0, so callers may ask
  // at text.size() but not beyond.
  if (text.compare(at, 2, "\033[") != 0) return 0;
  size_t end = at + 2;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) {
    ++end;
  }
  return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
}

// Joins neighbouring rendition sequences ("ESC [ 1 m" "ESC [ 44 m") into one
// ("ESC [ 1 ; 44 m"), which every terminal that understands them reads the same.
std::string mergedRenditions(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    std::string parameters;
    size_t end = at;
    int count = 0;
    for (size_t length; (length = renditionLength(text, end)) != 0; end += length, ++count) {
      if (count > 0) parameters += ';';
      if (length == 3) parameters += '0';  // "ESC [ m" is "ESC [ 0 m"
      // Drops ESC, [ and m: of the 5 bytes of "ESC [ 44 m", the 2 digits are kept.
      parameters.append(text, end + 2, length - 3);
    }
    if (count == 0) {
      out += text[at++];
      continue;
    }
    if (count == 1) {
      out.append(text, at, end - at);
    } else {
      out += "\033[";
      out += parameters;
      out += 'm';
    }
    at = end;
  }
  return out;
}

}  // namespace

void TerminalDraft::resize(int lines, int columns) {
  lines_ = lines;
  columns_ = columns;
}

std::string TerminalDraft::take() {
  std::string taken = std::move(out_);
  out_.clear();
  return taken;
}

void TerminalDraft::forget() {
  shown_.fill(std::nullopt);
  region_.reset();
  cursor_.reset();
  style_.reset();
}

TerminalDraft::State TerminalDraft::state() const {
  return {out_, shown_, cursor_, style_, region_};
}

void TerminalDraft::restore(const State& s) {
  out_ = s.out;
  shown_ = s.shown;
  cursor_ = s.cursor;
  style_ = s.style;
  region_ = s.region;
}

// The scroll region is not saved here, so a row's plan must not change it.
TerminalDraft::RowState TerminalDraft::rowState(int row, size_t mark) const {
  RowState s{out_.substr(mark), cursor_, style_, row, {}};
  for (int column = 0; column < kColumns; ++column) {
    s.cells[static_cast<size_t>(column)] = shown(row, column);
  }
  return s;
}

void TerminalDraft::restore(const RowState& s, size_t mark) {
  // Cuts off whatever was tried since `mark`; the output before it must be the same as when the
  // state was taken.
  out_.resize(mark);
  out_ += s.added;
  cursor_ = s.cursor;
  style_ = s.style;
  for (int column = 0; column < kColumns; ++column) {
    shown(s.row, column) = s.cells[static_cast<size_t>(column)];
  }
}

void TerminalDraft::travel(TerminalPoint to, const TerminalRow* overwritable) {
  if (!caps_.moveInRendition && !plainRendition()) setRendition(TerminalStyle{});
  const std::string& move = motions_.motion(cursor_, to, region_);
  // Each cell takes one byte at the least: a gap wider than the move is never shorter.
  if (overwritable != nullptr && cursor_ && cursor_->row == to.row && cursor_->column < to.column &&
      to.column - cursor_->column <= static_cast<int>(move.size()) && style_) {
    // Tries the cells in the rendition in force. Three letters take 3 bytes against 4 for "ESC [ 3
    // C", but a line-drawing glyph takes 3 bytes by itself, so the length is compared again once
    // the cells are encoded.
    std::string cells;
    bool alike = true;
    for (int column = cursor_->column; column < to.column && alike; ++column) {
      const TerminalCell& cell = (*overwritable)[static_cast<size_t>(column)];
      alike = looksAlike(TerminalCell{cell.glyph, *style_}, cell);
      appendUtf8(cells, cell.glyph);
    }
    if (alike && cells.size() <= move.size()) {
      for (int column = cursor_->column; column < to.column; ++column) {
        // Records the rendition really used, which may differ from the target's where a blank
        // hides the difference.
        shown(to.row, column) =
            TerminalCell{(*overwritable)[static_cast<size_t>(column)].glyph, *style_};
      }
      out_ += cells;
      cursor_ = to;
      return;
    }
  }
  out_ += move;
  cursor_ = to;
}

// Records `background` as shown without looking at what the terminal can do, so callers must ask
// for a colour only where eraseInColour holds. The move goes first because it may reset the
// rendition.
void TerminalDraft::eraseTail(int row, int from, const TerminalStyle& style) {
  int16_t background = style.background;
  moveTo({row, from});
  setBackground(background, style);
  TerminfoOutput(out_).put(caps_.eraseLine);
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = background;
  for (int column = from; column < kColumns; ++column) shown(row, column) = blank;
}

// With `clear`, or with a move home and an erase to the end of the screen, whichever is
// shorter.
void TerminalDraft::clearScreen() {
  std::string clear = strings_.of(caps_.clearScreen);
  if (caps_.eraseBelow != nullptr) {
    std::string erase = motions_.motion(cursor_, {0, 0}, region_) + strings_.of(caps_.eraseBelow);
    // An empty `clear` would win on length alone, so it is tested first; on a tie `clear` stays.
    if (clear.empty() || erase.size() < clear.size()) clear = erase;
  }
  out_ += clear;
  cursor_ = TerminalPoint{0, 0};
}

bool TerminalDraft::scrollRows(TerminalRegion region, int lines, const TerminalStyle& fill) {
  bool up = lines > 0;
  int count = std::abs(lines);
  const char* one = up ? caps_.scrollForward : caps_.scrollReverse;
  const char* many = up ? caps_.scrollForwardBy : caps_.scrollReverseBy;
  if (one == nullptr && many == nullptr) return false;
  if (!(region_ == region)) {
    if (caps_.scrollRegion == nullptr) return false;
    // Goes before the move below, since a new region makes the cursor unknown. Both refusals come
    // before any output, so false leaves the draft as it was.
    setRegion(region);
  }
  // Beyond the 80 columns the terminal keeps its own colours.
  if (caps_.eraseInColour) {
    setBackground(columns_ == kColumns ? fill.background : -1,
                  columns_ == kColumns ? fill : TerminalStyle{});
  }
  // A line feed scrolls up only from the region's bottom row, and a reverse one scrolls down only
  // from its top row; elsewhere they would just move the cursor.
  moveTo({up ? region.bottom : region.top, cursor_ ? cursor_->column : 0});
  std::optional<std::string> stepped = strings_.steps(one, many, count);
  out_ += stepped ? *stepped : strings_.repeated(one, count);
  TerminalCell blank = erased();
  int height = region.bottom - region.top + 1;
  for (int k = 0; k < height; ++k) {
    // Starts at the edge where rows leave, so each source is read before it is overwritten. With
    // region 2 to 10 and 3 lines up, row 2 takes row 5, row 7 takes row 10, and rows 8 to 10 turn
    // blank.
    int row = up ? region.top + k : region.bottom - k;
    int source = up ? row + count : row - count;
    bool entering = up ? source > region.bottom : source < region.top;
    for (int column = 0; column < kColumns; ++column) {
      shown(row, column) = entering ? std::optional<TerminalCell>(blank) : shown(source, column);
    }
  }
  return true;
}

void TerminalDraft::shiftRow(int row, int shift, const TerminalStyle& entering) {
  bool left = shift > 0;
  int distance = std::abs(shift);
  moveTo({row, 0});
  TerminalCell blank{U' ', TerminalStyle{}};
  if (caps_.eraseInColour && columns_ == kColumns) {
    setBackground(entering.background, entering);
    blank.style.background = style_->background;
  } else if (caps_.eraseInColour) {
    // On a wider terminal a left shift draws in cells from beyond column 80, which have the
    // terminal's own colours, as `blank` already does.
    setBackground(-1, TerminalStyle{});
  }
  TerminfoOutput(out_).put(left ? caps_.deleteCharacters : caps_.insertCharacters, distance);
  std::array<std::optional<TerminalCell>, kColumns> before;
  for (int column = 0; column < kColumns; ++column) {
    before[static_cast<size_t>(column)] = shown(row, column);
  }
  for (int column = 0; column < kColumns; ++column) {
    // With shift 20, column 0 takes column 20 and columns 60 to 79 turn blank; with -20, column 20
    // takes column 0.
    int source = left ? column + distance : column - distance;
    shown(row, column) = source >= 0 && source < kColumns ? before[static_cast<size_t>(source)]
                                                          : std::optional<TerminalCell>(blank);
  }
}

void TerminalDraft::insertBlank(int row, int column) {
  TerminfoOutput(out_).put(caps_.insertCharacters, 1);
  for (int moved = kColumns - 1; moved > column; --moved) {
    shown(row, moved) = shown(row, moved - 1);
  }
  shown(row, column) = erased();
}

void TerminalDraft::setRegion(TerminalRegion region) {
  if (region_ == region) return;
  TerminfoOutput(out_).put(caps_.scrollRegion, region.top, region.bottom);
  region_ = region;
  cursor_.reset();  // many terminals home the cursor on a new region
}

bool TerminalDraft::plainRendition() const {
  return style_ && !style_->bold && !style_->blink && !style_->reverse;
}

// The blank an erase leaves: in the background in force where the terminal erases in
// colour, else in the terminal's own.
TerminalCell TerminalDraft::erased() const {
  TerminalCell blank{U' ', TerminalStyle{}};
  // Where the terminal erases in colour this needs a known rendition, so callers set one or write
  // a cell first.
  blank.style.background = caps_.eraseInColour ? style_->background : -1;
  return blank;
}

// Changes only what differs; attributes that must go take everything with them (sgr0),
// which leaves the terminal's own colours.
void TerminalDraft::setRendition(const TerminalStyle& style) {
  if (style_ == style) return;
  std::string pieces;
  TerminalStyle now = style_.value_or(TerminalStyle{});
  bool reset = !style_ || (now.bold && !style.bold) || (now.blink && !style.blink) ||
               (now.reverse && !style.reverse);
  if (reset) {
    pieces += strings_.of(caps_.plain);
    // The reset drops the colours too, so they count as unset and are written again below: bold on
    // background 4 going to plain on 4 gives the reset, then background 4.
    now = TerminalStyle{};
  }
  if (style.bold && !now.bold) pieces += strings_.of(caps_.bold);
  if (style.blink && !now.blink) pieces += strings_.of(caps_.blink);
  if (style.reverse && !now.reverse) pieces += strings_.of(caps_.reverse);
  if ((style.foreground < 0 && now.foreground >= 0) ||
      (style.background < 0 && now.background >= 0)) {
    pieces += strings_.of(caps_.defaultColours);
    now.foreground = now.background = -1;
  }
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    pieces += strings_.of(caps_.foreground, style.foreground);
  }
  if (style.background >= 0 && style.background != now.background) {
    pieces += strings_.of(caps_.background, style.background);
  }
  out_ += mergedRenditions(pieces);
  style_ = style;
}

// The new rendition takes its background from `preferred`, so that must be the same as
// `background`. One in reverse is not kept even if its background matches.
void TerminalDraft::setBackground(int16_t background, const TerminalStyle& preferred) {
  if (style_ && !style_->reverse && style_->background == background) return;
  TerminalStyle style = preferred;
  style.reverse = false;
  setRendition(style);
}

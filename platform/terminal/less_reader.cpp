/*
 * Turns the keys typed at the viewer into less's behaviour: each key is kept for a mode in force,
 * translated into a step, or handed back as the PC's own. A step ends as key words for the viewer
 * to type, a request to the caller, or a change of the state kept here, such as marks, pattern,
 * prompt and message. Nothing here scrolls the document: moves are worked out as line numbers from
 * 0 and leave as words for Go to line. After the viewer has drawn a screen, the second half paints
 * hits, margin, help or a status line over its cells, from that same state.
 */
#include "platform/terminal/less_reader.h"

#include <algorithm>

#include "platform/host/keyboard.h"
#include "viewer/facts.h"

namespace {

constexpr int kFirstTextRow = kWindowTop;
constexpr int kLastTextRow = kWindowBottom;
constexpr uint8_t kMessageAttribute = 0x70;  // in reverse video, as less stands its messages out
constexpr uint8_t kPromptAttribute = 0x07;
constexpr uint8_t kHelpAttribute = 0x07;
// Counts the text alone; the "/" or "?" in front of it in the prompt is extra.
constexpr size_t kMaxPattern = 63;  // what the viewer's search field holds
constexpr int kMaxGoToLine = LessKeys::kMaxCount;
constexpr int kMargin = 8;
// LessKeys lets m take letters only, so no mark the reader sets can overwrite this one.
constexpr char32_t kLastPlace =
    U'\'';  // the mark '' goes back to  // a line number of up to seven digits and a blank
constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBackspace = 0x08;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kCtrlC = 0x03;
constexpr char32_t kCtrlU = 0x15;

// Tells the caller that the key had no meaning here and is still to be handled as the PC's.
const LessReader::Taken kNotTaken{false, {}, false, std::nullopt, false};
const LessReader::Taken kTaken{
    true, {}, false, std::nullopt, false};  // the key did all it does here

// One row each, to fit the text window's 23 rows and 80 columns.
const std::vector<std::string> kHelpRows = {
    "                     SUMMARY OF LESS'S KEYS IN THIS VIEWER",
    "  A number N typed first changes some of them, as in parentheses.",
    "  e j Enter Ctrl-E Ctrl-N     Forward one line (or N lines).",
    "  y k Ctrl-Y Ctrl-K Ctrl-P    Backward one line (or N lines).",
    "  f Space Ctrl-F Ctrl-V       Forward one window (or N lines).",
    "  b Ctrl-B Esc-v              Backward one window (or N lines).",
    "  z w                         Forward, backward a window (N: its size).",
    "  d Ctrl-D u Ctrl-U           Forward, backward half a window (N: its size).",
    "  Esc-) Esc-(                 Right, left 20 columns.",
    "  g < Esc-<  G > Esc->        First line, last page (or line N).",
    "  p %                         First line (or N percent into the document).",
    "  /text ?text                 Search forward, backward (a-z as A-Z).",
    "  n N Esc-n Esc-N             Search again, forward, backward.",
    "  Esc-u                       The hits no longer stand out.",
    "  m LETTER  ' LETTER          Mark the top line; go back to the mark.",
    "  ''                          Back to where the last jump came from.",
    "  = Ctrl-G                    Where the page stands in the document.",
    "  r R Ctrl-R Ctrl-L           Repaint the screen.",
    "  v                           Edit the file ($VISUAL, $EDITOR) at the top line.",
    "  -N                          Line numbers in a margin, or none.",
    "  F                           Follow the end (--watch) until Ctrl-C.",
    "  :n :p                       The next, the previous FILE.",
    "  h H   q Q :q :Q ZZ          This summary.   Exit.",
};

bool isCharacter(const TerminalKey& key, char32_t c) {
  return key.kind == TerminalKey::Kind::character && key.character == c;
}

// 'q' (0x71) becomes 'Q' (0x51); bytes of 0x80 and up pass unchanged, so accented letters keep
// their case.
uint8_t folded(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
}

// The same colours the other way round, never blinking.
uint8_t reversed(uint8_t attribute) {
  // Swaps the two three-bit colours and drops bits 3 and 7: 0x07 becomes 0x70, and 0x1F becomes
  // 0x71, losing its bright foreground.
  return static_cast<uint8_t>((attribute & 0x07) << 4 | (attribute >> 4 & 0x07));
}

// Fills the whole row, with blanks after the text, so nothing drawn there before shows through.
// Text past the last column is dropped and a byte outside printable ASCII shows as '?'. The cursor
// is left on the last cell, so callers place it afterwards.
void writeRow(CellScreen& shown, int row, const std::string& text, uint8_t attribute) {
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    auto at = static_cast<size_t>(column);
    char c = at < text.size() ? text[at] : ' ';
    shown.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    shown.writeCharAttr(c >= 0x20 && c < 0x7F ? static_cast<uint8_t>(c) : '?', attribute, 1);
  }
}

}  // namespace

const std::vector<std::string>& LessReader::helpRows() {
  return kHelpRows;
}

LessReader::Taken LessReader::take(const TerminalKey& key, bool waiting) {
  // A message lasts until the next key, whatever that key turns out to be.
  message_.clear();
  // The modes are tried in this order, and each swallows the key: while following, everything but
  // Ctrl-C is taken and does nothing, and the key that closes the help does nothing else.
  if (following_) {
    if (isCharacter(key, kCtrlC)) following_ = false;
    return kTaken;
  }
  if (help_) {
    help_ = false;
    return kTaken;
  }
  // Comes before the test of waiting, so an open prompt gets its keys even when the viewer is not
  // waiting for a command.
  if (prompt_) return typeIntoPrompt(key);
  if (!waiting) return kNotTaken;
  std::optional<LessStep> step = keys_.translate(key);
  if (!step) return kNotTaken;
  return ask(*step);
}

LessReader::Taken LessReader::ask(const LessStep& step) {
  // Read before anything moves, as this is the place '' must come back to.
  int top = document_.topLine();
  if (std::optional<Taken> moved = move(step)) {
    bool otherFile = step.ask == LessAsk::nextFile || step.ask == LessAsk::previousFile;
    // Stored after move has read the marks, which lets '' swap two places: with the top at 100 and
    // the mark at 40, it goes to 40 and leaves 100 for the next ''. A move that failed has no
    // words and keeps the old mark; switching files types Esc, which is no place in this document.
    if (!moved->words.empty() && !otherFile) marks_[kLastPlace] = top;
    return *moved;
  }
  if (step.jump) marks_[kLastPlace] = top;
  Taken taken{true, step.words, false, std::nullopt, false};
  switch (step.ask) {
    case LessAsk::findForward:
    case LessAsk::findBackward:
      // Made afresh, not assigned: GCC 12 at -O3 takes the assignment of a literal for an
      // overlapping copy.
      prompt_.emplace(1, step.ask == LessAsk::findForward ? '/' : '?');
      break;
    case LessAsk::unhighlight:
      highlight_ = false;
      break;
    case LessAsk::setMark:
      marks_[step.mark] = document_.topLine();
      break;
    case LessAsk::position:
      message_ = positionLine();
      break;
    case LessAsk::help:
      help_ = true;
      break;
    case LessAsk::repaint:
      taken.repaint = true;
      break;
    case LessAsk::follow:
      taken.follow = true;
      break;
    case LessAsk::lineNumbers:
      lineNumbers_ = !lineNumbers_;
      break;
    case LessAsk::edit:
      if (document_.path().empty()) {
        message_ = "Cannot edit standard input";
      } else {
        // topLine counts from 0, the editor's +LINE from 1.
        taken.editAt = document_.topLine() + 1;
      }
      break;
    default:
      break;
  }
  return taken;
}

// The asks that take the view elsewhere by key words of their own, or say why they do not.
std::optional<LessReader::Taken> LessReader::move(const LessStep& step) {
  switch (step.ask) {
    case LessAsk::againForward:
    case LessAsk::againBackward:
      // The one case that leaves the switch, for the message below it; every other case returns.
      if (pattern_.empty()) break;
      return search(pattern_, step.ask == LessAsk::againForward ? 1 : -1, step.count);
    case LessAsk::percent: {
      int lines = document_.lines();
      // With 250 lines, 50 percent gives index 125, the 126th line; 100 percent gives 250, which
      // the next line pulls back to 249. An empty document gives 0. The product is taken as a long
      // because a hundred times a large line count may not fit an int.
      int line = static_cast<int>(static_cast<long>(std::min(step.count, 100)) * lines / 100);
      return placed(std::min(line, std::max(lines - 1, 0)));
    }
    case LessAsk::goToMark:
      if (auto mark = marks_.find(step.mark); mark != marks_.end()) return placed(mark->second);
      message_ = "Mark not set";
      return kTaken;
    case LessAsk::nextFile:
    case LessAsk::previousFile:
      return switchFile(step.ask == LessAsk::nextFile ? 1 : -1);
    default:
      return std::nullopt;
  }
  message_ = "No previous regular expression";
  return kTaken;
}

// The viewer ends, to show the file readied.
LessReader::Taken LessReader::switchFile(int step) {
  // Tested before the call, since switchFile may be unset.
  if (!document_.switchFile) {
    message_ = step > 0 ? "No next file" : "No previous file";
    return kTaken;
  }
  // On failure no Esc is typed, so the viewer stays on the present file.
  if (!document_.switchFile(step, message_)) return kTaken;
  return Taken{true, {*keyForName("Esc")}, false, std::nullopt, false};
}

// The prompt takes what the keyboard types; Backspace on an empty prompt, Esc or Ctrl-C
// give it up, Enter searches (for the text searched last, when nothing is typed).
LessReader::Taken LessReader::typeIntoPrompt(const TerminalKey& key) {
  // The first character is the "/" or "?" that opened the prompt: it is shown, gives the
  // direction, and is never erased, so an empty prompt has size 1.
  std::string& typed = *prompt_;
  if (isCharacter(key, U'\r')) {
    std::string text = typed.substr(1);
    int step = typed[0] == '/' ? 1 : -1;
    // Ends the life of the string that typed refers to, so the text and the direction have to be
    // copied out before it.
    prompt_.reset();
    if (text.empty()) text = pattern_;
    if (text.empty()) return kTaken;
    return search(text, step);
  }
  if (isCharacter(key, kEsc) || isCharacter(key, kCtrlC) ||
      ((isCharacter(key, kBackspace) || isCharacter(key, kDelete)) && typed.size() == 1)) {
    prompt_.reset();
  } else if (isCharacter(key, kBackspace) || isCharacter(key, kDelete)) {
    typed.pop_back();
  } else if (isCharacter(key, kCtrlU)) {
    typed.resize(1);
  } else if (key.kind == TerminalKey::Kind::character && key.character >= 0x20 &&
             key.character < 0x7F && typed.size() - 1 < kMaxPattern) {
    typed.push_back(static_cast<char>(key.character));
  }
  return kTaken;
}

// From the line below the top line on, or the one above it back; no hit leaves the page.
LessReader::Taken LessReader::search(const std::string& text, int step, int times) {
  pattern_ = text;
  // Searching again brings back highlighting that Esc-u had turned off, even when nothing is
  // found.
  highlight_ = true;
  std::optional<int> hit = document_.topLine();
  for (int found = 0; found < std::max(times, 1); ++found) {
    // Starts one line past the last hit, so find can be handed -1 or the line after the end and
    // must answer with no hit. With the top at 10, hits at 12, 15 and 20 and a count of 3, the
    // page goes to 20; with fewer hits than the count it does not move at all.
    hit = document_.find(text, *hit + step, step);
    if (!hit) {
      message_ = "Pattern not found";
      return kTaken;
    }
  }
  return placed(*hit);
}

// The viewer's own Go to line brings a line to the top; one past what its field takes is
// reached from there by lines.
LessReader::Taken LessReader::placed(int line) {
  // Go to line counts from 1. For a line whose number is 5 above the limit, the limit is typed and
  // followed by 5 Downs; within the limit no Down is added.
  int number = std::min(line + 1, kMaxGoToLine);
  Taken taken{true, goToLineWords(number), false, std::nullopt, false};
  taken.words.insert(taken.words.end(), static_cast<size_t>(line + 1 - number),
                     *keyForName("Down"));
  return taken;
}

std::string LessReader::positionLine() const {
  LessPlace place = document_.place();
  // Byte 150 of 400 gives 37, rounded down; an empty document counts as 100 percent, which also
  // avoids dividing by zero.
  long percent = place.bytes > 0 ? place.byte * 100 / place.bytes : 100;
  return document_.name() + " lines " + std::to_string(place.firstLine) + "-" +
         std::to_string(place.lastLine) + "/" + std::to_string(place.lines) + " byte " +
         std::to_string(place.byte) + "/" + std::to_string(place.bytes) + " " +
         std::to_string(percent) + "%";
}

// Names the same states that cover draws, so a state added to one has to be added to the other.
bool LessReader::covers() const {
  return !message_.empty() || prompt_ || help_ || lineNumbers_ || following_ ||
         (highlight_ && !pattern_.empty());
}

void LessReader::cover(CellScreen& shown) const {
  // Saved first because every cell written below moves the cursor; it is put back when no status
  // line claims it.
  CursorPos cursor = shown.cursor();
  if (help_) {
    for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
      auto at = static_cast<size_t>(row - kFirstTextRow);
      writeRow(shown, row, at < kHelpRows.size() ? kHelpRows[at] : "", kHelpAttribute);
    }
    coverStatusRow(shown, "HELP -- Press any key to return to the text", kMessageAttribute);
    return;
  }
  // Hits come before the margin: once the rows have moved right, their last cells are gone and the
  // numbers could themselves match the pattern.
  if (highlight_ && !pattern_.empty()) coverHits(shown);
  if (lineNumbers_) coverMargin(shown);
  if (following_) {
    coverStatusRow(shown, "Waiting for data... (interrupt to abort)", kMessageAttribute);
  } else if (prompt_) {
    coverStatusRow(shown, *prompt_, kPromptAttribute);
  } else if (!message_.empty()) {
    coverStatusRow(shown, message_, kMessageAttribute);
  } else {
    shown.setCursor(cursor.row, cursor.column);
  }
}

void LessReader::coverStatusRow(CellScreen& shown, const std::string& text,
                                uint8_t attribute) const {
  std::string row = text.substr(0, CellScreen::kColumns);
  // The row is first cleared in the plain attribute, then just the text's own cells are
  // recoloured, so a message in reverse video ends where its text ends.
  writeRow(shown, kStatusRow, row, kPromptAttribute);
  for (size_t column = 0; column < row.size(); ++column) {
    shown.setCursor(kStatusRow, static_cast<uint8_t>(column));
    shown.writeCharAttr(shown.cell(kStatusRow, static_cast<int>(column)).character, attribute, 1);
  }
  // The cursor goes right after the text, where the next typed character will appear, or stays on
  // the last column when the text fills the row.
  shown.setCursor(kStatusRow, static_cast<uint8_t>(std::min<size_t>(row.size(), 79)));
}

// Each text row moved right by the margin, which holds its line's number, as less's -N
// shows it; the row's last cells go past the screen's edge.
void LessReader::coverMargin(CellScreen& shown) const {
  int top = document_.topLine();
  int lines = document_.lines();
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    // Goes from right to left because each cell is read from kMargin columns to its left: the
    // other way round, the first eight cells would be repeated along the row.
    for (int column = CellScreen::kColumns - 1; column >= kMargin; --column) {
      Cell cell = shown.cell(row, column - kMargin);
      shown.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      shown.writeCharAttr(cell.character, cell.attribute, 1);
    }
    // With a top line of 10, the first text row is numbered 11. Rows past the document's end get a
    // blank margin.
    int line = top + row - kFirstTextRow + 1;
    std::string number = line <= lines ? std::to_string(line) : "";
    // Aligned right: 42 gets five blanks before it and one after. The number may have at most
    // kMargin - 1 digits, as the count of blanks is unsigned and would wrap.
    std::string margin = std::string(kMargin - 1 - number.size(), ' ') + number + " ";
    for (int column = 0; column < kMargin; ++column) {
      shown.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      shown.writeCharAttr(static_cast<uint8_t>(margin[static_cast<size_t>(column)]),
                          kPromptAttribute, 1);
    }
  }
}

// Every place on the text rows where the cells spell the text, in the viewer's rule: "a" to
// "z" the same as "A" to "Z", every other byte only itself.
void LessReader::coverHits(CellScreen& shown) const {
  auto length = static_cast<int>(pattern_.size());
  // Hits are gathered for the whole row before any cell is reversed. In "aaa" the pattern "aa"
  // matches at 0 and at 1; reversing at each match would turn the middle cell twice and leave it
  // looking plain.
  std::vector<bool> hit(CellScreen::kColumns);
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    std::fill(hit.begin(), hit.end(), false);
    // A match has to fit within one row, so text that runs past the screen's edge is not marked.
    for (int start = 0; start + length <= CellScreen::kColumns; ++start) {
      int k = 0;
      while (k < length && folded(shown.cell(row, start + k).character) ==
                               folded(static_cast<uint8_t>(pattern_[static_cast<size_t>(k)]))) {
        ++k;
      }
      if (k == length) std::fill_n(hit.begin() + start, length, true);
    }
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      if (!hit[static_cast<size_t>(column)]) continue;
      const Cell& cell = shown.cell(row, column);
      shown.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      shown.writeCharAttr(cell.character, reversed(cell.attribute), 1);
    }
  }
}

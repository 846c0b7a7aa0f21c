#include "converter/ansi_art.h"

#include <algorithm>
#include <map>
#include <optional>

#include "converter/builder.h"
#include "converter/colour_paths.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/markup_pieces.h"
#include "converter/stored_document.h"
#include "document/document.h"
#include "document/markup.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr int kTabStop = 8;
constexpr int kLastColumn = static_cast<int>(kArtColumns) - 1;
// Further down than any document can reach: a cursor move past it is a mistake in the file.
constexpr int kMaxRows = 30000;

// The ANSI colour numbers (30-37, 40-47) run black, red, green, yellow, blue, magenta, cyan,
// white; the PC's attribute bits run blue, green, red. Swapping bits 0 and 2 turns either
// order into the other.
uint8_t swapRedBlue(uint8_t colour) {
  return static_cast<uint8_t>((colour & 0x02) | (colour & 0x01) << 2 | (colour & 0x04) >> 2);
}

// What SGR has set: the colours as the PC numbers them, and the three modes.
struct Graphics {
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  uint8_t attribute() const {
    uint8_t fore = reverse ? background : foreground;
    uint8_t back = reverse ? foreground : background;
    return static_cast<uint8_t>(fore | (bold ? 0x08 : 0) | back << 4 | (blink ? 0x80 : 0));
  }
};

struct Sequence {
  char prefix = 0;  // '?' or '=' for the private modes
  std::vector<int> parameters;
  uint8_t final = 0;  // 0 when the sequence ends without one
  size_t length = 0;  // bytes from the ESC on

  bool complete() const { return final != 0; }

  int parameter(size_t k, int otherwise) const {
    return k < parameters.size() && parameters[k] >= 0 ? parameters[k] : otherwise;
  }
};

// Reads "ESC [ prefix? parameters final" from `at` (the ESC); parameters are decimal numbers
// separated by ";", an empty one standing for its default (-1 here).
Sequence readSequence(std::span<const uint8_t> in, size_t at) {
  Sequence sequence;
  size_t k = at + 2;
  if (k < in.size() && (in[k] == '?' || in[k] == '=')) sequence.prefix = static_cast<char>(in[k++]);
  int value = -1;
  for (; k < in.size(); ++k) {
    uint8_t byte = in[k];
    if (byte >= '0' && byte <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (byte - '0'), 99999);
    } else if (byte == ';') {
      sequence.parameters.push_back(value);
      value = -1;
    } else {
      break;
    }
  }
  if (value >= 0 || !sequence.parameters.empty()) sequence.parameters.push_back(value);
  if (k < in.size() && in[k] >= 0x40 && in[k] <= 0x7E) {
    sequence.final = in[k];
    ++k;
  }
  sequence.length = k - at;
  return sequence;
}

// The sequence as a message quotes it: a long one as its start, "...", its final byte and its
// length, so that a sequence of thousands of parameters costs a message a few words.
std::string sequenceText(std::span<const uint8_t> in, size_t at, size_t length) {
  constexpr size_t kQuoted = 24;
  auto shown = [](uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  };
  size_t end = std::min(at + length, in.size());
  std::string text = "ESC";
  if (end - at <= kQuoted + 1) {
    for (size_t k = at + 1; k < end; ++k) text.push_back(shown(in[k]));
    return text;
  }
  for (size_t k = at + 1; k <= at + kQuoted; ++k) text.push_back(shown(in[k]));
  return text + "..." + shown(in[end - 1]) + " (" + withCommas(length) + " bytes)";
}

// "SGR 99", "SGR 99 and 98", "SGR 99, 98, 97 and 4 more (16,001 in all)": the codes of one
// sequence, each once.
std::string codeList(const std::vector<int>& codes) {
  constexpr size_t kListed = 3;
  std::vector<int> distinct;
  for (int code : codes) {
    if (std::find(distinct.begin(), distinct.end(), code) == distinct.end())
      distinct.push_back(code);
  }
  std::string text = "SGR ";
  size_t listed = std::min(distinct.size(), kListed);
  for (size_t k = 0; k < listed; ++k) {
    if (k > 0) text += k + 1 == distinct.size() ? " and " : ", ";
    text += std::to_string(distinct[k]);
  }
  if (listed < distinct.size()) text += " and " + withCommas(distinct.size() - listed) + " more";
  if (codes.size() > distinct.size()) text += " (" + withCommas(codes.size()) + " in all)";
  return text;
}

class Renderer {
 public:
  Renderer(std::span<const uint8_t> in, size_t declaredHeight)
      : in_(in), declaredHeight_(declaredHeight) {}

  ArtCanvas run() {
    for (at_ = 0; at_ < in_.size();) {
      uint8_t byte = in_[at_];
      if (byte == kEndOfFileMark) break;
      if (byte == kEscape) {
        escape();
        continue;
      }
      control(byte);
      if (byte == kLF) {
        ++line_;
        lineStart_ = at_ + 1;
      }
      ++at_;
    }
    finish();
    return std::move(canvas_);
  }

 private:
  void warn(std::string message, std::string kind = {}) {
    canvas_.warnings.push_back({line_, static_cast<int>(at_ - lineStart_) + 1, Severity::warning,
                                std::move(message), std::move(kind)});
  }

  // A cell of a row drawn since the last clear, the row blank when it is new. Rows are kept
  // by their number, so that a cursor gone far down costs nothing until it draws, and a
  // clear forgets only the rows drawn.
  ArtCell& cell(int row, int column) {
    if (row != lastRow_) {
      auto [at, made] = drawn_.try_emplace(row);
      if (made) ++canvas_.rowsDrawn;
      lastRow_ = row;
      last_ = &at->second;
    }
    return (*last_)[column];
  }

  // The rows down to the last one drawn in, or down to the declared height where the cursor
  // went past that many rows: an art's blank rows at its end are only known by its record.
  void finish() {
    size_t height = drawn_.empty() ? 0 : static_cast<size_t>(drawn_.rbegin()->first) + 1;
    height = std::max(height, std::min(declaredHeight_, static_cast<size_t>(lowest_)));
    canvas_.rows.resize(height);
    for (const auto& [row, cells] : drawn_) canvas_.rows[row] = cells;
  }

  void control(uint8_t byte) {
    switch (byte) {
      case kCR:
        column_ = 0;
        return;
      case kLF:
        // The PC's console only moves down at a lone LF; no file means that, and one made
        // with LF line ends means a new line.
        column_ = 0;
        moveTo(row_ + 1);
        return;
      case kBackspace:
        column_ = std::max(column_ - 1, 0);
        return;
      case kTab:
        // As many blanks as reach the next stop: with wrap off the last column holds the
        // cursor, so the stop is never reached there and the count alone ends the tab.
        for (int k = column_ % kTabStop; k < kTabStop; ++k) put(' ');
        return;
      case kBell:
        warn("a bell (07h) sounds on the PC; a document cannot ring it, and it is left out",
             "a bell");
        return;
      default:
        put(byte);
    }
  }

  void put(uint8_t character) {
    cell(row_, column_) = {character, graphics_.attribute()};
    if (column_ < kLastColumn) {
      ++column_;
    } else if (wrap_) {
      column_ = 0;
      moveTo(row_ + 1);
    }
  }

  void moveTo(int row) {
    if (row >= kMaxRows) {
      if (!tooFar_)
        warn("the art goes below row " + withCommas(static_cast<size_t>(kMaxRows)) + ": cut there");
      tooFar_ = true;
      row = kMaxRows - 1;
    }
    row_ = std::max(row, 0);
    lowest_ = std::max(lowest_, row_);
  }

  void escape() {
    if (at_ + 1 >= in_.size() || in_[at_ + 1] != '[') {
      warn("ESC not followed by '[' starts no sequence the ANSI driver knows: left out",
           "an ESC that starts no sequence");
      ++at_;
      return;
    }
    Sequence sequence = readSequence(in_, at_);
    if (!sequence.complete()) {
      warn("the sequence " + sequenceText(in_, at_, sequence.length) +
               " has no final letter: left out",
           "a sequence without its final letter");
    } else {
      apply(sequence);
    }
    at_ += sequence.length;
  }

  void unknown(const Sequence& sequence, const std::string& why) {
    warn("the sequence " + sequenceText(in_, at_, sequence.length) + " " + why + ": left out",
         "a sequence the document cannot carry out");
  }

  void apply(const Sequence& sequence) {
    if (sequence.prefix != 0) return mode(sequence);
    int n = std::max(sequence.parameter(0, 1), 1);
    switch (sequence.final) {
      case 'm':
        return select(sequence);
      case 'A':
        return moveTo(row_ - n);
      case 'B':
        return moveTo(row_ + n);
      case 'C':
        column_ = std::min(column_ + n, kLastColumn);
        return;
      case 'D':
        column_ = std::max(column_ - n, 0);
        return;
      case 'G':
        column_ = std::clamp(n, 1, kLastColumn + 1) - 1;
        return;
      case 'H':
      case 'f':
        column_ = std::clamp(sequence.parameter(1, 1), 1, kLastColumn + 1) - 1;
        return moveTo(std::max(sequence.parameter(0, 1), 1) - 1);
      case 's':
        saved_ = {row_, column_};
        return;
      case 'u':
        column_ = saved_.second;
        return moveTo(saved_.first);
      case 'J':
        return clear(sequence);
      case 'K':
        for (int k = column_; k <= kLastColumn; ++k) cell(row_, k) = {' ', graphics_.attribute()};
        return;
      default:
        return unknown(sequence, "is not one the ANSI driver carries out");
    }
  }

  void clear(const Sequence& sequence) {
    if (sequence.parameter(0, 0) != 2) {
      return unknown(sequence, "clears part of the screen, which only ESC[2J does on the PC");
    }
    drawn_.clear();
    lastRow_ = -1;
    lowest_ = 0;
    row_ = 0;
    column_ = 0;
  }

  // "ESC[?7h" and "ESC[=7h" turn wrapping at the right edge on (as it is at start), "...7l"
  // off; the other modes set the video mode or the cursor, which the document keeps as it is.
  void mode(const Sequence& sequence) {
    bool set = sequence.final == 'h';
    if ((set || sequence.final == 'l') && sequence.parameters.size() == 1 &&
        sequence.parameters[0] == 7) {
      wrap_ = set;
      return;
    }
    unknown(sequence, "sets a screen mode the document cannot");
  }

  // The codes it cannot carry out are told once for the sequence, each kind in one warning.
  void select(const Sequence& sequence) {
    const std::vector<int>& codes = sequence.parameters;
    if (codes.empty()) graphics_ = Graphics{};
    std::vector<int> palette;
    std::vector<int> unknown;
    for (size_t k = 0; k < codes.size(); ++k) {
      int code = std::max(codes[k], 0);
      if (code == 38 || code == 48) {
        // A colour of a larger palette: 5 and an index, or 2 and red, green, blue.
        size_t more = k + 1 < codes.size() && codes[k + 1] == 2 ? 4 : 2;
        palette.push_back(code);
        k += std::min(more, codes.size() - k - 1);
      } else if (!selectOne(code)) {
        unknown.push_back(code);
      }
    }
    if (!palette.empty()) {
      warn(codeList(palette) + " in " + sequenceText(in_, at_, sequence.length) +
               (palette.size() == 1 ? " picks" : " each pick") +
               " a colour from beyond the PC's 16: left out",
           "an SGR colour from beyond the PC's 16");
    }
    if (!unknown.empty()) {
      warn(codeList(unknown) + " in " + sequenceText(in_, at_, sequence.length) +
               (unknown.size() == 1 ? " is" : " are each") +
               " no colour of the PC's text mode: left out",
           "an SGR that is no colour of the PC's text mode");
    }
  }

  bool selectOne(int code) {
    if (code >= 30 && code <= 37) {
      graphics_.foreground = swapRedBlue(static_cast<uint8_t>(code - 30));
    } else if (code >= 40 && code <= 47) {
      graphics_.background = swapRedBlue(static_cast<uint8_t>(code - 40));
    } else {
      switch (code) {
        case 0:
          graphics_ = Graphics{};
          break;
        case 1:
          graphics_.bold = true;
          break;
        case 5:
          graphics_.blink = true;
          break;
        case 7:
          graphics_.reverse = true;
          break;
        case 22:
          graphics_.bold = false;
          break;
        case 25:
          graphics_.blink = false;
          break;
        case 27:
          graphics_.reverse = false;
          break;
        case 39:
          graphics_.foreground = Graphics{}.foreground;
          break;
        case 49:
          graphics_.background = Graphics{}.background;
          break;
        default:
          return false;
      }
    }
    return true;
  }

  std::span<const uint8_t> in_;
  size_t declaredHeight_;
  ArtCanvas canvas_;
  std::map<int, ArtRow> drawn_;
  int lastRow_ = -1;  // the row last drawn in, whose cells last_ holds
  ArtRow* last_ = nullptr;
  int lowest_ = 0;  // the lowest row the cursor has been in since the last clear
  size_t at_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
  int row_ = 0;
  int column_ = 0;
  std::pair<int, int> saved_{0, 0};
  Graphics graphics_;
  bool wrap_ = true;
  bool tooFar_ = false;
};

void appendEscape(std::vector<uint8_t>& out, uint8_t attribute) {
  std::string escape = colourEscape(attribute);
  out.insert(out.end(), escape.begin(), escape.end());
}

bool isBlank(const ArtCell& cell) {
  return cell == ArtCell{};
}

// Whether the blank cells at rows' ends may be left to the window's fill: only when every
// line leaves the running colour light grey on black, which a full row ending in another
// colour does not (an escape behind its 80th cell would not be read).
bool mayTrim(const std::vector<ArtRow>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const ArtRow& row) {
    return isBlank(row.back()) || row.back().attribute == kPlainAttribute;
  });
}

size_t keptCells(const ArtRow& row, bool trim) {
  size_t end = row.size();
  if (trim) {
    while (end > 0 && isBlank(row[end - 1])) --end;
  }
  return end;
}

}  // namespace

ArtCanvas renderAnsi(std::span<const uint8_t> content, size_t declaredHeight) {
  return Renderer(content, declaredHeight).run();
}

std::vector<uint8_t> canvasDocumentText(const ArtCanvas& canvas) {
  bool trim = mayTrim(canvas.rows);
  std::vector<uint8_t> out;
  for (size_t r = 0; r < canvas.rows.size(); ++r) {
    const ArtRow& row = canvas.rows[r];
    size_t end = keptCells(row, trim);
    // The text's first escape is also the colour the window is cleared in at start and on
    // Home: light grey on black, as the fill of every other page.
    if (r == 0 && end > 0 && row[0].attribute != kPlainAttribute) {
      appendEscape(out, kPlainAttribute);
    }
    int colour = -1;
    for (size_t k = 0; k < end; ++k) {
      if (row[k].attribute != colour) {
        colour = row[k].attribute;
        appendEscape(out, row[k].attribute);
      }
      out.push_back(row[k].character);
      if (row[k].character == kTilde) out.push_back(kTilde);
    }
    if (end < row.size() && colour != -1 && colour != kPlainAttribute) {
      appendEscape(out, kPlainAttribute);
    }
    out.push_back(kCR);
    out.push_back(kLF);
  }
  return out;
}

std::vector<std::vector<ArtCell>> documentCells(std::span<const uint8_t> text) {
  std::vector<std::vector<ArtCell>> rows;
  uint8_t colour = kPlainAttribute;
  for (std::span<const uint8_t> line : storedLines(text)) {
    std::vector<ArtCell> cells;
    for (const MarkupPiece& piece : markupPieces(drawnPart(line))) {
      if (cells.size() == kArtColumns) break;  // the viewer reads no further
      if (piece.kind == PieceKind::colour) colour = piece.value;
      if (cellsOf(piece) == 1) cells.push_back({piece.value, colour});
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

namespace {

void appendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The shortest SGR that turns `from` into `to`: a reset first when bold or blink must go.
std::string selectGraphics(int from, uint8_t to) {
  bool reset = from < 0 || ((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80));
  uint8_t was = reset ? kPlainAttribute : static_cast<uint8_t>(from);
  std::string codes = reset ? "0" : "";
  auto add = [&](const std::string& code) { codes += (codes.empty() ? "" : ";") + code; };
  if ((to & 0x08) && !(was & 0x08)) add("1");
  if ((to & 0x80) && !(was & 0x80)) add("5");
  if ((to & 0x07) != (was & 0x07)) add(std::to_string(30 + swapRedBlue(to & 0x07)));
  if ((to & 0x70) != (was & 0x70)) add(std::to_string(40 + swapRedBlue((to >> 4) & 0x07)));
  return "\x1b[" + codes + "m";
}

// The driver acts on these bytes rather than drawing their glyphs.
bool driverActsOn(uint8_t byte) {
  return byte == kEscape || byte == kCR || byte == kLF || byte == kBackspace || byte == kTab ||
         byte == kBell || byte == kEndOfFileMark;
}

}  // namespace

AnsiFile ansiFileText(const std::vector<std::vector<ArtCell>>& rows) {
  AnsiFile file;
  int colour = -1;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t k = 0; k < rows[r].size(); ++k) {
      const ArtCell& cell = rows[r][k];
      if (cell.attribute != colour) {
        appendText(file.bytes, selectGraphics(colour, cell.attribute));
        colour = cell.attribute;
      }
      if (driverActsOn(cell.character)) {
        file.blanked.push_back({static_cast<int>(r + 1), static_cast<int>(k + 1), cell.character});
        file.bytes.push_back(' ');
      } else {
        file.bytes.push_back(cell.character);
      }
    }
    if (rows[r].size() < kArtColumns) appendText(file.bytes, "\r\n");
  }
  appendText(file.bytes, "\x1b[0m");
  return file;
}

#include "converter/check.h"

#include <algorithm>
#include <optional>
#include <set>

#include "converter/colour_paths.h"
#include "converter/document_info.h"
#include "converter/markup_pieces.h"
#include "converter/stored_document.h"
#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"
#include "text/cp437.h"
#include "viewer/facts.h"

namespace {

using Line = std::span<const uint8_t>;

// "lines 4, 9 and 12", or "1:3 and 1:9 (line:column)" when a line holds more than one; past
// kListedPlaces, the first of them and how many more.
std::string placeList(const std::vector<BookmarkPlace>& places) {
  constexpr size_t kListedPlaces = 8;
  std::set<int> lines;
  for (const BookmarkPlace& place : places) lines.insert(place.line);
  bool lineTwice = lines.size() < places.size();
  size_t listed = places.size() > kListedPlaces ? kListedPlaces : places.size();
  std::string text = lineTwice ? "" : "lines ";
  for (size_t k = 0; k < listed; ++k) {
    if (k > 0) text += k + 1 == places.size() ? " and " : ", ";
    text += withCommas(static_cast<size_t>(places[k].line));
    if (lineTwice) {
      text += ':';
      text += withCommas(static_cast<size_t>(places[k].column));
    }
  }
  if (listed < places.size()) {
    text += " and " + withCommas(places.size() - listed) + " more (the last " +
            (lineTwice ? "" : "line ") + withCommas(static_cast<size_t>(places.back().line));
    if (lineTwice) text += ':' + withCommas(static_cast<size_t>(places.back().column));
    text += ')';
  }
  return lineTwice ? text + " (line:column)" : text;
}

// What a colour escape's attribute hides, or "" when its text can be seen.
std::string invisibility(uint8_t attribute) {
  // The low four bits are the foreground and the high four the background: 0x1F is foreground 15
  // on background 1.
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = attribute >> 4;
  if (foreground == background) {
    return "its foreground is its background (" + colourName(foreground) +
           "): the text behind it is invisible";
  }
  // With blinking on, bit 7 is no part of the background colour, so 0xF7 (7 on 15) becomes 7 on 7.
  // Equal halves such as 0x77 have already returned above.
  if (background >= 8 && (background & 0x07) == foreground) {
    return "its foreground (" + colourName(foreground) +
           ") is the background that bit 7 leaves when it blinks, as the PC's text mode starts: "
           "the text behind it is invisible there";
  }
  return "";
}

// Gives the message for a piece that misleads, or nothing. `piece.at` indexes `line`, so the piece
// must have been cut from that same line.
std::optional<std::string> markupProblem(Line line, const MarkupPiece& piece) {
  switch (piece.kind) {
    case PieceKind::droppedTilde:
      return "'~" + cp437GlyphText(line[piece.at + 1]) +
             "' is no colour escape, a second hex digit is missing: the tilde is dropped and '" +
             cp437GlyphText(line[piece.at + 1]) + "' shows (write ~~ for a tilde)";
    case PieceKind::plainTilde:
      // Only a tilde that is the line's last byte is reported; a plain tilde elsewhere passes.
      if (piece.at + 1 != line.size()) return std::nullopt;
      return "a tilde ends the line: it shows as a tilde, and an escape cannot go on in the next "
             "line (write ~~ for a tilde)";
    case PieceKind::emptyMarker:
      return "'~#' ends the line: a bookmark marker without its character marks nothing";
    case PieceKind::marker:
      // A key number of 0 means that no function key reaches this bookmark character.
      if (functionKeyFor(piece.value) != 0) return std::nullopt;
      return "the bookmark '~#" + cp437GlyphText(piece.value) + "' is for '" +
             cp437GlyphText(piece.value) +
             "', which no function key reaches (F1 to F9 go to 1 to 9, F10 to 0)";
    case PieceKind::colour: {
      std::string hidden = invisibility(piece.value);
      if (hidden.empty()) return std::nullopt;
      return "the colour escape '" + colourEscape(piece.value) + "': " + hidden;
    }
    default:
      return std::nullopt;
  }
}

// The kind of the warnings markupProblem gives, as the count of the rest of them names it.
std::string problemKind(PieceKind kind) {
  switch (kind) {
    case PieceKind::droppedTilde:
      return "a tilde and one hex digit";
    case PieceKind::plainTilde:
      return "a tilde at a line's end";
    case PieceKind::emptyMarker:
      return "'~#' at a line's end";
    case PieceKind::marker:
      return "a bookmark no function key reaches";
    default:
      return "a colour escape whose text is invisible";
  }
}

class Checker {
 public:
  Checker(std::span<const uint8_t> text, const TextConversion& conversion)
      : text_(text),
        lines_(storedLines(text)),
        conversion_(conversion),
        markup_(std::find(text.begin(), text.end(), kTilde) != text.end()),
        keys_(bookmarkKeys(text)) {
    // Right stops at its limit; a bookmark beyond it takes the view further, and from there
    // Left steps back and every line can be scrolled to.
    for (const BookmarkKey& key : keys_) {
      for (const BookmarkPlace& place : key.places) {
        reach_ = std::max(reach_, static_cast<size_t>(place.column - 1));
      }
    }
  }

  std::vector<Diagnostic> run() {
    checkLeadingColour();
    for (size_t k = 0; k < lines_.size(); ++k) checkLine(k);
    for (const BookmarkKey& key : keys_) {
      checkBookmarkKey(key);
      checkBookmarkColumns(key);
    }
    std::vector<Diagnostic> runs = colourRunWarnings(text_, conversion_);
    warnings_.insert(warnings_.end(), runs.begin(), runs.end());
    sortByPlace(warnings_);
    return std::move(warnings_);
  }

 private:
  void warn(size_t line, size_t byte, std::string message, Severity severity = Severity::warning,
            std::string kind = {}) {
    warnings_.push_back({static_cast<int>(line + 1), conversion_.sourceColumn(line, byte), severity,
                         std::move(message), std::move(kind)});
  }

  // A colour escape run into the words around it was most likely meant as text: one with a
  // word on both sides ("x~1fy"), one of two letters that a word goes on from ("~dave"), or
  // one of two decimal digits that a number goes on from ("~100"). One at a word's start
  // ("~1eTitle") or right behind a word ("Title~07 ") is how colours are written.
  void checkEscapeInText(size_t k, Line line, const MarkupPiece& piece,
                         const MarkupPiece* previous) {
    if (piece.kind != PieceKind::colour) return;
    // An escape right behind another ("~07~1f") follows no word: the digits are markup.
    bool behindMarkup = previous != nullptr && cellsOf(*previous) == 0;
    bool before = piece.at > 0 && !behindMarkup && isWordCharacter(line[piece.at - 1], false);
    size_t after = piece.at + piece.length;
    bool behind = after < line.size() && isWordCharacter(line[after], true);
    bool letters = isLetter(line[piece.at + 1]) && isLetter(line[piece.at + 2]);
    bool number = isDigit(line[piece.at + 1]) && isDigit(line[piece.at + 2]) &&
                  after < line.size() && isDigit(line[after]);
    if (!behind || (!before && !letters && !number)) return;
    std::string escape(line.begin() + static_cast<ptrdiff_t>(piece.at),
                       line.begin() + static_cast<ptrdiff_t>(after));
    warn(k, piece.at,
         "'" + escape +
             "' inside running text is a colour escape: it shows nothing and turns "
             "what follows " +
             attributeDescription(piece.value) + "; if it is meant as text, write ~" + escape +
             " (or build with --plain, which "
             "takes every tilde as a literal one)",
         Severity::note, "a colour escape inside running text");
  }

  // A text that begins with a colour escape has the viewer fill the whole window in that
  // colour, at the start and at Home: a background other than black shows in every cell the
  // text leaves blank, not in the first line only.
  void checkLeadingColour() {
    if (!markup_ || lines_.empty()) return;
    Line line = drawnPart(lines_[0]);
    std::vector<MarkupPiece> pieces = markupPieces(line);
    if (pieces.empty() || pieces[0].kind != PieceKind::colour || pieces[0].at != 0) return;
    uint8_t colour = pieces[0].value;
    if ((colour & 0x70) == 0) return;
    std::string escape = colourEscape(colour);
    warn(0, 0,
         "the text begins with the colour escape '" + escape +
             "', so the viewer fills the whole window in " + attributeDescription(colour) +
             " at the start and at Home: every blank cell of the page shows " +
             colourName(static_cast<uint8_t>((colour >> 4) & 0x07)) +
             ", not the first line only; begin the text with ~07 (~07" + escape +
             "...) to keep the rest of the window in the default colours",
         Severity::note);
  }

  // Setting bit 0x20 folds capitals onto small letters; bytes from 0x80 up keep their high bit and
  // stay out of the range.
  static bool isLetter(uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

  static bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

  static bool isWordCharacter(uint8_t byte, bool underscore) {
    return isDigit(byte) || isLetter(byte) || (underscore && byte == '_');
  }

  // A bookmark inside a line takes the page sideways: the jump makes its column the left
  // edge of every line on the page.
  void checkBookmarkColumns(const BookmarkKey& key) {
    for (const BookmarkPlace& place : key.places) {
      if (place.column == 1) continue;
      auto line = static_cast<size_t>(place.line - 1);
      auto byte = static_cast<size_t>(place.column - 1);
      warn(line, byte,
           functionKeyName(key.functionKey) + " shows the page from column " +
               withCommas(static_cast<size_t>(place.column)) +
               ": the bookmark is not at its line's start, and the jump begins every line of "
               "the page at its column (put it first in the line to keep the page aligned)",
           Severity::note, "a bookmark inside a line");
    }
  }

  void checkLine(size_t k) {
    Line line = drawnPart(lines_[k]);
    if (markup_) checkMarkup(k, line);
    checkTabs(k, line);
    checkReach(k, line);
  }

  void checkMarkup(size_t k, Line line) {
    const MarkupPiece* previous = nullptr;
    std::vector<MarkupPiece> pieces = markupPieces(line);
    for (const MarkupPiece& piece : pieces) {
      if (std::optional<std::string> problem = markupProblem(line, piece)) {
        warn(k, piece.at, std::move(*problem), Severity::warning, problemKind(piece.kind));
      }
      checkEscapeInText(k, line, piece, previous);
      previous = &piece;
    }
  }

  // The line's tabs, in one warning: only what the input wrote as a tab, not a character
  // whose glyph shares the tab's byte.
  void checkTabs(size_t k, Line line) {
    const std::vector<size_t>& tabs = conversion_.tabs;
    auto first = std::lower_bound(tabs.begin(), tabs.end(), offsetOf(line));
    auto end = std::lower_bound(first, tabs.end(), offsetOf(line) + line.size());
    if (first == end) return;
    std::string message = "a tab shows as one cell (the glyph " + cp437GlyphText(kTab) +
                          "), not as spaces to the next tab stop";
    if (end - first > 1)
      message += " (" + withCommas(static_cast<size_t>(end - first)) + " tabs in this line)";
    message += "; --tabs 8 writes spaces up to a stop every 8 columns";
    warn(k, *first - offsetOf(line), std::move(message), Severity::warning, "a tab");
  }

  // Pointer subtraction, valid only for a line that is a view into `text_`, not a copy.
  size_t offsetOf(Line line) const { return static_cast<size_t>(line.data() - text_.data()); }

  void checkReach(size_t k, Line line) {
    if (line.size() <= reach_) return;
    size_t end = drawnEnd(line, reach_);
    if (end == line.size()) return;
    std::string keys = reach_ > kRightLimit ? "Right and the bookmarks" : "Right";
    warn(k, end,
         "text from here on lies past the last column that " + keys +
             " can reach: the view goes at most " + withCommas(reach_) +
             " columns in, so a line shows up to about column " +
             withCommas(reach_ + kScreenColumns) + " and no further",
         Severity::warning, "text past the last column Right reaches");
  }

  void checkBookmarkKey(const BookmarkKey& key) {
    if (key.places.size() < 2) return;
    std::string name = functionKeyName(key.functionKey);
    std::vector<BookmarkPlace> inInput = key.places;
    for (BookmarkPlace& place : inInput) {
      place.column = conversion_.sourceColumn(static_cast<size_t>(place.line - 1),
                                              static_cast<size_t>(place.column - 1));
    }
    std::string presses = placeList(inInput);
    for (size_t k = 1; k < key.places.size(); ++k) {
      const BookmarkPlace& place = key.places[k];
      warn(static_cast<size_t>(place.line - 1), static_cast<size_t>(place.column - 1),
           "bookmark " + withCommas(k + 1) + " of " + withCommas(key.places.size()) + " for " +
               name + ": from the start, the presses of " + name + " go to " + presses +
               " in turn, then round again",
           Severity::warning, "another bookmark for " + name);
    }
  }

  std::span<const uint8_t> text_;
  std::vector<Line> lines_;
  const TextConversion& conversion_;
  bool markup_;  // whether the text holds a tilde: without one, it is all glyphs
  std::vector<BookmarkKey> keys_;
  // The largest byte offset at which a view can begin: Right's limit, or a bookmark's offset
  // beyond it.
  size_t reach_ = kRightLimit;
  std::vector<Diagnostic> warnings_;
};

}  // namespace

std::vector<Diagnostic> checkDocument(std::span<const uint8_t> text,
                                      const TextConversion& conversion) {
  return Checker(text, conversion).run();
}

SizeUse sizeUse(std::span<const uint8_t> text, ViewerKind viewer) {
  if (isLarge(fittingViewer(text, viewer))) {
    return {text.size(), kLargeTextLimit, true};
  }
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), kLF));
  return {text.size() + 2 * (lines + 1), documentCapacity(viewer)};
}

Diagnostic sizeNote(const SizeUse& use) {
  if (use.large) {
    return {0, 0, Severity::note,
            "the large layout: the text takes " + withCommas(use.used) + " of the " +
                withCommas(use.room) + " bytes it may take (" +
                std::to_string(use.used * 100 / use.room) + "%)"};
  }
  return {0, 0, Severity::note,
          "text and line table take " + withCommas(use.used) + " of the " + withCommas(use.room) +
              " bytes a document may take (" + std::to_string(use.used * 100 / use.room) + "%)"};
}

Diagnostic transliterationNote(size_t changed) {
  return {0, 0, Severity::note,
          withCommas(changed) + (changed == 1 ? " character" : " characters") +
              " changed to the nearest code page 437 or ASCII form (--transliterate)"};
}

#include "converter/colour_paths.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <set>

#include "converter/document_info.h"
#include "converter/markup_pieces.h"
#include "converter/stored_document.h"
#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"
#include "viewer/facts.h"

namespace {

using Line = std::span<const uint8_t>;
using Colours = std::bitset<256>;

constexpr auto kStep = static_cast<size_t>(kColumnStep);
constexpr auto kRows = static_cast<size_t>(kWindowRows);
constexpr int kMaxRounds = 8;

// From a byte of a line on, the pieces the viewer reads up to and with the next one that
// takes a cell: the byte behind them, and the last colour among them (-1 for none).
struct CellStep {
  size_t end;
  int colour;
};

// The step from every byte of `line`, worked out from its end back: drawing from any byte
// is then a walk of at most 80 steps, however many escapes and markers lie between cells.
std::vector<CellStep> cellSteps(Line line) {
  std::vector<CellStep> steps(line.size() + 1, CellStep{line.size(), -1});
  for (size_t at = line.size(); at-- > 0;) {
    MarkupPiece piece = markupPieceAt(line, at);
    size_t behind = std::min(at + piece.length, line.size());
    if (cellsOf(piece) == 1) {
      steps[at] = {behind, -1};
      continue;
    }
    CellStep rest = steps[behind];
    bool colour = piece.kind == PieceKind::colour;
    steps[at] = {rest.end, rest.colour >= 0 ? rest.colour : colour ? piece.value : -1};
  }
  return steps;
}

// How a line drawn from byte `offset` leaves the running colour: set to its last escape that
// the viewer reads (one before its 81st cell), or as it was.
std::optional<uint8_t> lastAppliedEscape(const std::vector<CellStep>& steps, size_t offset) {
  std::optional<uint8_t> last;
  size_t end = steps.size() - 1;
  for (int cells = 0; cells < kScreenColumns && offset < end; ++cells) {
    if (steps[offset].colour >= 0) last = static_cast<uint8_t>(steps[offset].colour);
    offset = steps[offset].end;
  }
  return last;
}

std::optional<uint8_t> lastAppliedEscape(Line line, size_t offset) {
  return lastAppliedEscape(cellSteps(line), offset);
}

// Whether the line, drawn from its first byte, shows a cell before any escape of its own.
std::optional<size_t> firstCellBeforeEscape(Line line) {
  for (const MarkupPiece& piece : markupPieces(line)) {
    if (piece.kind == PieceKind::colour) return std::nullopt;
    if (cellsOf(piece) == 1) return piece.at;
  }
  return std::nullopt;
}

// Every column offset a view can take: the steps of Left and Right from 0, and from each
// bookmark's column.
std::set<size_t> reachableOffsets(std::span<const uint8_t> text) {
  std::vector<size_t> pending{0};
  for (const BookmarkKey& key : bookmarkKeys(text)) {
    for (const BookmarkPlace& place : key.places) {
      auto offset = static_cast<size_t>(place.column - 1);
      if (offset <= kFarthestMarker) pending.push_back(offset);
    }
  }
  std::set<size_t> offsets;
  while (!pending.empty()) {
    size_t offset = pending.back();
    pending.pop_back();
    if (!offsets.insert(offset).second) continue;
    pending.push_back(offset >= kStep ? offset - kStep : 0);   // Left
    pending.push_back(std::min(offset + kStep, kRightLimit));  // Right
  }
  return offsets;
}

// Every colour that can be running when the viewer waits for a key: the last escape each
// line applies in any view, since Up or Down can make any line the last one drawn; and the
// start colour while the first page sets none.
Colours runningColours(const std::vector<Line>& lines, const std::set<size_t>& offsets) {
  Colours colours;
  for (Line line : lines) {
    auto beyond = offsets.lower_bound(line.size());
    if (beyond == offsets.begin()) continue;
    std::vector<CellStep> steps = cellSteps(line);
    for (auto offset = offsets.begin(); offset != beyond; ++offset) {
      if (auto last = lastAppliedEscape(steps, *offset)) colours.set(*last);
    }
  }
  bool firstPageSets = false;
  for (size_t k = 0; k < lines.size() && k < kRows; ++k) {
    firstPageSets = firstPageSets || lastAppliedEscape(lines[k], 0).has_value();
  }
  if (!firstPageSets) colours.set(kInitialTextColor);
  return colours;
}

struct LineColour {
  uint8_t colour;  // at its start, read down from the top
  int setInLine;   // from 1; 0 for the start colour
};

std::vector<LineColour> documentOrderColours(const std::vector<Line>& lines) {
  std::vector<LineColour> order;
  LineColour running{kInitialTextColor, 0};
  for (size_t k = 0; k < lines.size(); ++k) {
    order.push_back(running);
    if (auto last = lastAppliedEscape(lines[k], 0)) running = {*last, static_cast<int>(k + 1)};
  }
  return order;
}

struct UnsteadyLine {
  size_t line;
  size_t firstCell;
  LineColour start;
};

// The lines that show a cell before their first escape where more than one colour can be
// running: those in `running`, and the one read down from the top.
std::vector<UnsteadyLine> unsteadyLines(const std::vector<Line>& lines, const Colours& running) {
  std::vector<LineColour> order = documentOrderColours(lines);
  std::vector<UnsteadyLine> found;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::optional<size_t> cell = firstCellBeforeEscape(lines[k]);
    if (!cell) continue;
    Colours possible = running;
    possible.set(order[k].colour);
    if (possible.count() > 1) found.push_back({k, *cell, order[k]});
  }
  return found;
}

// A text without a tilde has no escapes: every line shows the start colour, however reached.
bool hasMarkup(std::span<const uint8_t> text) {
  return std::find(text.begin(), text.end(), kTilde) != text.end();
}

std::vector<Line> drawnLines(std::span<const uint8_t> text) {
  std::vector<Line> lines = storedLines(text);
  for (Line& line : lines) line = drawnPart(line);
  return lines;
}

std::string colourList(const std::vector<uint8_t>& colours) {
  constexpr size_t kListed = 6;
  std::string text;
  for (size_t k = 0; k < colours.size() && k < kListed; ++k) {
    if (k > 0) text += k + 1 == colours.size() ? " or " : ", ";
    text += attributeDescription(colours[k]) + " (" + colourEscape(colours[k]) + ")";
  }
  if (colours.size() > kListed) {
    text += ", or " + std::to_string(colours.size() - kListed) + " more colours";
  }
  return text;
}

std::string runMessage(const ColourRun& run) {
  bool one = run.firstLine == run.lastLine;
  std::string lines = one ? "line " + withCommas(static_cast<size_t>(run.firstLine)) + " takes its"
                          : "lines " + withCommas(static_cast<size_t>(run.firstLine)) + " to " +
                                withCommas(static_cast<size_t>(run.lastLine)) + " take their";
  std::string they = one ? "it" : "they";
  std::string source =
      run.setInLine == 0
          ? "the start colour"
          : "the colour line " + withCommas(static_cast<size_t>(run.setInLine)) + " leaves";
  return lines + " colour from whatever was drawn before: read down from the top " + they +
         (one ? " shows " : " show ") + attributeDescription(run.documentColour) + " (" +
         colourEscape(run.documentColour) + ", " + source +
         "), but reached another way (N, F, a bookmark, Up, PgUp) " + they + " can show " +
         colourList(run.otherColours) + "; --steady-colours begins " + (one ? "it" : "each") +
         " with its colour";
}

}  // namespace

std::string colourEscape(uint8_t attribute) {
  constexpr char kDigits[] = "0123456789abcdef";
  return {'~', kDigits[attribute >> 4], kDigits[attribute & 0x0F]};
}

std::vector<ColourRun> unsteadyColourRuns(std::span<const uint8_t> text) {
  if (!hasMarkup(text)) return {};
  std::vector<Line> lines = drawnLines(text);
  Colours running = runningColours(lines, reachableOffsets(text));
  std::vector<ColourRun> runs;
  for (const UnsteadyLine& unsteady : unsteadyLines(lines, running)) {
    auto number = static_cast<int>(unsteady.line + 1);
    if (!runs.empty() && runs.back().lastLine + 1 == number &&
        runs.back().documentColour == unsteady.start.colour) {
      runs.back().lastLine = number;
      continue;
    }
    ColourRun run{number, number, unsteady.start.colour, unsteady.start.setInLine, {}};
    for (size_t c = 0; c < running.size(); ++c) {
      if (running.test(c) && c != unsteady.start.colour) {
        run.otherColours.push_back(static_cast<uint8_t>(c));
      }
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

namespace {

struct StrayEscape {
  size_t line;  // from 0
  size_t at;    // its tilde's byte in the line
  uint8_t colour;
};

// The escape that leaves its colour running to the end of the document when it reads as text
// that happens to begin with a tilde ("holds ~25 entries"): the document's last, of a colour
// other than the start colour, with no word run into it. One such escape makes every line
// above it that is reached from below, and every line below it, take its colour.
std::optional<StrayEscape> strayEscape(const std::vector<Line>& lines) {
  for (size_t k = lines.size(); k-- > 0;) {
    std::optional<MarkupPiece> last;
    for (const MarkupPiece& piece : markupPieces(lines[k])) {
      if (piece.kind == PieceKind::colour) last = piece;
    }
    if (!last) continue;
    if (last->value == kInitialTextColor) return std::nullopt;
    size_t after = last->at + last->length;
    uint8_t next = after < lines[k].size() ? lines[k][after] : ' ';
    bool word = (next | 0x20) >= 'a' && (next | 0x20) <= 'z';
    if (word || (next >= '0' && next <= '9')) return std::nullopt;
    return StrayEscape{k, last->at, last->value};
  }
  return std::nullopt;
}

std::string strayMessage(const StrayEscape& stray) {
  std::string escape = colourEscape(stray.colour);
  return "the colour escape '" + escape + "' turns everything after it " +
         attributeDescription(stray.colour) +
         ", to the end of the document, as no escape follows it; if it is meant as text, write ~" +
         escape + " (or build with --plain, which takes every tilde as a literal one)";
}

// The runs that follow from a stray escape, as one warning.
std::string followingMessage(const std::vector<ColourRun>& runs) {
  size_t count = 0;
  std::bitset<256> others;
  for (const ColourRun& run : runs) {
    count += static_cast<size_t>(run.lastLine - run.firstLine + 1);
    for (uint8_t colour : run.otherColours) others.set(colour);
  }
  std::vector<uint8_t> colours;
  for (size_t c = 0; c < others.size(); ++c) {
    if (others.test(c)) colours.push_back(static_cast<uint8_t>(c));
  }
  bool one = count == 1;
  std::string lines = one ? "line " + withCommas(static_cast<size_t>(runs[0].firstLine))
                          : withCommas(count) + " lines from line " +
                                withCommas(static_cast<size_t>(runs.front().firstLine)) +
                                " to line " + withCommas(static_cast<size_t>(runs.back().lastLine));
  return "because of it, the colour of " + lines +
         (one ? " depends on the way the reader reaches it: "
              : " depends on the way the reader reaches them: ") +
         "reached another way than read down from the top (N, F, a bookmark, Up, PgUp), " +
         (one ? "it" : "they") + " can show " + colourList(colours) + "; --steady-colours begins " +
         (one ? "it" : "each") + " with its colour";
}

bool canRun(const std::vector<ColourRun>& runs, uint8_t colour) {
  return std::any_of(runs.begin(), runs.end(), [&](const ColourRun& run) {
    return run.documentColour == colour ||
           std::find(run.otherColours.begin(), run.otherColours.end(), colour) !=
               run.otherColours.end();
  });
}

}  // namespace

std::vector<Diagnostic> colourRunWarnings(std::span<const uint8_t> text,
                                          const TextConversion& conversion) {
  std::vector<Diagnostic> warnings;
  std::vector<ColourRun> runs = unsteadyColourRuns(text);
  if (runs.empty()) return warnings;
  std::vector<Line> lines = drawnLines(text);
  std::optional<StrayEscape> stray = strayEscape(lines);
  if (stray && !canRun(runs, stray->colour)) stray.reset();  // never applied, as beyond the reach
  if (stray) {
    auto line = static_cast<int>(stray->line + 1);
    int column = conversion.sourceColumn(stray->line, stray->at);
    warnings.push_back({line, column, Severity::warning, strayMessage(*stray)});
    warnings.push_back({line, column, Severity::warning, followingMessage(runs)});
    return warnings;
  }
  for (const ColourRun& run : runs) {
    auto line = static_cast<size_t>(run.firstLine - 1);
    size_t cell = firstCellBeforeEscape(lines[line]).value_or(0);
    warnings.push_back({run.firstLine, conversion.sourceColumn(line, cell), Severity::warning,
                        runMessage(run), "lines whose colour depends on the way to them"});
  }
  return warnings;
}

SteadyColours steadyColours(std::span<const uint8_t> input) {
  SteadyColours steady;
  steady.text.assign(input.begin(), input.end());
  // A line that got its escape starts with it, so no later round finds it again: each
  // escape goes in front of a byte that is where it was in the input line.
  for (int round = 0; round < kMaxRounds && hasMarkup(steady.text); ++round) {
    std::vector<Line> lines = drawnLines(steady.text);
    Colours running = runningColours(lines, reachableOffsets(steady.text));
    std::vector<UnsteadyLine> unsteady = unsteadyLines(lines, running);
    if (unsteady.empty()) break;
    std::vector<uint8_t> next;
    size_t copied = 0;
    auto base = steady.text.data();
    for (const UnsteadyLine& line : unsteady) {
      size_t at = static_cast<size_t>(lines[line.line].data() - base) + line.firstCell;
      next.insert(next.end(), steady.text.begin() + static_cast<ptrdiff_t>(copied),
                  steady.text.begin() + static_cast<ptrdiff_t>(at));
      std::string escape = colourEscape(line.start.colour);
      next.insert(next.end(), escape.begin(), escape.end());
      copied = at;
      steady.insertions.emplace_back(line.line, line.firstCell);
      steady.bytesAdded += escape.size();
    }
    next.insert(next.end(), steady.text.begin() + static_cast<ptrdiff_t>(copied),
                steady.text.end());
    steady.text = std::move(next);
  }
  return steady;
}

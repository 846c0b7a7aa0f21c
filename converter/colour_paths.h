// Where a line's colours depend on how the reader reaches it. The viewer keeps the colour of
// the escape it drew last, in whatever order the keys had it draw the lines, so a line that
// shows a cell before its first escape shows that cell in whatever colour was left running:
// read down from the top, the colour of the escape above it; after a jump (N, F, a
// bookmark), or scrolled to from below, any colour an earlier page left. Escapes behind a
// line's 80th cell, or in the columns a sideways view skips, are not applied, as the viewer
// does not apply them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/diagnostic.h"
#include "converter/text_conversion.h"
#include "viewer/facts.h"

// Right stops at this column offset: as far as the viewer scrolls sideways by itself.
inline constexpr auto kRightLimit = static_cast<size_t>(kMaxColumnOffset);

// Lines next to each other that read down from the top show one colour at their start, but
// can show others when reached another way.
struct ColourRun {
  int firstLine;  // from 1
  int lastLine;
  uint8_t documentColour;  // at their start, read down from the top
  int setInLine;           // the line whose escape left that colour; 0 for the start colour
  std::vector<uint8_t> otherColours;  // what else they can start in, in ascending order
};

// The runs of `text` (as stored), in document order.
std::vector<ColourRun> unsteadyColourRuns(std::span<const uint8_t> text);

// One warning for each run, at its first line, with the columns `conversion` maps.
std::vector<Diagnostic> colourRunWarnings(std::span<const uint8_t> text,
                                          const TextConversion& conversion = {});

struct SteadyColours {
  std::vector<uint8_t> text;
  size_t bytesAdded = 0;
  // Where each escape went in, in the text that was given: line (from 0) and byte.
  std::vector<std::pair<size_t, size_t>> insertions;
};

// `text` with the escape of its colour, read down from the top, put in front of the first
// cell of every line whose colour would otherwise depend on the way to it (behind any
// bookmark at its start, so that the bookmark still opens the page at column 1). Repeated
// until no such line is left, since a line's new escape is a colour more that can be running.
SteadyColours steadyColours(std::span<const uint8_t> text);

// The escape for `attribute` as the document writes it, "~1f".
std::string colourEscape(uint8_t attribute);

// The problems of a document's text that `mervalo check` reports and `build` warns of: markup
// that does not do what it seems to, text no key can bring into view, tabs, invisible
// colours, and bookmarks no key or more than one press reaches.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"

struct DocumentWarning {
  int line;    // from 1
  int column;  // from 1, in characters of the input
  std::string message;
  bool operator==(const DocumentWarning&) const = default;
};

// The warnings for `text` (as the converter stores it), by line and column; `conversion`
// maps stored bytes back to input columns.
std::vector<DocumentWarning> checkDocument(std::span<const uint8_t> text,
                                           const TextConversion& conversion = {});

// "FILE:LINE:COLUMN: warning: MESSAGE", as compilers write it, for editors to jump to.
std::string formatWarning(const std::string& path, const DocumentWarning& warning);

// Right stops at this column offset: as far as the viewer scrolls sideways by itself.
inline constexpr size_t kRightLimit = 1020;

// How much of the room beside the viewer a stored text and its line table take.
struct SizeUse {
  size_t used;
  size_t room;
};
SizeUse sizeUse(std::span<const uint8_t> text);

// "FILE: note: text and line table take ... (N%)", or the same as an error when too large.
std::string formatSizeUse(const std::string& path, const SizeUse& use);

// The problems of a document's text that `mervalo check` reports and `build` warns of: markup
// that does not do what it seems to, text no key can bring into view, tabs, invisible
// colours, and bookmarks no key or more than one press reaches.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/diagnostic.h"
#include "converter/text_conversion.h"

// The warnings for `text` (as the converter stores it), by line and column; `conversion`
// maps stored bytes back to input columns and tells which bytes were tabs in the input.
std::vector<Diagnostic> checkDocument(std::span<const uint8_t> text,
                                      const TextConversion& conversion);

// How much of the room beside the viewer a stored text and its line table take; for a
// document that builds in the large layout, how much of its text limit the text takes.
struct SizeUse {
  size_t used;
  size_t room;
  bool large = false;
};
SizeUse sizeUse(std::span<const uint8_t> text, ViewerKind viewer = ViewerKind::standard);

// "text and line table take ... (N%)", as a note on the input as a whole.
Diagnostic sizeNote(const SizeUse& use);

// "N characters changed to ..." for --transliterate, as a note on the input as a whole.
Diagnostic transliterationNote(size_t changed);

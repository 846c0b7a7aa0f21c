// The stored text of a document as a text file again: what `build` of that file, with the
// same title, turns back into the same executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ExtractedText {
  std::string utf8;  // LF line ends, the markup as stored
  // Lines (from 1) holding a CR inside them, which a text file cannot carry: built again,
  // such a line ends at its CR. The converter never stores one.
  std::vector<int> linesWithInnerCr;
};

// Each byte becomes the character that the converter turns back into it: its code page 437
// glyph, except that a tab stays a tab and NUL stays NUL (its glyph is a blank, which would
// come back as a space); CR LF becomes LF.
ExtractedText storedTextAsUtf8(std::span<const uint8_t> text);

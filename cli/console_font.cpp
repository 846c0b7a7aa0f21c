/*
 * Builds a 256-entry glyph table in code page 437 order from a PSF1 font. The file is read whole
 * into memory, its header and length are checked, and its Unicode table, if present, is turned
 * into a map from character to glyph. Each byte is then looked up by its character, and its bitmap
 * is copied out.
 */
#include "cli/console_font.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "text/cp437.h"

namespace {

constexpr size_t kMaxFontBytes = 1 << 20;  // console fonts take a few KiB
constexpr uint8_t kHas512Glyphs = 0x01;
constexpr uint8_t kHasTable = 0x02 | 0x04;
constexpr uint16_t kSequenceStart = 0xFFFE;
constexpr uint16_t kGlyphEnd = 0xFFFF;

std::vector<uint8_t> readGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw FontError("cannot read the console font " + path +
                    " (the Debian package console-data installs it)");
  }
  // One byte more than the limit, so that a file that is too long shows itself by filling the
  // buffer.
  std::vector<uint8_t> bytes(kMaxFontBytes + 1);
  int read = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  if (read < 0 || static_cast<size_t>(read) > kMaxFontBytes) {
    throw FontError(path + ": not a readable console font");
  }
  bytes.resize(static_cast<size_t>(read));
  return bytes;
}

// The first glyph the Unicode table gives each character.
std::map<char32_t, size_t> glyphsByCharacter(std::span<const uint8_t> table, size_t glyphs) {
  // Values are little-endian pairs: 0xFE 0xFF reads as 0xFFFE. An odd last byte is ignored, and
  // stopping at `glyphs` keeps every index inside the bitmaps.
  std::map<char32_t, size_t> found;
  size_t glyph = 0;
  bool inSequence = false;
  for (size_t at = 0; at + 1 < table.size() && glyph < glyphs; at += 2) {
    auto value = static_cast<uint16_t>(table[at] | table[at + 1] << 8);
    if (value == kGlyphEnd) {
      ++glyph;
      inSequence = false;
    } else if (value == kSequenceStart) {
      inSequence = true;  // a sequence of combining characters: not one character
    } else if (!inSequence) {
      // emplace keeps an earlier entry, so the first glyph wins for a repeated character.
      found.emplace(value, glyph);
    }
  }
  return found;
}

}  // namespace

ConsoleFont loadConsoleFont(const std::string& path) {
  std::vector<uint8_t> bytes = readGzip(path);
  if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04 ||
      bytes[3] != ConsoleFont::kHeight) {
    throw FontError(path + ": not a PSF1 console font of 8 x 16 glyphs");
  }
  size_t count = bytes[2] & kHas512Glyphs ? 512 : 256;
  size_t glyphBytes = count * ConsoleFont::kHeight;
  // Needs 4 + 4096 bytes for 256 glyphs or 4 + 8192 for 512; the spans below rely on it.
  if (bytes.size() < 4 + glyphBytes) throw FontError(path + ": the font is cut short");
  std::span<const uint8_t> glyphs(bytes.data() + 4, glyphBytes);
  std::map<char32_t, size_t> byCharacter;
  if (bytes[2] & kHasTable) {
    byCharacter = glyphsByCharacter(std::span(bytes).subspan(4 + glyphBytes), count);
  }
  ConsoleFont font;
  for (int byte = 0; byte < 256; ++byte) {
    auto found = byCharacter.find(cp437Glyph(static_cast<uint8_t>(byte)));
    // A character missing from the table also falls back to the byte's own place: 0x41 takes glyph
    // 65, at offset 1040.
    size_t glyph = found != byCharacter.end() ? found->second : static_cast<size_t>(byte);
    std::copy_n(glyphs.begin() + static_cast<ptrdiff_t>(glyph * ConsoleFont::kHeight),
                ConsoleFont::kHeight, font.glyphs[static_cast<size_t>(byte)].begin());
  }
  return font;
}

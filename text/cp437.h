// Code page 437, the character set of the PC's text mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Unicode form of the glyph the PC shows for `byte`. Control bytes show their PC glyphs
// (0x01 a smiling face, 0x1A an arrow, 0x7F a house); 0x00 shows a blank cell.
char32_t cp437Glyph(uint8_t byte);
// The same glyph as UTF-8 text, for messages that show it.
std::string cp437GlyphText(uint8_t byte);

// The byte that shows `character`: its glyph's byte, a control character's own byte, or one
// of a few look-alikes (Greek beta for sharp s, and so on); nothing when 437 cannot show it.
std::optional<uint8_t> cp437FromUnicode(char32_t character);

#include "text/cp437.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"

namespace {

// Sixteen glyphs a row, as the code page is usually tabled.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

struct LookAlike {
  char32_t character;
  uint8_t byte;
};

// Characters that 437 shows with the glyph of another: its one glyph serves both.
constexpr LookAlike kLookAlikes[] = {
    {U'β', 0xE1},  // the glyph of 0xE1 serves sharp s and beta
    {U'μ', 0xE6},  // Greek mu, beside the micro sign
    {U'Ω', 0xEA},  // the ohm sign
    {U'∑', 0xE4},  // the summation sign
    {U'∈', 0xEE},  // element of
    {U'∅', 0xED},  // empty set
};

constexpr size_t kLookAlikeCount = sizeof kLookAlikes / sizeof *kLookAlikes;

// The glyphs of bytes 1-255 and the look-alikes, with their bytes, sorted by character when
// mervalo is compiled (byte 0 shows a space too, which is byte 0x20).
constexpr std::array<LookAlike, 255 + kLookAlikeCount> bytesByGlyph() {
  std::array<LookAlike, 255 + kLookAlikeCount> table{};
  size_t next = 0;
  for (int byte = 255; byte >= 1; --byte) {
    table[next++] = {kGlyphs[static_cast<size_t>(byte)], static_cast<uint8_t>(byte)};
  }
  for (const LookAlike& alike : kLookAlikes) table[next++] = alike;
  std::sort(table.begin(), table.end(),
            [](const LookAlike& a, const LookAlike& b) { return a.character < b.character; });
  return table;
}
constexpr auto kBytesByGlyph = bytesByGlyph();

}  // namespace

char32_t cp437Glyph(uint8_t byte) {
  return kGlyphs[byte];
}

std::string cp437GlyphText(uint8_t byte) {
  std::string text;
  appendUtf8(text, cp437Glyph(byte));
  return text;
}

std::optional<uint8_t> cp437FromUnicode(char32_t character) {
  // Controls and ASCII are their own bytes, the glyph of 0x7F aside.
  if (character <= 0x7F) return static_cast<uint8_t>(character);
  auto found = std::lower_bound(
      kBytesByGlyph.begin(), kBytesByGlyph.end(), character,
      [](const LookAlike& entry, char32_t wanted) { return entry.character < wanted; });
  if (found == kBytesByGlyph.end() || found->character != character) return std::nullopt;
  return found->byte;
}

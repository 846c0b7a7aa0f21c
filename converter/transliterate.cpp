#include "converter/transliterate.h"

#include <algorithm>
#include <iterator>

namespace {

struct Replacement {
  char32_t character;
  std::string_view text;
};

// Sorted by character.
constexpr Replacement kReplacements[] = {
    {U'\u00A0', " "},     // no-break space (437 has one, but it does not match a space)
    {U'\u00A9', "(C)"},   // copyright sign
    {U'\u00AD', ""},      // soft hyphen: invisible unless a line breaks there
    {U'\u00AE', "(R)"},   // registered sign
    {U'\u00D7', "x"},     // multiplication sign
    {U'\u02C6', "^"},     // modifier circumflex
    {U'\u2002', " "},     // en space
    {U'\u2003', " "},     // em space
    {U'\u2004', " "},     // three-per-em space
    {U'\u2005', " "},     // four-per-em space
    {U'\u2006', " "},     // six-per-em space
    {U'\u2007', " "},     // figure space
    {U'\u2008', " "},     // punctuation space
    {U'\u2009', " "},     // thin space
    {U'\u200A', " "},     // hair space
    {U'\u200B', ""},      // zero width space
    {U'\u200C', ""},      // zero width non-joiner
    {U'\u200D', ""},      // zero width joiner
    {U'\u2010', "-"},     // hyphen
    {U'\u2011', "-"},     // non-breaking hyphen
    {U'\u2012', "-"},     // figure dash
    {U'\u2013', "-"},     // en dash
    {U'\u2014', "--"},    // em dash
    {U'\u2015', "--"},    // horizontal bar
    {U'\u2018', "'"},     // left single quotation mark
    {U'\u2019', "'"},     // right single quotation mark, the apostrophe
    {U'\u201A', "'"},     // single low-9 quotation mark
    {U'\u201B', "'"},     // single high-reversed-9 quotation mark
    {U'\u201C', "\""},    // left double quotation mark
    {U'\u201D', "\""},    // right double quotation mark
    {U'\u201E', "\""},    // double low-9 quotation mark
    {U'\u201F', "\""},    // double high-reversed-9 quotation mark
    {U'\u2024', "."},     // one dot leader
    {U'\u2025', ".."},    // two dot leader
    {U'\u2026', "..."},   // horizontal ellipsis
    {U'\u202F', " "},     // narrow no-break space
    {U'\u2032', "'"},     // prime
    {U'\u2033', "\""},    // double prime
    {U'\u2039', "<"},     // single left-pointing angle quotation mark
    {U'\u203A', ">"},     // single right-pointing angle quotation mark
    {U'\u2044', "/"},     // fraction slash
    {U'\u205F', " "},     // medium mathematical space
    {U'\u2060', ""},      // word joiner
    {U'\u20AC', "EUR"},   // euro sign
    {U'\u2122', "(TM)"},  // trade mark sign
    {U'\u2212', "-"},     // minus sign
    {U'\u3000', " "},     // ideographic space
    {U'\uFEFF', ""},      // zero width no-break space (a byte-order mark inside the text)
};

constexpr bool sortedWithoutTilde() {
  for (size_t k = 0; k < std::size(kReplacements); ++k) {
    if (kReplacements[k].text.find('~') != std::string_view::npos) return false;
    if (k > 0 && kReplacements[k - 1].character >= kReplacements[k].character) return false;
  }
  return true;
}
static_assert(sortedWithoutTilde(), "sorted for the search, and no replacement starts markup");

}  // namespace

std::optional<std::string_view> transliteration(char32_t character) {
  auto found = std::lower_bound(std::begin(kReplacements), std::end(kReplacements), character,
                                [](const Replacement& r, char32_t c) { return r.character < c; });
  if (found == std::end(kReplacements) || found->character != character) return std::nullopt;
  return found->text;
}

// A text file and a title turned into what the executable stores: code page 437 bytes, each
// stored line ended by CR LF, and every character that cannot be stored told by line and
// column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "converter/build_error.h"
#include "converter/diagnostic.h"
#include "document/document.h"
#include "text/encoding.h"

enum class InputEncoding { utf8, cp437 };

inline constexpr uint8_t kTab = 0x09;

// How a text is read and stored.
struct ConversionOptions {
  InputEncoding encoding = InputEncoding::utf8;
  bool transliterate = false;  // replace typography that 437 lacks (UTF-8 input only)
  // Every tilde is a literal one, stored as "~~": for texts not written for the markup.
  bool plain = false;
};

// What a conversion did, for the messages about the text.
struct TextConversion {
  size_t transliterated = 0;  // characters replaced
  // Characters that could not be stored but that --transliterate has a form for: how many,
  // and the first few different ones, in the order met.
  size_t transliterable = 0;
  std::vector<char32_t> transliterableKinds;
  bool moreTransliterableKinds = false;  // than those kept
  // When transliterating or taking tildes literally: for each stored line, the input column
  // of each of its bytes.
  std::vector<std::vector<int>> sourceColumns;
  // Where the stored text holds a tab that the input wrote as a tab. Its byte is also the
  // glyph of a character, which only UTF-8 input can tell apart.
  std::vector<size_t> tabs;

  // The input column (from 1) of byte `byte` (from 0) of stored line `line` (from 0).
  int sourceColumn(size_t line, size_t byte) const;
};

// The document text as the executable stores it: code page 437 bytes, each line ended by
// CR LF. LF, CR LF and a lone CR each end an input line; a last line without a line end gets
// one. UTF-8 input may start with a byte-order mark, which is dropped. Every character that
// code page 437 cannot show, that would store as CR or LF inside a line, or that is not
// valid UTF-8, is an error naming its line and column: BuildError holds them all. With
// `told`, what was done is told.
std::vector<uint8_t> convertDocument(std::span<const uint8_t> input,
                                     const ConversionOptions& options = {},
                                     TextConversion* told = nullptr);

// UTF-8 input that was converted from another character set, `charset`: where it holds a
// "?" for bytes of that set that are no character of it.
struct DecodedInput {
  std::string_view charset;
  std::span<const Undecodable> undecodable;
};

// The same without throwing for the text: every problem goes to `errors`, in the text's
// order, and what cannot be stored stands as "?", so that the rest can still be checked.
// Text in UTF-16 or UTF-32 (by its byte-order mark) is one error; the first bytes that are
// no UTF-8 say what else the text may be and how to read it as that.
std::vector<uint8_t> convertDocumentListingErrors(std::span<const uint8_t> input,
                                                  const ConversionOptions& options,
                                                  TextConversion& told,
                                                  std::vector<Diagnostic>& errors,
                                                  const DecodedInput& decoded = {});

// UTF-8 that was converted from `decoded.charset` as the code page 437 bytes the ANSI
// driver reads: every character its glyph's byte (its transliteration when `transliterate`
// asks), every control character its own byte, so that escapes and line ends act as they
// do. A character 437 cannot show, and each run of bytes the set has no character for, is
// an error in `errors` at its line and column, and stands as "?".
std::vector<uint8_t> cp437FromDecoded(std::span<const uint8_t> utf8, const DecodedInput& decoded,
                                      bool transliterate, std::vector<Diagnostic>& errors);

inline constexpr size_t kTitleWidth = block::titleWidth;
using TitleField = std::array<uint8_t, kTitleWidth>;

// The title row: the UTF-8 title in code page 437, centred and padded with NUL bytes (more
// of them behind than before when the padding is odd). With `transliterate`, typography that
// 437 lacks is replaced as in the text.
TitleField makeTitleField(std::string_view title, bool transliterate = false);

// The title row as near to `title` as it can come: "?" for each character code page 437
// cannot show (or that is not UTF-8), cut to 80 characters; `changed` says whether anything
// had to be.
TitleField bestEffortTitleField(std::string_view title, bool& changed, bool transliterate = false);

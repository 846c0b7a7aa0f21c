// Character sets other than UTF-8 and code page 437: telling a text in one of them when it
// is plain, and converting one to UTF-8 through the C library's iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The UTF-16 or UTF-32 that a byte-order mark at the text's start says it is: "UTF-16LE",
// "UTF-16BE", "UTF-32LE" or "UTF-32BE"; nothing without one.
std::optional<std::string_view> byteOrderMarkCharset(std::span<const uint8_t> text);

// For a text that is not UTF-8: "WINDOWS-1252" or "ISO-8859-1" (Latin-1) when its bytes
// read plausibly as that (every byte a character of it, accented letters inside words in a
// case that fits, quotes around words, dashes between them), and whether they read as
// plausibly as code page 437, where a text may just as well be in either; nothing when they
// do not read as the one. Windows-1252 is named when the text has a byte in 0x80 to 0x9F,
// where Latin-1 has only control codes.
struct SingleByteGuess {
  std::string_view charset;
  bool alsoCp437 = false;
  bool operator==(const SingleByteGuess&) const = default;
};
std::optional<SingleByteGuess> singleByteCharset(std::span<const uint8_t> text);

// Whether `charset` is one of the names `iconv -l` lists (in any letter case, with or
// without a "//" suffix) and iconv can convert from it to UTF-8. glibc's iconv also takes
// names it makes by dropping the characters no name has ("!!!", " ", "", bytes above 0x7F),
// down to nothing, which it takes for the locale's character set: such names are not taken
// here, so that a misspelt name is never read as some other set.
bool knownCharset(const std::string& charset);

// Bytes of the input that `charset` has no character for, or that end it cut short: a "?"
// stands for each `length` units of them, from offset `at` of the UTF-8 text.
struct Undecodable {
  size_t at;
  size_t length;
  std::vector<uint8_t> bytes;
};

struct DecodedText {
  std::vector<uint8_t> utf8;
  std::vector<Undecodable> undecodable;  // in the order of the text
};

// `text`, in `charset`, as UTF-8; nothing when iconv does not know `charset`.
std::optional<DecodedText> decodeToUtf8(std::span<const uint8_t> text, const std::string& charset);

// Turning a text file into a self-displaying executable.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "converter/diagnostic.h"
#include "converter/executable.h"
#include "document/document.h"
#include "text/encoding.h"

enum class InputEncoding { utf8, cp437 };

inline constexpr uint8_t kTab = 0x09;

// Bad input for the converter: every problem as a record, and a message ready for the user
// that lists the first kMaxListed of them, one a line, then how many more there are.
class BuildError : public std::runtime_error {
 public:
  static constexpr size_t kMaxListed = 20;

  // One problem with no place in the text (a document too large, say).
  explicit BuildError(const std::string& message);
  // The text's problems, in its order; there is at least one.
  explicit BuildError(std::vector<Diagnostic> problems);

  const std::vector<Diagnostic>& problems() const { return problems_; }

  // The same problems, with every line of the message beginning with `prefix`.
  BuildError prefixed(const std::string& prefix) const;

 private:
  BuildError(const std::string& message, std::vector<Diagnostic> problems);
  std::vector<Diagnostic> problems_;
};

// `message` with `prefix` in front of each of its lines.
std::string prefixLines(const std::string& prefix, const std::string& message);

// The document text as the executable stores it: code page 437 bytes, each line ended by
// CR LF. LF, CR LF and a lone CR each end an input line; a last line without a line end gets
// one. UTF-8 input may start with a byte-order mark, which is dropped. Every character that
// code page 437 cannot show, that would store as CR or LF inside a line, or that is not
// valid UTF-8, is an error naming its line and column: BuildError holds them all. With
// `conversion`, what it asks for is done and what was done is told.
struct TextConversion {
  bool transliterate = false;  // replace typography that 437 lacks (UTF-8 input only)
  size_t transliterated = 0;   // characters replaced
  // When transliterating or taking tildes literally: for each stored line, the input column
  // of each of its bytes.
  std::vector<std::vector<int>> sourceColumns;
  // Every tilde is a literal one, stored as "~~": for texts not written for the markup.
  bool plain = false;
  // Where the stored text holds a tab that the input wrote as a tab. Its byte is also the
  // glyph of a character, which only UTF-8 input can tell apart.
  std::vector<size_t> tabs;

  // The input column (from 1) of byte `byte` (from 0) of stored line `line` (from 0).
  int sourceColumn(size_t line, size_t byte) const;
};
std::vector<uint8_t> convertDocument(std::span<const uint8_t> input, InputEncoding encoding,
                                     TextConversion* conversion = nullptr);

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
                                                  InputEncoding encoding,
                                                  TextConversion* conversion,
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

// The executable: header, viewer, title, document block, then text and line table. Zero
// bytes are added behind the table where a header size field would otherwise hold DOS's
// end-of-file mark.
// `viewer` picks the viewer image: the standard one, or the one that shows bit 7 of a
// colour as a bright background.
std::vector<uint8_t> buildExecutable(std::span<const uint8_t> documentText, const TitleField& title,
                                     ViewerKind viewer = ViewerKind::standard);

// How many bytes of text and line table (2 bytes a line, plus 2) fit in an executable.
size_t documentCapacity(ViewerKind viewer = ViewerKind::standard);

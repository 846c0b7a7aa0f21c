// The converter on any text and options: an executable or a clean error (BuildError); when
// it succeeds, the reader takes the executable back to the same text and title.
//
// Input: a byte of options (bit 0: code page 437 input, bit 1: an explicit title, bit 2:
// --text, bit 3: --transliterate, bits 4 and 5: --encoding UTF-16LE, WINDOWS-1252 or UTF-16,
// bit 6: --ansi, bit 7: --large), a byte with the title's length, the title, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "converter/loader.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "document/document.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/viewer_input.h"

namespace {

constexpr const char* kName = "fuzz.txt";

struct ConverterInput {
  DocumentOptions options;
  std::span<const uint8_t> text;
};

ConverterInput decode(std::span<const uint8_t> data) {
  ConverterInput input;
  if (data.size() < 2) return input;
  uint8_t flags = data[0];
  size_t titleLength = std::min<size_t>(data[1], data.size() - 2);
  input.options.encoding = (flags & 1) != 0 ? InputEncoding::cp437 : InputEncoding::utf8;
  if ((flags & 2) != 0) {
    input.options.title = std::string(data.begin() + 2, data.begin() + 2 + titleLength);
  }
  input.options.text = (flags & 4) != 0;
  input.options.transliterate = (flags & 8) != 0;
  // Through iconv: a character set read two bytes at a time, or one with bytes it lacks.
  if ((flags & 0x30) == 0x10) input.options.characterSet = "UTF-16LE";
  if ((flags & 0x30) == 0x20) input.options.characterSet = "WINDOWS-1252";
  if ((flags & 0x30) == 0x30) input.options.characterSet = "UTF-16";
  if ((flags & 0x40) != 0) input.options.ansi = true;
  input.options.large = (flags & 0x80) != 0;
  if (input.options.characterSet) input.options.encoding = InputEncoding::utf8;
  input.text = data.subspan(2 + titleLength);
  return input;
}

// The text as the executable stores it and its count of line table entries, in either layout.
struct StoredText {
  std::vector<uint8_t> text;
  size_t entries = 0;
};

StoredText storedText(const Segment& s, Pos title) {
  StoredText stored;
  stored.entries = s.word(title + block::entryCount);
  if (!s.large) {
    Pos text = title + block::text;
    uint16_t length = s.word(title + block::textLength);
    stored.text.assign(s.bytes.begin() + text, s.bytes.begin() + text + length);
    return stored;
  }
  uint32_t length =
      s.word(title + block::textLength) | uint32_t{s.word(title + large::textLengthHigh)} << 16;
  for (uint32_t at = title + large::text, end = at + length; at < end; ++at) {
    stored.text.push_back(s.farByte(at));
  }
  return stored;
}

void checkRoundTrip(const ConverterInput& input, std::span<const uint8_t> exe) {
  auto segment = std::make_unique<Segment>();
  Pos title = 0;
  try {
    title = loadExecutable(exe, *segment);
  } catch (const LoadError& error) {
    fuzzFailure(std::string("the reader refuses the converter's executable: ") + error.what());
  }
  fuzzCheck(!input.options.large || segment->large, "--large built the standard layout");
  StoredText kept = storedText(*segment, title);
  const std::vector<uint8_t>& stored = kept.text;
  fuzzCheck(
      stored == openDocument(input.text, kName, input.options, Opening::conversion).converted->text,
      "stored text differs");
  // A text ends at its first 0x1A byte, as DOS's type ends it, and a SAUCE record stands
  // only behind one; up to there it is kept. Art is drawn, not kept.
  bool whole = std::find(input.text.begin(), input.text.end(), kEndOfFileMark) == input.text.end();
  bool art = input.options.ansi.value_or(false);
  if (input.options.encoding == InputEncoding::cp437 && !input.options.characterSet && whole &&
      !art) {
    fuzzCheck(stored == storedFromCp437(input.text), "code page 437 text not kept as it was");
  }
  size_t lines = static_cast<size_t>(std::count(stored.begin(), stored.end(), kLF));
  fuzzCheck(kept.entries == lines + 1, "entryCount is not lines + 1");
  if (input.options.title) {
    TitleField field = makeTitleField(*input.options.title, input.options.transliterate);
    fuzzCheck(std::equal(field.begin(), field.end(), segment->bytes.begin() + title),
              "title differs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConverterInput input = decode(std::span(data, size));
  std::vector<uint8_t> exe;
  try {
    exe = openDocument(input.text, kName, input.options, Opening::build).executable;
  } catch (const BuildError& error) {
    fuzzCheck(error.what()[0] != '\0', "an empty message");
    return 0;
  }
  checkRoundTrip(input, exe);
  return 0;
}

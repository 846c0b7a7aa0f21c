// The executable reader on any bytes: a document whose block a viewer can walk, or a clean
// error (LoadError, BuildError); anything else thrown, or a broken block, is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/open_document.h"
#include "document/document.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The layout the viewer relies on, checked afresh: every line ends with CR LF inside the
// text, and the table ends with the sentinel just behind the text.
void checkBlock(const Segment& s, Pos title) {
  Pos text = title + block::text;
  Pos table = s.word(title + block::lineTablePos);
  auto entries = static_cast<int16_t>(s.word(title + block::entryCount));
  fuzzCheck(entries >= 1, "entryCount below 1");
  fuzzCheck(table == text + s.word(title + block::textLength), "table not behind the text");
  fuzzCheck(size_t{table} + 2 * static_cast<size_t>(entries) <= kStackTop - kStackReserve,
            "table in the stack reserve");
  fuzzCheck(s.word(table) == text, "entry 0 not the text's start");
  for (int16_t k = 0; k + 1 < entries; ++k) {
    Pos start = s.word(table + 2 * k);
    Pos end = s.word(table + 2 * (k + 1));
    fuzzCheck(start >= text && end <= table && end >= start + 2, "line outside the text");
    fuzzCheck(s.byte(end - 2) == kCR && s.byte(end - 1) == kLF, "line without CR LF");
  }
  fuzzCheck(s.word(table + 2 * (entries - 1)) == table, "sentinel not behind the text");
}

// The large layout's, the same checks on 32-bit positions: the table of four-byte entries
// follows the text, which may run past the segment.
void checkLargeBlock(const Segment& s, Pos title) {
  auto longWord = [&](Pos low, Pos high) {
    return s.word(title + low) | uint32_t{s.word(title + high)} << 16;
  };
  uint32_t text = title + large::text;
  uint32_t table = longWord(block::lineTablePos, large::lineTablePosHigh);
  auto entries = static_cast<int16_t>(s.word(title + block::entryCount));
  auto entry = [&](int16_t k) {
    return s.farLongWord(table + large::entrySize * static_cast<uint32_t>(k));
  };
  fuzzCheck(entries >= 1, "entryCount below 1");
  fuzzCheck(table == text + longWord(block::textLength, large::textLengthHigh),
            "table not behind the text");
  fuzzCheck(entry(0) == text, "entry 0 not the text's start");
  for (int16_t k = 0; k + 1 < entries; ++k) {
    uint32_t start = entry(k);
    uint32_t end = entry(static_cast<int16_t>(k + 1));
    fuzzCheck(start >= text && end <= table && end >= start + 2, "line outside the text");
    fuzzCheck(s.farByte(end - 2) == kCR && s.farByte(end - 1) == kLF, "line without CR LF");
  }
  fuzzCheck(entry(static_cast<int16_t>(entries - 1)) == table, "sentinel not behind the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto segment = std::make_unique<Segment>();
  DocumentOptions options;
  try {
    Pos title = loadDocument(openDocument(std::span(data, size), "fuzz.exe", options), *segment);
    if (segment->large) {
      checkLargeBlock(*segment, title);
    } else {
      checkBlock(*segment, title);
    }
  } catch (const LoadError&) {
  } catch (const BuildError&) {
  }
  return 0;
}

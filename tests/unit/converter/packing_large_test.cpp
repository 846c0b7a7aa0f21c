// Packed large executables: the large executable restored byte for byte, a header that asks
// DOS for the memory the unpacker reaches and keeps DOS's end-of-file mark out, and every way
// of breaking the unpacker's layout refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/packing.h"
#include "converter/packing_large.h"
#include "converter/sauce.h"
#include "converter/stored_document.h"
#include "converter/text_conversion.h"
#include "document/document.h"
#include "tests/support/case_name.h"
#include "tests/support/load_refusal.h"
#include "tests/support/packed_documents.h"

namespace {

std::vector<uint8_t> largeExecutable(const std::string& text,
                                     InputEncoding encoding = InputEncoding::utf8) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return buildExecutable(convertDocument(bytes, {encoding}), makeTitleField("TEST"),
                         ViewerKind::large);
}

std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + " of the document\n";
  return text;
}

struct Document {
  std::string name;
  std::string text;
  InputEncoding encoding = InputEncoding::utf8;
  friend std::ostream& operator<<(std::ostream& out, const Document& d) { return out << d.name; }
};

class PackedLargeDocument : public ::testing::TestWithParam<Document> {};

TEST_P(PackedLargeDocument, RestoresTheLargeExecutableByteForByte) {
  std::vector<uint8_t> large = largeExecutable(GetParam().text, GetParam().encoding);
  std::vector<uint8_t> packed = packExecutable(large);
  std::optional<UnpackedExecutable> unpacked = unpackExecutable(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->standard == large, true) << "the restored executable differs";
  EXPECT_FALSE(unpackExecutable(large)) << "a large executable is not packed";

  Segment fromLarge;
  Segment fromPacked;
  EXPECT_EQ(loadExecutable(packed, fromPacked), loadExecutable(large, fromLarge));
  EXPECT_EQ(fromPacked.large, true);
  EXPECT_EQ(fromPacked.bytes == fromLarge.bytes && fromPacked.above == fromLarge.above, true);
  StoredDocument stored = readStoredDocument(packed);
  EXPECT_EQ(stored.viewer, ViewerKind::large);
  EXPECT_EQ(stored.packedSize, packed.size());
  EXPECT_EQ(stored.imageSize, large.size() - kHeaderSize);
}

// The header keeps its form: the same stub and banner follow it, DOS's end-of-file mark is in
// none of its fields, its stack lies above the moved decoder, and it asks for memory up to
// the stack's top: at least the whole segment, and above the restored image.
TEST_P(PackedLargeDocument, AsksDosForTheMemoryItsUnpackerReaches) {
  std::vector<uint8_t> large = largeExecutable(GetParam().text, GetParam().encoding);
  std::vector<uint8_t> packed = packExecutable(large);
  EXPECT_FALSE(hasEndOfFileMarkBeforeBanner(packed));
  size_t stackTop = kImageBase + size_t{fileWord(packed, 0x0E)} * 16 + fileWord(packed, 0x10);
  EXPECT_EQ(fileWord(packed, 0x10), kLargeUnpackerStack);
  size_t memory = memoryAskedFor(packed);
  EXPECT_EQ(memory, std::max(kImageBase + size_t{0x10000}, stackTop));
  size_t restoredEnd = kImageBase + large.size() - kHeaderSize;
  EXPECT_GT(memory, restoredEnd);
  EXPECT_LE(memory, std::max(kImageBase + size_t{0x10000}, restoredEnd + 1024));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PackedLargeDocument,
    ::testing::Values(Document{"empty", ""}, Document{"one line", "one line\n"},
                      Document{"a text past the segment", numberedLines(6000)},
                      Document{"one long line past the segment", std::string(100'000, 'x') + "\n"},
                      Document{"long literal runs", longLiteralRunsDocument(),
                               InputEncoding::cp437}),
    [](const auto& test) { return caseName(test.param.name); });

// The document that leads the unpacker down its long runs of literals holds them where it
// says: one stretch without repeats across the image's 64 KiB step, the other across its
// 128 KiB step, each longer than the 16 KiB the decoder writes at a time.
TEST(PackedLarge, LongLiteralRunsLieAcrossTheImagesSixtyFourKiBSteps) {
  std::vector<uint8_t> large = largeExecutable(longLiteralRunsDocument(), InputEncoding::cp437);
  for (auto [seed, step] : {std::pair{3u, 0x10000u}, std::pair{5u, 0x20000u}}) {
    SCOPED_TRACE(step);
    std::string text = stretchWithoutRepeats(40'000, seed);
    std::vector<uint8_t> stretch(text.begin(), text.end());
    ASSERT_EQ(stretch.size(), 40'000u);
    auto found = std::search(large.begin(), large.end(), stretch.begin(), stretch.end());
    ASSERT_NE(found, large.end());
    auto start = static_cast<uint32_t>(kImageBase + (found - large.begin()) - kHeaderSize);
    EXPECT_LT(start + 0x2000, step);
    EXPECT_GT(start + stretch.size(), step + 0x2000);
  }
}

// The large viewer with bright backgrounds packs as the one that blinks: the reader knows it
// by the stack its entry gives, and restores it byte for byte, its blink-off call with it.
TEST(PackedLarge, RestoresTheViewerWithBrightBackgrounds) {
  std::string text = numberedLines(6000);
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::vector<uint8_t> large =
      buildExecutable(convertDocument(bytes, {InputEncoding::utf8}), makeTitleField("TEST"),
                      ViewerKind::largeBrightBackgrounds);
  std::vector<uint8_t> packed = packExecutable(large);
  ASSERT_LT(packed.size(), large.size() / 2);
  std::optional<UnpackedExecutable> unpacked = unpackExecutable(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->standard == large, true) << "the restored executable differs";
  EXPECT_EQ(readStoredDocument(packed).viewer, ViewerKind::largeBrightBackgrounds);
  EXPECT_EQ(
      unpackExecutable(packExecutable(largeExecutable(text)))->standard == largeExecutable(text),
      true);
}

// A SAUCE record behind the large image stays behind the packed one, where DOS loads nothing.
TEST(PackedLarge, KeepsACarriedSauceRecordBehindItsImage) {
  std::vector<uint8_t> large = largeExecutable(numberedLines(100));
  SauceRecord record;
  record.title = "Notes";
  record.fileSize = static_cast<uint32_t>(large.size());
  std::vector<uint8_t> tail = sauceBytes(record);
  std::vector<uint8_t> carrying = large;
  carrying.insert(carrying.end(), tail.begin(), tail.end());
  std::vector<uint8_t> packed = packExecutable(carrying);
  ASSERT_GT(packed.size(), tail.size());
  EXPECT_EQ(std::vector<uint8_t>(packed.end() - static_cast<ptrdiff_t>(tail.size()), packed.end()),
            tail);
  std::optional<UnpackedExecutable> unpacked = unpackExecutable(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->standard == large, true);
}

// The parts of a packed large executable, for breaking them one at a time.
struct Packed {
  std::vector<uint8_t> file = packExecutable(largeExecutable(numberedLines(6000)));
  const LargeUnpackerCode& code = largeUnpackerCode();
  PackedLayout layout = unpackExecutable(file)->layout;
  size_t entry = kHeaderSize + (layout.start - kImageBase);
  size_t decoder = layout.streamAt + layout.streamSize;

  uint32_t longWord(size_t field) const {
    return fileWord(file, entry + field) | uint32_t{fileWord(file, entry + field + 2)} << 16;
  }
  void setLongWord(size_t field, uint32_t value) {
    putFileWord(file, entry + field, static_cast<uint16_t>(value));
    putFileWord(file, entry + field + 2, static_cast<uint16_t>(value >> 16));
  }
  void setWord(size_t field, uint16_t value) { putFileWord(file, entry + field, value); }
  // The move's end, and the jump to the decoder with it.
  void moveTo(uint32_t to) {
    setLongWord(code.to, to);
    uint32_t decoderAt = to - static_cast<uint32_t>(code.bytes.size() - code.body);
    setWord(code.segment, static_cast<uint16_t>(decoderAt >> 4));
    setWord(code.offset, static_cast<uint16_t>(decoderAt & 15));
  }
  // The text's end once restored: the end of the large block's text.
  uint32_t textEnd() const {
    std::optional<UnpackedExecutable> unpacked = unpackExecutable(file);
    size_t title = largeViewerImage().titleField - kImageBase + kHeaderSize;
    return largeViewerImage().titleField + large::text +
           (fileWord(unpacked->standard, title + block::textLength) |
            uint32_t{fileWord(unpacked->standard, title + large::textLengthHigh)} << 16);
  }
};

using Damage = ::Damage<Packed>;

class DamagedPackedLargeExecutable : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPackedLargeExecutable, IsRefusedWithAReason) {
  expectRefusedWithReason(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPackedLargeExecutable,
    ::testing::Values(
        Damage{"another decoder", [](Packed& p) { p.file[p.decoder + 5] ^= 0x01; },
               "a packed large executable whose decoder is not this build's"},
        Damage{"restored elsewhere",
               [](Packed& p) { p.setWord(p.code.start, static_cast<uint16_t>(p.layout.start)); },
               "whose unpacker restores to"},
        Damage{"another stack for the viewer", [](Packed& p) { p.setWord(p.code.stack, 0xFFFE); },
               "starts the viewer with another stack"},
        Damage{"a move of another size",
               [](Packed& p) { p.setLongWord(p.code.count, p.longWord(p.code.count) - 4); },
               "whose unpacker's move does not end with its decoder"},
        Damage{"a jump elsewhere", [](Packed& p) { p.setWord(p.code.offset, 3); },
               "whose unpacker jumps to"},
        Damage{"moved down", [](Packed& p) { p.moveTo(p.longWord(p.code.from) - 4); },
               "whose unpacker moves its stream down"},
        Damage{"moved too little for decoding in place",
               [](Packed& p) {
                 p.moveTo(p.textEnd() + static_cast<uint32_t>(p.code.bytes.size() - p.code.body));
               },
               "whose stream would be overwritten before it is read"},
        Damage{"moved too little for its line table",
               [](Packed& p) { p.moveTo(p.longWord(p.code.to) - 16); },
               "whose line table would overwrite its decoder"},
        Damage{"a stack below its decoder",
               [](Packed& p) { putFileWord(p.file, 0x0E, fileWord(p.file, 0x0E) - 64); },
               "whose header's stack does not lie above its decoder"},
        Damage{"too little memory asked for",
               [](Packed& p) { putFileWord(p.file, 0x0A, fileWord(p.file, 0x0A) - 1); },
               "in the memory it asks for"},
        Damage{"more than zero padding",
               [](Packed& p) {
                 p.file.push_back(1);
                 auto header = mzHeader(p.file.size(), kLargeUnpackerStack);
                 std::copy_n(header.begin(), 0x0A, p.file.begin());
               },
               "whose decoder is followed by more than zero padding"},
        Damage{"a broken stream",
               [](Packed& p) { std::fill_n(p.file.begin() + p.layout.streamAt, 5, 0x55); },
               "whose stream is broken"}),
    [](const auto& test) { return caseName(test.param.name); });

}  // namespace

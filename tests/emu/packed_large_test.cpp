// The packed large executable under the CPU emulator: its unpacker restores the large image
// past the segment's first 64 KiB and starts the viewer as the large executable starts, so
// that every key script gives the same screens and files as the large executable's; on a
// processor older than the 386 it says so before it has unpacked anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/packing.h"
#include "converter/text_conversion.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/case_name.h"
#include "tests/support/packed_documents.h"
#include "tests/support/runs.h"

namespace {

std::vector<uint8_t> stored(const std::string& text, InputEncoding encoding = InputEncoding::utf8) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return convertDocument(bytes, {encoding});
}

// 10,000 numbered lines, a needle and a bookmark far past 64 KiB: a line table of 40 KB that
// the unpacker rebuilds behind 400 KB of text.
std::string numberedLines() {
  std::string text;
  for (int n = 1; n <= 10'000; ++n) {
    std::string line = "Line " + std::to_string(n) + " of 10000";
    if (n == 9'000) line += " needle";
    if (n == 8'000) line = "~#5" + line + " bookmark";
    line.resize(39, '.');
    text += line + "\n";
  }
  return text;
}

// Lines of random letters, which leave long runs of literals, between one line repeated
// 3,000 times, a copy longer than a length can count, then the needle and the bookmark.
std::string literalsAndLongCopies() {
  std::mt19937 random(11);
  std::string text;
  auto randomLines = [&](int count) {
    for (int n = 0; n < count; ++n) {
      std::string line;
      for (int k = 0; k < 150; ++k) line += static_cast<char>('!' + random() % 94);
      text += line + "\n";
    }
  };
  randomLines(250);
  for (int n = 0; n < 3'000; ++n) text += "the same line, over and over again, as it was\n";
  randomLines(250);
  text += "~#5the bookmark\n";
  randomLines(250);
  text += "a needle in the haystack\n";
  randomLines(20);
  return text;
}

struct PackedCase {
  std::string description;
  std::string (*document)();
  InputEncoding encoding = InputEncoding::utf8;
  friend std::ostream& operator<<(std::ostream& out, const PackedCase& c) {
    return out << c.description;
  }
};

class PackedLarge : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedLarge, ShowsAndWritesWhatTheLargeExecutableDoes) {
  std::vector<uint8_t> text = stored(GetParam().document(), GetParam().encoding);
  ASSERT_GT(text.size(), 200'000u);
  std::vector<uint8_t> large = buildExecutable(text, makeTitleField("PACKED"), ViewerKind::large);
  std::vector<uint8_t> packed = packExecutable(large);
  ASSERT_LT(packed.size(), large.size());
  for (const char* keys :
       {"End", R"(F "needle" Enter)", "F5 Down", R"(N "1234" Enter)", R"(End T "ALL.TXT" Enter)"}) {
    SCOPED_TRACE(keys);
    std::vector<uint16_t> script = parseKeyScript(keys);
    RunResult want = runInEmulator(large, script);
    RunResult got = runInEmulator(packed, script);
    ASSERT_TRUE(got.waitingScreen) << "the packed viewer ended before the keys ran out";
    EXPECT_EQ(screenDump(got.screen(), true), screenDump(want.screen(), true));
    EXPECT_EQ(got.files, want.files);
    EXPECT_TRUE(got.ended);
    EXPECT_GT(got.stackDepth, 0u);
    EXPECT_LE(got.stackDepth, kLargeStackReserve / 2u);
    EXPECT_EQ(screenDump(runOnHost(packed, script).screen(), true),
              screenDump(want.screen(), true));
  }
  RunResult written = runInEmulator(packed, parseKeyScript(R"(T "ALL.TXT" Enter)"));
  EXPECT_EQ(written.files.at("ALL.TXT") == text, true) << "the restored text differs";
}

INSTANTIATE_TEST_SUITE_P(Documents, PackedLarge,
                         ::testing::Values(PackedCase{"numbered lines", numberedLines},
                                           PackedCase{"literals and long copies",
                                                      literalsAndLongCopies},
                                           PackedCase{"long literal runs", longLiteralRunsDocument,
                                                      InputEncoding::cp437}),
                         [](const auto& test) { return caseName(test.param.description); });

// Under the emulator the unpacker leaves the document block (title field, words, text and line
// table) byte for byte as the large executable has it when its viewer first asks for a key,
// for runs of literals longer than the part the decoder writes at a time, across the image's
// 64 KiB steps, and for the longest copies.
TEST(PackedLarge, RestoresTheDocumentBlockByteForByteInMemory) {
  std::vector<uint8_t> large =
      buildExecutable(stored(longLiteralRunsDocument(), InputEncoding::cp437),
                      makeTitleField("PACKED"), ViewerKind::large);
  uint32_t block = largeViewerImage().titleField;
  size_t size = large.size() - kHeaderSize - (block - kImageBase);
  std::vector<uint8_t> want = memoryAtFirstKey(large, block, size);
  std::vector<uint8_t> got = memoryAtFirstKey(packExecutable(large), block, size);
  ASSERT_EQ(got.size(), want.size());
  auto differs = std::mismatch(got.begin(), got.end(), want.begin()).first;
  EXPECT_EQ(differs == got.end(), true)
      << "first difference at " << block + (differs - got.begin());
}

// Packed, the large viewer with bright backgrounds makes its own BIOS call that turns blinking
// off, and shows and writes what it does unpacked.
TEST(PackedLarge, ShowsBrightBackgroundsAsTheLargeExecutableDoes) {
  std::string text = numberedLines();
  text.insert(0, "~1f~ccBright ~70inverse~1f and ~f4bit seven~07\n");
  std::vector<uint8_t> large =
      buildExecutable(stored(text), makeTitleField("BRIGHT"), ViewerKind::largeBrightBackgrounds);
  std::vector<uint8_t> packed = packExecutable(large);
  ASSERT_LT(packed.size(), large.size());
  for (const char* keys : {"Home", "End", R"(F "needle" Enter)", R"(T "ALL.TXT" Enter)"}) {
    SCOPED_TRACE(keys);
    std::vector<uint16_t> script = parseKeyScript(keys);
    RunResult want = runInEmulator(large, script);
    RunResult got = runInEmulator(packed, script);
    ASSERT_TRUE(got.waitingScreen) << "the packed viewer ended before the keys ran out";
    EXPECT_FALSE(got.screen().blink()) << "bit 7 of a colour blinks";
    EXPECT_EQ(screenDump(got.screen(), true), screenDump(want.screen(), true));
    EXPECT_EQ(got.files, want.files);
  }
}

// A small document forced into the large layout stays within the segment, and unpacks too.
TEST(PackedLarge, RestoresASmallDocumentInTheLargeLayout) {
  std::vector<uint8_t> text = stored("~1fNotes\nof a meeting\n");
  std::vector<uint8_t> large = buildExecutable(text, makeTitleField("SMALL"), ViewerKind::large);
  std::vector<uint8_t> packed = packExecutable(large);
  std::vector<uint16_t> script = parseKeyScript(R"(Down T "N.TXT" Enter)");
  RunResult want = runInEmulator(large, script);
  RunResult got = runInEmulator(packed, script);
  EXPECT_EQ(screenDump(got.screen(), true), screenDump(want.screen(), true));
  EXPECT_EQ(got.files, want.files);
}

TEST(PackedLarge, TellsAnOlderProcessorBeforeAnythingIsUnpacked) {
  std::vector<uint8_t> packed = packExecutable(
      buildExecutable(stored(numberedLines()), makeTitleField("PACKED"), ViewerKind::large));
  for (OlderProcessor processor : {OlderProcessor::i8086, OlderProcessor::i286}) {
    SCOPED_TRACE(processor == OlderProcessor::i8086 ? "8086" : "286");
    OlderProcessorRun run = runOnOlderProcessor(packed, processor);
    EXPECT_EQ(run.output, "It needs a 386 or later CPU.\r\n");
    EXPECT_TRUE(run.imageAsLoaded);
    EXPECT_TRUE(run.ended);
  }
}

}  // namespace

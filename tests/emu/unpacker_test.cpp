// The unpacker of packed executables, the 8086 code itself under the CPU emulator, against
// the host's decoder: on streams of every kind it must restore exactly the image the host
// restores, leave the stub and the banner as they are, and return into the restored image
// with the stack as the stub's call left it. The restored part of each image below begins
// with INT 3, which stops the run the moment the unpacker hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/packing.h"
#include "document/document.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"
#include "tests/support/runs.h"

namespace {

constexpr uint8_t kInt3 = 0xCC;

// The stub and the banner of this build's viewer, which a packed executable keeps.
std::vector<uint8_t> stubAndBanner() {
  std::span<const uint8_t> viewer = viewerImage().bytes;
  auto end = std::find(viewer.begin() + kStubSize, viewer.end(), kEndOfFileMark);
  return {viewer.begin(), end + 1};
}

// The title field, the block's words, no text and the line table of no lines.
constexpr size_t kEmptyDocumentSize = block::text + 2;

// The largest part behind the banner that an image with an empty document may have in front
// of it: it ends at the stack reserve.
size_t largestRest() {
  return kStackTop - kStackReserve - kImageBase - stubAndBanner().size() - kEmptyDocumentSize;
}

// `bytes` behind the banner, followed by an empty document: a packed executable carries an
// image that ends with its document's text and line table.
std::vector<uint8_t> withEmptyDocument(std::vector<uint8_t> bytes) {
  size_t title = bytes.size();
  auto textStart = static_cast<uint16_t>(kImageBase + stubAndBanner().size() + title + block::text);
  bytes.resize(title + kEmptyDocumentSize, 0);
  putFileWord(bytes, title + block::entryCount, 1);
  putFileWord(bytes, title + block::lineTablePos, textStart);
  putFileWord(bytes, title + block::text, textStart);
  return bytes;
}

// Blocks of random bytes, each one repeated at one of the distances the format's offsets
// meet their limits at (1, 128, 129, 32,640), some far longer than a byte can count.
std::vector<uint8_t> repeatsAtEveryDistance() {
  std::vector<uint8_t> bytes = randomBytes(33000, 7);
  size_t at = 0;
  for (size_t distance : {1, 2, 127, 128, 129, 255, 256, 257, 4000, 32639, 32640}) {
    size_t length = 300 + distance % 700;
    at = std::max(at + 400, distance);
    bytes.resize(std::max(bytes.size(), at + length));
    for (size_t k = 0; k < length; ++k) bytes[at + k] = bytes[at + k - distance];
    at += length;
  }
  return bytes;
}

// The executable of the largest document there is room for, its text the lines of a table.
std::vector<uint8_t> largestDocument() {
  std::string text;
  // Each line stores a CR before its LF and takes a table entry; the table has one more.
  for (size_t line = 1; text.size() + 3 * line + 2 < documentCapacity() - 100; ++line) {
    text += "Row " + std::to_string(line) + ": " + std::to_string(line * 7919 % 10007) +
            " units, " + std::to_string(line * 31 % 97) + " left\n";
  }
  return executableFor(text);
}

struct Rest {
  std::string name;
  std::vector<uint8_t> bytes;  // what follows the banner; its first byte becomes INT 3
  friend std::ostream& operator<<(std::ostream& out, const Rest& r) { return out << r.name; }
};

// What follows the banner in `executable`.
std::vector<uint8_t> restOfImage(std::vector<uint8_t> executable) {
  executable.erase(
      executable.begin(),
      executable.begin() + static_cast<ptrdiff_t>(kHeaderSize + stubAndBanner().size()));
  return executable;
}

std::vector<Rest> rests() {
  return {
      {"the empty document", restOfImage(executableFor(""))},
      {"one byte", withEmptyDocument({kInt3})},
      {"two bytes", withEmptyDocument({kInt3, 0x00})},
      {"all one byte, as large as an image gets",
       withEmptyDocument(std::vector<uint8_t>(largestRest(), kInt3))},
      {"random bytes", withEmptyDocument(randomBytes(20000, 1))},
      {"a few random bytes", withEmptyDocument(randomBytes(37, 2))},
      {"repeats at every distance", withEmptyDocument(repeatsAtEveryDistance())},
      {"the largest document", restOfImage(largestDocument())},
  };
}

class Unpacker : public ::testing::TestWithParam<Rest> {};

TEST_P(Unpacker, RestoresWhatTheHostDecoderRestores) {
  std::vector<uint8_t> image = stubAndBanner();
  std::vector<uint8_t> rest = GetParam().bytes;
  rest[0] = kInt3;
  image.insert(image.end(), rest.begin(), rest.end());
  std::vector<uint8_t> packed = packImage(image);
  std::optional<UnpackedExecutable> host = unpackExecutable(packed);
  ASSERT_TRUE(host) << "the host does not take it for a packed executable";
  ASSERT_EQ(host->standard, withHeader(image)) << "the host decoder";

  Breakpoint handedOver = runToBreakpoint(packed);
  Pos start = host->layout.start;
  EXPECT_EQ(handedOver.ip, start) << "the unpacker did not return into the viewer's start";
  auto restored = handedOver.segment.begin() + kImageBase;
  EXPECT_TRUE(std::equal(image.begin(), image.end(), restored)) << "the restored image differs";
  EXPECT_EQ(handedOver.sp, kStackTop - 2) << "the stack, as the stub's call left it";
  EXPECT_EQ(handedOver.segment[kStackTop - 2] | handedOver.segment[kStackTop - 1] << 8,
            kImageBase + 3)
      << "the return address of the stub's call";
  // Above the unpacker's own bytes, nothing but the stack's top words is touched.
  auto untouched = std::count(handedOver.segment.begin() + host->layout.unpackerEnd,
                              handedOver.segment.begin() + kStackTop - 8, 0xCC);
  EXPECT_EQ(static_cast<size_t>(untouched), kStackTop - 8 - host->layout.unpackerEnd);
}

INSTANTIATE_TEST_SUITE_P(Streams, Unpacker, ::testing::ValuesIn(rests()),
                         [](const auto& test) { return caseName(test.param.name); });

// Packed, an executable runs under the emulator as the standard one does: the same screens
// and files, and the same stack depth measured, the unpacker's own bytes behind the image
// aside.
TEST(PackedUnderEmulator, RunsAsTheStandardOneAndUsesTheSameStack) {
  std::string text = "~1f\n";
  for (int line = 1; line <= 80; ++line) {
    text += "~1e" + std::to_string(line) + "~1f a line of the document, ~4ewith~1f colour\n";
  }
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const char* scripts[] = {
      R"(N Ins "12345" Home Del Backspace Right Left End Backspace Ins "6" Enter)",
      R"(T Ins "OUT.TXT" Home "COPY.TXT" Left Right Del Backspace Enter)",
      R"(F "colour" Enter C Right Down Down Up PgDn End Home)",
  };
  std::vector<uint8_t> standard =
      buildExecutable(convertDocument(bytes, {InputEncoding::utf8}), makeTitleField("T"));
  std::vector<uint8_t> packed = packExecutable(standard);
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    std::vector<uint16_t> keys = parseKeyScript(script);
    RunResult plain = runInEmulator(standard, keys);
    RunResult unpacked = runInEmulator(packed, keys);
    EXPECT_EQ(screenDump(unpacked.screen(), true), screenDump(plain.screen(), true));
    EXPECT_EQ(unpacked.files, plain.files);
    EXPECT_TRUE(unpacked.ended);
    EXPECT_GT(unpacked.stackDepth, 0u);
    EXPECT_EQ(unpacked.stackDepth, plain.stackDepth);
  }
}

// On a processor older than the 386, the standard and the packed executable alike write the
// banner's line that says so to standard output, and end; the packed one says so before it
// has unpacked anything, its image still as DOS loaded it.
TEST(OlderProcessor, IsToldTheViewerNeedsA386BeforeAnythingIsUnpacked) {
  std::vector<uint8_t> notes = executableFor("~1fNotes\nof a meeting\n");
  std::vector<uint8_t> largest = largestDocument();
  struct Executable {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Executable executables[] = {{"standard", notes},
                                    {"packed", packExecutable(notes)},
                                    {"packed, the largest document", packExecutable(largest)}};
  for (const Executable& executable : executables) {
    for (OlderProcessor processor : {OlderProcessor::i8086, OlderProcessor::i286}) {
      SCOPED_TRACE(std::string(executable.name) +
                   (processor == OlderProcessor::i8086 ? ", 8086" : ", 286"));
      OlderProcessorRun run = runOnOlderProcessor(executable.bytes, processor);
      EXPECT_EQ(run.output, "It needs a 386 or later CPU.\r\n");
      EXPECT_TRUE(run.imageAsLoaded);
      EXPECT_TRUE(run.ended);
    }
  }
}

}  // namespace

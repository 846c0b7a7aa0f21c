// Reading an executable back: a sound one loads as DOS would load it, a damaged one is
// refused with a reason, never read beyond its segment.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/stored_document.h"
#include "document/document.h"
#include "tests/support/cells.h"
#include "tests/support/every_command.h"
#include "tests/support/load_refusal.h"
#include "tests/support/runs.h"

namespace {

// File offsets in an executable of "ab\ncd\n": the block's words behind the title field,
// the text, the table. They follow the viewer's image, whatever zero padding may follow them
// for DOS's end-of-file rule.
struct Layout {
  std::vector<uint8_t> file = executableFor("ab\ncd\n");
  size_t block = viewerImage().titleField - kImageBase + kHeaderSize + 80;
  size_t text = block + 12;
  size_t table = text + 8;
};

TEST(Loader, LoadsTheImageAtOffset0x100AndFindsTheTitle) {
  Layout layout;
  Segment segment;
  Pos title = loadExecutable(layout.file, segment);
  EXPECT_EQ(title, layout.block - 80 - kHeaderSize + kImageBase);
  for (size_t k = kHeaderSize; k < layout.file.size(); ++k) {
    ASSERT_EQ(segment.bytes[kImageBase + k - kHeaderSize], layout.file[k]) << k;
  }
}

// An image whose viewer is `extra` bytes of `fill` longer, as another version's may be: the
// block and everything behind it move by that much.
std::vector<uint8_t> withLongerViewer(const Layout& layout, size_t extra, uint8_t fill) {
  std::vector<uint8_t> file = layout.file;
  size_t title = layout.block - 80;
  file.insert(file.begin() + static_cast<ptrdiff_t>(title), extra, fill);
  auto shift = static_cast<uint16_t>(extra);
  size_t block = layout.block + extra;
  putFileWord(file, block + 10, fileWord(file, block + 10) + shift);  // the table's position
  for (size_t entry = layout.table + extra; entry < layout.table + extra + 6; entry += 2) {
    putFileWord(file, entry, fileWord(file, entry) + shift);
  }
  auto header = mzHeader(file.size());
  std::copy(header.begin(), header.end(), file.begin());
  return file;
}

TEST(Loader, FindsTheBlockWhereverTheViewerEnds) {
  struct Case {
    size_t extra;
    uint8_t fill;
  };
  // Zeros just before the title stand where the block's zero words could be taken for a
  // block's; runs of them shorter and longer than those words' six bytes.
  const Case cases[] = {{0, 0}, {1, 0x90}, {1, 0}, {5, 0}, {6, 0}, {7, 0}, {13, 0}, {97, 0xC3}};
  Layout layout;
  for (const Case& c : cases) {
    std::vector<uint8_t> file = withLongerViewer(layout, c.extra, c.fill);
    Segment segment;
    Pos title = loadExecutable(file, segment);
    EXPECT_EQ(title, layout.block - 80 - kHeaderSize + kImageBase + c.extra)
        << c.extra << " bytes of " << int{c.fill};
    EXPECT_EQ(segment.bytes[title + 92], 'a') << c.extra << " bytes of " << int{c.fill};
  }
}

// A segment handed over unfilled holds whatever was there before: loading leaves none of it.
TEST(Loader, WritesEveryByteOfTheSegment) {
  const std::vector<uint8_t> files[] = {Layout().file, withLongerViewer(Layout(), 97, 0xC3)};
  for (const std::vector<uint8_t>& file : files) {
    Segment fresh;
    Pos freshTitle = loadExecutable(file, fresh);
    Segment used(Segment::unfilled);
    used.bytes.fill(0xA5);
    EXPECT_EQ(loadExecutable(file, used), freshTitle);
    EXPECT_EQ(used.bytes, fresh.bytes) << file.size() << " bytes";
  }
}

TEST(Loader, TellsExecutablesFromTextThatStartsWithMZ) {
  Layout layout;
  EXPECT_TRUE(looksLikeExecutable(layout.file));
  std::string text = "MZ is how this note begins, and it is long enough to fill a header easily.\n";
  EXPECT_FALSE(looksLikeExecutable({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
  std::vector<uint8_t> shorter(layout.file.begin(), layout.file.end() - 1);
  EXPECT_FALSE(looksLikeExecutable(shorter));
}

using Damage = ::Damage<Layout>;

class DamagedExecutableTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedExecutableTest, IsRefusedWithAReason) {
  expectRefusedWithReason(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedExecutableTest,
    ::testing::Values(
        Damage{"truncated", [](Layout& l) { l.file.pop_back(); },
               "a broken MZ executable: its header gives"},
        Damage{"shorter than a header", [](Layout& l) { l.file.resize(12); },
               "not an MZ executable: 12 bytes, too few for its 64-byte header"},
        Damage{"other entry point", [](Layout& l) { putFileWord(l.file, 0x14, 0); },
               "its initial IP is 0x0000, where a document executable of this size has 0x0100"},
        Damage{"other code segment", [](Layout& l) { putFileWord(l.file, 0x16, 0); },
               "its initial CS is 0x0000"},
        Damage{"other stack segment", [](Layout& l) { putFileWord(l.file, 0x0E, 0); },
               "its initial SS is 0x0000"},
        Damage{"stack pointer inside the image",
               [](Layout& l) { putFileWord(l.file, 0x10, 0x1000); },
               "its initial SP is 0x1000, where a document executable of this size has 0xFFFE"},
        Damage{"less memory than the segment",
               [](Layout& l) { putFileWord(l.file, 0x0A, fileWord(l.file, 0x0A) - 1); },
               "its minimum extra memory is"},
        Damage{"a memory limit", [](Layout& l) { putFileWord(l.file, 0x0C, 0x0FFF); },
               "its maximum extra memory is 0x0FFF, where a document executable of this size "
               "has 0xFFFF"},
        Damage{"relocations", [](Layout& l) { putFileWord(l.file, 0x06, 1); },
               "its relocation count is 0x0001"},
        Damage{"a longer header", [](Layout& l) { putFileWord(l.file, 0x08, 8); },
               "its header size is 0x0008"},
        Damage{"image into the stack reserve",
               [](Layout& l) {
                 // Zero padding that a reader accepts, but so much that the stack has no room.
                 l.file.resize(kHeaderSize + kStackTop - kImageBase - kStackReserve + 2);
                 auto header = mzHeader(l.file.size());
                 std::copy(header.begin(), header.end(), l.file.begin());
               },
               "the image leaves less than the 1024 bytes of stack the viewer needs"},
        Damage{"entry 0 elsewhere",
               [](Layout& l) { putFileWord(l.file, l.table, fileWord(l.file, l.table) + 1); },
               "entry 0"},
        Damage{"entries out of order",
               [](Layout& l) { putFileWord(l.file, l.table + 2, fileWord(l.file, l.table)); },
               "is not behind entry 0"},
        Damage{
            "line without CR LF",
            [](Layout& l) { putFileWord(l.file, l.table + 2, fileWord(l.file, l.table + 2) - 1); },
            "line 1 does not end with CR LF"},
        Damage{"LF inside a line", [](Layout& l) { l.file[l.text + 1] = '\n'; },
               "line 1 holds an LF"},
        Damage{"sentinel before the end",
               [](Layout& l) { l.file[l.text + 7] = 'x'; },  // the last line loses its LF
               "line 2 does not end with CR LF"},
        Damage{"view state not as stored", [](Layout& l) { putFileWord(l.file, l.block, 5); },
               "no document block"},
        Damage{"table beyond the file", [](Layout& l) { putFileWord(l.file, l.block + 8, 40); },
               "no document block"},
        Damage{"text length wrong", [](Layout& l) { putFileWord(l.file, l.block + 6, 7); },
               "no document block"}),
    [](const auto& test) { return caseName(test.param.name); });

// Whatever a byte of the header or the document block is changed to, the loader either
// accepts a layout the viewer can walk, every command on it, or refuses the file; it never
// fails otherwise.
TEST(Loader, SurvivesEveryByteOfTheBlockAndHeaderChanged) {
  Layout sound;
  std::vector<size_t> places;
  for (size_t at = 0; at < 0x1C; ++at) places.push_back(at);
  for (size_t at = sound.block; at < sound.file.size(); ++at) places.push_back(at);
  size_t walked = 0;
  for (size_t at : places) {
    for (int value : {0x00, 0x01, 0x0A, 0x0D, 0x7F, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " changed to " + std::to_string(value));
      Layout layout;
      layout.file[at] = static_cast<uint8_t>(value);
      Segment segment;
      Pos title = 0;
      try {
        title = loadExecutable(layout.file, segment);
      } catch (const LoadError&) {
        continue;
      }
      expectEveryCommandWalks(layout.file, segment, title);
      if (HasFailure()) return;  // the first layout that fails is enough to read
      ++walked;
    }
  }
  // The header's checksum, which the loader leaves unread, takes any value: some changed
  // files are walked, whatever else is refused.
  EXPECT_GT(walked, 0u);
}

}  // namespace

namespace {

// A large executable, 70 KB of text: its text comes back whole from the loader, also when
// its viewer is another build's (a code byte differs), since the header's SP tells where its
// block stands; a damaged large block is refused with a reason.
TEST(LargeLoader, ReadsTheTextPastTheSegmentWhicheverBuildMadeIt) {
  std::string text;
  for (int n = 0; n < 1000; ++n) text += std::string(68, 'a' + n % 26) + "\r\n";
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::vector<uint8_t> file = buildExecutable(bytes, makeTitleField("L"), ViewerKind::large);
  std::vector<uint8_t> otherBuild = file;
  otherBuild[kHeaderSize + 0x200] ^= 0xFF;
  for (const std::vector<uint8_t>* f : {&file, &otherBuild}) {
    StoredDocument stored = readStoredDocument(*f);
    EXPECT_EQ(stored.viewer, ViewerKind::large);
    EXPECT_EQ(std::string(stored.text.begin(), stored.text.end()) == text, true);
  }
  std::vector<uint8_t> damaged = file;
  damaged[damaged.size() - 1] ^= 0x01;  // the sentinel moves far past the text
  try {
    readStoredDocument(damaged);
    FAIL() << "loaded";
  } catch (const LoadError& error) {
    EXPECT_NE(std::string(error.what()).find("line 1000 does not end with CR LF"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace

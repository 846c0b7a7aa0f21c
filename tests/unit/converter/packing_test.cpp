// Packed executables: the same header form, stub and banner as the standard one, the very
// same image once restored, and every way of breaking the unpacker's layout refused with a
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/packing.h"
#include "converter/stored_document.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"
#include "tests/support/every_command.h"
#include "tests/support/load_refusal.h"
#include "tests/support/runs.h"

namespace {

std::vector<uint8_t> sampleExecutable() {
  std::vector<uint8_t> text = fileBytes(MERVALO_SAMPLE);
  return executableFor(std::string(text.begin(), text.end()), "sample.txt");
}

struct Document {
  std::string name;
  std::string text;
  ViewerKind viewer = ViewerKind::standard;
  friend std::ostream& operator<<(std::ostream& out, const Document& d) { return out << d.name; }
};

std::vector<uint8_t> standardExecutable(const Document& d) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(d.text.data()), d.text.size());
  return buildExecutable(convertDocument(bytes, {InputEncoding::utf8}), makeTitleField("TEST"),
                         d.viewer);
}

class PackedDocument : public ::testing::TestWithParam<Document> {};

TEST_P(PackedDocument, RestoresTheStandardExecutableByteForByte) {
  std::vector<uint8_t> standard = standardExecutable(GetParam());
  std::vector<uint8_t> packed = packExecutable(standard);
  std::optional<UnpackedExecutable> unpacked = unpackExecutable(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->standard, standard);
  EXPECT_FALSE(unpackExecutable(standard)) << "a standard executable is not packed";

  Segment fromStandard;
  Segment fromPacked;
  EXPECT_EQ(loadExecutable(packed, fromPacked), loadExecutable(standard, fromStandard));
  EXPECT_EQ(fromPacked.bytes, fromStandard.bytes);

  StoredDocument stored = readStoredDocument(packed);
  StoredDocument plain = readStoredDocument(standard);
  EXPECT_EQ(stored.text, plain.text);
  EXPECT_EQ(stored.title, plain.title);
  EXPECT_EQ(stored.imageSize, plain.imageSize);
  EXPECT_EQ(stored.viewer, GetParam().viewer);
  EXPECT_EQ(stored.packedSize, packed.size());
  EXPECT_EQ(plain.packedSize, 0u);
}

// What `type` shows stays as it is: the header (in the form DOS loads it by, for the packed
// size, and without an end-of-file byte), the stub and the banner up to its end-of-file byte.
TEST_P(PackedDocument, KeepsTheHeaderFormTheStubAndTheBanner) {
  std::vector<uint8_t> standard = standardExecutable(GetParam());
  std::vector<uint8_t> packed = packExecutable(standard);
  auto header = mzHeader(packed.size());
  EXPECT_TRUE(std::equal(header.begin(), header.end(), packed.begin()));
  EXPECT_FALSE(hasEndOfFileMarkBeforeBanner(packed));
  auto bannerEnd = std::find(standard.begin() + kHeaderSize, standard.end(), kEndOfFileMark);
  auto length = bannerEnd + 1 - standard.begin() - static_cast<ptrdiff_t>(kHeaderSize);
  EXPECT_TRUE(
      std::equal(standard.begin() + kHeaderSize, bannerEnd + 1, packed.begin() + kHeaderSize));
  EXPECT_EQ(std::find(packed.begin() + kHeaderSize, packed.end(), kEndOfFileMark) - packed.begin() -
                static_cast<ptrdiff_t>(kHeaderSize),
            length - 1);
}

// The documents fill the segment as far as the standard one can, and land on the sizes
// where the standard executable is padded for DOS's end-of-file rule.
INSTANTIATE_TEST_SUITE_P(
    Documents, PackedDocument,
    ::testing::Values(Document{"empty", ""}, Document{"one empty line", "\n"},
                      Document{"a few lines", "~1fone\ntwo ~#1 three\n"},
                      Document{"padded when standard", std::string(12900, 'x') + "\n"},
                      Document{"as large as fits", std::string(documentCapacity() - 6, 'q') + "\n"},
                      Document{"bright backgrounds", "~9fart~c0\n", ViewerKind::brightBackgrounds}),
    [](const auto& test) { return caseName(test.param.name); });

TEST(Packing, PacksThePagesOfTheSampleSmall) {
  std::vector<uint8_t> standard = sampleExecutable();
  std::vector<uint8_t> packed = packExecutable(standard);
  EXPECT_LT(packed.size(), standard.size() * 2 / 3);
}

// Packed executables as earlier versions wrote them: one whose stream carried the line table,
// one whose unpacker moved and copied byte by byte, and one whose unpacker moved by words
// and read every bit of the stream with a check for the next byte. Each is still read, and still
// runs under the emulator (its own unpacker restoring its own viewer), showing what the standard
// executable of its text shows.
struct EarlierPacked {
  const char* file;
  size_t packedSize;
  size_t imageSize;
  friend std::ostream& operator<<(std::ostream& out, const EarlierPacked& e) {
    return out << e.file;
  }
};

class EarlierPackedExecutable : public ::testing::TestWithParam<EarlierPacked> {};

TEST_P(EarlierPackedExecutable, IsReadAndRuns) {
  std::vector<uint8_t> earlier = fileBytes(std::string(MERVALO_FIXTURE_DIR "/") + GetParam().file);
  StoredDocument stored = readStoredDocument(earlier);
  EXPECT_EQ(stored.packedSize, GetParam().packedSize);
  EXPECT_EQ(stored.imageSize, GetParam().imageSize);
  EXPECT_EQ(titleText(stored.title), "sample.txt");
  EXPECT_EQ(storedLines(stored.text).size(), 55u);
  std::vector<uint8_t> standard = buildExecutable(stored.text, stored.title);
  for (const char* script : {"", "PgDn F2 Right", R"(F "colour" Enter C End Up)"}) {
    SCOPED_TRACE(script);
    std::vector<uint16_t> keys = parseKeyScript(script);
    std::string expected = screenDump(runOnHost(standard, keys).screen(), true);
    EXPECT_EQ(screenDump(runOnHost(earlier, keys).screen(), true), expected);
    RunResult emulated = runInEmulator(earlier, keys);
    EXPECT_EQ(screenDump(emulated.screen(), true), expected);
    EXPECT_TRUE(emulated.ended);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packing, EarlierPackedExecutable,
    ::testing::Values(EarlierPacked{"sample_packed_table_in_stream.exe", 3853, 6016},
                      EarlierPacked{"sample_packed_check_first.exe", 3749, 5828},
                      EarlierPacked{"sample_packed_word_move.exe", 3749, 5828}),
    [](const auto& test) { return caseName(test.param.file); });

// The parts of the sample's packed executable, for breaking them one at a time.
struct Packed {
  std::vector<uint8_t> file = packExecutable(sampleExecutable());
  PackedLayout layout = unpackExecutable(file)->layout;
  const UnpackerCode& code = unpackerCode();
  size_t entry = kHeaderSize + (layout.start - kImageBase);
  size_t decoder = layout.streamAt + layout.streamSize;

  uint16_t word(size_t field) const { return fileWord(file, entry + field); }
  void setWord(size_t field, uint16_t value) { putFileWord(file, entry + field, value); }
  void addWord(size_t field, int change) {
    setWord(field, static_cast<uint16_t>(word(field) + change));
  }
  // Grows the file by `bytes` at `at` and writes the header for its new size.
  void insert(size_t at, std::vector<uint8_t> bytes) {
    file.insert(file.begin() + static_cast<ptrdiff_t>(at), bytes.begin(), bytes.end());
    auto header = mzHeader(file.size());
    std::copy(header.begin(), header.end(), file.begin());
  }
};

using Damage = ::Damage<Packed>;

class DamagedPackedExecutable : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPackedExecutable, IsRefusedWithAReason) {
  expectRefusedWithReason(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPackedExecutable,
    ::testing::Values(
        Damage{"cut short", [](Packed& p) { p.file.pop_back(); },
               "a broken MZ executable: its header gives"},
        Damage{"another decoder", [](Packed& p) { p.file[p.decoder + 5] ^= 0x01; },
               "a packed executable whose decoder is not this build's"},
        Damage{"restored elsewhere", [](Packed& p) { p.addWord(p.code.start, 2); },
               "whose unpacker restores to"},
        Damage{"a move of another size", [](Packed& p) { p.addWord(p.code.count, -1); },
               "whose unpacker's move does not end with its decoder"},
        Damage{"a jump elsewhere", [](Packed& p) { p.addWord(p.code.jump, 1); },
               "whose unpacker jumps to"},
        Damage{"moved down over itself",
               [](Packed& p) { p.setWord(p.code.to, p.word(p.code.from) - 1); },
               "whose unpacker's move would overwrite the bytes it moves"},
        Damage{"moved into the stack", [](Packed& p) { p.setWord(p.code.to, 0xFF00); },
               "whose decoder would run in the stack's reserve"},
        Damage{"moved too little for decoding in place",
               [](Packed& p) {
                 p.addWord(p.code.to, -200);
                 p.addWord(p.code.jump, -200);
               },
               "whose stream would be overwritten before it is read"},
        Damage{"moved too little for its line table",
               [](Packed& p) {
                 p.addWord(p.code.to, -100);
                 p.addWord(p.code.jump, -100);
               },
               "whose line table would overwrite its decoder"},
        Damage{"a text outside the image", [](Packed& p) { p.setWord(p.code.text, 0xF000); },
               "whose text would start at 0xF000, outside the image it restores"},
        Damage{"more than zero padding", [](Packed& p) { p.insert(p.file.size(), {0x01}); },
               "whose decoder is followed by more than zero padding"},
        // Up to three bytes behind the end marker may even the doublewords the entry moves;
        // four more are not the unpacker's.
        Damage{"a doubleword behind the end marker",
               [](Packed& p) {
                 p.insert(p.decoder, {0x00, 0x00, 0x00, 0x00});
                 for (size_t field : {p.code.from, p.code.to, p.code.jump}) p.addWord(field, 4);
                 p.addWord(p.code.count, 1);
               },
               " bytes before the decoder"},
        // The first byte of bits holds seven bits above a 1, the first block's type bit read;
        // a literal run's length then takes a data bit behind each 0 for 19 bits.
        Damage{"a broken stream",
               [](Packed& p) {
                 std::fill_n(p.file.begin() + p.layout.streamAt, 5, 0xAA);
                 p.file[p.layout.streamAt] = 0x55;
               },
               "whose stream is broken: a literal run beyond 65535"},
        Damage{"a first byte of bits without its 1",
               [](Packed& p) { p.file[p.layout.streamAt] &= 0xFE; },
               "whose stream is broken: the stream's first byte of bits does not end with a 1, at "
               "byte 0"}),
    [](const auto& test) { return caseName(test.param.name); });

// Whatever a byte of the header, the unpacker or the stream's start is changed to, the loader
// either restores an image it checks, whose layout the viewer walks with every command, or
// refuses the file; it never fails otherwise.
TEST(Packing, SurvivesEveryByteOfTheUnpackerAndTheStreamsStartChanged) {
  Packed sound;
  std::vector<size_t> places;
  for (size_t at = 0; at < 0x1C; ++at) places.push_back(at);
  for (size_t at = sound.entry; at < sound.layout.streamAt + 64; ++at) places.push_back(at);
  for (size_t at = sound.decoder; at < sound.file.size(); ++at) places.push_back(at);
  size_t walked = 0;
  for (size_t at : places) {
    for (int value : {0x00, 0x01, 0x55, 0x7F, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " changed to " + std::to_string(value));
      Packed packed = sound;
      packed.file[at] = static_cast<uint8_t>(value);
      Segment segment;
      Pos title = 0;
      try {
        title = loadExecutable(packed.file, segment);
      } catch (const LoadError&) {
        continue;
      }
      expectEveryCommandWalks(packed.file, segment, title);
      if (HasFailure()) return;  // the first layout that fails is enough to read
      ++walked;
    }
  }
  // The header's checksum, which the loader leaves unread, takes any value: some changed
  // files are walked, whatever else is refused.
  EXPECT_GT(walked, 0u);
}

}  // namespace

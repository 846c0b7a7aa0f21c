// Reading the document back out of an executable: built again from what extract writes,
// with the same title and viewer (--bright-backgrounds for one that switches to them), it
// gives the same executable, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "cli/document_input.h"
#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/extract.h"
#include "converter/loader.h"
#include "converter/open_document.h"
#include "converter/packing.h"
#include "converter/sauce.h"
#include "converter/stored_document.h"
#include "document/document.h"
#include "tests/support/bytes.h"

namespace {

namespace fs = std::filesystem;

// What build makes of extract's text: the same image, and behind it the SAUCE record that
// extract writes behind the text, where the executable carries one.
std::vector<uint8_t> rebuilt(const std::vector<uint8_t>& executable) {
  StoredDocument stored = readStoredDocument(executable);
  std::string text = storedTextAsUtf8(stored.text).utf8;
  std::vector<uint8_t> out =
      buildExecutable(convertDocument(bytesOf(text), {InputEncoding::utf8}),
                      makeTitleField(titleText(stored.title)), stored.viewer);
  if (stored.sauce) {
    SauceRecord record = *stored.sauce;
    record.fileSize = static_cast<uint32_t>(out.size());
    std::vector<uint8_t> carried = sauceBytes(record);
    out.insert(out.end(), carried.begin(), carried.end());
  }
  return out;
}

std::vector<fs::path> documentFiles() {
  std::vector<fs::path> files{MERVALO_SAMPLE};
  // The executables among the fixtures are there to be read, not built from.
  for (const auto& entry : fs::directory_iterator(MERVALO_FIXTURE_DIR)) {
    if (entry.path().extension() != ".exe") files.push_back(entry.path());
  }
  return files;
}

TEST(Extract, RoundTripsEveryFixture) {
  for (const fs::path& path : documentFiles()) {
    std::vector<uint8_t> executable = openDocument(readDocumentFile(path.string()), path.string(),
                                                   DocumentOptions{}, Opening::build)
                                          .executable;
    EXPECT_EQ(rebuilt(executable), executable) << path;
  }
}

TEST(Extract, RoundTripsPackedExecutables) {
  for (const fs::path& path : documentFiles()) {
    std::vector<uint8_t> packed =
        packExecutable(openDocument(readDocumentFile(path.string()), path.string(),
                                    DocumentOptions{}, Opening::build)
                           .executable);
    EXPECT_EQ(packExecutable(rebuilt(packed)), packed) << path;
  }
}

// Documents of any bytes but line ends, with titles of any bytes but NUL: every byte value
// has to come back as itself.
TEST(Extract, RoundTripsRandomDocuments) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> lineLength(0, 90);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> text;
    int lines = std::uniform_int_distribution<int>(0, 40)(random);
    for (int line = 0; line < lines; ++line) {
      for (int k = lineLength(random); k > 0; --k) {
        auto b = static_cast<uint8_t>(byte(random));
        if (b != 0x0D && b != 0x0A) text.push_back(b);
      }
      text.insert(text.end(), {0x0D, 0x0A});
    }
    std::string title;
    for (int k = std::uniform_int_distribution<int>(0, 80)(random); k > 0; --k) {
      title.push_back(static_cast<char>(byte(random) % 94 + 33));
    }
    std::vector<uint8_t> executable = buildExecutable(text, makeTitleField(title));
    ASSERT_EQ(rebuilt(executable), executable) << "round " << round;
  }
}

TEST(Extract, WritesUtf8WithLfAndTheMarkupAsStored) {
  std::string input = "~1fé ☺\ttab\r\n~#1 ~~ ░\n";
  std::vector<uint8_t> text = convertDocument(bytesOf(input), {InputEncoding::utf8});
  EXPECT_EQ(storedTextAsUtf8(text).utf8, "~1fé ☺\ttab\n~#1 ~~ ░\n");
  EXPECT_EQ(storedTextAsUtf8(bytesOf(std::string("a\0b\r\n", 5))).utf8, std::string("a\0b\n", 4))
      << "NUL stays NUL: its glyph, a blank, would come back as a space";
}

TEST(Extract, NamesLinesThatHoldACr) {
  ExtractedText text = storedTextAsUtf8(bytesOf("one\r\ntw\ro\r\n"));
  EXPECT_EQ(text.linesWithInnerCr, std::vector<int>{2});
}

// Another build's viewer may be longer or shorter: the reader goes by the block's structure.
TEST(Extract, FindsTheBlockWhereverTheViewerPutsIt) {
  std::vector<uint8_t> executable =
      openDocument(bytesOf("moved\n"), "m.txt", DocumentOptions{}, Opening::build).executable;
  StoredDocument before = readStoredDocument(executable);
  constexpr size_t kLonger = 16;
  size_t title = kHeaderSize + before.viewerSize - block::text;  // in the file
  executable.insert(executable.begin() + static_cast<ptrdiff_t>(title), kLonger, 0x90);
  title += kLonger;
  size_t table = title + block::text + before.text.size();
  putFileWord(executable, title + block::lineTablePos,
              static_cast<uint16_t>(fileWord(executable, title + block::lineTablePos) + kLonger));
  // The table's entries only: zero padding may follow it, and must stay zero.
  size_t entries = fileWord(executable, title + block::entryCount);
  for (size_t entry = table; entry < table + 2 * entries; entry += 2) {
    putFileWord(executable, entry, static_cast<uint16_t>(fileWord(executable, entry) + kLonger));
  }
  auto header = mzHeader(executable.size());
  std::copy(header.begin(), header.end(), executable.begin());

  StoredDocument after = readStoredDocument(executable);
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.title, before.title);
  EXPECT_EQ(after.viewerSize, before.viewerSize + kLonger);
}

}  // namespace

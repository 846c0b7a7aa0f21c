// The figures of `mervalo info`, against fixtures whose figures are known.
#include <gtest/gtest.h>

#include <string>

#include "cli/document_input.h"
#include "converter/builder.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/open_document.h"
#include "converter/stored_document.h"

namespace {

// Builds the fixture into an executable and reads it back, so the figures describe the stored
// document and not the fixture file.
DocumentInfo infoOf(const std::string& fixture) {
  std::string path = std::string(MERVALO_FIXTURE_DIR) + "/" + fixture;
  return describeDocument(readStoredDocument(
      openDocument(readDocumentFile(path), path, DocumentOptions{}, Opening::build).executable));
}

TEST(Info, CountsLinesBytesAndRoom) {
  DocumentInfo info = infoOf("lines32.txt");  // "Line 1 of 32" ... "Line 32 of 32", LF ends
  EXPECT_EQ(info.title, "lines32.txt");
  EXPECT_EQ(info.lines, 32u);
  EXPECT_EQ(info.textBytes, 439u + 32u) << "each LF stored as CR LF";
  // One two-byte entry for each of the 32 lines and one for the sentinel: 33 * 2.
  EXPECT_EQ(info.lineTableBytes, 66u);
  EXPECT_EQ(info.viewerBytes, viewerImage().bytes.size());
  EXPECT_EQ(info.documentRoom, documentCapacity());
  // Text and line table share the room, so both are taken off.
  EXPECT_EQ(info.roomLeft, static_cast<long>(documentCapacity() - 471 - 66));
  EXPECT_EQ(info.longest.line, 10);
  EXPECT_EQ(info.longest.cells, 13u);
  EXPECT_TRUE(info.bookmarks.empty());
  EXPECT_TRUE(info.colours.empty());
}

TEST(Info, ListsBookmarksColoursAndTheLongestLineAsDrawn) {
  DocumentInfo info = infoOf("markup.txt");
  EXPECT_EQ(info.lines, 12u);
  ASSERT_EQ(info.bookmarks.size(), 2u);
  EXPECT_EQ(info.bookmarks[0].functionKey, 1) << "ab~#~#1cd: F1 finds the second marker";
  ASSERT_EQ(info.bookmarks[0].places.size(), 1u);
  EXPECT_EQ(info.bookmarks[0].places[0].line, 8);
  EXPECT_EQ(info.bookmarks[0].places[0].column, 5);
  EXPECT_EQ(info.bookmarks[1].functionKey, 5);
  EXPECT_EQ(info.bookmarks[1].places[0].line, 5);
  ASSERT_EQ(info.colours.size(), 3u);
  EXPECT_EQ(info.colours[0].attribute, 0x1F);
  EXPECT_EQ(info.colours[1].attribute, 0x2F) << "~1~2fA: the first escape is broken";
  EXPECT_EQ(info.colours[2].attribute, 0x07);
  EXPECT_EQ(info.longest.line, 2) << "line 2 has the most cells, not the most bytes";
  EXPECT_EQ(info.longest.cells, 50u);
  EXPECT_EQ(info.longest.bytes, 53u);
}

TEST(Info, OfAnEmptyDocument) {
  DocumentInfo info = infoOf("empty.txt");
  EXPECT_EQ(info.lines, 0u);
  EXPECT_EQ(info.textBytes, 0u);
  EXPECT_EQ(info.lineTableBytes, 2u) << "the sentinel alone";
  // Lines count from 1, so 0 says that there is no longest line.
  EXPECT_EQ(info.longest.line, 0);
}

TEST(Info, PressOrderOfRepeatedBookmarks) {
  std::string text = "~#2 at the first byte\r\nx ~#2\r\ny\r\nz ~#2 ~#0\r\n";
  std::vector<BookmarkKey> keys =
      bookmarkKeys({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].functionKey, 2);
  std::vector<int> lines;
  for (const BookmarkPlace& place : keys[0].places) lines.push_back(place.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 1}))
      << "a press scans the top line from its second byte";
  // The digit 0 stands for F10, which sorts behind F2.
  EXPECT_EQ(keys[1].functionKey, 10);
}

TEST(Info, DescribesAttributes) {
  EXPECT_EQ(attributeDescription(0x1F), "white on blue");
  // In 9E the low digit E is yellow. The high digit 9 is blue (1) plus the top bit, which means
  // blinking, or light blue (9) where backgrounds may be bright.
  EXPECT_EQ(attributeDescription(0x9E),
            "yellow on blue, blinking (on light blue with bright backgrounds)");
  EXPECT_EQ(withCommas(60254), "60,254");
  EXPECT_EQ(withCommas(999), "999");
  EXPECT_EQ(withCommas(1000000), "1,000,000");
}

}  // namespace

// ANSI art in, an executable out, shown alike by the host build and the real executable, and
// back out as an ANSI file that draws the same cells again.
#include <gtest/gtest.h>

#include <string>

#include "converter/ansi_art.h"
#include "converter/ansi_export.h"
#include "converter/document_file.h"
#include "converter/loader.h"
#include "converter/sauce.h"
#include "platform/host/key_script.h"
#include "tests/support/runs.h"

namespace {

// Goes through the string's own length, so a zero byte would not cut the data short, as it would
// with a C string.
std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A SAUCE record for an 80-column ANSI file, with the iCE-colour flag as given.
std::string sauce(const std::string& title, bool brightBackgrounds) {
  SauceRecord record;
  record.title = title;
  record.author = "mervalo tests";
  record.group = "the fixtures";
  record.date = "20240102";
  record.width = 80;
  record.comments = {"drawn for the round trip", "second line of comments"};
  // Bit 0 is the iCE-colour flag, the only field the two kinds of art file differ in; the viewer
  // chosen for the art hangs on it.
  record.flags = brightBackgrounds ? 1 : 0;
  std::vector<uint8_t> out = sauceBytes(record);
  return {out.begin(), out.end()};
}

// A small piece of art: a framed title on bright backgrounds, blocks, a reversed word, a
// cursor jump and a row that fills all 80 columns.
std::string art() {
  // The frame is 1 + 20 + 1 = 22 columns wide, and the title row below adds up to the same: a bar,
  // a space, 19 characters of title and a bar.
  std::string frame = "\xc9" + std::string(20, '\xcd') + "\xbb";
  return "\x1b[2J\x1b[0;1;37;44m" + frame + "\x1b[0m\r\n" +
         "\x1b[1;37;44m\xba \x1b[5;33m  ANSI IN, EXE OUT \x1b[0;1;37;44m\xba\x1b[0m\r\n" +
         "\x1b[31m\xdb\xdb\xb2\xb1\xb0\x1b[7m reverse \x1b[0m\x1b[10C\x1b[36m~tilde~\r\n" +
         "\x1b[42m" + std::string(80, '\xdc') + "\x1b[0m" + "\x1b[s\x1b[2A\x1b[60G\x1b[1;35m*" +
         "\x1b[u\x1b[32mlast\r\n";
}

std::string artFile(bool brightBackgrounds) {
  return art() + sauce("Round trip", brightBackgrounds);
}

void expectRowsShow(const CellScreen& screen, const std::vector<ArtRow>& rows,
                    const std::string& who) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t k = 0; k < kArtColumns; ++k) {
      // Art row r is on screen row r + 1, as screen row 0 is not part of the art. ASSERT leaves
      // only this helper: the first cell that differs ends the comparison, but the calling test
      // goes on.
      const Cell& cell = screen.cell(static_cast<int>(r + 1), static_cast<int>(k));
      ASSERT_EQ((ArtCell{cell.character, cell.attribute}), rows[r][k])
          << who << ": row " << r << " column " << k;
    }
  }
}

bool operator==(const ArtRow& a, const ArtRow& b) {
  return std::equal(a.begin(), a.end(), b.begin());
}

TEST(AnsiRoundTrip, ArtShowsCellForCellInBothBuildsAndComesBackTheSame) {
  std::vector<uint8_t> file = bytes(artFile(true));
  // Drawn straight from the art without its SAUCE record, this canvas is what both runs and the
  // exported file are measured against.
  ArtCanvas canvas = renderAnsi(splitSauce(file).content);
  ASSERT_TRUE(canvas.warnings.empty()) << canvas.warnings.front().message;
  ASSERT_EQ(canvas.rows.size(), 5u);

  BuiltDocument built = buildDocument(file, "round.ans", DocumentOptions{});
  EXPECT_EQ(built.converted.viewer, ViewerKind::brightBackgrounds) << "the SAUCE flag asks";
  EXPECT_TRUE(built.converted.warnings.empty());
  // Five rows fit on one page, so the keys have nowhere to scroll to, and the same rows must show
  // after every script.
  for (std::string keys : {"", "End Home", "Down PgDn N \"2\" Enter Up"}) {
    RunResult host = runOnHost(built.executable, parseKeyScript(keys));
    RunResult real = runInEmulator(built.executable, parseKeyScript(keys));
    expectRowsShow(host.screen(), canvas.rows, "host " + keys);
    expectRowsShow(real.screen(), canvas.rows, "real mode " + keys);
    // Attribute bit 7 means blinking or a bright background depending on the display mode. Equal
    // cells can't tell the two apart, so the mode is checked on its own.
    EXPECT_FALSE(real.screen().blink()) << "the real executable switched to bright backgrounds";
    EXPECT_FALSE(host.screen().blink());
  }

  StoredDocument stored = readStoredDocument(built.executable, "ROUND.EXE");
  // The day given here differs from the record's 20240102, so the date check below can tell which
  // of the two was kept.
  AnsiExport out = exportAnsi(stored, "20240203");
  EXPECT_TRUE(out.notes.empty()) << out.notes.front().message;
  SaucedFile again = splitSauce(out.bytes);
  ASSERT_TRUE(again.sauce);
  EXPECT_EQ(again.sauce->title, "Round trip");
  EXPECT_EQ(again.sauce->author, "mervalo tests");
  EXPECT_EQ(again.sauce->group, "the fixtures");
  EXPECT_EQ(again.sauce->date, "20240102") << "the art's own date, not the day of the export";
  EXPECT_EQ(again.sauce->comments,
            (std::vector<std::string>{"drawn for the round trip", "second line of comments"}));
  EXPECT_EQ(again.sauce->height, 5);
  EXPECT_TRUE(again.sauce->brightBackgrounds());
  EXPECT_EQ(again.sauce->fileSize, again.content.size());
  // The exported bytes may differ from the original file; only the cells they draw have to match.
  ArtCanvas drawnAgain = renderAnsi(again.content);
  ASSERT_EQ(drawnAgain.rows.size(), canvas.rows.size());
  for (size_t r = 0; r < canvas.rows.size(); ++r) {
    EXPECT_TRUE(drawnAgain.rows[r] == canvas.rows[r]) << "row " << r;
  }
}

TEST(AnsiRoundTrip, ArtWithoutTheFlagKeepsTheStandardViewer) {
  std::vector<uint8_t> file = bytes(artFile(false));
  BuiltDocument built = buildDocument(file, "plain.ans", DocumentOptions{});
  EXPECT_EQ(built.converted.viewer, ViewerKind::standard);
  // Built from the same converted text and title, but without a SAUCE record, to compare with the
  // image part of the art's executable.
  std::vector<uint8_t> standard =
      buildExecutable(built.converted.text, makeTitleField("Round trip"));
  CarriedSauce carried = splitCarriedSauce(built.executable);
  // With both ends given, std::equal also fails when the lengths differ.
  EXPECT_TRUE(
      std::equal(carried.image.begin(), carried.image.end(), standard.begin(), standard.end()))
      << "the standard executable, byte for byte, and the art's SAUCE record behind it";
  ASSERT_TRUE(carried.sauce);
  EXPECT_EQ(carried.sauce->author, "mervalo tests");
  // The size in the carried record is that of the executable in front of it, not of the art file
  // it came from.
  EXPECT_EQ(carried.sauce->fileSize, standard.size());
  EXPECT_TRUE(runInEmulator(built.executable, {}).screen().blink());
  // The option alone is enough to get bright backgrounds, though the record's flag is clear.
  DocumentOptions asked;
  asked.brightBackgrounds = true;
  EXPECT_EQ(buildDocument(file, "plain.ans", asked).converted.viewer,
            ViewerKind::brightBackgrounds);
}

TEST(AnsiInput, TheSauceTitleIsTheDefaultTitleAndAnotherMarkEndsTheText) {
  std::vector<uint8_t> file = bytes("Shown\r\n\x1aNot shown\r\n" + sauce("Art title", false));
  DocumentOptions options;
  options.ansi = false;  // an info file of plain text, with its SAUCE record
  BuiltDocument built = buildDocument(file, "file.nfo", options);
  EXPECT_EQ(std::string(built.converted.text.begin(), built.converted.text.end()), "Shown\r\n");
  ASSERT_EQ(built.converted.warnings.size(), 1u);
  EXPECT_EQ(built.converted.warnings[0].line, 2);
  EXPECT_EQ(built.converted.warnings[0].column, 1);
  EXPECT_NE(built.converted.warnings[0].message.find("the 11 bytes behind it are left out"),
            std::string::npos)
      << built.converted.warnings[0].message;
  StoredDocument stored = readStoredDocument(built.executable, "FILE.EXE");
  EXPECT_EQ(titleText(stored.title), "Art title");
}

}  // namespace

// ANSI art in, an executable out, shown alike by the host build and the real executable, and
// back out as an ANSI file that draws the same cells again.
#include <gtest/gtest.h>

#include <string>

#include "converter/ansi_art.h"
#include "converter/ansi_export.h"
#include "converter/executable.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "platform/host/key_script.h"
#include "tests/support/runs.h"

namespace {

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
  record.flags = brightBackgrounds ? 1 : 0;
  std::vector<uint8_t> out = sauceBytes(record);
  return {out.begin(), out.end()};
}

// A small piece of art: a framed title on bright backgrounds, blocks, a reversed word, a
// cursor jump and a row that fills all 80 columns.
std::string art() {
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
  ArtCanvas canvas = renderAnsi(splitSauce(file).content);
  ASSERT_TRUE(canvas.warnings.empty()) << canvas.warnings.front().message;
  ASSERT_EQ(canvas.rows.size(), 5u);

  OpenedDocument built = openDocument(file, "round.ans", DocumentOptions{}, Opening::build);
  EXPECT_EQ(built.viewer, ViewerKind::brightBackgrounds) << "the SAUCE flag asks";
  EXPECT_TRUE(built.converted->warnings.empty());
  for (std::string keys : {"", "End Home", "Down PgDn N \"2\" Enter Up"}) {
    RunResult host = runOnHost(built.executable, parseKeyScript(keys));
    RunResult real = runInEmulator(built.executable, parseKeyScript(keys));
    expectRowsShow(host.screen(), canvas.rows, "host " + keys);
    expectRowsShow(real.screen(), canvas.rows, "real mode " + keys);
    EXPECT_FALSE(real.screen().blink()) << "the real executable switched to bright backgrounds";
    EXPECT_FALSE(host.screen().blink());
  }

  StoredDocument stored = readStoredDocument(built.executable);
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
  ArtCanvas drawnAgain = renderAnsi(again.content);
  ASSERT_EQ(drawnAgain.rows.size(), canvas.rows.size());
  for (size_t r = 0; r < canvas.rows.size(); ++r) {
    EXPECT_TRUE(drawnAgain.rows[r] == canvas.rows[r]) << "row " << r;
  }
}

TEST(AnsiRoundTrip, ArtWithoutTheFlagKeepsTheStandardViewer) {
  std::vector<uint8_t> file = bytes(artFile(false));
  OpenedDocument built = openDocument(file, "plain.ans", DocumentOptions{}, Opening::build);
  EXPECT_EQ(built.viewer, ViewerKind::standard);
  std::vector<uint8_t> standard =
      buildExecutable(built.converted->text, makeTitleField("Round trip"));
  CarriedSauce carried = splitCarriedSauce(built.executable);
  EXPECT_TRUE(
      std::equal(carried.image.begin(), carried.image.end(), standard.begin(), standard.end()))
      << "the standard executable, byte for byte, and the art's SAUCE record behind it";
  ASSERT_TRUE(carried.sauce);
  EXPECT_EQ(carried.sauce->author, "mervalo tests");
  EXPECT_EQ(carried.sauce->fileSize, standard.size());
  EXPECT_TRUE(runInEmulator(built.executable, {}).screen().blink());
  DocumentOptions asked;
  asked.brightBackgrounds = true;
  EXPECT_EQ(openDocument(file, "plain.ans", asked, Opening::build).viewer,
            ViewerKind::brightBackgrounds);
}

// The blank rows at the end of a document show no cell in the ANSI file; its record's
// height keeps them, so that the document built from it again ends where the first did.
TEST(AnsiRoundTrip, BlankRowsAtTheEndComeBackByTheRecordsHeight) {
  std::string lines = "\x1b[1;33mTop\r\n\r\nthird\r\n";
  for (size_t k = 0; k < 45; ++k) lines += "\r\n";
  OpenedDocument first = openDocument(bytes(lines), "tall.ans", DocumentOptions{}, Opening::build);
  ASSERT_EQ(std::count(first.converted->text.begin(), first.converted->text.end(), '\n'), 3)
      << "blank rows with no record are left out";
  std::string text = "Top\n\nthird\n" + std::string(45, '\n');
  OpenedDocument tall = openDocument(bytes(text), "tall.txt", DocumentOptions{}, Opening::build);
  AnsiExport out = exportAnsi(readStoredDocument(tall.executable), "20240203");
  ASSERT_EQ(splitSauce(out.bytes).sauce->height, 48);
  OpenedDocument again = openDocument(out.bytes, "out.ans", DocumentOptions{}, Opening::build);
  std::vector<std::span<const uint8_t>> rows = storedLines(again.converted->text);
  ASSERT_EQ(rows.size(), 48u);
  EXPECT_EQ(std::string(rows[2].begin(), rows[2].end()), "~07third");
  EXPECT_TRUE(rows[47].empty());
}

TEST(AnsiInput, TheSauceTitleIsTheDefaultTitleAndAnotherMarkEndsTheText) {
  std::vector<uint8_t> file = bytes("Shown\r\n\x1aNot shown\r\n" + sauce("Art title", false));
  DocumentOptions options;
  options.ansi = false;  // an info file of plain text, with its SAUCE record
  OpenedDocument built = openDocument(file, "file.nfo", options, Opening::build);
  EXPECT_EQ(std::string(built.converted->text.begin(), built.converted->text.end()), "Shown\r\n");
  ASSERT_EQ(built.converted->warnings.size(), 1u);
  EXPECT_EQ(built.converted->warnings[0].line, 2);
  EXPECT_EQ(built.converted->warnings[0].column, 1);
  EXPECT_NE(built.converted->warnings[0].message.find("the 11 bytes behind it are left out"),
            std::string::npos)
      << built.converted->warnings[0].message;
  StoredDocument stored = readStoredDocument(built.executable);
  EXPECT_EQ(titleText(stored.title), "Art title");
}

// A record with no end-of-file byte in front is part of a text, which shows it and takes
// its title from the file's name; in art, and behind the byte, it is the record.
TEST(AnsiInput, ARecordInATextNeedsTheEndOfFileByteInFront) {
  std::vector<uint8_t> record = bytes(sauce("Art title", false));
  // The comment block and the record alone, without the end-of-file byte in front of them.
  ASSERT_EQ(record.front(), 0x1A);
  std::vector<uint8_t> bare(record.begin() + 1, record.end());
  ASSERT_EQ(std::string(bare.end() - kSauceSize, bare.end() - kSauceSize + 7), "SAUCE00");
  struct Case {
    std::string name;
    std::vector<uint8_t> behind;
    std::string title;
    bool shown;  // the record's bytes are in the document
  };
  const Case cases[] = {
      {"notes.txt", bare, "notes.txt", true},
      {"notes.txt", record, "Art title", false},
      {"notes.ans", bare, "Art title", false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = bytes("Notes\r\n");
    file.insert(file.end(), c.behind.begin(), c.behind.end());
    OpenedDocument built = openDocument(file, c.name, DocumentOptions{}, Opening::build);
    std::string text(built.converted->text.begin(), built.converted->text.end());
    EXPECT_EQ(text.find("SAUCE00") != std::string::npos, c.shown) << c.name << " " << text;
    EXPECT_EQ(built.converted->sauce.has_value(), !c.shown) << c.name;
    StoredDocument stored = readStoredDocument(built.executable);
    EXPECT_EQ(titleText(stored.title), c.title) << c.name;
  }
}

}  // namespace

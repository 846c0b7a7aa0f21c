// ANSI art through the command: read in the character set asked for, its SAUCE record told
// apart from a text's own bytes, and the art extract writes built again.
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/case_name.h"

namespace {

using namespace std::string_literals;

// The second row of `screen`'s output: the first row of the document.
std::string firstRow(const std::string& screen) {
  size_t start = screen.find('\n') + 1;
  std::string row = screen.substr(start, screen.find('\n', start) - start);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

struct ArtEncodingCase {
  std::string name;
  std::string bytes;
  std::string encoding;
  std::string shown;  // the art's first row as the screen shows it
};

class ArtEncodingTest : public CliTest, public ::testing::WithParamInterface<ArtEncodingCase> {};

TEST_P(ArtEncodingTest, IsDrawnInTheGlyphsOfItsCharacters) {
  const ArtEncodingCase& c = GetParam();
  fs::path art = write("art.ans", c.bytes);
  Outcome shown = run("screen " + art.string() + " --encoding " + c.encoding);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(firstRow(shown.out), c.shown) << shown.out;
  Outcome checked = run("check -q " + art.string() + " --encoding " + c.encoding);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ArtEncodingTest,
    ::testing::Values(ArtEncodingCase{"UTF-8", "\x1b[1;33mcaf\xC3\xA9 \xE2\x96\x88\xE2\x95\x90\r\n",
                                      "UTF-8", "café █═"},
                      ArtEncodingCase{"Latin-1", "\x1b[44mna\xEFve\r\nnext\r\n", "LATIN1", "naïve"},
                      ArtEncodingCase{"UTF-16",
                                      "\xFF\xFE\x1b\0[\0"
                                      "2\0C\0\xE9\0\r\0\n\0"s,
                                      "UTF-16", "  é"}),
    [](const auto& test) { return caseName(test.param.name); });

// As in a text, what code page 437 cannot show, and bytes that are no character of the set,
// are errors at their line and column.
TEST_F(ArtEncodingTest, WhatCannotBeDrawnIsAnErrorWhereItStands) {
  fs::path art = write("art.ans", "ok\r\nab\x81\x1b[31mc\xE9 \x80\r\n");
  Outcome checked = run("check -q " + art.string() + " --encoding WINDOWS-1252");
  EXPECT_EQ(checked.status, 2);
  EXPECT_EQ(
      checked.out,
      art.string() + ":2:3: error: not valid WINDOWS-1252 (byte 81)\n" + art.string() +
          ":2:12: error: U+20AC \"€\" cannot be shown in code page 437; --transliterate writes EUR "
          "instead\n");
  Outcome built = run("build " + art.string() + " -o " + (dir_ / "ART.EXE").string() +
                      " --encoding WINDOWS-1252");
  EXPECT_EQ(built.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "ART.EXE"));
}

// 128 bytes at a text's end that begin "SAUCE00" are the text's own unless a 0x1A byte
// stands in front of them; in art they are its record.
TEST_F(CliTest, ARecordInATextNeedsTheEndOfFileByteInFront) {
  std::string record = "SAUCE00" + ("Art title"s + std::string(26, ' ')) + std::string(40, ' ') +
                       "19940621" + "\x10\0\0\0\x01\x01\x50\0\x02\0"s + std::string(6, '\0') +
                       "IBM VGA" + std::string(15, '\0');
  ASSERT_EQ(record.size(), 128u);
  struct Case {
    std::string name;
    std::string file;
    std::string title;
    bool sauce;
  };
  const Case cases[] = {
      {"notes.txt", "Notes\r\n" + record, "notes.txt", false},
      {"marked.txt", "Notes\r\n\x1a" + record, "Art title", true},
      {"art.ans", "Notes\r\n" + record, "Art title", true},
  };
  for (const Case& c : cases) {
    Outcome info = run("info " + write(c.name, c.file).string());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("title         " + c.title + "\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("sauce title   Art title") != std::string::npos, c.sauce) << info.out;
    EXPECT_EQ(info.out.find("lines         1\n") != std::string::npos, c.sauce) << info.out;
  }
}

// extract --ansi writes a blank row as a bare line end, which draws no cell: the record's
// number of rows brings those at the end back.
TEST_F(CliTest, ExtractedArtBuildsWithAllItsRowsAgain) {
  std::string text = "Top\n\nthird\n" + std::string(45, '\n');
  fs::path exe = dir_ / "TALL.EXE";
  ASSERT_EQ(run("build " + write("tall.txt", text).string() + " -o " + exe.string()).status, 0);
  fs::path art = dir_ / "tall.ans";
  Outcome extracted = run("extract " + exe.string() + " --ansi -o " + art.string());
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  Outcome info = run("info " + art.string());
  EXPECT_NE(info.out.find("lines         48\n"), std::string::npos) << info.out;
  fs::path again = dir_ / "AGAIN.EXE";
  ASSERT_EQ(run("build " + art.string() + " -o " + again.string()).status, 0);
  EXPECT_NE(run("info " + again.string()).out.find("lines         48\n"), std::string::npos);
}

}  // namespace

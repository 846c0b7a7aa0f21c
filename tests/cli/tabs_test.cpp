// --tabs N: every verb that converts a text writes its tabs as spaces up to stops every N
// columns of the screen, where markup takes no cell, and says nothing of them any more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

struct TabCase {
  std::string name;
  std::string options;
  std::string text;
  std::string stored;  // what extract writes
};

class TabsTest : public CliTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabsTest, ExpandToTheNextStopOnTheScreen) {
  fs::path text = write("tabs.txt", GetParam().text);
  // extract reads a text as UTF-8 and for the markup.
  if (GetParam().options.empty()) {
    Outcome extracted = run("extract " + text.string() + " --tabs 4");
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.out, GetParam().stored);
  }

  fs::path exe = dir_ / "TABS.EXE";
  Outcome built =
      run("build " + text.string() + " -o " + exe.string() + " --tabs 4 " + GetParam().options);
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err.find("a tab shows"), std::string::npos)
      << "no tab is left to warn of: " << built.err;
  EXPECT_EQ(run("extract " + exe.string()).out, GetParam().stored);
  Outcome viewed = run("view " + text.string() + " --tabs 4 " + GetParam().options);
  EXPECT_EQ(viewed.out, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TabsTest,
    ::testing::Values(
        TabCase{"Plain", "", "a\tb\tc\n\tstart\nabcd\te\n", "a   b   c\n    start\nabcd    e\n"},
        TabCase{"ColoursAndBookmarksTakeNoCell", "", "~1fab\tc\n~#1\tx\n", "~1fab  c\n~#1    x\n"},
        TabCase{"ALiteralTildeTakesOne", "", "~~\tx\n", "~~   x\n"},
        TabCase{"APlainTildeTakesOne", "--plain", "~\tx ~5\n", "~~   x ~~5\n"},
        TabCase{"CodePage437", "--cp437", "\x82\tx\r\n", "é   x\n"},
        // ○ is stored as the tab's byte, which extract writes as a tab.
        TabCase{"AGlyphOfTheTabsByteStays", "", "○\tx\n", "\t   x\n"}),
    [](const auto& test) { return test.param.name; });

// The screen shows the spaces; check says nothing of the tabs, and a problem behind one is
// still placed at its column in the input, where an editor jumps to.
TEST_F(CliTest, TabsShowAsSpacesAndProblemsKeepTheirInputColumns) {
  fs::path text = write("tabs.txt", "\tx\ty\n\t~5\n");
  Outcome screen = run("screen " + text.string() + " --tabs 8");
  ASSERT_EQ(screen.status, 0) << screen.err;
  EXPECT_EQ(screen.out.substr(screen.out.find('\n') + 1, 17), "        x       y");

  Outcome checked = run("check -q " + text.string() + " --tabs 8");
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_EQ(checked.out.find("a tab"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(text.string() + ":2:2: warning: '~5'"), std::string::npos)
      << checked.out;

  Outcome unexpanded = run("check -q " + text.string());
  EXPECT_NE(unexpanded.out.find(":1:1: warning: a tab shows as one cell"), std::string::npos)
      << unexpanded.out;
  EXPECT_NE(unexpanded.out.find("; --tabs 8 writes spaces up to a stop every 8 columns"),
            std::string::npos)
      << unexpanded.out;
}

TEST_F(CliTest, TabsTakeAStopFromOneToTheScreensWidth) {
  fs::path text = write("tabs.txt", "a\tb\n");
  for (std::string stop : {"0", "81", "x", "-1", "4x"}) {
    Outcome outcome = run("extract " + text.string() + " --tabs=" + stop);
    EXPECT_EQ(outcome.status, 2) << stop;
    EXPECT_NE(outcome.err.find("--tabs takes a number of columns from 1 to 80, not '" + stop + "'"),
              std::string::npos)
        << outcome.err;
  }
  EXPECT_EQ(run("extract " + text.string() + " --tabs 80").out, "a" + std::string(79, ' ') + "b\n");
  EXPECT_EQ(run("extract " + text.string() + " --tabs 1").out, "a b\n");
}

}  // namespace

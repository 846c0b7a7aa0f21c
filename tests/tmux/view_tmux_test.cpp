// `mervalo view` end to end: the command runs in a tmux pane, tmux types the keys as a
// terminal sends them, and the pane is read back cell by cell, colours and cursor included.
// What the pane must show is the host viewer's cell screen after the same keys.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/scripted_run.h"
#include "converter/open_document.h"
#include "platform/host/keyboard.h"
#include "platform/host/machine.h"
#include "platform/terminal/terminal_colours.h"
#include "tests/support/case_name.h"
#include "tests/tmux/tmux_pane.h"
#include "tests/tmux/view_in_pane.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

TEST(ViewInTmux, EveryKeyLeavesTheViewersCellsOnTheTerminal) {
  ViewInPane view(kSample);
  ASSERT_EQ(view.showsHostScreen(), "") << "the first screen";
  // Scrolls the terminal replays, redraws, the go-to-line prompt and its editing keys, and
  // the same command from Ctrl and Alt with the letter.
  const std::vector<Key> keys = {
      named("Down", "Down"),
      named("Down", "Down"),
      named("Up", "Up"),
      named("S-Down", "Down"),
      named("NPage", "PgDn"),
      named("Right", "Right"),
      named("Down", "Down"),
      named("Left", "Left"),
      named("End", "End"),
      named("Up", "Up"),
      named("PPage", "PgUp"),
      named("Home", "Home"),
      typed('n'),
      typed('3'),
      typed('7'),
      named("BSpace", "Backspace"),
      typed('0'),
      named("Enter", "Enter"),
      named("Up", "Up"),
      named("C-n", "Ctrl+N"),
      typed('2'),
      named("Escape", "Esc"),
      named("M-n", "Alt+N"),
      typed('5'),
      named("Enter", "Enter"),
      named("Down", "Down"),
  };
  for (const Key& key : keys) {
    view.press(key);
    ASSERT_EQ(view.showsHostScreen(), "") << "after " << view.typedKeys().size() << " keys, the "
                                          << "last " << key.tmux;
  }
}

TEST(ViewInTmux, EscLeavesRowsZeroToTwentyThreeAboveThePrompt) {
  ViewInPane view(kSample);
  ASSERT_EQ(view.showsHostScreen(), "") << "the first screen, before any key";
  view.press(named("Down", "Down"));
  view.press(named("Right", "Right"));
  ASSERT_EQ(view.showsHostScreen(), "");
  view.press(named("Escape", "Esc"));
  ASSERT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "");
  EXPECT_FALSE(view.pane().alternateScreen());
  CellScreen last = hostScreen(view.path(), view.documentOptions(), view.typedKeys());
  EXPECT_EQ(differences(expectedRows(last, kRows - 1, {}), view.pane().cells()), "");
  EXPECT_EQ(rowText(view.pane(), kRows - 1), "status 0");
}

// Every glyph of code page 437, and colours with bit 7 set.
std::string glyphDocument() {
  std::string text;
  for (int byte = 0; byte < 0x100; ++byte) {
    if (byte == 0x0A || byte == 0x0D) continue;  // these end lines; the title shows them
    if (byte == '~') text += '~';
    text += static_cast<char>(byte);
    if (byte % 64 == 63) text += '\n';
  }
  text += "~1fwhite on blue ~4eyellow on red ~9eyellow on blue, bit 7 ~f0black on white\n";
  text += "~c9light blue on light red ~8fbit 7 over black ~07grey on black\n";
  return text;
}

struct LookCase {
  std::string name;
  std::vector<std::string> options;
  std::string environment;
  Look look;
  friend std::ostream& operator<<(std::ostream& out, const LookCase& c) { return out << c.name; }
};

class GlyphsAndColours : public ::testing::TestWithParam<LookCase> {};

TEST_P(GlyphsAndColours, ShowAsThePcShowsThemAndStayAfterEsc) {
  const LookCase& c = GetParam();
  Fixtures fixtures;
  std::vector<std::string> options = {"--cp437", "--title", "◙ ♪ ends of lines"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  ViewInPane view(fixtures.write("glyphs.txt", glyphDocument()), options, kColumns, kRows,
                  c.environment);
  ASSERT_EQ(view.showsHostScreen(c.look), "");
  view.press(named("Escape", "Esc"));
  ASSERT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "");
  CellScreen last = hostScreen(view.path(), view.documentOptions(), view.typedKeys());
  EXPECT_EQ(differences(expectedRows(last, kRows - 1, c.look), view.pane().cells()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Looks, GlyphsAndColours,
    ::testing::Values(
        LookCase{"SixteenColorsBit7Blinks", {}, "", {ColourDepth::sixteen, HighBit::blink}},
        LookCase{"SixteenColorsBrightBackgrounds",
                 {"--bright-backgrounds"},
                 "",
                 {ColourDepth::sixteen, HighBit::brightBackground}},
        LookCase{
            "EightColorsBoldForBright", {}, "TERM=screen", {ColourDepth::eight, HighBit::blink}}),
    [](const auto& param) { return param.param.name; });

// ANSI art whose SAUCE record asks for bright backgrounds shows bit 7 of its colours as a
// bright background, not as a blink, whether the file is viewed once or watched.
class SauceAskingForBrightBackgrounds : public ::testing::TestWithParam<LookCase> {};

TEST_P(SauceAskingForBrightBackgrounds, ShowsBit7AsABrightBackground) {
  const LookCase& c = GetParam();
  ViewInPane view(std::string(MERVALO_FIXTURE_DIR) + "/bright_art.ans", c.options);
  ASSERT_EQ(view.showsHostScreen(c.look), "");
  view.press(named("Escape", "Esc"));
  EXPECT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Views, SauceAskingForBrightBackgrounds,
    ::testing::Values(
        LookCase{"Viewed", {}, "", {ColourDepth::sixteen, HighBit::brightBackground}},
        LookCase{"Watched", {"--watch"}, "", {ColourDepth::sixteen, HighBit::brightBackground}}),
    [](const auto& param) { return param.param.name; });

// The message names the keys that end the viewer: Esc, and q among less's keys.
struct QuitCase {
  std::string name;
  std::vector<std::string> options;
  std::string keys;  // as the message names them
  std::string key;   // the one pressed
  friend std::ostream& operator<<(std::ostream& out, const QuitCase& c) { return out << c.name; }
};

class TooSmallPane : public ::testing::TestWithParam<QuitCase> {};

TEST_P(TooSmallPane, NamesBothSizesUntilResizedOrQuit) {
  const QuitCase& c = GetParam();
  ViewInPane view(kSample, c.options, 40, 20);
  ASSERT_EQ(waitForWords(view.pane(), "Terminal 40 x 20, needs 80 x 24: enlarge it, or press " +
                                          c.keys + " to quit"),
            "")
      << "the whole message, in the window it is shown in";
  view.pane().resize(kColumns, kRows - 1);
  ASSERT_EQ(view.showsHostScreen({}, 1), "") << "once the pane has 24 rows";
  view.pane().resize(100, 30);
  ASSERT_EQ(view.showsHostScreen(), "") << "in a larger pane";
  view.pane().resize(79, 25);
  ASSERT_EQ(waitForRow(view.pane(), 0, "79 x 25, needs 80 x 24"), "");
  view.pane().sendKeys({c.key});
  ASSERT_EQ(waitForRow(view.pane(), 0, "status 0"), "") << "nothing of the document is left";
  EXPECT_FALSE(view.pane().alternateScreen());
}

INSTANTIATE_TEST_SUITE_P(QuitKeys, TooSmallPane,
                         ::testing::Values(QuitCase{"Esc", {}, "Esc", "Escape"},
                                           QuitCase{"LessKeysQ", {"--less-keys"}, "q or Esc", "q"}),
                         [](const auto& param) { return param.param.name; });

// Into a pipe, view draws no screen: it writes the text, as extract does, and ends.
TEST(ViewCommand, IntoAPipeWritesTheTextAsExtractDoes) {
  auto output = [](const std::string& verb) {
    std::string command =
        shellQuoted(kMervalo) + " " + verb + " " + shellQuoted(kSample) + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    size_t got;
    while (pipe != nullptr && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      text.append(buffer, got);
    }
    int status = pipe == nullptr ? -1 : pclose(pipe);
    return std::make_pair(WEXITSTATUS(status), text);
  };
  auto [status, viewed] = output("view");
  EXPECT_EQ(status, 0) << viewed;
  EXPECT_EQ(viewed.find('\x1b'), std::string::npos) << viewed;
  EXPECT_EQ(viewed, output("extract").second);
}

// On 24 rows the text window and the status row show, and the title goes to the window
// title where terminfo says how to set one (tmux's entry does; screen's does not).
TEST(ViewInTmux, TwentyFourRowsShowTheTextAndStatusRowsAndTitleTheWindow) {
  ViewInPane view(
      PaneRun{kSample, {"--title", "A title"}, kColumns, kRows - 1, "TERM=tmux-256color"});
  ASSERT_EQ(view.showsHostScreen({}, 1), "") << "the first screen";
  ASSERT_EQ(waitFor([&] {
              return view.pane().title() == "A title" ? "" : "title " + view.pane().title();
            }),
            "");
  for (const Key& key : {named("Down", "Down"), named("NPage", "PgDn"), typed('n'), typed('4'),
                         named("Enter", "Enter"), named("Up", "Up")}) {
    view.press(key);
    ASSERT_EQ(view.showsHostScreen({}, 1), "") << "after " << key.tmux;
  }
  view.press(named("Escape", "Esc"));
  ASSERT_EQ(waitForRow(view.pane(), kRows - 2, "status 0"), "");
  CellScreen last = hostScreen(view.path(), view.documentOptions(), view.typedKeys());
  PaneRows kept = expectedRows(last, kRows - 1, {});
  kept.erase(kept.begin());
  EXPECT_EQ(differences(kept, view.pane().cells()), "") << "rows 1-23 above the prompt";
}

TEST(ViewInTmux, AsksForTwentyFourRowsOnALargerTerminal) {
  ViewInPane view(PaneRun{kSample, {"--rows", "24"}, kColumns, kRows, "TERM=screen"});
  ASSERT_EQ(view.showsHostScreen({ColourDepth::eight, HighBit::blink}, 1), "");
  view.press(named("Down", "Down"));
  ASSERT_EQ(view.showsHostScreen({ColourDepth::eight, HighBit::blink}, 1), "");
}

TEST(ViewInTmux, RefusesATerminalThatCannotMoveTheCursor) {
  ViewInPane view(PaneRun{kSample, {}, kColumns, kRows, "TERM=dumb"});
  ASSERT_EQ(waitForWords(view.pane(), "status 1"), "");
  EXPECT_EQ(paneWords(view.pane()),
            "mervalo: the terminal type 'dumb' cannot move the cursor; view needs a terminal "
            "that can status 1");
}

// The keypad sends its application sequences under every terminal type here; it works as a
// PC keypad with NumLock on: the cursor keys move, and the prompt takes the digits.
class KeypadInTmux : public ::testing::TestWithParam<std::string> {};

TEST_P(KeypadInTmux, MovesAndTypesDigits) {
  ViewInPane view(PaneRun{kSample, {}, kColumns, kRows, "TERM=" + GetParam()});
  Look look;
  if (GetParam() == "screen") look.depth = ColourDepth::eight;
  look.erasedCellsUnseen = GetParam() == "xterm-256color";
  ASSERT_EQ(view.showsHostScreen(look), "");
  const std::vector<Key> keys = {
      named("KP2", "Num2"),     named("KP2", "Num2"), named("KP8", "Num8"), named("KP3", "Num3"),
      named("KP6", "Num6"),     named("KP4", "Num4"), named("KP9", "Num9"), named("KP1", "Num1"),
      named("KP7", "Num7"),     typed('n'),           named("KP2", "Num2"), named("KP5", "Num5"),
      named("KPEnter", "Enter")};
  for (const Key& key : keys) {
    view.press(key);
    ASSERT_EQ(view.showsHostScreen(look), "") << "after " << key.tmux;
  }
  EXPECT_NE(rowText(view.pane(), kRows - 1).find("Row 0025"), std::string::npos)
      << "keypad 2, 5 and Enter went to line 25";
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeypadInTmux,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const auto& param) { return caseName(param.param); });

// Ctrl+Z stops the viewer as a shell's job; fg brings the page back as it was.
TEST(ViewInTmux, CtrlZSuspendsAndFgRestores) {
  ViewAsJob job;
  TmuxPane& pane = job.pane();
  ASSERT_EQ(job.start(), "");
  ASSERT_EQ(job.shows(), "");
  job.press(named("Down", "Down"));
  ASSERT_EQ(job.shows(), "");
  pane.sendKeys({"C-z"});
  ASSERT_EQ(waitForWords(pane, "Stopped"), "");
  EXPECT_FALSE(pane.alternateScreen());
  pane.sendKeys({"fg", "Enter"});
  ASSERT_EQ(job.shows(), "") << "the page after fg";
  job.press(named("Down", "Down"));
  ASSERT_EQ(job.shows(), "") << "and the keys still work";
}

// Text written into the terminal from outside stays until Ctrl+L repaints the whole page.
TEST(ViewInTmux, CtrlLRepaintsAfterOutsideWrites) {
  ViewInPane view(kSample);
  ASSERT_EQ(view.showsHostScreen(), "");
  {
    std::ofstream tty(view.pane().tty());
    tty << "\033[5;10H\033[41mscribbled over\033[m\033[2;5r" << std::flush;
  }
  ASSERT_EQ(waitForWords(view.pane(), "scribbled over"), "");
  view.pane().sendKeys({"C-l"});
  ASSERT_EQ(view.showsHostScreen(), "") << "after Ctrl+L";
  view.press(named("Down", "Down"));
  ASSERT_EQ(view.showsHostScreen(), "") << "a scroll after the terminal's region was changed";
}

// `view -` reads the document from a pipe and the keys from the terminal.
TEST(ViewInTmux, ReadsTheDocumentFromAPipe) {
  ViewInPane view(PaneRun{kSample, {}, kColumns, kRows, "", true});
  ASSERT_EQ(view.showsHostScreen(), "");
  EXPECT_NE(rowText(view.pane(), 0).find("stdin"), std::string::npos);
  view.press(named("Down", "Down"));
  view.press(named("NPage", "PgDn"));
  ASSERT_EQ(view.showsHostScreen(), "");
}

// A text past 64 KiB, in the large layout, and so more than a pipe holds at once: line 4,000
// has a word no other line has, and line 4,800 the mark F2 goes to.
std::string largeText() {
  std::string text;
  for (int n = 1; n <= 5000; ++n) {
    std::string number = std::to_string(n);
    text += n == 4800 ? "~#2" : "";
    text += "Line " + std::string(5 - number.size(), '0') + number + " of a large document";
    text += n == 4000 ? " with a zebra\n" : " read through a pipe\n";
  }
  return text;
}

// `view -` of a large document, as a text and as its executable: the whole of it is read
// and shown, to its end, its far search hit and its far bookmark.
TEST(ViewInTmux, ReadsALargeDocumentFromAPipe) {
  Fixtures fixtures;
  std::string text = largeText();
  ASSERT_GT(text.size(), 200'000u);
  std::string textPath = fixtures.write("large.txt", text);
  OpenedDocument built = openDocument(std::vector<uint8_t>(text.begin(), text.end()), "large.txt",
                                      DocumentOptions{}, Opening::build);
  ASSERT_EQ(built.viewer, ViewerKind::large);
  std::string exePath =
      fixtures.write("LARGE.EXE", std::string(built.executable.begin(), built.executable.end()));
  for (const std::string& path : {textPath, exePath}) {
    SCOPED_TRACE(path);
    ViewInPane view(PaneRun{path, {}, kColumns, kRows, "", true});
    ASSERT_EQ(view.showsHostScreen(), "");
    view.press(named("End", "End"));
    ASSERT_EQ(view.showsHostScreen(), "") << "the last page";
    for (Key key : {typed('f'), typed('z'), typed('e'), typed('b'), typed('r'), typed('a'),
                    named("Enter", "Enter")}) {
      view.press(key);
    }
    ASSERT_EQ(view.showsHostScreen(), "") << "the far search hit";
    EXPECT_NE(rowText(view.pane(), 1).find("Line 04000"), std::string::npos);
    view.press(named("F2", "F2"));
    ASSERT_EQ(view.showsHostScreen(), "") << "the far bookmark";
    EXPECT_NE(rowText(view.pane(), 1).find("Line 04800"), std::string::npos);
  }
}

}  // namespace

// The command keys and the movement commands, from states set directly.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "platform/host/key_script.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "viewer/commands.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Checks how key presses become commands and how the movement commands change the top line and the
// column offset. The key tests queue keys in a DocumentMachine, call one of the two readers and
// compare the CommandKey that comes back. The clamp and movement tests build a document of
// numbered lines, set the view, run one command and compare the new view with the expected one.
// The view is reached through free functions, not through the machine object, so a test builds its
// DocumentMachine first and sets the state afterwards. The scroll tests at the end also read the
// screen, so they draw the title and the page before the line command.
uint16_t key(const std::string& name) {
  return parseKeyScript(name).at(0);
}

struct KeyCase {
  std::string key;
  int command;  // -1: ignored
  // Compared for bookmark keys alone; the 0 in the other rows is a filler.
  char character;
  friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.key; }
};

class CommandKeyTest : public ::testing::TestWithParam<KeyCase> {};

// An ignored key is passed over: the next key, Esc, is what comes back.
TEST_P(CommandKeyTest, OnlyTheScanCodeSelectsTheCommand) {
  const KeyCase& c = GetParam();
  DocumentMachine doc("x\n", {key(c.key), key("Esc")});
  CommandKey got = readCommandKey();
  // A command of -1 turns into kExit, the answer to the Esc queued behind the key. In the Esc row
  // the same kExit comes from the key under test itself.
  EXPECT_EQ(got.command, c.command < 0 ? kExit : c.command);
  if (c.command == kBookmark) {
    EXPECT_EQ(got.character, c.character);
  }
}

// The reader of a run that may be woken reads every key as the executable's reader does.
TEST_P(CommandKeyTest, TheReaderThatMayBeWokenReadsTheKeyAlike) {
  const KeyCase& c = GetParam();
  DocumentMachine doc("x\n", {key(c.key), key("Esc")});
  CommandKey got = readCommandKeyOrWake();
  EXPECT_EQ(got.command, c.command < 0 ? kExit : c.command);
  if (c.command == kBookmark) {
    EXPECT_EQ(got.character, c.character);
  }
}

TEST(CommandKey, TheWakeKeyWakesOnlyTheReaderThatMayBeWoken) {
  // Both readers take from one queue, so the order of the calls matters: the first passes over a
  // wake key and stops at Esc, which leaves the second wake key for the other reader.
  DocumentMachine doc("x\n", {kWakeKey, key("Esc"), kWakeKey});
  EXPECT_EQ(readCommandKey().command, kExit);
  EXPECT_EQ(readCommandKeyOrWake().command, kWake);
}

// The rows pair keys that share a command but not a character (t, T, Alt+T), and keys that share a
// character but not a command: Ctrl+[ gives the same control character as Esc, yet it must be
// ignored. F10 stands for bookmark 0, and a function key with Shift, Ctrl or Alt is no bookmark
// key.
INSTANTIATE_TEST_SUITE_P(
    Keys, CommandKeyTest,
    ::testing::Values(
        KeyCase{"Left", kLeft, 0}, KeyCase{"Num4", kLeft, 0}, KeyCase{"Right", kRight, 0},
        KeyCase{"Home", kHome, 0}, KeyCase{"Num7", kHome, 0}, KeyCase{"End", kEnd, 0},
        KeyCase{"Esc", kExit, 0}, KeyCase{"PgUp", kPageUp, 0}, KeyCase{"Num9", kPageUp, 0},
        KeyCase{"PgDn", kPageDown, 0}, KeyCase{"Down", kLineDown, 0}, KeyCase{"Num2", kLineDown, 0},
        KeyCase{"Up", kLineUp, 0}, KeyCase{"Num8", kLineUp, 0}, KeyCase{"t", kWrite, 0},
        KeyCase{"T", kWrite, 0}, KeyCase{"Alt+T", kWrite, 0}, KeyCase{"f", kFind, 0},
        KeyCase{"Ctrl+F", kFind, 0}, KeyCase{"c", kFindAgain, 0}, KeyCase{"Ctrl+C", kFindAgain, 0},
        KeyCase{"n", kGoToLine, 0}, KeyCase{"N", kGoToLine, 0}, KeyCase{"F1", kBookmark, '1'},
        KeyCase{"F3", kBookmark, '3'}, KeyCase{"F9", kBookmark, '9'},
        KeyCase{"F10", kBookmark, '0'}, KeyCase{"a", -1, 0}, KeyCase{"Shift+F1", -1, 0},
        KeyCase{"Ctrl+F1", -1, 0}, KeyCase{"Alt+F1", -1, 0}, KeyCase{"Enter", -1, 0},
        KeyCase{"Ctrl+[", -1, 0}, KeyCase{"Del", -1, 0}, KeyCase{"Ins", -1, 0},
        KeyCase{"Space", -1, 0}));

struct ClampCase {
  int lines;
  int16_t topLine;
  int16_t clamped;
};

class ClampTopLineTest : public ::testing::TestWithParam<ClampCase> {};

// The window has 23 rows, so the highest top line is the number of lines less 23, and never below
// 0.
TEST_P(ClampTopLineTest, KeepsTheLastPageFull) {
  const ClampCase& c = GetParam();
  DocumentMachine doc(numberedLines(c.lines));
  setTopLine(c.topLine);
  clampTopLine();
  // ClampCase has no stream operator, so the message names the input of a failing case.
  EXPECT_EQ(topLine(), c.clamped) << c.lines << " lines, topLine " << c.topLine;
}

// With 32 lines the limit is 32 - 23 = 9: 9 stays and 10 becomes 9. With 24 lines it is 1, with 23
// or fewer it is 0, and a negative top line is raised to 0.
INSTANTIATE_TEST_SUITE_P(Documents, ClampTopLineTest,
                         ::testing::Values(ClampCase{0, 3, 0}, ClampCase{10, 5, 0},
                                           ClampCase{10, -3, 0}, ClampCase{22, 5, 0},
                                           ClampCase{23, 1, 0}, ClampCase{24, 1, 1},
                                           ClampCase{24, 2, 1}, ClampCase{32, -1, 0},
                                           ClampCase{32, 5, 5}, ClampCase{32, 9, 9},
                                           ClampCase{32, 10, 9}, ClampCase{32, 31, 9}));

struct MoveCase {
  std::string name;
  int lines;
  int16_t topLine;
  int16_t columnOffset;
  // A pointer to the command, so that one test body serves all the movement tables below.
  PageRefresh (*command)();
  int16_t topLineAfter;
  int16_t columnOffsetAfter;
  PageRefresh refresh;
};

class MovementTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovementTest, MovesTheViewAndChoosesTheRefresh) {
  const MoveCase& c = GetParam();
  DocumentMachine doc(numberedLines(c.lines));
  setTopLine(c.topLine);
  setColumnOffset(c.columnOffset);
  PageRefresh refresh = c.command();
  EXPECT_EQ(topLine(), c.topLineAfter);
  EXPECT_EQ(columnOffset(), c.columnOffsetAfter);
  EXPECT_EQ(refresh, c.refresh);
}

constexpr auto kFull = PageRefresh::full;
constexpr auto kStatus = PageRefresh::status;
constexpr auto kKey = PageRefresh::key;

// A step is 20 columns. Left stops at 0, so 7 gives 0 and not -13. Right is capped at 1020, so
// 1010 gives 1020 and 1500 even moves back to it. 32748 + 20 no longer fits an int16_t, and the
// sum must still end at the cap instead of wrapping to a negative offset. Left has no upper cap:
// 32767 gives 32747.
INSTANTIATE_TEST_SUITE_P(
    Sideways, MovementTest,
    ::testing::Values(MoveCase{"left at 0 stays and redraws", 32, 4, 0, scrollLeft, 4, 0, kFull},
                      MoveCase{"left from 40", 32, 4, 40, scrollLeft, 4, 20, kFull},
                      MoveCase{"left from a bookmark's 7", 32, 0, 7, scrollLeft, 0, 0, kFull},
                      MoveCase{"left from 1500", 32, 0, 1500, scrollLeft, 0, 1480, kFull},
                      MoveCase{"right from 0", 32, 4, 0, scrollRight, 4, 20, kFull},
                      MoveCase{"right from 7", 32, 0, 7, scrollRight, 0, 27, kFull},
                      MoveCase{"right reaches 1020", 32, 0, 1000, scrollRight, 0, 1020, kFull},
                      MoveCase{"right at 1020 redraws", 32, 0, 1020, scrollRight, 0, 1020, kFull},
                      MoveCase{"right from 1010", 32, 0, 1010, scrollRight, 0, 1020, kFull},
                      MoveCase{"right from 1500", 32, 0, 1500, scrollRight, 0, 1020, kFull},
                      MoveCase{"right from 32748", 32, 0, 32748, scrollRight, 0, 1020, kFull},
                      MoveCase{"right from 32767", 32, 0, 32767, scrollRight, 0, 1020, kFull},
                      MoveCase{"left from 32767", 32, 0, 32767, scrollLeft, 0, 32747, kFull}),
    [](const auto& test) { return caseName(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Ends, MovementTest,
    ::testing::Values(MoveCase{"home", 32, 9, 40, goHome, 0, 0, PageRefresh::start},
                      MoveCase{"end of 32 lines", 32, 0, 40, goEnd, 9, 0, kFull},
                      MoveCase{"end of 10 lines", 10, 0, 0, goEnd, 0, 0, kFull},
                      MoveCase{"end of 23 lines", 23, 0, 0, goEnd, 0, 0, kFull},
                      MoveCase{"end of 24 lines", 24, 0, 0, goEnd, 1, 0, kFull},
                      MoveCase{"end of an empty document", 0, 0, 20, goEnd, 0, 0, kFull},
                      MoveCase{"end from beyond the last page", 32, 31, 0, goEnd, 9, 0, kFull}),
    [](const auto& test) { return caseName(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Pages, MovementTest,
    ::testing::Values(
        MoveCase{"page up at the top draws nothing", 32, 0, 20, pageUp, 0, 20, kKey},
        MoveCase{"page up from 5", 32, 5, 20, pageUp, 0, 20, kFull},
        MoveCase{"page up from 30", 32, 30, 0, pageUp, 8, 0, kFull},
        MoveCase{"page up from beyond the last page", 32, 31, 0, pageUp, 9, 0, kFull},
        MoveCase{"page down stops at the last page", 32, 0, 20, pageDown, 9, 20, kFull},
        MoveCase{"page down at the end redraws", 32, 9, 0, pageDown, 9, 0, kFull},
        MoveCase{"page down moves back toward the start", 32, 31, 0, pageDown, 9, 0, kFull},
        MoveCase{"page down in 10 lines", 10, 4, 0, pageDown, 0, 0, kFull},
        MoveCase{"page down by 22", 100, 10, 0, pageDown, 32, 0, kFull}),
    [](const auto& test) { return caseName(test.param.name); });

// Line down stops at the last full page but does not pull back a view that is already beyond it:
// 31 stays 31, where page down would give 9. The commands scroll the window themselves, so the
// status row is what remains to be drawn, even when the top line did not change.
INSTANTIATE_TEST_SUITE_P(
    Lines, MovementTest,
    ::testing::Values(MoveCase{"down", 32, 0, 20, lineDown, 1, 20, kStatus},
                      MoveCase{"down at the last page", 32, 9, 0, lineDown, 9, 0, kStatus},
                      MoveCase{"down beyond the last page", 32, 31, 0, lineDown, 31, 0, kStatus},
                      MoveCase{"down in 23 lines", 23, 0, 0, lineDown, 0, 0, kStatus},
                      MoveCase{"down in 24 lines", 24, 0, 0, lineDown, 1, 0, kStatus},
                      MoveCase{"down in 10 lines", 10, 0, 0, lineDown, 0, 0, kStatus},
                      MoveCase{"up at the top draws nothing", 32, 0, 0, lineUp, 0, 0, kKey},
                      MoveCase{"up", 32, 5, 20, lineUp, 4, 20, kStatus},
                      MoveCase{"up from beyond the last page", 32, 31, 0, lineUp, 30, 0, kStatus}),
    [](const auto& test) { return caseName(test.param.name); });

// The rows of the window, as the page shows them after the command.
std::vector<std::string> windowRows(const DocumentMachine& doc) {
  std::vector<std::string> rows;
  // Row 0 is the title and row 24 the status row, so the first element is screen row 1.
  for (int row = 1; row <= 23; ++row) rows.push_back(doc.rowText(row));
  return rows;
}

TEST(LineScroll, DownMovesTheRowsUpAndDrawsOnlyTheEnteringLineShifted) {
  std::string text;
  // Twenty dots precede each label, so at column offset 20 a row shows only its label; a row drawn
  // without the offset would show dots.
  for (int n = 1; n <= 32; ++n) text += std::string(20, '.') + "L" + std::to_string(n) + "\n";
  DocumentMachine doc(text);
  setColumnOffset(20);
  viewer.textColor = 0x1E;
  drawTitle();
  drawPage();
  // The cursor is put at a place unrelated to the entering row, so the result cannot hang on where
  // the drawing left it.
  doc.machine().screen.setCursor(5, 5);
  lineDown();
  // append(), not "L" + a string: GCC 12 reports a false overlap for that at -O3.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(doc.rowText(row), std::string("L").append(std::to_string(row + 1)));
  EXPECT_EQ(doc.screen().cell(23, 0).attribute, 0x1E);
  // The entering line shows only L24, three cells, so column 79 has the colour only if the whole
  // row was filled.
  EXPECT_EQ(doc.screen().cell(23, 79).attribute, 0x1E) << "the entering row is filled";

  lineUp();
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(doc.rowText(row), std::string("L").append(std::to_string(row)));
}

TEST(LineScroll, UpFromBeyondTheLastPageScrollsOneLine) {
  DocumentMachine doc(numberedLines(32));
  setTopLine(31);
  drawTitle();
  drawPage();
  lineUp();
  std::vector<std::string> rows = windowRows(doc);
  EXPECT_EQ(rows[0], "Line 31");
  EXPECT_EQ(rows[1], "Line 32");
  EXPECT_EQ(rows[2], "");
}

}  // namespace

// The cursor motions the terminal writer sends: of the ways a terminal offers, the shortest,
// and only those that are safe where the cursor and the scroll region stand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/cursor_motions.h"
#include "tests/support/case_name.h"

namespace {

// An ANSI terminal's motions, as terminfo writes them.
TerminalCapabilities ansiMotions() {
  TerminalCapabilities caps;
  // In terminfo strings %i adds one to both parameters, so the zero-based row 5, column 10 is sent
  // as 6;11.
  caps.cursorAddress = "\033[%i%p1%d;%p2%dH";
  caps.column = "\033[%i%p1%dG";
  caps.row = "\033[%i%p1%dd";
  caps.right = "\033[%p1%dC";
  caps.left = "\033[%p1%dD";
  caps.up = "\033[%p1%dA";
  caps.down = "\033[%p1%dB";
  // The uncounted step is 3 bytes, one fewer than the counted form with a 1.
  caps.rightOne = "\033[C";
  caps.leftOne = "\b";
  caps.upOne = "\033[A";
  // Line feed is the cheapest way down, but on the bottom row of the scroll region it scrolls
  // instead of moving, which is why a motion depends on the region.
  caps.downOne = "\n";
  caps.carriageReturn = "\r";
  caps.home = "\033[H";
  return caps;
}

TerminalCapabilities addressOnly() {
  // With nothing but an address, even a step along the row has to name both row and column.
  TerminalCapabilities caps;
  caps.cursorAddress = "\033[%i%p1%d;%p2%dH";
  return caps;
}

// The bytes with ESC as "\e" and the other controls as ^X, for failure messages.
std::string visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\033') {
      text += "\\e";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      text += '^';
      text += static_cast<char>(c + '@');
    } else {
      text += c;
    }
  }
  return text;
}

// Rows count from 0 and both ends belong to the region, as the cases with a region ending at row 5
// or starting at row 3 show.
constexpr TerminalRegion kWholeScreen{0, 24};

struct MotionCase {
  std::string description;
  TerminalCapabilities caps;
  // Empty when the cursor's place is not known, so that no relative move can be used.
  std::optional<TerminalPoint> from;
  TerminalPoint to;
  // Empty when the scroll region is not known; a move between rows must then be one that no margin
  // can stop.
  std::optional<TerminalRegion> region;
  // The exact bytes expected, not just any sequence that gets there.
  std::string sent;
};

class CursorMotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(CursorMotionTest, SendsTheShortestSafeMove) {
  const MotionCase& c = GetParam();
  // Each case has its own object, so no answer can carry over from another case.
  CursorMotions motions(c.caps);
  // Both sides are made visible, so a failure shows escapes as text and does not send them to the
  // terminal running the test.
  EXPECT_EQ(visible(motions.motion(c.from, c.to, c.region)), visible(c.sent));
}

// The expected strings follow from their lengths. Two cells right takes 4 bytes as a counted step,
// against 5 for the column by number, 6 for two single steps and 7 for an address. Up and right
// takes 6 bytes as two steps, against 7 for an address. Where a margin lies between the rows, or
// might, row 6 is named as 7 in 4 bytes although a line feed is 1. The descriptions become test
// names, so they must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Moves, CursorMotionTest,
    ::testing::Values(MotionCase{"cursor not known: an address",
                                 ansiMotions(),
                                 std::nullopt,
                                 {5, 10},
                                 kWholeScreen,
                                 "\033[6;11H"},
                      MotionCase{"cursor not known, to the top left: home",
                                 ansiMotions(),
                                 std::nullopt,
                                 {0, 0},
                                 kWholeScreen,
                                 "\033[H"},
                      MotionCase{"two cells right: a counted step",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {5, 12},
                                 kWholeScreen,
                                 "\033[2C"},
                      MotionCase{"one cell left: backspace",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {5, 9},
                                 kWholeScreen,
                                 "\b"},
                      MotionCase{"to the first column: carriage return",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {5, 0},
                                 kWholeScreen,
                                 "\r"},
                      MotionCase{"one row down in the region: line feed",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {6, 10},
                                 kWholeScreen,
                                 "\n"},
                      MotionCase{"up and right in the region: steps",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {4, 11},
                                 kWholeScreen,
                                 "\033[A\033[C"},
                      MotionCase{"down across the region's bottom: the row by number",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {6, 10},
                                 TerminalRegion{0, 5},
                                 "\033[7d"},
                      MotionCase{"up across the region's top: the row by number",
                                 ansiMotions(),
                                 TerminalPoint{3, 10},
                                 {2, 10},
                                 TerminalRegion{3, 24},
                                 "\033[3d"},
                      MotionCase{"region not known: the row by number",
                                 ansiMotions(),
                                 TerminalPoint{5, 10},
                                 {6, 10},
                                 std::nullopt,
                                 "\033[7d"},
                      MotionCase{"along the row with an address only",
                                 addressOnly(),
                                 TerminalPoint{5, 10},
                                 {5, 12},
                                 kWholeScreen,
                                 "\033[6;13H"},
                      MotionCase{"no motion capability: nothing",
                                 TerminalCapabilities{},
                                 TerminalPoint{5, 10},
                                 {5, 12},
                                 kWholeScreen,
                                 ""}),
    [](const auto& test) { return caseName(test.param.description); });

// A move priced under one scroll region is not sent under another, where it would stop at
// a margin.
TEST(CursorMotions, PricesAMoveAgainUnderAnotherRegion) {
  // One object serves all four calls on purpose: an answer remembered by the two points alone
  // would make the second call return the line feed of the first.
  CursorMotions motions(ansiMotions());
  TerminalPoint from{5, 10};
  TerminalPoint to{6, 10};
  EXPECT_EQ(visible(motions.motion(from, to, kWholeScreen)), visible("\n"));
  EXPECT_EQ(visible(motions.motion(from, to, TerminalRegion{0, 5})), visible("\033[7d"));
  // Going back to the first region shows that the answer for the narrower one has not replaced it.
  EXPECT_EQ(visible(motions.motion(from, to, kWholeScreen)), visible("\n"));
  // An unknown region gives the same answer as one the move would leave, since the cursor may be
  // on its bottom row.
  EXPECT_EQ(visible(motions.motion(from, to, std::nullopt)), visible("\033[7d"));
}

}  // namespace

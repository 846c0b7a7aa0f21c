// A run of the viewer that its host wakes to load the document afresh, and the view that the
// host places on the new text before the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_script.h"
#include "tests/support/case_name.h"
#include "tests/support/document_machine.h"
#include "viewer/viewer.h"

namespace {

// Where the status row says the view stands: "Row 0023 Col 021"; empty when it does not.
std::string place(const DocumentMachine& doc) {
  std::string row = doc.rowText(kStatusRow);
  size_t at = row.find("Row ");
  return at == std::string::npos ? "" : row.substr(at);
}

struct WokenCase {
  std::string name;
  std::string keys;  // a key script; 0xFFFF is the wake key
  ViewerEnd end;
  std::string topRow;  // row 1 when the run ended
  std::string status;  // where the status row says the view stands
};

class WokenRunTest : public ::testing::TestWithParam<WokenCase> {};

// The wake ends the run only where the viewer waits for a command; in a prompt it is no key
// at all, and Esc ends the run as it ends the viewer.
TEST_P(WokenRunTest, EndsOnTheWakeAtACommand) {
  const WokenCase& c = GetParam();
  DocumentMachine doc(numberedLines(60), parseKeyScript(c.keys));
  EXPECT_EQ(runViewerUntilWoken(ViewerStart::fresh), c.end);
  EXPECT_EQ(doc.rowText(1), c.topRow);
  EXPECT_EQ(place(doc), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WokenRunTest,
    ::testing::Values(WokenCase{"AtOnce", "0xFFFF", ViewerEnd::woken, "Line 1", "Row 0001 Col 001"},
                      WokenCase{"AfterMoves", "PgDn Right 0xFFFF", ViewerEnd::woken, "",
                                "Row 0023 Col 021"},
                      WokenCase{"InTheLinePrompt", "N 0xFFFF \"7\" 0xFFFF Enter 0xFFFF",
                                ViewerEnd::woken, "Line 7", "Row 0007 Col 001"},
                      WokenCase{"InTheSearchPrompt", "F 0xFFFF \"LINE 9\" Enter 0xFFFF",
                                ViewerEnd::woken, "Line 9", "Row 0009 Col 001"},
                      WokenCase{"Esc", "Down Esc", ViewerEnd::left, "Line 2", ""}),
    [](const auto& test) { return caseName(test.param.name); });

// The executable's viewer has no wake: the word is passed over like any key with no command.
TEST(WokenRun, TheViewerThatIsNeverWokenPassesTheWakeKeyOver) {
  DocumentMachine doc(numberedLines(60), parseKeyScript("0xFFFF Down 0xFFFF Down Esc"));
  runViewer();
  EXPECT_EQ(doc.rowText(1), "Line 3");
}

// A resumed run keeps the prompts' texts: C finds what F was given before the wake.
TEST(WokenRun, ResumesWithWhatWasTypedIntoThePrompts) {
  DocumentMachine doc(numberedLines(60), parseKeyScript("F \"LINE 5\" Enter 0xFFFF C 0xFFFF"));
  ASSERT_EQ(runViewerUntilWoken(ViewerStart::fresh), ViewerEnd::woken);
  placeView(0, 0);
  EXPECT_EQ(runViewerUntilWoken(ViewerStart::resumed), ViewerEnd::woken);
  EXPECT_EQ(doc.rowText(1), "Line 5");
  EXPECT_EQ(place(doc), "Row 0005 Col 001");
}

struct PlaceCase {
  std::string name;
  std::string text;
  int16_t top;
  int16_t column;
  std::string topRow;  // row 1 once the view is placed and drawn
  std::string status;  // where the status row says the view stands
};

// A line of `length` dots with "MARK" from column `mark`, then "Line 1" to "Line <lines>".
std::string withLongLine(int length, int mark, int lines) {
  std::string line(static_cast<size_t>(length), '.');
  line.replace(static_cast<size_t>(mark), 4, "MARK");
  return line + "\n" + numberedLines(lines);
}

class PlaceViewTest : public ::testing::TestWithParam<PlaceCase> {};

// The top line stays while the text has that line, even below the last full page; past the
// end, the last page shows. The column stays while some line is longer than it.
TEST_P(PlaceViewTest, KeepsThePlaceAsFarAsTheTextHasIt) {
  const PlaceCase& c = GetParam();
  DocumentMachine doc(c.text, parseKeyScript("0xFFFF 0xFFFF"));
  ASSERT_EQ(runViewerUntilWoken(ViewerStart::fresh), ViewerEnd::woken);
  placeView(c.top, c.column);
  ASSERT_EQ(runViewerUntilWoken(ViewerStart::resumed), ViewerEnd::woken);
  EXPECT_EQ(doc.rowText(1), c.topRow);
  EXPECT_EQ(place(doc), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Views, PlaceViewTest,
    ::testing::Values(
        PlaceCase{"ALineThatIsThere", numberedLines(60), 22, 0, "Line 23", "Row 0023 Col 001"},
        PlaceCase{"BelowTheLastFullPage", numberedLines(60), 50, 0, "Line 51", "Row 0051 Col 001"},
        PlaceCase{"TheLastLine", numberedLines(60), 59, 0, "Line 60", "Row 0060 Col 001"},
        PlaceCase{"PastTheEnd", numberedLines(60), 60, 0, "Line 38", "Row 0038 Col 001"},
        PlaceCase{"PastTheEndOfAShortText", numberedLines(10), 30, 0, "Line 1", "Row 0001 Col 001"},
        PlaceCase{"AnEmptyText", "", 5, 20, "", "Row 0001 Col 001"},
        PlaceCase{"AColumnNoLineReaches", numberedLines(60), 0, 20, "Line 1", "Row 0001 Col 001"},
        PlaceCase{"AColumnOneLineReaches", withLongLine(100, 96, 5), 0, 96, "MARK",
                  "Row 0001 Col 097"},
        PlaceCase{"AColumnAtTheLongestsEnd", withLongLine(100, 96, 5), 0, 100, std::string(80, '.'),
                  "Row 0001 Col 001"},
        PlaceCase{"AColumnInALineLongerThan32767", withLongLine(40000, 32000, 5), 0, 32000,
                  "MARK" + std::string(76, '.'), "Row 0001 Col 001"}),
    [](const auto& test) { return caseName(test.param.name); });

}  // namespace

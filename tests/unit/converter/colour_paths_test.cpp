// Colours that follow the reader's path: which lines can show another colour than reading
// down from the top gives them, and the escapes that make every path show the same.
#include <gtest/gtest.h>

#include <string>

#include "converter/builder.h"
#include "converter/colour_paths.h"
#include "platform/host/key_script.h"
#include "tests/support/runs.h"

namespace {

// Converts a UTF-8 literal to the stored form, with CR LF line ends, that the functions under test
// read. The span only views the string's bytes, so the document has to stay alive until the
// conversion returns.
std::vector<uint8_t> stored(const std::string& document) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size());
  return convertDocument(bytes, {InputEncoding::utf8});
}

std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

// One document and the runs expected in it; an empty list means that every line is steady.
// Printing a case gives only its name, which keeps a failure readable.
struct RunCase {
  std::string name;
  std::string document;
  std::vector<ColourRun> runs;
  friend std::ostream& operator<<(std::ostream& out, const RunCase& c) { return out << c.name; }
};

// Writes the runs as text, one per line, so that a failed comparison shows the differing lines and
// colours. The other colours are written in list order, so a case has to list them in the order
// the analysis gives them. No runs give an empty string.
std::string describe(const std::vector<ColourRun>& runs) {
  std::string out;
  for (const ColourRun& run : runs) {
    out += std::to_string(run.firstLine) + "-" + std::to_string(run.lastLine) + " " +
           colourEscape(run.documentColour) + " from " + std::to_string(run.setInLine) + ", else";
    for (uint8_t c : run.otherColours) {
      out += ' ';  // not " " + colourEscape(c), which GCC 12's -O3 misreads as an overlap
      out += colourEscape(c);
    }
    out += "\n";
  }
  return out;
}

class ColourRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ColourRunTest, NamesTheLinesAndTheColoursTheyCanShow) {
  const RunCase& c = GetParam();
  EXPECT_EQ(describe(unsteadyColourRuns(stored(c.document))), describe(c.runs));
}

// Both ends count: numbered(2, 30) makes 29 lines, each ending in LF.
std::string numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "line " + std::to_string(n) + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ColourRunTest,
    ::testing::Values(
        RunCase{"one colour throughout is steady", "~1fTitle\nbody\nmore\n", {}},
        RunCase{"every coloured span closed again is steady",
                "~1fTitle\n~4eRed~1f and blue\nbody\n",
                {}},
        RunCase{"a run after each escape",
                "~1fTitle\nbody\n~70Grey heading\ngrey body\nmore grey\n~4eRed\n",
                {{2, 2, 0x1F, 1, {0x4E, 0x70}}, {4, 5, 0x70, 3, {0x1F, 0x4E}}}},
        RunCase{"cells in front of a line's escape take the running colour",
                "~1fTitle\n  ~70grey\n",
                {{2, 2, 0x1F, 1, {0x70}}}},
        RunCase{"an escape alone on its line starts a run below it",
                "~1f\nblue\n~70\ngrey\n",
                {{2, 2, 0x1F, 1, {0x70}}, {4, 4, 0x70, 3, {0x1F}}}},
        RunCase{"the start colour runs while the first page sets none",
                numbered(1, 24) + "~1fblue\nstill blue\n",
                {{1, 24, 0x07, 0, {0x1F}}, {26, 26, 0x1F, 25, {0x07}}}},
        RunCase{"an escape behind the 80th cell sets nothing read from the top, but Right "
                "applies it",
                "~1f" + repeat('x', 80) + "~4e\nblue\n",
                {{2, 2, 0x1F, 1, {0x4E}}}},
        RunCase{"an escape the 80th cell ends on is applied",
                "~1f" + repeat('x', 79) + "~4e\nred\n",
                {}}),
    [](const auto& test) {
      // googletest takes only letters, digits and underscores in a parameter's name, so spaces,
      // commas and apostrophes become underscores. Two cases whose names differ only in such
      // characters would collide. The cast is needed because isalnum is undefined for a negative
      // char.
      std::string name;
      for (char ch : test.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(ColourRunWarning, SaysWhichLinesWhichColoursAndWhatSteadiesThem) {
  std::vector<Diagnostic> warnings = colourRunWarnings(stored("~1fTitle\nbody\nmore\n~70Grey\n"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 2);
  EXPECT_EQ(warnings[0].column, 1);
  EXPECT_EQ(warnings[0].message,
            "lines 2 to 3 take their colour from whatever was drawn before: read down from the "
            "top they show white on blue (~1f, the colour line 1 leaves), but reached another "
            "way (N, F, a bookmark, Up, PgUp) they can show black on light grey (~70); "
            "--steady-colours begins each with its colour");
}

TEST(ColourRunWarning, SpeaksOfALineAloneAsOne) {
  std::vector<Diagnostic> warnings = colourRunWarnings(stored("~1fTitle\nbody\n~70Grey\n"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "line 2 takes its colour from whatever was drawn before: read down from the top it "
            "shows white on blue (~1f, the colour line 1 leaves), but reached another way (N, F, "
            "a bookmark, Up, PgUp) it can show black on light grey (~70); --steady-colours "
            "begins it with its colour");
}

// The trap of a colour run: line 32 follows the escape of line 31, so read down from the
// top it is black on grey, but a jump to it draws it first, in the colour left running.
std::string threeWaysDocument() {
  std::string text = "~1fBlue from the start\n" + numbered(2, 30) + "~70Grey from here on\n" +
                     "copy of line 32\nline 33\n~1fBlue again\n" + numbered(35, 40);
  return text;
}

// The cells of screen row `row` up to the end of its text.
std::vector<Cell> textCells(const CellScreen& screen, int row, size_t count) {
  std::vector<Cell> cells;
  for (size_t k = 0; k < count; ++k) cells.push_back(screen.cell(row, static_cast<int>(k)));
  return cells;
}

struct Path {
  std::string keys;
  int row;  // where line 32 shows
};
const Path kPaths[] = {
    {"Down*17", 15},
    {"N \"32\" Enter", 1},
    {"F \"copy\" Enter", 1},
};

TEST(SteadyColours, LineThirtyTwoDependsOnThePathUntilSteadied) {
  std::vector<uint8_t> text = stored(threeWaysDocument());
  const size_t shown = std::string("copy of line 32").size();
  // Each call builds and runs the executable anew, so no path inherits a colour left by the one
  // before.
  auto cellsBy = [&](std::span<const uint8_t> document, const Path& path) {
    std::vector<uint8_t> executable = buildExecutable(document, makeTitleField("T"));
    RunResult run = runOnHost(executable, parseKeyScript(path.keys));
    return textCells(run.screen(), path.row, shown);
  };
  std::vector<Cell> down = cellsBy(text, kPaths[0]);
  EXPECT_EQ(down[0], (Cell{'c', 0x70}));
  EXPECT_NE(cellsBy(text, kPaths[1]), down) << "the jump shows the colour left running";

  SteadyColours steady = steadyColours(text);
  EXPECT_GT(steady.bytesAdded, 0u);
  EXPECT_TRUE(unsteadyColourRuns(steady.text).empty());
  // The Down path runs again too: steadying must not change what reading from the top shows.
  for (const Path& path : kPaths) {
    EXPECT_EQ(cellsBy(steady.text, path), down) << path.keys;
  }
}

TEST(SteadyColours, TheRealExecutableShowsTheSamePageAsTheHost) {
  SteadyColours steady = steadyColours(stored(threeWaysDocument()));
  std::vector<uint8_t> executable = buildExecutable(steady.text, makeTitleField("T"));
  for (const Path& path : kPaths) {
    std::vector<uint16_t> keys = parseKeyScript(path.keys);
    RunResult host = runOnHost(executable, keys);
    RunResult real = runInEmulator(executable, keys);
    for (int row = 0; row < CellScreen::kRows; ++row) {
      EXPECT_EQ(textCells(real.screen(), row, 80), textCells(host.screen(), row, 80))
          << path.keys << " row " << row;
    }
  }
}

TEST(SteadyColours, EscapesGoBehindABookmarkAtTheLineStartAndInFrontOfTheFirstCell) {
  SteadyColours steady = steadyColours(stored("~1fTitle\n~#2Second\n  ~70grey\n"));
  std::string text(steady.text.begin(), steady.text.end());
  EXPECT_EQ(text, "~1fTitle\r\n~#2~1fSecond\r\n~1f  ~70grey\r\n");
  EXPECT_EQ(steady.bytesAdded, 6u);
  // An insertion is a line counted from 0 and a byte offset in that line: {1, 3} is behind the
  // three bytes of "~#2" in the second line, {2, 0} in front of the third line's blanks. Two
  // escapes of three bytes make the 6 bytes added.
  EXPECT_EQ(steady.insertions, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 0}}));
}

TEST(SteadyColours, AnEscapeThatSteadiesALineCanUnsteadyAnotherUntilAllAreSteady) {
  // Line 1 starts in light grey and line 3 in blue; giving line 1 its "~07" makes light grey
  // a colour that can be left running when line 3 is reached.
  std::string document = "Title\n~1fblue\nstill blue\n";
  std::vector<ColourRun> before = unsteadyColourRuns(stored(document));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].firstLine, 1);
  SteadyColours steady = steadyColours(stored(document));
  std::string text(steady.text.begin(), steady.text.end());
  EXPECT_EQ(text, "~07Title\r\n~1fblue\r\n~1fstill blue\r\n");
  EXPECT_TRUE(unsteadyColourRuns(steady.text).empty());
}

}  // namespace

// A document of 400 KB in the large layout's executable under the CPU emulator: what a reader
// reaches beyond the segment's first 64 KiB (the last lines, a search hit, a bookmark, a line
// gone to by number) shows as it would in a small document, and T writes the whole text.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/text_conversion.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/case_name.h"
#include "tests/support/runs.h"

namespace {

constexpr int kLines = 10'000;
constexpr int kNeedleLine = 9'000;
constexpr int kBookmarkLine = 8'000;

// Line n reads "Line n of 10000", padded with dots to 40 bytes with its LF; the needle and
// the bookmark marker (at the line's start, so that going to it keeps column 1 on the left)
// stand in lines far beyond 64 KiB.
std::string lineText(int n) {
  std::string line = "Line " + std::to_string(n) + " of " + std::to_string(kLines);
  if (n == kNeedleLine) line += " needle";
  if (n == kBookmarkLine) line = "~#5" + line + " bookmark";
  line.resize(39, '.');
  return line;
}

const std::vector<uint8_t>& storedText() {
  static const std::vector<uint8_t> stored = [] {
    std::string text;
    for (int n = 1; n <= kLines; ++n) text += lineText(n) + "\n";
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return convertDocument(bytes, {InputEncoding::utf8});
  }();
  return stored;
}

const std::vector<uint8_t>& largeExecutable() {
  static const std::vector<uint8_t> executable =
      buildExecutable(storedText(), makeTitleField("LARGE"), ViewerKind::large);
  return executable;
}

std::string shownRow(const CellScreen& screen, int row) {
  std::string text = screenRowText(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A line as the viewer shows it: a bookmark marker shows nothing.
std::string shownLine(int n) {
  std::string line = lineText(n);
  size_t marker = line.find("~#5");
  if (marker != std::string::npos) line.erase(marker, 3);
  return line;
}

struct FarCase {
  std::string description;
  std::string keys;
  int firstLine;  // the line on row 1
  std::string status;
};

class LargeDocument : public ::testing::TestWithParam<FarCase> {};

// The lines from `firstLine` on in rows 1 to 23, and the status row's line number.
void expectShown(const RunResult& run, const FarCase& c) {
  ASSERT_TRUE(run.waitingScreen) << "the viewer ended before the keys ran out";
  const CellScreen& screen = *run.waitingScreen;
  EXPECT_EQ(shownRow(screen, 0).find("LARGE") != std::string::npos, true) << shownRow(screen, 0);
  for (int row = 1; row <= 23; ++row) {
    int line = c.firstLine + row - 1;
    std::string want = line <= kLines ? shownLine(line) : "";
    EXPECT_EQ(shownRow(screen, row), want) << "row " << row;
  }
  EXPECT_NE(shownRow(screen, 24).find(c.status), std::string::npos) << shownRow(screen, 24);
}

TEST_P(LargeDocument, ShowsTheLinesBeyondTheSegment) {
  const FarCase& c = GetParam();
  ASSERT_GT(storedText().size(), 400'000u);
  RunResult emulated = runInEmulator(largeExecutable(), parseKeyScript(c.keys));
  {
    SCOPED_TRACE("emulator");
    expectShown(emulated, c);
  }
  EXPECT_EQ(emulated.stackDepth <= kLargeStackReserve / 2, true) << emulated.stackDepth;
  SCOPED_TRACE("host");
  expectShown(runOnHost(largeExecutable(), parseKeyScript(c.keys)), c);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LargeDocument,
    ::testing::Values(
        FarCase{"End", "End", kLines - 22, "Row 9978"},
        FarCase{"PgDn twice", "PgDn PgDn", 45, "Row 0045"},
        FarCase{"a search hit far down", R"(F "needle" Enter)", kNeedleLine, "Row 9000"},
        FarCase{"the search again from the top", R"(End F "line 2 " Enter)", 2, "Row 0002"},
        FarCase{"a one-byte search", R"(F "9" Enter)", 9, "Row 0009"},
        FarCase{"a hyphen, which no line holds, as the loop takes a CR for one", R"(F "-" Enter)",
                1, "Row 0001"},
        FarCase{"a search whose first letter is upper case in the text", R"(F "LINE 9000 " Enter)",
                kNeedleLine, "Row 9000"},
        FarCase{"a bookmark far down", "F5", kBookmarkLine, "Row 8000"},
        FarCase{"go to line 9999", R"(N "9999" Enter)", 9999, "Row 9999"},
        // In lines 1477, 6272 and 9469 the text searched for runs across a 64 KiB step of the
        // segment, where the search's loop moves FS on; the lines around them end just before
        // it and begin just behind it.
        FarCase{"a hit near a 64 KiB step of the text in line 1476",
                R"(F "line 1476 of 10000" Enter)", 1476, "Row 1476"},
        FarCase{"a hit near a 64 KiB step of the text in line 1477",
                R"(F "line 1477 of 10000" Enter)", 1477, "Row 1477"},
        FarCase{"a hit near a 64 KiB step of the text in line 1478",
                R"(F "line 1478 of 10000" Enter)", 1478, "Row 1478"},
        FarCase{"a hit near a 64 KiB step of the text in line 6271",
                R"(F "line 6271 of 10000" Enter)", 6271, "Row 6271"},
        FarCase{"a hit near a 64 KiB step of the text in line 6272",
                R"(F "line 6272 of 10000" Enter)", 6272, "Row 6272"},
        FarCase{"a hit near a 64 KiB step of the text in line 6273",
                R"(F "line 6273 of 10000" Enter)", 6273, "Row 6273"},
        FarCase{"a hit near a 64 KiB step of the text in line 9468",
                R"(F "line 9468 of 10000" Enter)", 9468, "Row 9468"},
        FarCase{"a hit near a 64 KiB step of the text in line 9469",
                R"(F "line 9469 of 10000" Enter)", 9469, "Row 9469"},
        FarCase{"a hit near a 64 KiB step of the text in line 9470",
                R"(F "line 9470 of 10000" Enter)", 9470, "Row 9470"}),
    [](const auto& test) { return caseName(test.param.description); });

// Stored texts built byte by byte, each in the large layout's executable, and a search whose
// hit stands where the large image's search loop has an edge: at a start that its 64 KiB step
// of the segment cuts from the bytes behind it, in the text's last line, and behind a CR
// inside a line, where no search looks. The emulated screen must be the host's, with the hit
// line on row 1.
struct SearchEdge {
  std::string description;
  std::string text;  // the stored text, CR LF behind each line
  std::string keys;
  std::string status;
};

// Lines of 62 `fill` bytes, then one of 120 with `hit` at byte `at` of the text, then two
// lines of them: with dots the search from the top finds no byte that may begin "xyz" before
// it; with '=' every start fits the first two bytes of a hit that begins "==".
std::string filledWithTextAt(size_t at, char fill = '.', const std::string& hit = "xyz") {
  std::string text;
  while (text.size() + 64 + 50 <= at) text += std::string(62, fill) + "\r\n";
  std::string line(120, fill);
  line.replace(at - text.size(), hit.size(), hit);
  text += line + "\r\n";
  for (int k = 0; k < 2; ++k) text += std::string(62, fill) + "\r\n";
  return text;
}

// `count` ruled lines of 40 '=' with `middle` as a line after the first `at` of them.
std::string ruledLines(int count, int at = -1, const std::string& middle = "") {
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (k == at) text += middle + "\r\n";
    text += std::string(40, '=') + "\r\n";
  }
  return text;
}

std::string rowOf(const std::string& text, size_t at) {
  std::string row = std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1);
  return "Row " + std::string(4 - row.size(), '0') + row;
}

std::vector<SearchEdge> searchEdges() {
  std::vector<SearchEdge> edges = {
      {"a one-byte hit in the text's last byte before its CR", "abc\r\nlast q\r\n",
       R"(F "q" Enter)", "Row 0002"},
      {"a hit that ends in the text's last byte before its CR", "abc\r\nlast qrs\r\n",
       R"(F "QRS" Enter)", "Row 0002"},
      {"the search again round to the hit in the last line", "abc\r\nlast qrs\r\n",
       R"(F "qrs" Enter C)", "Row 0002"},
      {"a hit behind a CR in its line, passed by for the next line's", "one\rxyz\r\nxyz\r\n",
       R"(F "xyz" Enter)", "Row 0002"},
      {"the search again passing by a hit behind a CR", "xyz\r\none\rxyz\r\nthree\r\n",
       R"(F "xyz" Enter C)", "Row 0001"},
      {"a one-line text whose last byte is the hit", "q\r\n", R"(F "Q" Enter)", "Row 0001"},
      {"a start that only bit 5 tells from the text's first byte", "x`b\r\n@b\r\n",
       R"(F "@b" Enter)", "Row 0002"},
      {"a start whose third byte only bit 5 tells from the text's", "ab`c\r\nab@c\r\n",
       R"(F "ab@c" Enter)", "Row 0002"},
      {"a hit whose fifth byte differs in case", "abcdE\r\n", R"(F "ABCDE" Enter)", "Row 0001"},
      // Texts that begin with two bytes alike: the loop looks for their first two that differ,
      // which stand behind the start, so that a start in a run of '=' is not stopped at.
      {"a hit after 2,000 ruled lines, beyond 64 KiB", ruledLines(2'000, 1'990, "====x==="),
       R"(F "==X" Enter)", "Row 1991"},
      {"no hit in 2,000 ruled lines", ruledLines(2'000), R"(F "==x" Enter)", "Row 0001"},
      {"no hit in ruled lines for a text all of one byte but its end", ruledLines(2'000),
       R"(F "========================================x" Enter)", "Row 0001"},
      {"a hit in ruled lines of a text all of one byte", ruledLines(2'000, 1'999, "-"),
       R"(F "-" Enter C)", "Row 2000"},
      {"a hit at the second line's first byte whose first two bytes are alike", "abc\r\n==x\r\n",
       R"(F "==x" Enter)", "Row 0002"},
      {"a hit at the text's first byte, reached round from the end", "==x\r\nabc\r\n",
       R"(F "==x" Enter)", "Row 0001"},
      {"a hit whose first two bytes alike are a line's last two", "ab==\r\nx==x\r\n",
       R"(F "==x" Enter)", "Row 0002"},
      {"a hit whose first bytes are alike only in case", "aAa\r\nAaAb\r\n", R"(F "aab" Enter)",
       "Row 0002"},
  };
  // The search starts at byte 1 of the text, and the loop's first step falls 0xFF78 or
  // 0xFF80 bytes on, as the start's paragraph offset has it: the hits begin at every byte
  // from 4 in front of the earlier to 4 behind the later.
  for (size_t at = 1 + 0xFF78 - 4; at <= 1 + 0xFF80 + 4; ++at) {
    std::string text = filledWithTextAt(at);
    edges.push_back({"a hit at byte " + std::to_string(at) + " across the loop's 64 KiB step", text,
                     R"(F "XYZ" Enter)", rowOf(text, at)});
    // The loop's bytes stand 4 behind the start here.
    std::string ruled = filledWithTextAt(at, '=', "====xy");
    edges.push_back({"a hit at byte " + std::to_string(at) + " in ruled lines across the step",
                     ruled, R"(F "====XY" Enter)", rowOf(ruled, at)});
  }
  return edges;
}

class LargeSearchEdge : public ::testing::TestWithParam<SearchEdge> {};

TEST_P(LargeSearchEdge, FindsTheLineTheHostFinds) {
  const SearchEdge& c = GetParam();
  auto text = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
  std::vector<uint8_t> executable =
      buildExecutable(text, makeTitleField("EDGE"), ViewerKind::large);
  std::vector<uint16_t> keys = parseKeyScript(c.keys);
  RunResult emulated = runInEmulator(executable, keys);
  RunResult host = runOnHost(executable, keys);
  ASSERT_TRUE(emulated.waitingScreen && host.waitingScreen);
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      ASSERT_EQ(emulated.waitingScreen->cell(row, column) == host.waitingScreen->cell(row, column),
                true)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_NE(shownRow(*emulated.waitingScreen, 24).find(c.status), std::string::npos)
      << shownRow(*emulated.waitingScreen, 24);
}

INSTANTIATE_TEST_SUITE_P(Texts, LargeSearchEdge, ::testing::ValuesIn(searchEdges()),
                         [](const auto& test) { return caseName(test.param.description); });

TEST(LargeDocumentWrite, WritesTheWholeTextInParts) {
  for (bool emulated : {true, false}) {
    std::vector<uint16_t> keys = parseKeyScript(R"(End T "ALL.TXT" Enter)");
    RunResult run =
        emulated ? runInEmulator(largeExecutable(), keys) : runOnHost(largeExecutable(), keys);
    ASSERT_EQ(run.files.count("ALL.TXT"), 1u) << "T wrote no file, emulated " << emulated;
    EXPECT_EQ(run.files.at("ALL.TXT") == storedText(), true)
        << run.files.at("ALL.TXT").size() << " bytes written of " << storedText().size()
        << ", emulated " << emulated;
  }
}

TEST(LargeDocumentWrite, OverwritesALongerFileAndEndsItThere) {
  MemoryFileSink drive;
  drive.putFile("ALL.TXT", std::vector<uint8_t>(storedText().size() + 5000, 'x'));
  drive.refuseCreate("ALL.TXT");
  RunResult run = runInEmulator(largeExecutable(), parseKeyScript(R"(T "ALL.TXT" Enter)"), drive);
  ASSERT_EQ(run.files.count("ALL.TXT"), 1u);
  EXPECT_EQ(run.files.at("ALL.TXT") == storedText(), true)
      << run.files.at("ALL.TXT").size() << " bytes left of " << storedText().size();
}

}  // namespace

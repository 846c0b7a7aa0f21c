// `mervalo view --less-keys` in a tmux pane, key by key as a reader who knows less uses it:
// where the page stands afterwards (its top line) and what the status row says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/tmux/tmux_pane.h"
#include "tests/tmux/view_in_pane.h"

namespace {

// 100 lines, "Line 001 hay" and so on, with "needle" on lines 10, 40 and 70.
std::string hundredLines() {
  std::string text;
  for (int line = 1; line <= 100; ++line) {
    std::string number = std::to_string(line);
    text += "Line " + std::string(3 - number.size(), '0') + number;
    text += line % 30 == 10 && line < 100 ? " needle here\n" : " hay\n";
  }
  return text;
}

// The viewer's own status row, whatever its digits.
const std::string kViewerStatus = "(Esc) to Exit";

struct LessStepCase {
  std::vector<std::string> keys;  // as tmux names them
  std::string topLine;            // row 1 afterwards
  std::string status;             // the status row, or how it begins
};

std::string checkStep(TmuxPane& pane, const LessStepCase& step) {
  return waitFor([&] {
    std::string top = rowText(pane, 1);
    std::string status = rowText(pane, kRows - 1);
    if (top == step.topLine && status.starts_with(step.status)) return std::string();
    return "top line '" + top + "', status row '" + status + "'";
  });
}

std::string joined(const std::vector<std::string>& keys) {
  std::string all;
  for (const std::string& key : keys) all += (all.empty() ? "" : " ") + key;
  return all;
}

TEST(ViewLessKeysInTmux, EachKeyMovesTheTopLineAndTellsAsLessDoes) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  ViewInPane view(path, {"--less-keys"});
  ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
  const std::string position = path + " lines 52-74/100 byte 1060/1424 74%";
  const std::vector<LessStepCase> steps = {
      {{"e"}, "Line 002 hay", kViewerStatus},
      {{"Enter"}, "Line 003 hay", kViewerStatus},
      {{"C-e"}, "Line 004 hay", kViewerStatus},
      {{"C-n"}, "Line 005 hay", kViewerStatus},
      {{"y"}, "Line 004 hay", kViewerStatus},
      {{"C-y"}, "Line 003 hay", kViewerStatus},
      {{"C-p"}, "Line 002 hay", kViewerStatus},
      {{"C-k"}, "Line 001 hay", kViewerStatus},
      {{"3", "j"}, "Line 004 hay", kViewerStatus},
      {{"2", "k"}, "Line 002 hay", kViewerStatus},
      {{"d"}, "Line 013 hay", kViewerStatus},
      {{"u"}, "Line 002 hay", kViewerStatus},
      {{"C-d"}, "Line 013 hay", kViewerStatus},
      {{"C-u"}, "Line 002 hay", kViewerStatus},
      {{"f"}, "Line 024 hay", kViewerStatus},
      {{"b"}, "Line 002 hay", kViewerStatus},
      {{"C-f"}, "Line 024 hay", kViewerStatus},
      {{"C-b"}, "Line 002 hay", kViewerStatus},
      {{"Space"}, "Line 024 hay", kViewerStatus},
      {{"w"}, "Line 002 hay", kViewerStatus},
      {{"z"}, "Line 024 hay", kViewerStatus},
      {{"5", "z"}, "Line 029 hay", kViewerStatus},
      {{"z"}, "Line 034 hay", kViewerStatus},
      {{"w"}, "Line 029 hay", kViewerStatus},
      {{"G"}, "Line 078 hay", kViewerStatus},
      {{"g"}, "Line 001 hay", kViewerStatus},
      {{"4", "2", "g"}, "Line 042 hay", kViewerStatus},
      {{"7", "G"}, "Line 007 hay", kViewerStatus},
      {{"5", "0", "p"}, "Line 051 hay", kViewerStatus},
      {{"m", "a"}, "Line 051 hay", kViewerStatus},
      {{"%"}, "Line 001 hay", kViewerStatus},
      {{"'", "a"}, "Line 051 hay", kViewerStatus},
      {{"'", "b"}, "Line 051 hay", "Mark not set"},
      {{"'", "'"}, "Line 001 hay", kViewerStatus},
      {{"'", "'"}, "Line 051 hay", kViewerStatus},
      {{"j"}, "Line 052 hay", kViewerStatus},
      {{"="}, "Line 052 hay", position},
      {{"k"}, "Line 051 hay", kViewerStatus},
      {{"C-g"}, "Line 051 hay", path + " lines 51-73/100"},
      {{"Escape"}, "Line 051 hay", kViewerStatus},
      {{"j"}, "Line 051 hay", kViewerStatus},
      {{"r"}, "Line 051 hay", kViewerStatus},
      {{"/", "n", "e", "e", "d"}, "Line 051 hay", "/need"},
      {{"l", "e", "Enter"}, "Line 070 needle here", kViewerStatus},
      {{"n"}, "Line 070 needle here", "Pattern not found"},
      {{"N"}, "Line 040 needle here", kViewerStatus},
      {{"?", "N", "E", "E", "D", "L", "E", "Enter"}, "Line 010 needle here", kViewerStatus},
      {{"N"}, "Line 010 needle here", "Pattern not found"},
      {{"n"}, "Line 040 needle here", kViewerStatus},
      {{"2", "N"}, "Line 040 needle here", "Pattern not found"},
      {{"2", "n"}, "Line 040 needle here", "Pattern not found"},
      {{"g", "3", "n"}, "Line 070 needle here", kViewerStatus},
      {{"4", "0", "g"}, "Line 040 needle here", kViewerStatus},
      {{"Escape", "n"}, "Line 070 needle here", kViewerStatus},
      {{"Escape", "N"}, "Line 040 needle here", kViewerStatus},
      {{"/", "s", "t", "r", "a", "w", "Enter"}, "Line 040 needle here", "Pattern not found"},
      {{"/", "x", "BSpace", "BSpace"}, "Line 040 needle here", kViewerStatus},
      {{"h"}, "                     SUMMARY OF LESS'S KEYS IN THIS VIEWER", "HELP"},
      {{"x"}, "Line 040 needle here", kViewerStatus},
  };
  for (const LessStepCase& step : steps) {
    view.pane().sendKeys(step.keys);
    ASSERT_EQ(checkStep(view.pane(), step), "") << "after " << joined(step.keys);
  }
}

// The hits of a search stand out in reverse video on every row that shows one, until Esc u.
TEST(ViewLessKeysInTmux, TheHitsInViewStandOutUntilEscU) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  ViewInPane view(path, {"--less-keys"});
  ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
  // Line 40 at the top shows line 40 on row 1 and line 62 on row 23; /e also hits "here".
  auto backgrounds = [&](int row) {
    std::string shown;
    for (const PaneCell& cell : view.pane().cells()[static_cast<size_t>(row)]) {
      shown += cell.background == 7 ? '#' : '.';
    }
    return shown.substr(0, 20);
  };
  struct Seen {
    std::vector<std::string> keys;
    int row;
    std::string backgrounds;  // '#' where a cell stands out
  };
  const std::vector<Seen> cases = {
      {{"3", "9", "g", "/", "n", "e", "e", "d", "l", "e", "Enter"}, 1, ".........######....."},
      {{}, 2, "...................."},
      {{"/", "H", "e", "r", "Enter"}, 1, "................###."},
      {{"Escape", "u"}, 1, "...................."},
  };
  for (const Seen& seen : cases) {
    view.pane().sendKeys(seen.keys);
    ASSERT_EQ(waitFor([&] {
                std::string shown = backgrounds(seen.row);
                return shown == seen.backgrounds ? std::string() : shown;
              }),
              "")
        << "row " << seen.row << " after " << joined(seen.keys);
  }
}

// Under less's keys T says how its write went on the status row, until the next key; the
// default view says nothing, as the PC does.
TEST(ViewLessKeysInTmux, AWriteSaysHowItWentUntilTheNextKey) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  std::string written = path + ".out";
  std::string missing = path + ".no/such";
  for (bool less : {true, false}) {
    ViewInPane view(path,
                    less ? std::vector<std::string>{"--less-keys"} : std::vector<std::string>{});
    ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
    const std::vector<LessStepCase> steps = {
        {{"T", "Home", written, "Enter"},
         "Line 001 hay",
         less ? "Written to " + written + " (1,424 bytes)" : kViewerStatus},
        {{"Down"}, "Line 002 hay", kViewerStatus},
        {{"T", "Home", missing, "Enter"},
         "Line 002 hay",
         less ? ("Cannot write " + missing + ": No such file or directory").substr(0, kColumns)
              : kViewerStatus},
        {{"Down"}, "Line 003 hay", kViewerStatus},
    };
    for (const LessStepCase& step : steps) {
      for (const std::string& key : step.keys) view.pane().sendKeys({key});
      ASSERT_EQ(checkStep(view.pane(), step), "")
          << "after " << joined(step.keys) << (less ? " with" : " without") << " --less-keys";
    }
  }
}

// A print says so too: that it was printed, with the print command, or why not.
TEST(ViewLessKeysInTmux, APrintSaysHowItWent) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  std::string missing = path + ".no-such-printer";
  ViewInPane view(path, {"--less-keys", "--lpt1", "true", "--lpt2", missing});
  ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
  const std::vector<LessStepCase> steps = {
      {{"T", "Home", "LPT1", "Enter"}, "Line 001 hay", "Printed to LPT1 with 'true'"},
      {{"j"}, "Line 002 hay", kViewerStatus},
      {{"T", "Home", "LPT2", "Enter"}, "Line 002 hay", "Cannot print to LPT2: "},
  };
  for (const LessStepCase& step : steps) {
    for (const std::string& key : step.keys) view.pane().sendKeys({key});
    ASSERT_EQ(checkStep(view.pane(), step), "") << "after " << joined(step.keys);
  }
}

// +G and +/TEXT open where End and F take a reader; under less's keys n then goes on from
// there.
TEST(ViewLessKeysInTmux, OpensAtTheEndOrAtASearch) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  struct Opening {
    std::vector<std::string> options;
    std::string topLine;
    std::vector<std::string> then;
    std::string thenTopLine;
  };
  const std::vector<Opening> cases = {
      {{"+G"}, "Line 078 hay", {"Up"}, "Line 077 hay"},
      {{"--line", "G", "--less-keys"}, "Line 078 hay", {"k"}, "Line 077 hay"},
      {{"+/NEEDLE"}, "Line 010 needle here", {"C"}, "Line 040 needle here"},
      {{"+/needle", "--less-keys"}, "Line 010 needle here", {"n"}, "Line 040 needle here"},
  };
  for (const Opening& c : cases) {
    ViewInPane view(path, c.options);
    EXPECT_EQ(waitForRow(view.pane(), 1, c.topLine), "") << joined(c.options);
    view.pane().sendKeys(c.then);
    EXPECT_EQ(waitForRow(view.pane(), 1, c.thenTopLine), "")
        << joined(c.options) << ", then " << joined(c.then);
  }
}

// v opens the file in $EDITOR at the top line and comes back to the page; under --watch the
// page then shows what the editor saved. Standard input has no file to edit.
TEST(ViewLessKeysInTmux, VEditsTheFileAtTheTopLine) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  std::string arguments = path + ".args";
  std::string editor =
      fixtures.write("editor", "printf '%s\\n' \"$@\" > " + shellQuoted(arguments) +
                                   "\nsed -i 's/Line 005 hay/Line 005 edited/' \"$2\"\n");
  std::string environment = "EDITOR=" + shellQuoted("sh " + editor);
  struct Edit {
    std::vector<std::string> options;
    bool piped;
    std::string topLine;  // after v
    std::string status;
  };
  const std::vector<Edit> cases = {
      {{"--less-keys"}, false, "Line 005 hay", kViewerStatus},
      {{"--less-keys", "--watch"}, false, "Line 005 edited", kViewerStatus},
      {{"--less-keys"}, true, "Line 005 hay", "Cannot edit standard input"},
  };
  for (const Edit& c : cases) {
    fixtures.write("lines.txt", hundredLines());
    std::remove(arguments.c_str());
    ViewInPane view(PaneRun{path, c.options, kColumns, kRows, environment, c.piped});
    ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
    view.pane().sendKeys({"5", "g"});
    ASSERT_EQ(waitForRow(view.pane(), 1, "Line 005 hay"), "");
    view.pane().sendKeys({"v"});
    EXPECT_EQ(checkStep(view.pane(), {{"v"}, c.topLine, c.status}), "") << joined(c.options);
    EXPECT_EQ(fileText(arguments), c.piped ? "" : "+5\n" + path + "\n") << joined(c.options);
    view.pane().sendKeys({"j"});
    EXPECT_EQ(waitForRow(view.pane(), 1, "Line 006 hay"), "") << joined(c.options);
  }
}

// -N on the command line, and the key -N, put each text row's line number in a margin, and
// take it away again; rows past the document's end have none.
TEST(ViewLessKeysInTmux, LineNumbersStandInAMargin) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  struct Rows {
    std::vector<std::string> keys;
    std::string first;  // row 1
    std::string last;   // row 23
  };
  const std::vector<Rows> numbered = {
      {{}, "      1 Line 001 hay", "     23 Line 023 hay"},
      {{"-", "N"}, "Line 001 hay", "Line 023 hay"},
      {{"-", "N", "9", "0", "g"}, "     90 Line 090 hay", ""},
      {{"k"}, "     89 Line 089 hay", ""},
  };
  const std::vector<Rows> plain = {
      {{}, "Line 001 hay", "Line 023 hay"},
      {{"-", "N"}, "      1 Line 001 hay", "     23 Line 023 hay"},
      {{"-", "x"}, "      1 Line 001 hay", "     23 Line 023 hay"},
      {{"9", "0", "g"}, "     90 Line 090 hay", ""},
  };
  for (bool fromStart : {true, false}) {
    std::vector<std::string> options = {"--less-keys"};
    if (fromStart) options.push_back("-N");
    ViewInPane view(path, options);
    for (const Rows& step : fromStart ? numbered : plain) {
      view.pane().sendKeys(step.keys);
      ASSERT_EQ(waitFor([&] {
                  std::string first = rowText(view.pane(), 1);
                  std::string last = rowText(view.pane(), kRows - 2);
                  return first == step.first && last == step.last ? "" : first + " | " + last;
                }),
                "")
          << (fromStart ? "-N, " : "") << "after " << joined(step.keys);
    }
  }
}

// F goes to the end and, under --watch, to the end again each time the file grows, saying so
// on the status row and taking no key but Ctrl-C, which ends it.
TEST(ViewLessKeysInTmux, FFollowsTheEndUntilCtrlC) {
  Fixtures fixtures;
  std::string path = fixtures.write("lines.txt", hundredLines());
  const std::string waiting = "Waiting for data... (interrupt to abort)";
  {
    ViewInPane view(path, {"--less-keys", "--watch"});
    ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
    view.pane().sendKeys({"F"});
    ASSERT_EQ(checkStep(view.pane(), {{"F"}, "Line 078 hay", waiting}), "");
    fixtures.write("lines.txt", hundredLines() + "Line 101 hay\nLine 102 hay\nLine 103 hay\n");
    ASSERT_EQ(checkStep(view.pane(), {{}, "Line 081 hay", waiting}), "") << "the file grew";
    view.pane().sendKeys({"k", "g"});
    ASSERT_EQ(checkStep(view.pane(), {{"k", "g"}, "Line 081 hay", waiting}), "");
    view.pane().sendKeys({"C-c", "k"});
    ASSERT_EQ(checkStep(view.pane(), {{"C-c", "k"}, "Line 080 hay", kViewerStatus}), "");
  }
  ViewInPane view(path, {"--less-keys"});
  ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
  view.pane().sendKeys({"F"});
  ASSERT_EQ(checkStep(view.pane(),
                      {{"F"}, "Line 001 hay", "F follows a file that is watched: give --watch"}),
            "");
}

// With several FILEs, :n and :p go to the next and the previous one, each from its start and
// under its own title; one that cannot be read is said so, and the view stays.
TEST(ViewLessKeysInTmux, ColonNAndColonPGoThroughTheFiles) {
  Fixtures fixtures;
  std::string lines = fixtures.write("lines.txt", hundredLines());
  std::string alpha = fixtures.write("alpha.txt", "alpha one\nalpha two\n");
  std::string missing = lines + ".missing";
  std::string beta = fixtures.write("beta.txt", "beta one\n");
  ViewInPane view(PaneRun{lines, {alpha, beta, missing, "--less-keys"}});
  ASSERT_EQ(waitForRow(view.pane(), 1, "Line 001 hay"), "");
  struct Step {
    std::vector<std::string> keys;
    std::string title;
    std::string topLine;
    std::string status;
  };
  const std::vector<Step> steps = {
      {{"5", "g"}, "lines.txt", "Line 005 hay", kViewerStatus},
      {{":", "p"}, "lines.txt", "Line 005 hay", "No previous file"},
      {{":", "n"}, "alpha.txt", "alpha one", alpha + " (file 2 of 4)"},
      {{"="}, "alpha.txt", "alpha one", alpha + " lines 1-2/2 byte 22/22 100%"},
      {{":", "n"}, "beta.txt", "beta one", beta + " (file 3 of 4)"},
      {{":", "n"}, "beta.txt", "beta one", missing + ": No such file or directory"},
      {{":", "p"}, "alpha.txt", "alpha one", alpha + " (file 2 of 4)"},
      {{":", "p"}, "lines.txt", "Line 001 hay", lines + " (file 1 of 4)"},
  };
  for (const Step& step : steps) {
    view.pane().sendKeys(step.keys);
    ASSERT_EQ(waitFor([&] {
                std::string title = rowText(view.pane(), 0);
                std::string top = rowText(view.pane(), 1);
                std::string status = rowText(view.pane(), kRows - 1);
                bool right = title.find(step.title) != std::string::npos && top == step.topLine &&
                             status.starts_with(step.status.substr(0, kColumns));
                return right ? "" : title + " | " + top + " | " + status;
              }),
              "")
        << "after " << joined(step.keys);
  }
  view.pane().sendKeys({"q"});
  EXPECT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "");
}

// q, Q, :q and ZZ end the viewer; Esc alone never does.
TEST(ViewLessKeysInTmux, QuitsOnLesssQuitKeysOnly) {
  for (const std::vector<std::string>& quit :
       std::vector<std::vector<std::string>>{{"q"}, {"Q"}, {":", "q"}, {"Z", "Z"}}) {
    ViewInPane view(kSample, {"--less-keys"});
    ASSERT_EQ(waitForWords(view.pane(), "MERVALO"), "");
    view.pane().sendKeys({"Escape"});
    view.pane().sendKeys({"Escape"});
    view.pane().sendKeys(quit);
    EXPECT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "") << joined(quit);
  }
}

}  // namespace

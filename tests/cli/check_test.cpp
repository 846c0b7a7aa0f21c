// check as editors and CI run it: every problem of every file on standard output, in the
// form they jump to, and an exit status that tells errors from warnings.
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/cli/cli_fixture.h"

namespace {

// A test name made of a case's description.
std::string caseName(std::string description) {
  for (char& c : description) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return description;
}

// A clean document, one with warnings only, and one with errors among warnings.
const std::string kClean = "~1fTitle~07\nAll fine ~~ here.\n";
const std::string kWarnings = "fine\nprice ~5 each\na\tb\n";
const std::string kErrors = "ok ~5\n“quoted” ○\nbad \xE9 byte\n";

const std::string kRoom = "note: text and line table take ";
const std::string kDropped =
    "'~5' is no colour escape, a second hex digit is missing: the tilde is dropped and '5' "
    "shows (write ~~ for a tilde)";
const std::string kTab =
    "a tab shows as one cell (the glyph ○), not as spaces to the next tab stop; --tabs 8 "
    "writes spaces up to a stop every 8 columns";

class CheckTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    write("clean.txt", kClean);
    write("warnings.txt", kWarnings);
    write("errors.txt", kErrors);
  }

  // check run in the test's directory, so that the files are named as given.
  Outcome check(const std::string& arguments) {
    return runShell("cd " + dir_.string() + " &&", "check " + arguments);
  }
};

// The output's lines, with the figures of the room a document takes cut off: they follow
// the viewer's size.
std::vector<std::string> linesOf(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t room = line.find(kRoom);
    lines.push_back(room == std::string::npos ? line : line.substr(0, room + kRoom.size()));
  }
  return lines;
}

struct CheckCase {
  std::string name;
  std::string arguments;
  int status;
  std::vector<std::string> out;
  friend std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }
};

class CheckOutputTest : public CheckTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckOutputTest, ListsEveryProblemAndExitsByTheGravest) {
  Outcome outcome = check(GetParam().arguments);
  EXPECT_EQ(linesOf(outcome.out), GetParam().out);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckOutputTest,
    ::testing::Values(
        CheckCase{"clean", "clean.txt", 0, {"clean.txt: " + kRoom}},
        CheckCase{"clean and quiet", "--quiet clean.txt", 0, {}},
        CheckCase{"warnings only",
                  "warnings.txt",
                  1,
                  {"warnings.txt:2:7: warning: " + kDropped, "warnings.txt:3:2: warning: " + kTab,
                   "warnings.txt: " + kRoom}},
        CheckCase{"an error among warnings",
                  "errors.txt",
                  2,
                  {"errors.txt:1:4: warning: " + kDropped,
                   "errors.txt:2:1: error: U+201C \"“\" cannot be shown in code page 437; "
                   "--transliterate writes \" instead",
                   "errors.txt:2:8: error: U+201D \"”\" cannot be shown in code page 437; "
                   "--transliterate writes \" instead",
                   "errors.txt:3:5: error: not valid UTF-8 (byte E9); for text in code page 437, "
                   "use --cp437; for another character set, --encoding NAME",
                   "errors.txt: " + kRoom}},
        CheckCase{
            "a missing file", "missing.txt", 2, {"missing.txt: error: No such file or directory"}},
        CheckCase{"several files, in the order given",
                  "-q warnings.txt missing.txt clean.txt",
                  2,
                  {"warnings.txt:2:7: warning: " + kDropped, "warnings.txt:3:2: warning: " + kTab,
                   "missing.txt: error: No such file or directory"}},
        CheckCase{"warnings in one of several",
                  "clean.txt warnings.txt --quiet",
                  1,
                  {"warnings.txt:2:7: warning: " + kDropped, "warnings.txt:3:2: warning: " + kTab}},
        CheckCase{"a directory", "-q .", 2, {".: error: Is a directory"}}),
    [](const auto& test) { return caseName(test.param.name); });

TEST_F(CheckTest, JsonIsOneDocumentForAllFiles) {
  Outcome outcome = check("--json errors.txt missing.txt clean.txt");
  EXPECT_EQ(outcome.status, 2);
  nlohmann::json parsed = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(parsed["files"].size(), 3u) << outcome.out;
  const nlohmann::json& errors = parsed["files"][0];
  EXPECT_EQ(errors["file"], "errors.txt");
  ASSERT_EQ(errors["diagnostics"].size(), 5u);
  EXPECT_EQ(errors["diagnostics"][1],
            nlohmann::json({{"line", 2},
                            {"column", 1},
                            {"severity", "error"},
                            {"message",
                             "U+201C \"“\" cannot be shown in code page 437; --transliterate "
                             "writes \" instead"}}));
  EXPECT_EQ(parsed["files"][1]["diagnostics"][0],
            nlohmann::json({{"severity", "error"}, {"message", "No such file or directory"}}))
      << "no line or column for the file as a whole";
  EXPECT_EQ(parsed["files"][2]["diagnostics"][0]["severity"], "note");
  EXPECT_EQ(nlohmann::json::parse(check("--json --quiet clean.txt").out)["files"][0]["diagnostics"],
            nlohmann::json::array());
}

// A place is counted in characters and in lines as the converter ends them, wherever the
// problem is found.
TEST_F(CheckTest, TheEndOfFileMarkIsPlacedAsAnEditorShowsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"w\xC3\xB6rld\x1AJUNK\n",
       "1:6: warning: the text ends at this 0x1A byte, as DOS's "
       "type stops there: the 5 bytes behind it are left out"},
      {"a\r\nb\rw\xC3\xB6\x1Az",
       "3:3: warning: the text ends at this 0x1A byte, as DOS's type "
       "stops there: the 1 byte behind it is left out"},
  };
  for (const auto& [text, told] : cases) {
    write("mark.txt", text);
    EXPECT_EQ(check("-q mark.txt").out, "mark.txt:" + told + "\n");
  }
}

TEST_F(CheckTest, StandardInputIsNamedStdin) {
  Outcome outcome = run("check -q -", (dir_ / "warnings.txt").string());
  EXPECT_EQ(linesOf(outcome.out), (std::vector<std::string>{"stdin:2:7: warning: " + kDropped,
                                                            "stdin:3:2: warning: " + kTab}));
  EXPECT_EQ(outcome.status, 1);
}

// An executable is checked for the document it carries, byte 09 a tab as stored.
TEST_F(CheckTest, AnExecutableIsCheckedForItsDocument) {
  ASSERT_EQ(check("warnings.txt").status, 1);
  ASSERT_EQ(runShell("cd " + dir_.string() + " &&", "build warnings.txt -o NOTES.EXE").status, 0);
  Outcome outcome = check("NOTES.EXE");
  EXPECT_EQ(linesOf(outcome.out),
            (std::vector<std::string>{"NOTES.EXE:2:7: warning: " + kDropped,
                                      "NOTES.EXE:3:2: warning: " + kTab, "NOTES.EXE: " + kRoom}));
  EXPECT_EQ(outcome.status, 1);
}

// What build refuses, check reports as an error in build's own words; what build takes,
// check does not call an error.
struct VerdictCase {
  std::string name;
  std::string text;
  std::string options;
};

class CheckVerdictTest : public CheckTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(CheckVerdictTest, IsBuildsVerdict) {
  const VerdictCase& c = GetParam();
  write("input.txt", c.text);
  Outcome built =
      runShell("cd " + dir_.string() + " &&", "build input.txt -o OUT.EXE " + c.options);
  Outcome checked = check("--quiet input.txt " + c.options);
  std::vector<std::string> errors;
  for (const std::string& line : linesOf(checked.out)) {
    if (line.find(": error: ") != std::string::npos) errors.push_back(line);
  }
  if (built.status == 0) {
    EXPECT_EQ(errors, std::vector<std::string>{}) << checked.out;
    EXPECT_NE(checked.status, 2);
    return;
  }
  EXPECT_EQ(checked.status, 2) << checked.out;
  ASSERT_FALSE(errors.empty()) << checked.out;
  // build: "mervalo: input.txt: line 1, column 3: WHAT"; check: "input.txt:1:3: error: WHAT".
  std::string first = built.err.substr(0, built.err.find('\n'));
  std::string what = errors.front().substr(errors.front().find(": error: ") + 9);
  EXPECT_TRUE(first.ends_with(": " + what)) << first << "\n" << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CheckVerdictTest,
    ::testing::Values(VerdictCase{"fine", kWarnings, ""}, VerdictCase{"unshowable", "a € b\n", ""},
                      VerdictCase{"transliterated", "a € b\n", "--transliterate"},
                      VerdictCase{"begins with MZ", "MZ is a name\n", ""},
                      VerdictCase{"begins with MZ, as text", "MZ is a name\n", "--text"},
                      VerdictCase{"too large", std::string(70000, 'x') + "\n", ""},
                      VerdictCase{"a title the row cannot show", "text\n", "--title '5 €'"},
                      VerdictCase{"code page 437", "\x82\xB0\x09\n", "--cp437"}),
    [](const auto& test) { return caseName(test.param.name); });

}  // namespace

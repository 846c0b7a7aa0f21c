// check as editors and CI run it: every problem of every file on standard output, in the
// form they jump to, and an exit status that tells errors from warnings.
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>

#include "converter/open_document.h"
#include "tests/cli/cli_fixture.h"

namespace {

// A test name made of a case's description.
std::string caseName(std::string description) {
  // GoogleTest takes letters, digits and underscores in the name of a parameterised test, so every
  // other character turns into one underscore: "clean and quiet" becomes clean_and_quiet. Names
  // must differ within a suite, so two descriptions may not differ in punctuation alone.
  for (char& c : description) {
    // The cast is needed because isalnum has undefined behaviour for a negative char, which a byte
    // of a UTF-8 character can be.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return description;
}

// A clean document, one with warnings only, and one with errors among warnings.
const std::string kClean = "~07~1fTitle~07\nAll fine ~~ here.\n";
const std::string kWarnings = "fine\nprice ~5 each\na\tb\n";
const std::string kErrors = "ok ~5\n“quoted” ○\nbad \xE9 byte\n";

// Marks the place where linesOf cuts a line, so the expected lists end their room notes with
// exactly this text.
const std::string kRoom = "note: text and line table take ";
// The digit 5 is part of the message, so this constant fits inputs whose stray escape is "~5" and
// no other digit.
const std::string kDropped =
    "'~5' is no colour escape, a second hex digit is missing: the tilde is dropped and '5' "
    "shows (write ~~ for a tilde)";
const std::string kTab =
    "a tab shows as one cell (the glyph ○), not as spaces to the next tab stop; --tabs 8 "
    "writes spaces up to a stop every 8 columns";

// Adds three sample files to the fresh directory of each test, so a test can name them without
// writing them.
class CheckTest : public CliTest {
 protected:
  // The base must run first: it makes dir_, which write needs. GoogleTest calls just the most
  // derived SetUp, so the base's has to be called by hand.
  void SetUp() override {
    CliTest::SetUp();
    write("clean.txt", kClean);
    write("warnings.txt", kWarnings);
    write("errors.txt", kErrors);
  }

  // check run in the test's directory, so that the files are named as given.
  Outcome check(const std::string& arguments) {
    // With "&&" the command does not run at all if the directory cannot be entered. The captured
    // streams go to paths built from dir_, not to names relative to the new directory.
    return runShell("cd " + dir_.string() + " &&", "check " + arguments);
  }
};

// The output's lines, with the figures of the room a document takes cut off: they follow
// the viewer's size.
std::vector<std::string> linesOf(const std::string& out) {
  // Empty output gives an empty list, and the newline at the end of the last line adds no empty
  // entry. A quiet, clean check can therefore be compared with {}.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t room = line.find(kRoom);
    // The prefix itself is kept, so a test still sees that the note is there and which file it
    // names.
    lines.push_back(room == std::string::npos ? line : line.substr(0, room + kRoom.size()));
  }
  return lines;
}

// One command line with its expected exit status and output lines. The status is 0 for notes or
// nothing, 1 for warnings and 2 as soon as one file has an error. GoogleTest prints a failing case
// through the operator below.
struct CheckCase {
  std::string name;
  std::string arguments;
  int status;
  std::vector<std::string> out;
  friend std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }
};

// Joins the sample files of CheckTest with a CheckCase, which GetParam hands to the test body.
class CheckOutputTest : public CheckTest, public ::testing::WithParamInterface<CheckCase> {};

// Standard error must stay empty even for a missing file or a directory, since check reports those
// as problems on standard output.
TEST_P(CheckOutputTest, ListsEveryProblemAndExitsByTheGravest) {
  Outcome outcome = check(GetParam().arguments);
  EXPECT_EQ(linesOf(outcome.out), GetParam().out);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

// --quiet drops the notes but leaves warnings, errors and the status as they are, and it works
// before or behind the file names. For errors.txt the problems come in order of place, and the
// notes on the whole file follow them. The transliteration note counts 2 characters, the two
// quotes, and not the byte E9.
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
                   "errors.txt:2:1: error: U+201C \"“\" cannot be shown in code page 437",
                   "errors.txt:2:8: error: U+201D \"”\" cannot be shown in code page 437",
                   "errors.txt:3:5: error: not valid UTF-8 (byte E9); for text in code page 437, "
                   "use --cp437; for another character set, --encoding NAME",
                   "errors.txt: note: --transliterate would change 2 characters of those above "
                   "to the nearest code page 437 or ASCII form: \"“\" as \", \"”\" as \"",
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

// A script reads the count and the lines of a group as figures, not only in the message.
TEST_F(CheckTest, JsonGivesAGroupsCountAndLastLine) {
  std::string marks;
  for (int k = 0; k < 40; ++k) marks += "~#1\n";
  write("marks.txt", marks);
  // The parse throws on malformed output, which fails the test. --quiet keeps the room note out of
  // the count below.
  nlohmann::json parsed = nlohmann::json::parse(check("--json --quiet marks.txt").out);
  const nlohmann::json& found = parsed["files"][0]["diagnostics"];
  // Has to stop the test when it fails, because the lines below index up to element 5.
  ASSERT_EQ(found.size(), 6u) << parsed.dump(2);
  EXPECT_EQ(found[5]["line"], 7);
  EXPECT_EQ(found[5]["grouped"], 34);
  EXPECT_EQ(found[5]["lastLine"], 40);
  EXPECT_EQ(found[5]["message"],
            "34 more of this kind (another bookmark for F1), from line 7 to line 40");
  // A record for a single problem has no "grouped" key at all, so a script can tell the two kinds
  // apart by its presence.
  EXPECT_FALSE(found[4].contains("grouped"));
}

TEST_F(CheckTest, JsonIsOneDocumentForAllFiles) {
  // The three files give an error among warnings, an error without a place and a note. The one
  // status for all of them is that of the gravest.
  Outcome outcome = check("--json errors.txt missing.txt clean.txt");
  EXPECT_EQ(outcome.status, 2);
  nlohmann::json parsed = nlohmann::json::parse(outcome.out);
  // The entries follow the order of the command line, and the size is checked before they are
  // indexed.
  ASSERT_EQ(parsed["files"].size(), 3u) << outcome.out;
  const nlohmann::json& errors = parsed["files"][0];
  EXPECT_EQ(errors["file"], "errors.txt");
  // Six records: one warning, the two quotes, the bad byte, the transliteration note and the room
  // note.
  ASSERT_EQ(errors["diagnostics"].size(), 6u);
  // Whole objects are compared, so an extra key in the record fails the test as well as a missing
  // one.
  EXPECT_EQ(errors["diagnostics"][1],
            nlohmann::json({{"line", 2},
                            {"column", 1},
                            {"severity", "error"},
                            {"message", "U+201C \"“\" cannot be shown in code page 437"}}));
  EXPECT_EQ(parsed["files"][1]["diagnostics"][0],
            nlohmann::json({{"severity", "error"}, {"message", "No such file or directory"}}))
      << "no line or column for the file as a whole";
  EXPECT_EQ(parsed["files"][2]["diagnostics"][0]["severity"], "note");
  // A file with nothing to report still has its entry, with an empty array and not null.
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
    // Compares the whole output, so a second problem, for instance one about the bytes behind the
    // mark, would fail the test.
    EXPECT_EQ(check("-q mark.txt").out, "mark.txt:" + told + "\n");
  }
}

TEST_F(CheckTest, StandardInputIsNamedStdin) {
  // run does not change the directory, so the file to redirect is given by its full path.
  Outcome outcome = run("check -q -", (dir_ / "warnings.txt").string());
  EXPECT_EQ(linesOf(outcome.out), (std::vector<std::string>{"stdin:2:7: warning: " + kDropped,
                                                            "stdin:3:2: warning: " + kTab}));
  EXPECT_EQ(outcome.status, 1);
}

// An executable is checked for the document it carries, byte 09 a tab as stored.
TEST_F(CheckTest, AnExecutableIsCheckedForItsDocument) {
  // A baseline: the text alone gives status 1, the same that its executable has to give below.
  ASSERT_EQ(check("warnings.txt").status, 1);
  // The warnings do not stop build. Without the executable the check below would report a missing
  // file, so a failure ends the test here.
  ASSERT_EQ(runShell("cd " + dir_.string() + " &&", "build warnings.txt -o NOTES.EXE").status, 0);
  Outcome outcome = check("NOTES.EXE");
  // The executable gives the same lines and columns as the text it was built from.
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
  // Added as it stands to both command lines, so a value with blanks brings its own quotes for the
  // shell.
  std::string options;
};

class CheckVerdictTest : public CheckTest, public ::testing::WithParamInterface<VerdictCase> {};

// The expected verdict is not written in the case: build's exit status, taken at run time, decides
// which of the two halves below applies.
TEST_P(CheckVerdictTest, IsBuildsVerdict) {
  const VerdictCase& c = GetParam();
  write("input.txt", c.text);
  Outcome built =
      runShell("cd " + dir_.string() + " &&", "build input.txt -o OUT.EXE " + c.options);
  // This run overwrites the files that held build's output, but the Outcome of the build holds its
  // own copy of the text.
  Outcome checked = check("--quiet input.txt " + c.options);
  std::vector<std::string> errors;
  for (const std::string& line : linesOf(checked.out)) {
    // Warnings are left out here, as build may succeed in spite of them.
    if (line.find(": error: ") != std::string::npos) errors.push_back(line);
  }
  if (built.status == 0) {
    EXPECT_EQ(errors, std::vector<std::string>{}) << checked.out;
    // Status 0 and 1 both agree with a build that succeeds.
    EXPECT_NE(checked.status, 2);
    return;
  }
  EXPECT_EQ(checked.status, 2) << checked.out;
  // front() below needs at least one entry, so an empty list must end the test here.
  ASSERT_FALSE(errors.empty()) << checked.out;
  // build: "mervalo: input.txt: line 1, column 3: WHAT"; check: "input.txt:1:3: error: WHAT".
  std::string first = built.err.substr(0, built.err.find('\n'));
  // 9 is the length of ": error: ", so what remains is the bare message without file, line and
  // column.
  std::string what = errors.front().substr(errors.front().find(": error: ") + 9);
  // Just the ends of the two lines are compared, because the commands write the place in different
  // forms. Of several errors the first one reported has to be the one build stops at.
  EXPECT_TRUE(first.ends_with(": " + what)) << first << "\n" << errors.front();
}

// Some inputs come twice, with and without the option that changes the verdict: "MZ is a name"
// alone and with --text, the euro sign alone and with --transliterate. The bytes of the last case
// are no valid UTF-8, since 82 cannot begin a character, so that case rests on --cp437.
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

// The worst a file within the input limit can do to check's output: one problem repeated on
// every line, or one sequence of thousands of parameters. Each reads as a handful of records
// and the count of the rest, whatever the input's size.
struct FloodCase {
  std::string name;
  std::string file;
  std::string text;
  std::string grouped;  // a part of the record that counts the rest, or of the one record
};

// Reserves the whole length first, so the large inputs are built without growing the string again
// and again. Zero times gives an empty text.
std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t k = 0; k < times; ++k) text += piece;
  return text;
}

class FloodTest : public CheckTest, public ::testing::WithParamInterface<FloodCase> {};

// Runs check as text and as JSON, then build and info on the same file. The exit statuses are not
// looked at, as some inputs are errors and others are warnings.
TEST_P(FloodTest, OutputStaysSmallAndCountsTheRest) {
  constexpr size_t kMostOutput = 100 * 1024;
  const FloodCase& c = GetParam();
  write(c.file, c.text);
  // An input above the limit could be refused for its size alone, and the small output would then
  // prove nothing.
  ASSERT_LE(c.text.size(), documentInputLimit());
  Outcome checked = check(c.file);
  EXPECT_LT(checked.out.size(), kMostOutput);
  // The excerpt keeps the failure message short even when the output itself has grown out of
  // bounds.
  EXPECT_NE(checked.out.find(c.grouped), std::string::npos) << checked.out.substr(0, 4000);
  Outcome json = check(c.file + " --json");
  EXPECT_LT(json.out.size(), 2 * kMostOutput);
  // accept tells whether the text is valid JSON without throwing, so the checks after it still
  // run.
  EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out.substr(0, 4000);
  // Only the size of what build says counts here, whether or not it can build the file.
  Outcome built = runShell("cd " + dir_.string() + " &&", "build " + c.file + " -o OUT.EXE");
  EXPECT_LT(built.err.size(), kMostOutput);
  Outcome info = runShell("cd " + dir_.string() + " &&", "info --json " + c.file);
  EXPECT_LT(info.out.size(), 2 * kMostOutput);
  EXPECT_TRUE(nlohmann::json::accept(info.out)) << info.out.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, FloodTest,
    ::testing::Values(
        FloodCase{"one SGR of 80,000 parameters", "sgr.ans",
                  "\x1b[" + repeated("99;", 80000) + "99mX",
                  "sgr.ans:1:1: warning: SGR 99 (80,001 in all) in "
                  "ESC[99;99;99;99;99;99;99;99...m (240,005 bytes) are each no colour"},
        FloodCase{"SGR colours beyond the PC's on every line", "wide.ans",
                  repeated("\x1b[38;5;200mX\r\n", 15000),
                  "wide.ans:6:1: warning: 14,995 more of this kind (an SGR colour from beyond the "
                  "PC's 16), from line 6 to line 15,000"},
        FloodCase{"unknown sequences", "seq.ans", repeated("\x1b[5nX\n", 40000),
                  "39,995 more of this kind (a sequence the document cannot carry out)"},
        FloodCase{"9,000 bookmarks of one key", "marks.txt", repeated("~#1\n", 9000),
                  "marks.txt:7:1: warning: 8,994 more of this kind (another bookmark for F1), "
                  "from line 7 to line 9,000"},
        FloodCase{"a character 437 cannot show on every line", "quotes.txt",
                  repeated("\xE2\x80\x90\n", 60000),
                  "quotes.txt:6:1: error: 59,995 more of this kind (a character that cannot "
                  "stand in code page 437), from line 6 to line 60,000"},
        FloodCase{"bytes that are no UTF-8 on every line", "latin.txt", repeated("\xFF\n", 80000),
                  "79,995 more of this kind (bytes that are no UTF-8)"},
        FloodCase{"a long run of bytes that are no UTF-8", "run.txt", std::string(200000, '\xFF'),
                  "not valid UTF-8 (bytes FF FF FF FF FF FF FF FF ... (200,000 bytes))"},
        FloodCase{"a dropped tilde on every line", "tildes.txt", repeated("~5\n", 60000),
                  "59,995 more of this kind (a tilde and one hex digit), from line 6"},
        FloodCase{"a tab on every line", "tabs.txt", repeated("\tx\n", 60000),
                  "59,995 more of this kind (a tab)"},
        FloodCase{"colour runs on every other line", "runs.txt",
                  "~70grey\n" + repeated("~1fblue\nplain\n\n", 15000),
                  "more of this kind (lines whose colour depends on the way to them)"},
        FloodCase{"escapes inside running text", "words.txt", repeated("x~1fy~07\n", 25000),
                  "24,995 more of this kind (a colour escape inside running text)"}),
    [](const auto& test) { return caseName(test.param.name); });

// What check says of a coloured first line holds on the screen: the window's blank cells
// take the first escape's colour, and a ~07 in front of it keeps them in the default colours.
TEST_F(CheckTest, ALeadingColourIsSaidToFillTheWindowAndTheWayOutKeepsItPlain) {
  write("blue.txt", "~1f Title~07\nbody\n");
  write("plain.txt", "~07~1f Title~07\nbody\n");
  std::vector<std::string> said = linesOf(check("blue.txt").out);
  // The note on the colour and the room note; the indexing below needs the first.
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(
      said[0].starts_with("blue.txt:1:1: note: the text begins with the colour escape "
                          "'~1f', so the viewer fills the whole window"))
      << said[0];
  EXPECT_EQ(linesOf(check("plain.txt").out), std::vector<std::string>{"plain.txt: " + kRoom});
  // The attributes expected of two blank cells, two hex digits for each cell.
  const std::pair<std::string, std::string> rows[] = {{"blue.txt", "1F1F"}, {"plain.txt", "0707"}};
  for (const auto& [file, blank] : rows) {
    Outcome screen = runShell("cd " + dir_.string() + " &&", "screen " + file + " --attrs");
    std::vector<std::string> lines;
    std::istringstream in(screen.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // 25 rows of text come first and 25 rows of attributes behind them, so the indexes below need
    // at least 50 lines.
    ASSERT_GE(lines.size(), 50u) << screen.out;
    // Index 25 + 5 is the attribute row of screen row 5, which lies below the document's two
    // lines.
    EXPECT_EQ(lines[25 + 5].substr(0, 4), blank) << file << ": row 5, a blank row";
    // Skips the two digits of the first cell, a blank, and reads the cells of "Ti".
    EXPECT_EQ(lines[25 + 1].substr(2, 4), "1F1F") << file << ": the title line stays blue";
  }
}

// One room figure per document: check of an executable names the room its own viewer leaves,
// as info does, for either viewer.
TEST_F(CheckTest, CheckAndInfoNameOneRoomForEitherViewer) {
  // The options begin with a blank because they are added straight to the command line.
  for (const std::string& viewer : {std::string(), std::string(" --bright-backgrounds")}) {
    Outcome built = runShell("cd " + dir_.string() + " &&", "build clean.txt -o C.EXE" + viewer);
    ASSERT_EQ(built.status, 0) << built.err;
    std::string checked = check("C.EXE").out;
    std::string info = runShell("cd " + dir_.string() + " &&", "info C.EXE").out;
    size_t of = checked.find(" of the ");
    ASSERT_NE(of, std::string::npos) << checked;
    // " of the " is 8 characters long, so this takes the word behind it: "of the 450,000 bytes"
    // would give "450,000".
    std::string room = checked.substr(of + 8, checked.find(' ', of + 8) - of - 8);
    // Guards the search below, which an empty or mistaken word could satisfy by chance.
    EXPECT_NE(room.find(','), std::string::npos) << "thousands separated: " << room;
    EXPECT_NE(info.find(" bytes of " + room + " ("), std::string::npos)
        << viewer << ": check says " << room << ", info:\n"
        << info;
  }
}

}  // namespace

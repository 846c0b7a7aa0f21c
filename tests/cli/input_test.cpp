// What the verbs make of bad inputs: every message names the file it is about and where in
// it, input is read only as far as a document can reach, and nothing takes unbounded time.
#include <chrono>
#include <sstream>

#include "converter/builder.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/open_document.h"
#include "tests/cli/cli_fixture.h"

namespace {

// Each test writes an input into the fixture's directory, runs the tool on it, and checks the exit
// status and the text on stderr. Status 1 stands for an input that cannot be read or made into a
// document, and status 2 for a faulty --keys script. Sizes in the expected messages come from the
// converter's own functions, such as documentInputLimit(), so they follow a change of capacity,
// while the wording is spelled out here and must change with the messages. Tests of broken
// executables start from a whole one made by executable() and then cut or patch its bytes.
class InputTest : public CliTest {
 protected:
  std::vector<std::string> errorLines(const Outcome& outcome) {
    // One element for each message line: getline makes no extra element after the last newline, so
    // the size checks in the tests count messages exactly, and an empty stderr gives an empty
    // list.
    std::vector<std::string> lines;
    std::istringstream in(outcome.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // An executable made of "one\ntwo\n", written to `name`, and its bytes.
  std::string executable(const std::string& name) {
    // The library is called directly with the build opening, not through the command line, so the
    // bytes come back for a test to shorten or alter and write under another name.
    std::vector<uint8_t> exe =
        openDocument(std::vector<uint8_t>{'o', 'n', 'e', '\n', 't', 'w', 'o', '\n'}, name,
                     DocumentOptions{}, Opening::build)
            .executable;
    std::string bytes(exe.begin(), exe.end());
    write(name, bytes);
    return bytes;
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(InputTest, AnEndlessInputIsRefusedOnceItCanNoLongerFit) {
  auto start = std::chrono::steady_clock::now();
  // /dev/zero has no end and tells no size, so the refusal has to come from counting what was
  // read. That is why this message gives only the limit, and not how many bytes the file holds.
  Outcome outcome = run("screen /dev/zero");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "mervalo: /dev/zero: too large for " + documentInputWhat() +
                             ": no input of more than " + withCommas(documentInputLimit()) +
                             " bytes can make one\n");
  // This is reached only once run() has returned, so it catches a slow refusal; a read that waited
  // for the end of the input would never get here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // The same bytes through standard input: the message then calls the input "stdin", not by a
  // path.
  Outcome piped = run("screen -", "/dev/zero");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "mervalo: stdin: too large for " + documentInputWhat() +
                           ": no input of more than " + withCommas(documentInputLimit()) +
                           " bytes can make one\n");

  Outcome built = run("build /dev/zero -o " + (dir_ / "X.EXE").string());
  EXPECT_EQ(built.status, 1);
  EXPECT_TRUE(contains(built.err, "too large for a document")) << built.err;
  // A refused build leaves nothing behind, neither X.EXE nor a partly written file.
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(InputTest, ALargeFileIsRefusedWithItsSizeAndTheRoomOfADocument) {
  size_t limit = documentInputLimit();
  // 1,000 bytes past the limit in a regular file, whose full size the message can state beside the
  // limit.
  fs::path input = write("huge.txt", std::string(limit + 1000, 'x'));
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "X.EXE").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "mervalo: " + input.string() + ": too large for a document (room for " +
                             withCommas(documentCapacity()) +
                             " bytes of text and line table): the file holds " +
                             withCommas(limit + 1000) + " bytes, and no input of more than " +
                             withCommas(limit) + " bytes can make one\n");
}

// A build refuses for every reason at once, so that one run tells all there is to mend.
TEST_F(InputTest, ATextTooLargeWithCharactersItCannotStoreIsRefusedForBoth) {
  std::string text = "“quoted”\n";
  for (int k = 0; k < 1000; ++k) text += std::string(70, 'x') + "\n";
  fs::path input = write("big.txt", text);
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "B.EXE").string());
  EXPECT_EQ(outcome.status, 1);
  std::vector<std::string> lines = errorLines(outcome);
  // One line for each of the two quotes, then the --transliterate hint, then the size. The size
  // must still be worked out although the text already has characters that cannot be stored.
  ASSERT_EQ(lines.size(), 4u) << outcome.err;
  std::string prefix = "mervalo: " + input.string() + ": ";
  EXPECT_TRUE(lines[2].starts_with(prefix + "--transliterate would change 2 characters"))
      << lines[2];
  // The first line takes 8 characters and 2 bytes of line end, and the 1,000 others 70 + 2 each,
  // which makes 72,010 bytes of text. The line table has 2 bytes for each of 1,002 entries, one
  // more than the 1,001 lines that end in a newline. Together that is 74,014 bytes.
  size_t needed = 8 + 2 + 1000 * 72 + 2 * 1002;  // the quotes stand as one "?" each
  EXPECT_EQ(lines[3], prefix + "the document is " + withCommas(needed - documentCapacity()) +
                          " bytes too large: its text and line table take " + withCommas(needed) +
                          " bytes (2 bytes a line), and " + withCommas(documentCapacity()) +
                          " fit beside the viewer and its stack in one 64 KiB segment");
}

TEST_F(InputTest, ADirectoryIsNamedInItsMessage) {
  fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  // On Linux a directory can be opened for reading and fails only at the read, so the error of the
  // read has to be reported as well as that of the open. Otherwise a folder could pass for an
  // empty text.
  for (const std::string& arguments :
       {"screen " + folder.string(), "build " + folder.string() + " -o " + (dir_ / "X").string()}) {
    Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 1) << arguments;
    EXPECT_EQ(outcome.err, "mervalo: " + folder.string() + ": Is a directory\n") << arguments;
  }
}

// The keys go between single quotes on the command line, so they may hold blanks, * and double
// quotes, but no single quote. The message includes its final newline.
struct ScriptCase {
  std::string keys;
  std::string message;  // the whole of stderr
};

class KeyScriptMessageTest : public InputTest, public ::testing::WithParamInterface<ScriptCase> {};

// Each script runs within moments, with a message that says what is wrong and where.
TEST_P(KeyScriptMessageTest, SaysWhatAndWhere) {
  fs::path input = write("a.txt", "a\n");
  auto start = std::chrono::steady_clock::now();
  Outcome outcome = run("screen " + input.string() + " --keys '" + GetParam().keys + "'");
  // A faulty script counts as a command-line error, hence 2, although the input file itself is
  // good.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, GetParam().message);
  // The limits have to be applied before a repeat is expanded; playing 100,000,000 keys first
  // would cost the time this bound guards.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The first two counts are over 65,536 by themselves. The next two are each in range, and only the
// total is too large: 1 + 10 * 6,554 = 65,541 keys, and 30,000 * 3 = 90,000. The column is that of
// the item that crosses the limit, so 23 is where the third item starts, after two of 10
// characters and a blank each.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptMessageTest,
    ::testing::Values(
        ScriptCase{"Down*100000000",
                   "mervalo: --keys: line 1, column 1: the repeat count 100000000 is out of "
                   "range (at most 65536)\n"},
        ScriptCase{"\"0123456789\"*2147483647",
                   "mervalo: --keys: line 1, column 1: the repeat count 2147483647 is out of "
                   "range (at most 65536)\n"},
        ScriptCase{"Up \"0123456789\"*6554",
                   "mervalo: --keys: line 1, column 4: the script types more than 65536 keys\n"},
        ScriptCase{"Down*30000 PgDn*30000 Up*30000",
                   "mervalo: --keys: line 1, column 23: the script types more than 65536 keys\n"},
        ScriptCase{"Down Dwn",
                   "mervalo: --keys: line 1, column 6: unknown key 'Dwn' (keys are "
                   "named like Down, PgDn, F3, Ctrl+C, Shift+F1, Num8)\n"},
        ScriptCase{"@",
                   "mervalo: screen: --keys @: name the file that holds the script after @ (see "
                   "'mervalo screen --help')\n"}));

TEST_F(InputTest, AScriptFileIsNamedWithTheLineAndColumn) {
  fs::path input = write("a.txt", "a\n");
  fs::path script = write("keys", "# first\nDown Down\n  Up Dwn\n");
  Outcome outcome = run("screen " + input.string() + " --keys @" + script.string());
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "mervalo: --keys @" + script.string() +
                             ": line 3, column 6: unknown key 'Dwn' (keys are named like Down, "
                             "PgDn, F3, Ctrl+C, Shift+F1, Num8)\n");

  // The length of 14 is needed because a string made from the literal alone would stop at the NUL
  // and leave the valid script "Down", "Up". The NUL does not end a key's name either: "Up", NUL
  // and "x" are one unknown word, shown with the NUL as \x00.
  fs::path nul = write("nul", std::string("Down\nUp\0x Down", 14));
  Outcome withNul = run("screen " + input.string() + " --keys @" + nul.string());
  EXPECT_EQ(withNul.status, 2);
  EXPECT_TRUE(contains(withNul.err, ": line 2, column 1: unknown key 'Up\\x00x' (keys"))
      << withNul.err;

  // A script file that cannot be read is a failure of a file, so the status is 1 and not the 2 of
  // a faulty script.
  Outcome missing = run("screen " + input.string() + " --keys @" + (dir_ / "none").string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "mervalo: " + (dir_ / "none").string() + ": No such file or directory\n");
}

TEST_F(InputTest, AnExplicitTitleIsJudgedAsTheTitle) {
  fs::path input = write("a.txt", "text\n");
  Outcome outcome =
      run("build " + input.string() + " -o " + (dir_ / "X.EXE").string() + " --title 'Price in €'");
  // The position counts characters of the title, with "€" the tenth, and the message names --title
  // in place of the input file, whose text is fine.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "mervalo: --title: character 10: U+20AC \"€\" cannot be shown in code page 437; "
            "--transliterate writes EUR instead\n");
}

TEST_F(InputTest, ATitleAndATextThatCannotBeShownAreRefusedInOneRun) {
  fs::path input = write("a.txt", "“text”\n");
  Outcome outcome =
      run("build " + input.string() + " -o " + (dir_ / "X.EXE").string() + " --title 'Price in €'");
  EXPECT_EQ(outcome.status, 1);
  std::vector<std::string> lines = errorLines(outcome);
  // Two lines for the quotes, the hint, and the title's own line last. The hint's count of 2
  // covers the quotes of the text; the "€" of the title is not in it.
  ASSERT_EQ(lines.size(), 4u) << outcome.err;
  std::string prefix = "mervalo: " + input.string() + ": ";
  EXPECT_TRUE(lines[0].starts_with(prefix + "line 1, column 1: U+201C")) << lines[0];
  EXPECT_TRUE(lines[2].starts_with(prefix + "--transliterate would change 2 characters"))
      << lines[2];
  EXPECT_EQ(lines[3], prefix +
                          "--title: character 10: U+20AC \"€\" cannot be shown in code page 437; "
                          "--transliterate writes EUR instead");
}

TEST_F(InputTest, AFileNameThatCannotBeTheTitleGivesABestEffortTitle) {
  std::string euro = "Price in €.txt";
  std::string longName = std::string(90, 'n') + ".txt";
  // Unlike a title given with --title, one taken from the file name never stops the run here: "€"
  // becomes "?", and a name of 94 characters is cut to 80, each with a single warning and status
  // 0.
  for (const auto& [name, title] : {std::pair{euro, std::string("Price in ?.txt")},
                                    std::pair{longName, std::string(80, 'n')}}) {
    fs::path input = write(name, "text\n");
    Outcome outcome = run("screen '" + input.string() + "'");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.out.substr(0, outcome.out.find('\n')), title)) << outcome.out;
    std::vector<std::string> lines = errorLines(outcome);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_TRUE(contains(lines[0], "mervalo: warning: " + input.string() + ": the file name"))
        << lines[0];
  }
}

TEST_F(InputTest, ABrokenExecutableIsRefusedWithTheReason) {
  // The cuts fall on either side of the 64-byte header. With 12 bytes there is no header to read;
  // with 300 it is whole, and the size it gives can be compared with the file's.
  std::string exe = executable("whole.exe");
  fs::path cut12 = write("cut12.exe", exe.substr(0, 12));
  fs::path cut300 = write("cut300.exe", exe.substr(0, 300));
  Outcome short12 = run("screen " + cut12.string());
  EXPECT_EQ(short12.status, 1);
  EXPECT_EQ(short12.err, "mervalo: " + cut12.string() +
                             ": not an MZ executable: 12 bytes, too few for its 64-byte header "
                             "(--text reads it as text)\n");
  Outcome short300 = run("screen " + cut300.string());
  EXPECT_EQ(short300.status, 1);
  EXPECT_EQ(short300.err, "mervalo: " + cut300.string() +
                              ": a broken MZ executable: its header gives " +
                              withCommas(exe.size()) +
                              " bytes, and the file has 300 (--text reads it as text)\n");

  // The first two letters are enough for a file to be taken as an executable, so a plain note that
  // starts with "MZ" is refused until --text says otherwise, for screen and build alike.
  fs::path note = write("note.txt", "MZ is how this note begins.\n");
  EXPECT_EQ(run("screen " + note.string()).status, 1);
  Outcome asText = run("screen --text " + note.string());
  EXPECT_EQ(asText.status, 0) << asText.err;
  EXPECT_TRUE(contains(asText.out, "MZ is how this note begins.")) << asText.out;
  Outcome built = run("build " + note.string() + " -o " + (dir_ / "N.EXE").string());
  EXPECT_EQ(built.status, 1);
  EXPECT_TRUE(contains(built.err, "(--text reads it as text)")) << built.err;
  EXPECT_EQ(run("build --text " + note.string() + " -o " + (dir_ / "N.EXE").string()).status, 0);
}

TEST_F(InputTest, AnExecutableDosWouldRunWronglyIsRefused) {
  std::string exe = executable("x.exe");
  // The span covers the string's own storage, so the word at 0x10, the initial SP in an MZ header,
  // is changed in place. The file keeps its length and the rest of its header, which leaves SP as
  // the one reason to refuse it.
  putFileWord(std::span(reinterpret_cast<uint8_t*>(exe.data()), exe.size()), 0x10, 0x8000);
  fs::path file = write("sp.exe", exe);
  Outcome outcome = run("screen " + file.string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "mervalo: " + file.string() +
                             ": not a document executable: its initial SP is 0x8000, where a "
                             "document executable of this size has 0xFFFE\n");
}

TEST_F(InputTest, EveryCharacterThatCannotBeStoredIsListedAHandfulOfAKindAtATime) {
  std::string text = "Note ♪ here\nPress ◙ to go on\n";
  for (int k = 0; k < 25; ++k) text += "a “quote”\n";
  fs::path input = write("quotes.txt", text);
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "Q.EXE").string());
  EXPECT_EQ(outcome.status, 1);
  std::vector<std::string> lines = errorLines(outcome);
  // Two line-end glyphs, three quotes, the summary of the other 47, and the hint. The glyphs are a
  // kind of their own, so they neither use up the three places of the quotes nor enter the hint's
  // count of 50.
  ASSERT_EQ(lines.size(), 7u) << outcome.err;
  std::string prefix = "mervalo: " + input.string() + ": ";
  EXPECT_EQ(lines[0], prefix +
                          "line 1, column 6: U+266A \"♪\" is the glyph of the line-end byte CR "
                          "in code page 437 and cannot stand inside a line");
  EXPECT_EQ(lines[1], prefix +
                          "line 2, column 7: U+25D9 \"◙\" is the glyph of the line-end byte LF "
                          "in code page 437 and cannot stand inside a line");
  std::string quote = "\" cannot be shown in code page 437";
  EXPECT_EQ(lines[2], prefix + "line 3, column 3: U+201C \"“" + quote);
  // Columns count characters, not bytes: the opening quote takes three bytes in UTF-8, yet the
  // closing one is at column 9.
  EXPECT_EQ(lines[3], prefix + "line 3, column 9: U+201D \"”" + quote);
  EXPECT_EQ(lines[4], prefix + "line 4, column 3: U+201C \"“" + quote);
  EXPECT_EQ(lines[5], prefix +
                          "line 4, column 9: 47 more of this kind (a character that cannot stand "
                          "in code page 437), from line 4 to line 27");
  EXPECT_EQ(lines[6], prefix +
                          "--transliterate would change 50 characters of those above to the "
                          "nearest code page 437 or ASCII form: \"“\" as \", \"”\" as \"");
  // Just the input is left, so the refused build wrote no Q.EXE.
  EXPECT_EQ(leftovers(), std::vector<std::string>{"quotes.txt"});
}

}  // namespace

// The mervalo command as a user meets it: exit statuses, messages on stderr, files written
// whole or not at all, and the screen printed by `screen`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/document_input.h"
#include "converter/builder.h"
#include "converter/document_info.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/packed_documents.h"

#include <nlohmann/json.hpp>

namespace {

// Runs the mervalo command through the shell and judges it by its exit status, its two output
// streams and the files it leaves. The expected results are fixed texts, bytes made by calling the
// converter directly, or the output of a second run on another form of the same document. The
// tests for T add a document and a directory for its files, then type a name through the key
// script of screen and look at what was written. Each run overwrites the captured streams, so an
// Outcome holds copies of them.
TEST_F(CliTest, BuildWritesTheExecutableTheConverterMakes) {
  fs::path input = write("notes.txt", "one\r\ntwo\n");
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "NOTES.EXE").string());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string expected;
  {
    // The same steps in this process: read the file, then open it for building. The path is passed
    // on because a document without --title takes its title from the file's name.
    std::vector<uint8_t> bytes = readDocumentFile(input.string());
    std::vector<uint8_t> exe =
        openDocument(bytes, input.string(), DocumentOptions{}, Opening::build).executable;
    // Turned into a string so that it can be compared with what fileText returns.
    expected.assign(exe.begin(), exe.end());
  }
  EXPECT_EQ(fileText(dir_ / "NOTES.EXE"), expected);
  // Shows that no temporary file is left. The names come sorted by byte value, so capitals stand
  // before small letters.
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"NOTES.EXE", "notes.txt"}));
}

TEST_F(CliTest, BadInputLeavesNoOutputAndSaysWhere) {
  fs::path input = write("notes.txt", "fine\nnot € fine\n");
  fs::path output = dir_ / "NOTES.EXE";
  Outcome outcome = run("build " + input.string() + " -o " + output.string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("notes.txt: line 2, column 5"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  // No NOTES.EXE, not even an empty or partial one.
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(CliTest, AFailedBuildKeepsTheOldOutput) {
  fs::path output = write("NOTES.EXE", "the executable of yesterday");
  // 460,000 characters are more than the 450,000 a large executable holds, so the build fails on a
  // text that is otherwise fine.
  fs::path input = write("notes.txt", std::string(460000, 'x'));
  Outcome outcome = run("build " + input.string() + " -o " + output.string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("a large executable holds at most 450,000"), std::string::npos)
      << outcome.err;
  // The old file has to survive the failure, so the output may not be emptied before the new
  // executable is complete.
  EXPECT_EQ(fileText(output), "the executable of yesterday");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"NOTES.EXE", "notes.txt"}));
}

TEST_F(CliTest, AnOutputThatCannotBeWrittenIsReported) {
  fs::path input = write("notes.txt", "text\n");
  // The directories on the way to the output do not exist and are not made for it. The system's
  // own reason must reach the user.
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "no/such/dir/X.EXE").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
}

// One command line, its exit status and a part of what it says. Status 2 stands for a mistake in
// the command line, 1 for a command that was understood but failed on its file or title.
struct UsageCase {
  std::string arguments;
  int status;
  std::string message;  // part of stderr
};

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// No a.txt is made for these cases, so the complaint about the command line has to come before any
// attempt to read the file.
TEST_P(CliUsageTest, ExplainsWhatIsWrong) {
  Outcome outcome = run(GetParam().arguments);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

// A title of 81 characters is one past the limit of 80, and 26 rows are one past the 25 allowed. A
// near miss such as "biuld" or "-v" gets a suggestion, while "-x" resembles nothing and is sent to
// the help. A printer command of one blank counts as no command.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliUsageTest,
    ::testing::Values(
        UsageCase{"", 2, "usage: mervalo"}, UsageCase{"frobnicate", 2, "unknown verb 'frobnicate'"},
        UsageCase{"build", 2, "give one FILE"}, UsageCase{"build a.txt", 2, "-o OUTPUT"},
        UsageCase{"build a.txt -o", 2, "-o needs a value"},
        UsageCase{"build a.txt -o x --colour", 2, "unknown option --colour"},
        UsageCase{"build /no/such.txt -o x", 1, "/no/such.txt: No such file"},
        UsageCase{"build /dev/null -o x --title " + std::string(81, 'T'), 1, "at most 80"},
        UsageCase{"screen", 2, "give one FILE"},
        UsageCase{"screen a.txt --keys Dwn", 2, "unknown key 'Dwn'"},
        UsageCase{"view /no/such.txt", 1, "/no/such.txt: No such file"},
        UsageCase{"html", 2, "give one FILE"}, UsageCase{"html a.txt", 2, "-o OUTPUT"},
        UsageCase{"html /no/such.txt -o x.html", 1, "/no/such.txt: No such file"},
        UsageCase{"biuld a.txt", 2, "unknown verb 'biuld' (did you mean 'build'?)"},
        UsageCase{"-v", 2, "unknown option '-v' (did you mean '--version'?)"},
        UsageCase{"-V", 2, "unknown option '-V' (did you mean '--version'?)"},
        UsageCase{"--vers", 2, "unknown option '--vers' (did you mean '--version'?)"},
        UsageCase{"-x", 2, "unknown verb '-x' (try 'mervalo help')"},
        UsageCase{"build a.txt -o x --tittle T", 2,
                  "build: unknown option --tittle (did you mean --title?) (see 'mervalo build "
                  "--help')"},
        UsageCase{"build a.txt -o x --json", 2,
                  "--json is an option of info and check, not of build"},
        UsageCase{"build a.txt -o x --output y", 2, "--output is given twice"},
        UsageCase{"build a.txt -o x --cp437=yes", 2, "--cp437 takes no value"},
        UsageCase{"build a.txt b.txt -o x", 2, "give one FILE (2 were given)"},
        UsageCase{"view a.txt --rows 26", 2, "--rows takes 24 or 25"},
        UsageCase{"screen a.txt --lpt2 ' '", 2, "--lpt2 needs a command"},
        UsageCase{"help biuld", 2, "did you mean 'build'?"}));

// screen's two pictures never go to one place: by the same name, another name for it, a
// link to it, or standard output twice. Nothing is written then.
TEST_F(CliTest, ScreenRefusesTwoPicturesInOnePlace) {
  fs::path input = write("notes.txt", "one\n");
  // Holds a known text, so a write through the link or under its own name would show.
  write("real.html", "kept");
  // The target is relative to the directory of the link, which is where the command runs.
  fs::create_symlink("real.html", dir_ / "link.html");
  // Plain comparison of names would catch the first and third pair only. "./", "sub/..", the
  // symbolic link and /dev/stdout lead to the same place by other names.
  const std::pair<std::string, std::string> places[] = {
      {"x.html", "x.html"},        {"x.html", "./x.html"},     {"-", "-"},
      {"x.html", "sub/../x.html"}, {"link.html", "real.html"}, {"-", "/dev/stdout"}};
  // "sub/../x.html" leads to x.html only if sub exists.
  fs::create_directory(dir_ / "sub");
  for (const auto& [png, html] : places) {
    Outcome outcome = runShell("cd " + dir_.string() + " &&",
                               "screen notes.txt --png " + png + " --html " + html);
    // Counts as a mistake in the command line, although the names may have to be looked up on the
    // disk to see it.
    EXPECT_EQ(outcome.status, 2) << png << " " << html;
    EXPECT_NE(outcome.err.find(": give each a place of its own"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "") << png << " " << html;
  }
  // Neither x.html nor a picture for the link has been made, so the refusal comes before the first
  // of the two files is written.
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"link.html", "notes.txt", "real.html", "sub"}));
  EXPECT_EQ(fileText(dir_ / "real.html"), "kept");
  // The counterpart: two different places are accepted, and an existing file is then replaced.
  Outcome apart =
      runShell("cd " + dir_.string() + " &&", "screen notes.txt --png a.png --html real.html");
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_TRUE(fs::exists(dir_ / "a.png"));
  EXPECT_NE(fileText(dir_ / "real.html"), "kept");
}

TEST_F(CliTest, HtmlMakesTheSamePageOfAnExecutableAsOfItsText) {
  fs::path input = write("notes.txt", "~1fone\ntwo\n");
  // The page of the executable is made from this file, so a failed build ends the test here.
  ASSERT_EQ(run("build " + input.string() + " -o " + (dir_ / "NOTES.EXE").string()).status, 0);
  Outcome fromText = run("html " + input.string() + " -o " + (dir_ / "text.html").string());
  Outcome fromExe =
      run("html " + (dir_ / "NOTES.EXE").string() + " -o " + (dir_ / "exe.html").string());
  EXPECT_EQ(fromText.status, 0) << fromText.err;
  EXPECT_EQ(fromExe.status, 0) << fromExe.err;
  std::string page = fileText(dir_ / "text.html");
  // rfind with position 0 looks at the start only, so the page must begin with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Without --title the file's name is the title, and the executable carries it along; otherwise
  // the page of NOTES.EXE could not equal this one.
  EXPECT_NE(page.find("<title>notes.txt</title>"), std::string::npos);
  EXPECT_EQ(fileText(dir_ / "exe.html"), page);
}

TEST_F(CliTest, HtmlEscapesTheTitleForThePage) {
  fs::path input = write("notes.txt", "text\n");
  // The single quotes hand the title to the command unchanged, with its angle brackets, ampersand
  // and double quotes.
  Outcome outcome = run("html " + input.string() + " -o " + (dir_ / "page.html").string() +
                        " --title '<b>Tom & \"Jerry\"</b>'");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string page = fileText(dir_ / "page.html");
  EXPECT_NE(page.find("<title>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</title>"),
            std::string::npos);
  // A raw tag anywhere in the page fails the test, not just one in the title element.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST_F(CliTest, HtmlOfBadInputWritesNoPage) {
  // The same input that build refuses, with the same place in the message, this time through html.
  fs::path input = write("notes.txt", "fine\nnot € fine\n");
  Outcome outcome = run("html " + input.string() + " -o " + (dir_ / "page.html").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("notes.txt: line 2, column 5"), std::string::npos) << outcome.err;
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
  // Help that was asked for is a success on standard output. The bare command in the usage cases
  // prints its usage to standard error instead, with status 2.
  for (const char* arguments :
       {"help", "--help", "build --help", "screen --help", "view --help", "html --help"}) {
    Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments;
    EXPECT_NE(outcome.out.find("usage: mervalo"), std::string::npos) << arguments;
    EXPECT_EQ(outcome.err, "") << arguments;
  }
}

TEST_F(CliTest, SeveralFilesAreViewedWithLessKeysOnly) {
  // The two files exist, so the refusals below are about the combination of arguments and not
  // about reading.
  std::string a = write("a.txt", "A\n").string();
  std::string b = write("b.txt", "B\n").string();
  // Each command breaks one rule: several files without --less-keys, several files with --watch,
  // and standard input as one of several files.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"view " + a + " " + b,
       "several FILEs are gone through with less's :n and :p: give --less-keys"},
      {"view --less-keys --watch " + a + " " + b, "--watch takes one FILE"},
      {"view --less-keys " + a + " -", "standard input can only be the one FILE"},
  };
  for (const auto& [arguments, message] : cases) {
    Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
  }
}

TEST_F(CliTest, LineNumbersNeedLessKeys) {
  fs::path input = write("short.txt", "Hello\n");
  // -N is the short form of --line-numbers, and the message uses the long name.
  Outcome outcome = run("view " + input.string() + " -N");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--line-numbers is a mode of --less-keys; give both"),
            std::string::npos)
      << outcome.err;
}

TEST_F(CliTest, ScreenPrintsTextAttributesAndCursor) {
  fs::path input = write("short.txt", "~1fHello\n");
  // The quotes keep the two keys together as one argument. Down opens nothing in a document of one
  // line, and Esc then ends the viewer and blanks the status row.
  Outcome outcome = run("screen " + input.string() + " --keys 'Down Esc' --attrs");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> lines;
  std::istringstream in(outcome.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 25 rows of text, 25 rows of attributes and one line for the cursor. The indexes below rest on
  // this.
  ASSERT_EQ(lines.size(), 51u);
  // Row 0 is the title, so the document begins on row 1. The escape "~1f" takes no cell, and a
  // blank follows the word.
  EXPECT_EQ(lines[1].substr(0, 6), "Hello ");
  // Makes a whole attribute row: 80 cells with the same two hex digits.
  auto repeated = [](const std::string& hex) {
    std::string row;
    for (int k = 0; k < 80; ++k) row += hex;
    return row;
  };
  EXPECT_EQ(lines[25], repeated("0F")) << "the title row";
  // Row 1 of the attributes, which start at index 25. The ten digits are the five cells of
  // "Hello".
  EXPECT_EQ(lines[26].substr(0, 10), "1F1F1F1F1F");
  EXPECT_EQ(lines[49], repeated("07")) << "the status row, blanked by Esc";
  // The cursor's row and column, both counted from 0.
  EXPECT_EQ(lines[50], "23 0");
}

TEST_F(CliTest, ScreenReadsAKeyScriptFromAFile) {
  // Thirty letters, so that a scroll to the right can be read off the number still visible.
  fs::path input = write("long.txt", std::string(30, 'a') + "\nb\nc\n");
  // A line that begins with "#" is a remark in a key script, and the script ends with a newline
  // that must not count as a key.
  fs::path script = write("keys", "# scroll right once\nRight\n");
  Outcome outcome = run("screen " + input.string() + " --keys @" + script.string());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The text behind the first newline is screen row 1, the first line of the document. One Right
  // moves it by 20 columns, which leaves 30 - 20 = 10 letters.
  EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1, 10), "aaaaaaaaaa");
  // Eleven letters in a row would mean a smaller shift, which the line above would not notice.
  EXPECT_EQ(outcome.out.find("aaaaaaaaaaa"), std::string::npos) << "shifted by 20 of 30";
}

// "-" is standard input, named "stdin" in the title and in messages unless --title names it.
TEST_F(CliTest, ScreenReadsTheDocumentFromStandardInput) {
  fs::path input = write("piped.txt", "~1fFrom a pipe\n");
  Outcome plain = run("screen -", input.string());
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The title is centred: "stdin" has 5 letters, and (80 - 5) / 2 rounds down to 37 blanks in
  // front of it.
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')).find_first_not_of(' '), 37u) << plain.out;
  EXPECT_NE(plain.out.find("stdin"), std::string::npos);
  EXPECT_NE(plain.out.find("From a pipe"), std::string::npos);
  // "Piped" has 5 letters too, so it has to stand at column 37 as well.
  Outcome titled = run("screen - --title Piped", input.string());
  ASSERT_EQ(titled.status, 0) << titled.err;
  EXPECT_EQ(titled.out.substr(0, titled.out.find('\n')).find("Piped"), 37u) << titled.out;

  // The byte FF cannot occur in UTF-8, so the second line makes the document fail.
  fs::path bad = write("bad.txt", "ok\n\xff\n");
  Outcome failed = run("screen -", bad.string());
  EXPECT_EQ(failed.status, 1);
  // The message must begin with this, so "stdin" stands where a file's name would.
  EXPECT_EQ(failed.err.rfind("mervalo: stdin: ", 0), 0u) << failed.err;
}

}  // namespace

TEST_F(CliTest, ScreenWaitingShowsTheOpenPromptInsteadOfTheEnd) {
  fs::path input = write("lines.txt", "one\ntwo\n");
  // Reads 25 lines and returns the last, which is screen row 24, the status row. Lines of
  // attributes behind it do not matter.
  auto statusRow = [](const std::string& screen) {
    std::istringstream in(screen);
    std::string line;
    for (int row = 0; row <= 24; ++row) std::getline(in, line);
    return line;
  };
  // N opens the prompt and 7 is typed, but no Enter follows. --waiting prints the screen as it
  // stands at that moment.
  Outcome waiting = run("screen " + input.string() + " --keys 'N 7' --waiting --attrs");
  ASSERT_EQ(waiting.status, 0) << waiting.err;
  // The prompt with its blank is 19 characters long and the typed digit is the twentieth, so the
  // cursor stands at column 20, counted from 0.
  EXPECT_EQ(statusRow(waiting.out).substr(0, 20), "Enter line number: 7");
  EXPECT_NE(waiting.out.find("\n24 20\n"), std::string::npos) << "the cursor behind the 7";

  // The same keys without --waiting: the prompt is left and the viewer ended before the screen is
  // printed.
  Outcome ended = run("screen " + input.string() + " --keys 'N 7'");
  ASSERT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(statusRow(ended.out), std::string(80, ' ')) << "the status row, blanked by Esc";
}

namespace {

// umask can be read only by setting it, so it is set to 0 and put back at once. The mask belongs
// to the whole process: a file that another thread made between the two calls would get the wrong
// permissions.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// T under `screen`, on the host's files: the names are relative to --files, and the printer
// ports run the commands of --lpt1 and --lpt2, stand-ins here that never reach a printer.
class CliWriteTest : public CliTest {
 protected:
  // The base makes dir_, so it has to run before the document and the directory for T's files are
  // put there.
  void SetUp() override {
    CliTest::SetUp();
    input_ = write("notes.txt", "~1fone\ntwo\n");
    fs::create_directory(dir_ / "files");
  }

  // `screen` with T typing `name` and Enter; the print commands are set so that no test can
  // reach a printer.
  Outcome writeAs(const std::string& name, const std::string& options = "") {
    // Neither port has a command that exists. Options given by a caller replace this string
    // altogether, so a caller who passes some must set the ports the test needs.
    std::string printers =
        " --lpt1 " + (dir_ / "no-printer").string() + " --lpt2 " + (dir_ / "no-printer").string();
    std::string typed;
    // The name goes into a quoted string of the key script, where a backslash or a double quote
    // needs a backslash in front: sub\x.txt is passed as sub\\x.txt. A single quote in a name
    // would end the shell's quoting around the keys and cannot be used here.
    for (char c : name) typed += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    // T opens the field, the quoted string is typed into it and Enter confirms it. Options passed
    // by a caller begin with a blank, as they are added directly behind the keys.
    return run("screen " + input_.string() + " --files " + files().string() + " --keys 'T \"" +
               typed + "\" Enter'" + (options.empty() ? printers : options));
  }

  fs::path files() const { return dir_ / "files"; }

  // The screen `screen` prints when the page has come back, as it is with no T at all.
  std::string pageBack() { return run("screen " + input_.string()).out; }

  // What input_ becomes in the executable: the escape stays as written, and each LF has turned
  // into CR LF.
  static constexpr const char* kStoredText = "~1fone\r\ntwo\r\n";
  fs::path input_;
};

TEST_F(CliWriteTest, WritesTheStoredTextToANewFileUnderTheFilesDirectory) {
  // The first try comes before the directory exists: T does not make it, and the message repeats
  // the name as it was typed.
  Outcome outcome = writeAs("sub/OUT.TXT");
  EXPECT_NE(outcome.err.find("cannot write sub/OUT.TXT: No such file or directory"),
            std::string::npos)
      << outcome.err;
  fs::create_directory(files() / "sub");
  outcome = writeAs("sub/OUT.TXT");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // A successful write leaves no trace on the screen: it is the same as without any key.
  EXPECT_EQ(outcome.out, pageBack());
  EXPECT_EQ(fileText(files() / "sub" / "OUT.TXT"), kStoredText);
  // A new file gets what any new file gets, 0666 less the umask; with a umask of 022 that is 0644.
  // A temporary file's tighter permissions must not remain.
  EXPECT_EQ(fs::status(files() / "sub" / "OUT.TXT").permissions(),
            fs::perms(0666 & ~currentUmask()));
  // Counts the entries of the directory: OUT.TXT alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(files() / "sub"), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(CliWriteTest, ReplacesALongerFileWholeAndKeepsItsPermissions) {
  // The temporary stream closes at the end of the statement, so the old text is on the disk before
  // the command runs.
  std::ofstream(files() / "OLD.TXT") << "a longer old text that must not leave a tail\n";
  // Unlike the permissions a new file gets under the usual umask of 022, so a replacement that did
  // not carry them over would show.
  fs::permissions(files() / "OLD.TXT", fs::perms(0640));
  Outcome outcome = writeAs("OLD.TXT");
  EXPECT_EQ(outcome.err, "");
  // Equality with the whole text proves that nothing of the longer text remains behind it.
  EXPECT_EQ(fileText(files() / "OLD.TXT"), kStoredText);
  EXPECT_EQ(fs::status(files() / "OLD.TXT").permissions(), fs::perms(0640));
}

TEST_F(CliWriteTest, WritesThroughASymbolicLinkAndIntoAFifo) {
  std::ofstream(files() / "target.txt") << "old";
  // A relative target, read from the directory of the link, so it stays below the files directory.
  fs::create_symlink("target.txt", files() / "link.txt");
  EXPECT_EQ(writeAs("link.txt").err, "");
  // Replacing the name itself would have turned the link into a plain file and left the target
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(files() / "link.txt"));
  EXPECT_EQ(fileText(files() / "target.txt"), kStoredText);

  // A FIFO is written into, never replaced. The test holds it open for reading and
  // writing, so that it has a reader, and the pipe keeps what came in.
  ASSERT_EQ(::mkfifo((files() / "fifo").c_str(), 0600), 0);
  // On Linux a FIFO opened for both directions does not wait for a partner. O_NONBLOCK keeps the
  // read below from hanging if nothing was written.
  int reader = ::open((files() / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(writeAs("fifo").err, "");
  char buffer[64] = {};
  ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // read returns -1 when the pipe is empty. The length is then 0, and the comparison fails cleanly
  // instead of taking a huge size.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), kStoredText);
  EXPECT_TRUE(fs::is_fifo(files() / "fifo"));
  // The reader was closed above, so nobody reads the FIFO now. A plain open for writing would wait
  // without end; the command has to give up with the system's error instead.
  EXPECT_NE(writeAs("fifo").err.find("cannot write fifo: No such device or address"),
            std::string::npos)
      << "a FIFO nobody reads is no reason to wait";

  fs::create_symlink("nothing.txt", files() / "dangling.txt");
  EXPECT_NE(writeAs("dangling.txt").err.find("a symbolic link to nothing"), std::string::npos);
  // The write must not create the file that the link points to.
  EXPECT_FALSE(fs::exists(files() / "nothing.txt"));
}

TEST_F(CliWriteTest, LeavesAReadOnlyFileAsItWasAndSaysSo) {
  std::ofstream(files() / "KEEP.TXT") << "read-only, even for root";
  // Root may write to a file of mode 0444, so if the tests run as root the system would not refuse
  // the write. The expected message then needs the command to look at the mode itself.
  fs::permissions(files() / "KEEP.TXT", fs::perms(0444));
  Outcome outcome = writeAs("KEEP.TXT");
  // The viewer goes on after a failed T, so the status stays 0 and standard error alone tells of
  // it.
  EXPECT_EQ(outcome.status, 0) << "a failed write is no failure of the command";
  EXPECT_EQ(outcome.out, pageBack());
  EXPECT_EQ(outcome.err, "mervalo: screen: T cannot write KEEP.TXT: the file is read-only\n");
  EXPECT_EQ(fileText(files() / "KEEP.TXT"), "read-only, even for root");
}

struct PrintCase {
  std::string name;  // as typed into the field
  std::string port;  // which stand-in receives the text
};

class CliPrintTest : public CliWriteTest, public ::testing::WithParamInterface<PrintCase> {};

// Each stand-in copies its standard input into a file of its own.
TEST_P(CliPrintTest, SendsTheTextToThePortsCommand) {
  // Files outside the files directory, one for each port, so the test can tell which command ran.
  fs::path lpt1 = dir_ / "printed1";
  fs::path lpt2 = dir_ / "printed2";
  // tee copies its input to its own standard output as well. That copy must not get into the
  // printed screen, which is compared with pageBack below.
  Outcome outcome = writeAs(
      GetParam().name, " --lpt1 'tee " + lpt1.string() + "' --lpt2 'tee " + lpt2.string() + "'");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, pageBack());
  // The port that should receive the text and the one that should stay idle.
  fs::path printed = GetParam().port == "LPT1" ? lpt1 : lpt2;
  fs::path idle = GetParam().port == "LPT1" ? lpt2 : lpt1;
  EXPECT_EQ(fileText(printed), kStoredText);
  // tee makes its file as soon as it starts, so a missing file means that the other command was
  // not run at all.
  EXPECT_FALSE(fs::exists(idle));
  EXPECT_TRUE(fs::is_empty(files())) << "no file is made for a printer";
}

// A printer is recognised in any letter case, with a colon, an extension, a dot or blanks behind
// it, and PRN is another name for LPT1.
INSTANTIATE_TEST_SUITE_P(Names, CliPrintTest,
                         ::testing::Values(PrintCase{"LPT1", "LPT1"}, PrintCase{"lpt1:", "LPT1"},
                                           PrintCase{"Lpt1.txt", "LPT1"}, PrintCase{"PRN", "LPT1"},
                                           PrintCase{"LPT2", "LPT2"}, PrintCase{"lpt2.", "LPT2"},
                                           PrintCase{"LPT1  ", "LPT1"}),
                         [](const auto& param) {
                           std::string name = param.param.name;
                           for (char& c : name) {
                             // The names stay different after this: "LPT1" is unchanged, "lpt1:"
                             // becomes lpt1_ and "LPT1" with two blanks becomes LPT1__.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(CliWriteTest, AMissingOrFailingPrintCommandIsAFailedWrite) {
  // Sets just the first port, as the name typed is LPT1. The path leads to no file, so the command
  // cannot even be started.
  Outcome missing = writeAs("LPT1", " --lpt1 " + (dir_ / "no-such-lp").string());
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, pageBack());
  EXPECT_EQ(missing.err, "mervalo: screen: T cannot print to LPT1: cannot run '" +
                             (dir_ / "no-such-lp").string() + "': No such file or directory\n");

  // Reads all its input first, so the failure comes from its exit status and not from a pipe
  // closed too early.
  fs::path script =
      write("failing-lp", "#!/bin/sh\ncat >/dev/null\necho 'no printer here' >&2\nexit 3\n");
  // write makes a plain file; without this the script could not be run, and the test would see the
  // other message.
  fs::permissions(script, fs::perms(0755));
  // The command has arguments of its own. The quotes hand it over as one value, and the message
  // shows it complete with them.
  Outcome failing = writeAs("LPT2", " --lpt2 '" + script.string() + " -d office'");
  EXPECT_EQ(failing.out, pageBack());
  // The message joins the exit status with the line the script wrote to its standard error.
  EXPECT_EQ(failing.err, "mervalo: screen: T cannot print to LPT2: '" + script.string() +
                             " -d office' failed with exit status 3: no printer here\n");
}

// Of all a print command writes to its standard error, only the first line is kept: the
// rest goes through a pipe and is dropped, however much there is.
TEST_F(CliWriteTest, KeepsOnlyTheLineAPrintCommandsErrorsAreReportedBy) {
  fs::path errors = dir_ / "errors";
  // readlink inherits the script's standard error and writes what that is into the file named by
  // the first argument. The 50,000,000 bytes are far more than a pipe holds, so if they were left
  // unread in an open pipe the script would never reach its exit.
  fs::path script = write("noisy-lp",
                          "#!/bin/sh\ncat >/dev/null\nreadlink /proc/self/fd/2 >\"$1\"\n"
                          "echo 'no printer here' >&2\nhead -c 50000000 /dev/zero >&2\nexit 3\n");
  fs::permissions(script, fs::perms(0755));
  Outcome outcome = writeAs("LPT1", " --lpt1 '" + script.string() + " " + errors.string() + "'");
  // Of the output just the first line is in the message, and the status 3 shows that the script
  // ran to its end.
  EXPECT_EQ(outcome.err, "mervalo: screen: T cannot print to LPT1: '" + script.string() + " " +
                             errors.string() + "' failed with exit status 3: no printer here\n");
  // Linux shows a pipe as "pipe:" with a number behind it, and a file by its path.
  EXPECT_EQ(fileText(errors).substr(0, 5), "pipe:") << "not a file that keeps it all";
}

// A name typed into T, the file below --files that then holds the text (if any), and what
// stderr says of it.
struct TypedName {
  std::string name;
  // A path below the files directory. Empty means that the test has no file to read back, as for a
  // refused name or NUL.
  std::string written;
  // The message without the "mervalo: screen: T " in front of it; empty when nothing is to be
  // said.
  std::string said;
  friend std::ostream& operator<<(std::ostream& out, const TypedName& c) {
    return out << '"' << c.name << '"';
  }
};

// Shares one check among the suites for typed names. It looks at the streams and at the one file
// named; what else may or may not exist is for each suite to test.
class CliNameTest : public CliWriteTest, public ::testing::WithParamInterface<TypedName> {
 protected:
  // Types the name: the page comes back, stderr says what it should and the file written
  // holds the text.
  void typeTheName() {
    // Uses the default printer options, so no name typed here can reach a printer.
    Outcome outcome = writeAs(GetParam().name);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, pageBack());
    EXPECT_EQ(outcome.err,
              GetParam().said.empty() ? "" : "mervalo: screen: T " + GetParam().said + "\n");
    // With no file named the contents are not compared, because the path would be the files
    // directory itself.
    if (!GetParam().written.empty()) {
      EXPECT_EQ(fileText(files() / GetParam().written), kStoredText);
    }
  }
};

class CliDriveTest : public CliNameTest {
 protected:
  // Sets up a directory beside the files directory with a file to protect, then links that lead
  // out of the drive and one that stays inside it.
  void SetUp() override {
    CliWriteTest::SetUp();
    fs::create_directory(files() / "sub");
    fs::create_directory(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "victim.txt") << "kept";
    std::ofstream(files() / "sub" / "inside.txt") << "old";
    fs::create_symlink(dir_ / "outside", files() / "away");
    // Read from files/sub, the target goes up twice to the test's directory and from there into
    // outside, so the link leaves the drive.
    fs::create_symlink("../../outside/victim.txt", files() / "sub" / "escape.txt");
    // Leads from one place on the drive to another. Such a link may be followed, which the case
    // "here\inside.txt" relies on.
    fs::create_symlink("sub", files() / "here");
  }
};

// --files DIR is the drive the document sees: every name stays in DIR, whatever it says.
TEST_P(CliDriveTest, KeepsEveryNameOnTheDrive) {
  typeTheName();
  EXPECT_EQ(fileText(dir_ / "outside" / "victim.txt"), "kept");
  // The one entry is victim.txt, so nothing was added next to it through the link "away".
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outside"), fs::directory_iterator()), 1);
  // This is where "../x.txt" would land if it were taken as a Linux path. The spelling in capitals
  // is checked below, as T makes new names that way.
  EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "X.TXT"));
}

// ".." at the top stays at the top, a leading slash or "C:" means the top, and both slashes
// separate. So "sub\..\..\sub/./x.txt" goes into sub, back to the top, stays there, enters sub
// again and ends as sub/X.TXT. A new file gets capitals, while the existing inside.txt keeps its
// name.
INSTANTIATE_TEST_SUITE_P(
    Names, CliDriveTest,
    ::testing::Values(
        TypedName{"../x.txt", "X.TXT", ""}, TypedName{"..\\..\\x.txt", "X.TXT", ""},
        TypedName{"/x.txt", "X.TXT", ""}, TypedName{"C:\\sub\\x.txt", "sub/X.TXT", ""},
        TypedName{"sub\\..\\..\\sub/./x.txt", "sub/X.TXT", ""},
        TypedName{"here\\inside.txt", "sub/inside.txt", ""},
        TypedName{"away/x.txt", "",
                  "cannot write away/x.txt: a symbolic link that leads out of the files directory"},
        TypedName{"sub\\escape.txt", "",
                  "cannot write sub\\escape.txt: a symbolic link that leads out of the files "
                  "directory"},
        TypedName{"\\missing\\x.txt", "",
                  "cannot write \\missing\\x.txt: No such file or directory"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Starts from an empty files directory, so all that is found there afterwards comes from the one
// name typed.
class CliDosNameTest : public CliNameTest {};

// On the host too a name is taken as DOS takes it, whatever Linux would allow.
TEST_P(CliDosNameTest, TakesTheNameAsDosDoes) {
  typeTheName();
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(files())) {
    made.push_back(entry.path().filename().string());
  }
  // A refused name, and NUL too, may leave nothing behind. front() is reached only when the list
  // has an entry.
  if (GetParam().written.empty()) {
    EXPECT_TRUE(made.empty()) << made.front();
  } else {
    // Exactly one file under exactly this name: a second one with the name as typed would fail.
    EXPECT_EQ(made, std::vector<std::string>{GetParam().written});
  }
}

// A name is cut to eight characters and three: the first eight of "a long Linux name with blanks"
// are "a long L", and "text" becomes "TEX". For the same reason DOC.TXTPRN is the plain file
// DOC.TXT and no printer. Blanks and a dot at the end fall away, which leaves nothing of a name
// made of blanks.
INSTANTIATE_TEST_SUITE_P(
    Names, CliDosNameTest,
    ::testing::Values(
        TypedName{"OUT.TXT   ", "OUT.TXT", ""},
        TypedName{"a long Linux name with blanks.text", "A LONG L.TEX", ""},
        TypedName{"out.txt", "OUT.TXT", ""}, TypedName{"OUT.TXT.", "OUT.TXT", ""},
        TypedName{"DOC.TXTPRN", "DOC.TXT", ""}, TypedName{"LONGFILENAME.TXT", "LONGFILE.TXT", ""},
        TypedName{".profile", "",
                  "cannot write .profile: DOS takes no name that begins with a dot"},
        TypedName{"NUL", "", ""}, TypedName{"nul.txt", "", ""},
        TypedName{"   ", "", "cannot write '': the name is blank"},
        TypedName{"*.TXT", "", "cannot write *.TXT: DOS takes no '*' in a name"},
        TypedName{"a<b", "", "cannot write a<b: DOS takes no '<' in a name"},
        TypedName{"CON", "",
                  "cannot write CON: a DOS device that is neither a printer port nor NUL"},
        TypedName{"com1:", "",
                  "cannot write com1:: a DOS device that is neither a printer port nor NUL"},
        TypedName{"..", "", "cannot write ..: Is a directory"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Files already on the drive (a name ending in "/" a directory, the others holding "old"),
// a name typed into T, the file that then holds the text, and every name on the drive after.
struct ExistingCase {
  // Made in this order, so a directory has to stand before the files in it.
  std::vector<std::string> existing;
  std::string typed;
  // Relative to the files directory and in the letter case the file has on the disk, which may
  // differ from what was typed.
  std::string holds;
  // Must be sorted by byte value, capitals first, to match the list the test makes. Directories
  // count as well.
  std::vector<std::string> after;
  friend std::ostream& operator<<(std::ostream& out, const ExistingCase& c) {
    return out << '"' << c.typed << '"';
  }
};

class CliDriveNamesTest : public CliWriteTest,
                          public ::testing::WithParamInterface<ExistingCase> {};

// On the drive a name finds a file or directory whose Linux name is its DOS name in any
// letter case; the other files stay as they were.
TEST_P(CliDriveNamesTest, FindsTheFileDosFinds) {
  // Lays out the existing files, types the name, then walks the whole drive and compares both the
  // names and the contents.
  const ExistingCase& c = GetParam();
  for (const std::string& name : c.existing) {
    if (name.ends_with('/')) {
      fs::create_directory(files() / name);
    } else {
      std::ofstream(files() / name) << "old";
    }
  }
  Outcome outcome = writeAs(c.typed);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(fileText(files() / c.holds), kStoredText);
  std::vector<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(files())) {
    std::string name = fs::relative(entry.path(), files()).string();
    after.push_back(name);
    // The target was checked above. Any other file has to hold "old" still, so one that was made
    // or changed by mistake is noticed here.
    if (entry.is_regular_file() && name != c.holds) {
      EXPECT_EQ(fileText(entry.path()), "old") << name;
    }
  }
  // A directory is walked in no fixed order, so the names are sorted before they are compared.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliDriveNamesTest,
    ::testing::Values(
        ExistingCase{{"OUT.TXT"}, "out.txt", "OUT.TXT", {"OUT.TXT"}},
        ExistingCase{{"OUT.TXT"}, "OUT.TXT.", "OUT.TXT", {"OUT.TXT"}},
        ExistingCase{{"SUB/"}, "sub/y.txt", "SUB/Y.TXT", {"SUB", "SUB/Y.TXT"}},
        ExistingCase{{"readme.txt"}, "README.TXT", "readme.txt", {"readme.txt"}},
        ExistingCase{{"out.txt", "OUT.TXT"}, "Out.Txt", "OUT.TXT", {"OUT.TXT", "out.txt"}},
        ExistingCase{{"LongFileName.txt"},
                     "LONGFILENAME.TXT",
                     "LONGFILE.TXT",
                     {"LONGFILE.TXT", "LongFileName.txt"}},
        ExistingCase{
            {"Sub/", "Sub/Doc.Txt"}, "SUB\\DOC.TXTPRN", "Sub/Doc.Txt", {"Sub", "Sub/Doc.Txt"}}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Without --files, T's names are Linux paths, letter case and all.
TEST_F(CliWriteTest, WithoutAFilesDirectoryNamesStayLinuxNames) {
  // Would be overwritten if the name were still matched as on the drive, regardless of letter
  // case.
  std::ofstream(files() / "OUT.TXT") << "old";
  // The name is relative to the directory the command runs in, so the shell changes there first.
  Outcome outcome = runShell("cd " + files().string() + " &&",
                             "screen " + input_.string() + " --keys 'T \"out.txt.\" Enter'");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(fileText(files() / "OUT.TXT"), "old");
  // The final dot and the small letters stay, both of which the drive's rules would have changed.
  EXPECT_EQ(fileText(files() / "out.txt."), kStoredText);
}

}  // namespace

namespace {

TEST_F(CliTest, ExtractWritesTheTextThatBuildsTheSameExecutable) {
  // One line ends in CR LF and the other in LF, and the text has characters from outside ASCII, a
  // tab, a bookmark and a doubled tilde, so each of them is seen to survive.
  fs::path input = write("notes.txt", "~1fé ☺\ttab\r\n~#1 ~~ ░\n");
  fs::path exe = dir_ / "NOTES.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + exe.string() + " --title 'Les notes'").status,
            0);
  Outcome out = run("extract " + exe.string());
  ASSERT_EQ(out.status, 0) << out.err;
  // The text comes out as UTF-8 with a plain LF behind each line, whichever ending it had before.
  EXPECT_EQ(out.out, "~1fé ☺\ttab\n~#1 ~~ ░\n");

  fs::path again = dir_ / "again.txt";
  ASSERT_EQ(run("extract " + exe.string() + " -o " + again.string()).status, 0);
  fs::path rebuilt = dir_ / "AGAIN.EXE";
  // The title has to be given again, since the extracted text does not show it and the file's name
  // would be taken instead.
  ASSERT_EQ(
      run("build " + again.string() + " -o " + rebuilt.string() + " --title 'Les notes'").status,
      0);
  // The two executables agree in every byte, so extract lost nothing that build stores.
  EXPECT_EQ(fileText(rebuilt), fileText(exe));

  // With --cp437 the stored bytes come out unchanged: é is 82, the smiling face 01 and the shade
  // B0, and the lines end in CR LF.
  Outcome raw = run("extract --cp437 " + exe.string());
  EXPECT_EQ(raw.out, "~1f\x82 \x01\ttab\r\n~#1 ~~ \xB0\r\n");
}

// Into a pipe or a file, view writes the text as extract does and ends, as a pager does; with
// no FILE and standard input no terminal, it reads standard input.
TEST_F(CliTest, ViewIntoAPipeWritesTheTextAsExtractDoes) {
  fs::path text = write("notes.txt", "~1fé ☺\ttab\r\n~#1 ~~ ░\n");
  fs::path exe = dir_ / "NOTES.EXE";
  ASSERT_EQ(run("build " + text.string() + " -o " + exe.string()).status, 0);
  // The whole text in UTF-8 with LF, the same for all five commands below.
  const std::string shown = "~1fé ☺\ttab\n~#1 ~~ ░\n";
  struct Case {
    std::string arguments;
    std::string input;
  };
  for (const Case& c :
       {Case{"view " + text.string(), "/dev/null"}, Case{"view " + exe.string(), "/dev/null"},
        Case{"view - --rows 24", text.string()}, Case{"view", text.string()},
        Case{"view +2 --less-keys", exe.string()}}) {
    Outcome outcome = run(c.arguments, c.input);
    EXPECT_EQ(outcome.status, 0) << c.arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.out, shown) << c.arguments;
    EXPECT_EQ(outcome.err, "") << c.arguments;
  }
  std::string lines;
  // Many more lines than head takes below, so view may still have text to write when its reader
  // has gone.
  for (int line = 1; line <= 3000; ++line) lines += "line " + std::to_string(line) + "\n";
  fs::path longText = write("long.txt", lines);
  // bash is asked for by name because PIPESTATUS is not part of the plain shell that system
  // starts. The status of a pipeline is that of its last command, so view's own is taken from the
  // first entry.
  std::string command = "bash -c '" + std::string(MERVALO_BINARY) + " view " + longText.string() +
                        " 2>" + (dir_ / "stderr").string() + " | head -n 2 >" +
                        (dir_ / "stdout").string() + "; exit ${PIPESTATUS[0]}'";
  // The command writes to the same two files that run uses, so finished can read them back.
  Outcome headed = finished(std::system(command.c_str()));
  EXPECT_EQ(headed.status, 0);
  EXPECT_EQ(headed.out, "line 1\nline 2\n");
  EXPECT_EQ(headed.err, "");
  // A reader that reads nothing at all closes the pipe before the text is written.
  std::string closed = "bash -c 'for k in 1 2 3 4 5; do " + std::string(MERVALO_BINARY) + " view " +
                       longText.string() + " 2>>" + (dir_ / "stderr").string() +
                       " | true; [ ${PIPESTATUS[0]} = 0 ] || exit 1; done'";
  // Five rounds, since it is a matter of timing whether the reader has gone before view writes.
  // Standard error is appended to, so a complaint from any round is still there at the end.
  Outcome unread = finished(std::system(closed.c_str()));
  EXPECT_EQ(unread.status, 0);
  EXPECT_EQ(unread.err, "");
}

// A view with no FILE on a terminal's standard input has nothing to read: the keys come
// from there.
TEST_F(CliTest, ViewWithoutAFileOnATerminalAsksForOne) {
  // script gives the command a terminal of its own, which the test program may not have. Its
  // option -e passes on the command's exit status, and the transcript goes to /dev/null.
  std::string command = "TERM=xterm script -qec '" + std::string(MERVALO_BINARY) +
                        " view' /dev/null </dev/null >" + (dir_ / "view").string() + " 2>&1";
  Outcome viewed = finished(std::system(command.c_str()));
  EXPECT_EQ(viewed.status, 2);
  // The terminal carries both output streams, so the message is looked for in their common file.
  EXPECT_NE(fileText(dir_ / "view").find("give a FILE or more"), std::string::npos)
      << fileText(dir_ / "view");
}

// Art's SAUCE record goes into the executable and out again with extract --ansi: every
// field the art carries, in the standard executable, the packed one and the large one alike.
TEST_F(CliTest, ExtractAnsiKeepsTheSauceRecordTheArtCarries) {
  // The record is filled field by field, turned into bytes and put behind the art, and the same
  // fields are compared after the round trip.
  SauceRecord record;
  record.title = "Harbour at dusk";
  record.author = "Ada";
  record.group = "Lighthouse";
  // Year, month and day without separators, as SAUCE stores them; info shows the same day as
  // 1994-06-21.
  record.date = "19940621";
  record.width = 80;
  record.flags = 0x01 | 0x02;  // bright backgrounds, and 8-pixel letter spacing
  record.comments = {"first line of the comments", "second line"};
  std::vector<uint8_t> tail = sauceBytes(record);
  fs::path art = write("harbour.ans", "\x1b[1;33;44mdusk\x1b[0m\r\nwater\r\n" +
                                          std::string(tail.begin(), tail.end()));
  // One round for each form of executable. They write to the same file names, so each round
  // replaces the files of the one before.
  for (const std::string& packing :
       {std::string(), std::string(" --pack"), std::string(" --large")}) {
    fs::path exe = dir_ / "HARBOUR.EXE";
    ASSERT_EQ(run("build " + art.string() + " -o " + exe.string() + packing).status, 0);
    Outcome shown = run("screen " + exe.string());
    // No --title was given and the file is called harbour.ans, so the title row can have this text
    // only from the record.
    EXPECT_NE(shown.out.substr(0, shown.out.find('\n')).find("Harbour at dusk"), std::string::npos)
        << "the title row: " << shown.out;
    Outcome info = run("info " + exe.string());
    EXPECT_NE(info.out.find("author        Ada\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("date          1994-06-21\n"), std::string::npos) << info.out;
    Outcome out = run("extract --ansi " + exe.string() + " -o " + (dir_ / "again.ans").string());
    ASSERT_EQ(out.status, 0) << out.err;
    std::string again = fileText(dir_ / "again.ans");
    // Separates the art from the record again, so the fields can be compared without counting
    // bytes.
    SaucedFile split = splitSauce(std::vector<uint8_t>(again.begin(), again.end()));
    // The lines below read through split.sauce, which must not be empty.
    ASSERT_TRUE(split.sauce) << packing;
    EXPECT_EQ(split.sauce->title, record.title) << packing;
    EXPECT_EQ(split.sauce->author, record.author) << packing;
    EXPECT_EQ(split.sauce->group, record.group) << packing;
    EXPECT_EQ(split.sauce->date, record.date) << packing;
    EXPECT_EQ(split.sauce->flags, record.flags) << packing;
    EXPECT_EQ(split.sauce->comments, record.comments) << packing;
    // The record above sets no height. The 2 comes from the art, the line with "dusk" and the one
    // with "water".
    EXPECT_EQ(split.sauce->height, 2) << packing;
    // The size in the record is that of the art alone, without the record and its comments.
    EXPECT_EQ(split.sauce->fileSize, split.content.size()) << packing;
    EXPECT_NE(again.find("dusk"), std::string::npos) << packing;
    EXPECT_NE(again.find("water"), std::string::npos) << packing;

    // The text extract writes carries the record too, and builds the same executable.
    fs::path text = dir_ / "harbour.txt";
    ASSERT_EQ(run("extract " + exe.string() + " -o " + text.string()).status, 0);
    fs::path rebuilt = dir_ / "AGAIN.EXE";
    // --title repeats the title that the first build took from the record, and the packing is the
    // same, so the files can agree byte by byte.
    ASSERT_EQ(run("build " + text.string() + " -o " + rebuilt.string() + packing +
                  " --title 'Harbour at dusk'")
                  .status,
              0);
    EXPECT_EQ(fileText(rebuilt), fileText(exe)) << packing;
  }
}

// The SAUCE date of extract --ansi is SOURCE_DATE_EPOCH's day where it is set; a value that
// is not a whole number of seconds a SAUCE date can hold is refused, and nothing written.
TEST_F(CliTest, ExtractAnsiTakesOnlyAWholeSourceDateEpoch) {
  fs::path text = write("notes.txt", "one\n");
  // The variable is set for this one command. The quotes keep blanks, so that " 1" and "1 2"
  // arrive as they are.
  auto extracted = [&](const std::string& epoch) {
    return runShell("SOURCE_DATE_EPOCH='" + epoch + "'", "extract --ansi " + text.string());
  };
  // The first second of 1970, a day in between, and the last second of the year 9999, after which
  // the year no longer fits into four digits.
  const std::pair<std::string, std::string> days[] = {
      {"0", "19700101"}, {"1700000000", "20231114"}, {"253402300799", "99991231"}};
  for (const auto& [epoch, day] : days) {
    Outcome outcome = extracted(epoch);
    ASSERT_EQ(outcome.status, 0) << epoch << ": " << outcome.err;
    // A SAUCE record is the last 128 bytes of a file. In a shorter output the subtraction below
    // would wrap around.
    ASSERT_GE(outcome.out.size(), 128u);
    std::string sauce = outcome.out.substr(outcome.out.size() - 128);
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00") << epoch;
    // The date stands at offset 82: 7 bytes of mark and version, 35 of title, 20 of author and 20
    // of group come before it.
    EXPECT_EQ(sauce.substr(82, 8), day) << epoch;
  }
  // Words, exponents, fractions, signs, blanks and hex digits are refused. 253402300800 is one
  // second past the limit, and the value of twenty nines does not fit into 64 bits.
  for (std::string epoch :
       {"abc", "1e9", "1.5", "-1", " 1", "0x10", "253402300800", "99999999999999999999", "1 2"}) {
    Outcome outcome = extracted(epoch);
    EXPECT_EQ(outcome.status, 2) << epoch;
    // The value is refused before any of the text is written, so a script that reads the output
    // gets nothing half done.
    EXPECT_EQ(outcome.out, "") << epoch;
    EXPECT_EQ(outcome.err, "mervalo: extract: SOURCE_DATE_EPOCH is '" + epoch +
                               "': it must be a whole number of seconds since 1970, at most "
                               "253402300799 (the end of 9999) (see 'mervalo extract --help')\n");
  }
}

TEST_F(CliTest, ExtractOfATextWritesWhatItsExecutableWouldStore) {
  // Three kinds of line end in one text: CR LF, a lone CR, and none at all behind the last line.
  fs::path text = write("notes.txt", "one\r\ntwo\rthree");
  Outcome outcome = run("extract " + text.string());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Each line ends in one LF now, the last one included, although the text had none there.
  EXPECT_EQ(outcome.out, "one\ntwo\nthree\n");
  EXPECT_EQ(run("extract --cp437 " + text.string()).out, "one\r\ntwo\r\nthree\r\n");
}

TEST_F(CliTest, InfoTellsTheFiguresAsTextAndJson) {
  // Two bookmarks for one key, and three colours whose digits use both letter cases. The figures
  // below are worked out from this text.
  fs::path input = write("doc.txt", "~1fone~#1\ntwo ~#1\n~4ethree ~9Cblinks\n");
  Outcome text = run("info " + input.string());
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("title         doc.txt\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("lines         3\n"), std::string::npos) << text.out;
  // The places are listed in the order in which pressing the key reaches them.
  EXPECT_NE(text.out.find("bookmarks     F1  line 1, then line 2\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("1F  white on blue (1 escape)"), std::string::npos) << text.out;

  fs::path exe = dir_ / "DOC.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + exe.string()).status, 0);
  Outcome json = run("info --json " + exe.string());
  ASSERT_EQ(json.status, 0) << json.err;
  auto parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed["title"], "doc.txt");
  EXPECT_EQ(parsed["lines"], 3);
  // As stored, each line with its CR LF and its escapes: 9 + 2, 7 + 2 and 18 + 2 bytes, together
  // 40.
  EXPECT_EQ(parsed["textBytes"], 40);
  // Two bytes for each of the three lines, and two for one entry more.
  EXPECT_EQ(parsed["lineTableBytes"], 8);
  // The text and the line table share the room: 40 + 8 = 48.
  EXPECT_EQ(parsed["roomLeft"], parsed["documentRoom"].get<long>() - 48);
  EXPECT_EQ(parsed["executableBytes"], fs::file_size(exe));
  EXPECT_EQ(parsed["version"], "2.3");
  EXPECT_EQ(parsed["bookmarks"][0]["key"], "F1");
  EXPECT_EQ(parsed["bookmarks"][0]["places"][1]["line"], 2);
  EXPECT_EQ(parsed["colours"][1]["attribute"], "4E");
  // 4E has bit 7 clear, so it does not blink.
  EXPECT_EQ(parsed["colours"][1]["blink"], false);
  // 9C is 1001 1100 in binary: bit 7 is the blinking, the three bits below it give background 1
  // and the low four give foreground 12.
  EXPECT_EQ(parsed["colours"][2]["background"], 1);
  EXPECT_EQ(parsed["colours"][2]["foreground"], 12);
  EXPECT_EQ(parsed["colours"][2]["blink"], true);
  EXPECT_EQ(parsed["longestLine"]["line"], 3);
}

// A key of many places lists a handful and counts the rest, as text and as JSON.
TEST_F(CliTest, InfoCountsTheBookmarkPlacesPastAHandful) {
  std::string text;
  // Seven lines with a bookmark for the same key, two more than the list shows.
  for (int k = 0; k < 7; ++k) text += "~#2\n";
  fs::path input = write("marks.txt", text);
  Outcome listed = run("info " + input.string());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("bookmarks     F2  line 2, then line 3, then line 4, then line 5, "
                            "then line 6, and 2 more\n"),
            std::string::npos)
      << listed.out;
  Outcome json = run("info --json " + input.string());
  ASSERT_EQ(json.status, 0) << json.err;
  auto parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed["bookmarks"][0]["places"].size(), 5u);
  EXPECT_EQ(parsed["bookmarks"][0]["places"][4]["line"], 6);
  // The count stands in a field of its own, so a script need not take it out of a message.
  EXPECT_EQ(parsed["bookmarks"][0]["morePlaces"], 2);
}

TEST_F(CliTest, InfoJsonSaysWhyThereIsNoDocument) {
  // The three bytes are the euro sign, one character, so the column is 5 as in the other tests
  // with this line.
  fs::path input = write("doc.txt", "fine\nnot \xE2\x82\xAC fine\n");
  Outcome outcome = run("info --json " + input.string());
  EXPECT_EQ(outcome.status, 1);
  // The command fails and still prints a whole JSON document, so a script can parse it whatever
  // the exit status is.
  auto parsed = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(parsed["file"], input.string());
  EXPECT_EQ(parsed["version"], "2.3");
  EXPECT_NE(parsed["error"].get<std::string>().find("line 2, column 5"), std::string::npos);
  // The error itself and a note that --transliterate could help; the note does not add a second
  // error.
  ASSERT_EQ(parsed["problems"].size(), 2u) << outcome.out;
  EXPECT_EQ(parsed["problems"][1]["severity"], "note") << "--transliterate's hint";
  EXPECT_EQ(parsed["problems"][0]["line"], 2);
  EXPECT_EQ(parsed["problems"][0]["column"], 5);
  EXPECT_EQ(parsed["problems"][0]["severity"], "error");
  // The message goes to standard error as well, for a person who does not read the JSON.
  EXPECT_NE(outcome.err.find("line 2, column 5"), std::string::npos) << outcome.err;

  // Without a file there is no text to place a problem in, yet the output is still JSON with the
  // reason in "error".
  Outcome missing = run("info --json " + (dir_ / "none.txt").string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(nlohmann::json::parse(missing.out)["error"].get<std::string>().find("No such file"),
            std::string::npos);
}

TEST_F(CliTest, BuildPrintsTheWarningsAndBuildsAllTheSame) {
  // One hex digit is missing behind the tilde at column 7. check answers such a text with status
  // 1, build with 0.
  fs::path input = write("bad.txt", "price ~5 each\n");
  fs::path exe = dir_ / "BAD.EXE";
  Outcome outcome = run("build " + input.string() + " -o " + exe.string());
  EXPECT_EQ(outcome.status, 0);
  // The same form as check uses, file, line and column, but on standard error and with the path as
  // it was given.
  EXPECT_NE(outcome.err.find(input.string() + ":1:7: warning:"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::exists(exe));
}

TEST_F(CliTest, BuildTransliteratesWhenAskedAndSaysHowMany) {
  // Five characters here are not in code page 437: two double quotes, the apostrophe, the dash and
  // the ellipsis.
  fs::path input = write("quotes.txt", "“It’s” — done…\n");
  fs::path exe = dir_ / "Q.EXE";
  // First without the option: the same text is refused, so the success below is due to
  // --transliterate.
  Outcome refused = run("build " + input.string() + " -o " + exe.string());
  EXPECT_EQ(refused.status, 1);
  Outcome outcome = run("build --transliterate " + input.string() + " -o " + exe.string());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("quotes.txt: note: 5 characters changed"), std::string::npos)
      << outcome.err;
  // The dash becomes two characters and the ellipsis three, so the line grows. The 5 in the note
  // counts the characters replaced, not those put in their place.
  EXPECT_EQ(run("extract " + exe.string()).out, "\"It's\" -- done...\n");
}

// A packed executable is smaller, and every verb reads it as the standard one: the same
// screen, the same page, the same text back out, and info says both sizes.
TEST_F(CliTest, BuildPackMakesASmallerExecutableThatReadsTheSame) {
  std::string text;
  for (int line = 1; line <= 60; ++line) {
    // The last digit of the line's number chooses the bookmark, so all ten digits occur and each
    // marks six lines.
    text += "~1f" + std::to_string(line) + " a line of the notes, ~#" + std::to_string(line % 10) +
            "~4ewith~1f colour\n";
  }
  fs::path input = write("notes.txt", text);
  fs::path standard = dir_ / "NOTES.EXE";
  fs::path packed = dir_ / "PACKED.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + standard.string()).status, 0);
  Outcome built = run("build --pack " + input.string() + " -o " + packed.string());
  ASSERT_EQ(built.status, 0) << built.err;
  // The lines are much alike, so packing has to bring the file below half the size.
  EXPECT_LT(fs::file_size(packed), fs::file_size(standard) / 2);

  for (const char* keys : {"", "PgDn Right F3 N \"42\" Enter"}) {
    std::string args = std::string(" --keys '") + keys + "' --attrs";
    // Both outputs include the attributes, so colours are compared as well as characters.
    EXPECT_EQ(run("screen " + packed.string() + args).out,
              run("screen " + standard.string() + args).out)
        << keys;
  }
  // "-o -" sends the page to standard output, where the two can be compared without files.
  EXPECT_EQ(run("html " + packed.string() + " -o -").out,
            run("html " + standard.string() + " -o -").out);

  fs::path extracted = dir_ / "again.txt";
  ASSERT_EQ(run("extract " + packed.string() + " -o " + extracted.string()).status, 0);
  // The text was written with plain LF and so comes back byte for byte.
  EXPECT_EQ(fileText(extracted), text);
  fs::path again = dir_ / "AGAIN.EXE";
  // The title is given because the file is called again.txt now, and the title is part of the
  // executable.
  ASSERT_EQ(
      run("build --pack --title notes.txt " + extracted.string() + " -o " + again.string()).status,
      0);
  // Packing the same document twice gives the same bytes, so the result depends on nothing but the
  // input.
  EXPECT_EQ(fileText(again), fileText(packed));

  Outcome info = run("info " + packed.string());
  // Shows the size of the file itself and the size it unpacks to, which is exactly that of the
  // standard executable.
  EXPECT_NE(
      info.out.find("executable    " + withCommas(fs::file_size(packed)) + " bytes, packed (" +
                    withCommas(fs::file_size(standard)) + " unpacked)\n"),
      std::string::npos)
      << info.out;
  auto json = nlohmann::json::parse(run("info --json " + packed.string()).out);
  EXPECT_EQ(json["executableBytes"], fs::file_size(packed));
  EXPECT_EQ(json["packed"], true);
  EXPECT_EQ(json["unpackedBytes"], fs::file_size(standard));
  // The field is there for an unpacked file too, with the value false, so a script need not test
  // for its presence.
  EXPECT_EQ(nlohmann::json::parse(run("info --json " + standard.string()).out)["packed"], false);
}

// Packed executables that earlier versions wrote, one whose stream carries its line table,
// one whose unpacker moved and copied byte by byte and one whose unpacker moved by words:
// info, extract and screen read them as they did.
TEST_F(CliTest, ReadsThePackedExecutablesEarlierVersionsWrote) {
  struct Earlier {
    const char* file;
    // The start of the size line. The test adds " unpacked)" behind it, so the text ends in the
    // middle of the brackets.
    const char* sizes;
  };
  for (Earlier e : {Earlier{"sample_packed_table_in_stream.exe", "3,853 bytes, packed (6,080"},
                    Earlier{"sample_packed_check_first.exe", "3,749 bytes, packed (5,892"},
                    Earlier{"sample_packed_word_move.exe", "3,749 bytes, packed (5,892"}}) {
    // Names the file in the message of any failure in this round, as the checks below do not
    // mention it.
    SCOPED_TRACE(e.file);
    std::string earlier = std::string(MERVALO_FIXTURES "/") + e.file;
    Outcome info = run("info " + earlier);
    ASSERT_EQ(info.status, 0) << info.err;
    // Both sizes are fixed figures, because the files are fixtures and are not built anew.
    EXPECT_NE(info.out.find(std::string("executable    ") + e.sizes + " unpacked)\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("lines         55\n"), std::string::npos) << info.out;
    fs::path text = dir_ / "sample.txt";
    // The text taken from the old file is built again, which gives an executable to compare the
    // old one with.
    ASSERT_EQ(run("extract " + earlier + " -o " + text.string()).status, 0);
    fs::path standard = dir_ / "SAMPLE.EXE";
    ASSERT_EQ(run("build " + text.string() + " -o " + standard.string()).status, 0);
    for (const char* keys : {"", "PgDn F2 Right"}) {
      std::string args = std::string(" --keys '") + keys + "' --attrs";
      // Screens are compared and not bytes, since the two files carry different viewers. The title
      // row is part of the screen, so the old title has to agree with the name sample.txt.
      EXPECT_EQ(run("screen " + earlier + args).out, run("screen " + standard.string() + args).out)
          << keys;
    }
  }
}

// A packed executable carries the viewer of the one it restores: packed ANSI art whose SAUCE
// record asks for bright backgrounds shows bit 7 as a bright background in the page and in
// the screen's picture, as the standard executable does.
TEST_F(CliTest, APackedExecutableShowsBit7AsTheExecutableItRestores) {
  // The art itself asks for bright backgrounds, so neither build needs an option for it.
  fs::path art = fs::path(MERVALO_FIXTURES) / "bright_art.ans";
  fs::path standard = dir_ / "ART.EXE";
  fs::path packed = dir_ / "PACKED.EXE";
  ASSERT_EQ(run("build " + art.string() + " -o " + standard.string()).status, 0);
  ASSERT_EQ(run("build --pack " + art.string() + " -o " + packed.string()).status, 0);
  struct Shown {
    std::string verb;
    std::string output;  // to standard output
  };
  // Each verb has its own way to send a page to standard output: html through -o, and screen
  // through --html.
  for (const Shown& shown : {Shown{"html", " -o -"}, Shown{"screen", " --html -"}}) {
    Outcome fromPacked = run(shown.verb + " " + packed.string() + shown.output);
    ASSERT_EQ(fromPacked.status, 0) << shown.verb << ": " << fromPacked.err;
    // The output of the standard executable is the measure here, so the test does not depend on
    // how a page is written.
    EXPECT_EQ(fromPacked.out, run(shown.verb + " " + standard.string() + shown.output).out)
        << shown.verb;
  }
}

// A SAUCE record is bytes of its own layout, read from the file whatever character set its
// text is in: its title and its bright backgrounds are the executable's under --encoding too.
TEST_F(CliTest, TheSauceRecordIsReadWhateverTheTextsCharacterSet) {
  std::string art = (fs::path(MERVALO_FIXTURES) / "bright_art.ans").string();
  fs::path exe = dir_ / "ART.EXE";
  // The two character sets differ in the upper half of the bytes, so the art's text may be read
  // differently while the record has to stay the same.
  for (const char* encoding : {"CP437", "ISO-8859-1"}) {
    Outcome built =
        run(std::string("build --encoding ") + encoding + " " + art + " -o " + exe.string());
    ASSERT_EQ(built.status, 0) << encoding << ": " << built.err;
    std::string described = run("info " + exe.string()).out;
    // The title can come only from the record, as the file is called bright_art.ans.
    EXPECT_NE(described.find("title         Bright backgrounds\n"), std::string::npos)
        << encoding << ":\n"
        << described;
    EXPECT_NE(described.find("bit 7         a bright background"), std::string::npos)
        << encoding << ":\n"
        << described;
  }
}

TEST_F(CliTest, HelpNamesEveryVerb) {
  Outcome help = run("help");
  for (const char* verb : {"build", "view", "screen", "extract", "info", "check"}) {
    // Two blanks before the verb and one behind it: this finds the verb in its list and not a word
    // in the running text.
    EXPECT_NE(help.out.find(std::string("  ") + verb + " "), std::string::npos) << verb;
    Outcome own = run(std::string(verb) + " --help");
    EXPECT_EQ(own.status, 0) << verb;
    // Each verb answers with its own usage line and not with the general one.
    EXPECT_NE(own.out.find(std::string("usage: mervalo ") + verb), std::string::npos) << verb;
  }
}

}  // namespace

namespace {

// One document of 2,000 lines, the options to build it with, and the layout and meaning of bit 7
// that info should then report.
struct LayoutCase {
  std::string description;
  // Stands directly in front of the input's path, so anything but an empty text must end with a
  // blank.
  std::string buildOptions;
  size_t lineLength;  // each of the 2,000 lines, its LF included
  std::string layout;
  bool brightBackgrounds = false;
};

class CliLayoutTest : public CliTest, public ::testing::WithParamInterface<LayoutCase> {};

// build picks the layout (or --large forces it), with bright backgrounds where asked, info
// names both, and extract gives the text back byte for byte in either.
TEST_P(CliLayoutTest, InfoNamesTheLayoutAndExtractGivesTheTextBack) {
  const LayoutCase& c = GetParam();
  std::string text;
  for (int n = 1; n <= 2000; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(c.lineLength - 1, '-');
    text += line + "\n";
  }
  fs::path input = write("doc.txt", text);
  fs::path exe = dir_ / "DOC.EXE";
  // The options alone differ between cases of one length; the text is the same.
  Outcome built = run("build " + c.buildOptions + input.string() + " -o " + exe.string());
  ASSERT_EQ(built.status, 0) << built.err;
  Outcome info = run("info " + exe.string());
  EXPECT_NE(info.out.find("layout        " + c.layout), std::string::npos) << info.out;
  auto json = nlohmann::json::parse(run("info --json " + exe.string()).out);
  EXPECT_EQ(json["layout"], c.layout);
  // One entry for each of the 2,000 lines and one more: 4 x 2,001 = 8,004 bytes in the large
  // layout, 2 x 2,001 = 4,002 in the standard one.
  EXPECT_EQ(json["lineTableBytes"], (c.layout == "large" ? 4 : 2) * 2001);
  EXPECT_EQ(json["brightBackgrounds"], c.brightBackgrounds);
  // In text form info names what bit 7 does, and the wording has to agree with the JSON field
  // above.
  std::string bitSeven =
      c.brightBackgrounds ? "bit 7         a bright background" : "bit 7         blinking";
  EXPECT_NE(info.out.find(bitSeven), std::string::npos) << info.out;
  fs::path back = dir_ / "back.txt";
  ASSERT_EQ(run("extract " + exe.string() + " -o " + back.string()).status, 0);
  // Compared inside the macro's argument, so a failure prints one sentence and not two texts of up
  // to 200,000 characters.
  EXPECT_EQ(fileText(back) == text, true) << "extract differs from the text built";
}

// check tells how much of the large layout's text limit a document takes; html makes one
// page of a large document, and the same page of its executable.
TEST_F(CliTest, CheckTellsTheLargeRoomAndHtmlMakesAPageOfTheLargeLayout) {
  std::string text;
  // Each line is 99 letters and an LF. Stored with CR LF it takes 101 bytes, which makes 2,000 x
  // 101 = 202,000.
  for (int n = 1; n <= 2000; ++n) text += std::string(99, 'w') + "\n";
  fs::path input = write("big.txt", text);
  Outcome checked = run("check " + input.string());
  // The size of a document is reported as a note, so the status stays 0.
  EXPECT_EQ(checked.status, 0) << checked.err;
  // 202,000 of 450,000 is 44.9 percent, and the figure shown is rounded down to 44.
  EXPECT_NE(checked.out.find("note: the large layout: the text takes 202,000 of the 450,000 "
                             "bytes it may take (44%)"),
            std::string::npos)
      << checked.out;
  fs::path page = dir_ / "big.html";
  Outcome html = run("html " + input.string() + " -o " + page.string());
  ASSERT_EQ(html.status, 0) << html.err;
  // The whole text goes into the page.
  EXPECT_GT(fs::file_size(page), 202'000u);
  fs::path exe = dir_ / "BIG.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + exe.string()).status, 0);
  fs::path fromExe = dir_ / "exe.html";
  ASSERT_EQ(run("html " + exe.string() + " -o " + fromExe.string()).status, 0);
  // Tested as a plain truth, so a failure does not print two pages of more than 200,000 bytes
  // each.
  EXPECT_TRUE(fileText(page) == fileText(fromExe))
      << "the pages of the text and its executable differ";
}

// A packed large executable reads as the large one: the same screens far down, the same
// check, the text back byte for byte (which builds the same packed file again), and info
// says it is packed and large, with the memory its header asks DOS for.
TEST_F(CliTest, APackedLargeExecutableReadsAsTheLargeOne) {
  std::string text;
  for (int n = 1; n <= 4000; ++n) {
    text += (n == 3500 ? "~#7" : "") + std::string("line ") + std::to_string(n) + " of a long " +
            "document, far past the segment's first 64 KiB\n";
  }
  fs::path input = write("long.txt", text);
  fs::path large = dir_ / "LONG.EXE";
  fs::path packed = dir_ / "PACKED.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + large.string()).status, 0);
  Outcome built = run("build --pack " + input.string() + " -o " + packed.string());
  ASSERT_EQ(built.status, 0) << built.err;
  // The lines differ in little but their number, so the packed file must be below a quarter of the
  // large one.
  EXPECT_LT(fs::file_size(packed), fs::file_size(large) / 4);

  // Three ways to get far down: the end of the document, the bookmark, and a search for a text
  // near the end.
  for (const char* keys : {"End", "F7", "F \"line 3999 \" Enter"}) {
    std::string args = std::string(" --keys '") + keys + "' --attrs";
    EXPECT_EQ(run("screen " + packed.string() + args).out,
              run("screen " + large.string() + args).out)
        << keys;
  }
  // The same findings, each named by its own file.
  Outcome checked = run("check " + packed.string());
  // The measure for the packed file: its status and its findings have to be the same.
  Outcome checkedLarge = run("check " + large.string());
  EXPECT_EQ(checked.status, checkedLarge.status);
  std::string findings = checked.out;
  // Puts the large file's path in place of the packed one's, wherever it occurs. The loop ends
  // because the new path does not contain the old one.
  for (size_t at; (at = findings.find(packed.string())) != std::string::npos;) {
    findings.replace(at, packed.string().size(), large.string());
  }
  EXPECT_EQ(findings, checkedLarge.out);

  fs::path back = dir_ / "back.txt";
  ASSERT_EQ(run("extract " + packed.string() + " -o " + back.string()).status, 0);
  EXPECT_EQ(fileText(back) == text, true) << "extract differs from the text built";
  fs::path again = dir_ / "AGAIN.EXE";
  // The title is that of the first build, long.txt, as the file is called back.txt now.
  ASSERT_EQ(run("build --pack --title long.txt " + back.string() + " -o " + again.string()).status,
            0);
  // The packed file comes out the same again, so neither extract nor the packer changed anything
  // on the way.
  EXPECT_EQ(fileText(again) == fileText(packed), true) << "the rebuilt packed file differs";

  Outcome info = run("info " + packed.string());
  EXPECT_NE(info.out.find("executable    " + withCommas(fs::file_size(packed)) +
                          " bytes, packed (" + withCommas(fs::file_size(large)) + " unpacked)\n"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("layout        large"), std::string::npos) << info.out;
  auto json = nlohmann::json::parse(run("info --json " + packed.string()).out);
  EXPECT_EQ(json["layout"], "large");
  EXPECT_EQ(json["packed"], true);
  // The size it unpacks to is that of the large executable, to the byte.
  EXPECT_EQ(json["unpackedBytes"], fs::file_size(large));
  // The restored image, and above it the decoder and the unpacker's stack: more than the
  // large executable asks for, by less than a KiB.
  auto largeJson = nlohmann::json::parse(run("info --json " + large.string()).out);
  // Strictly more, and below by less than 1,024 bytes: a packed file that asked for too little or
  // for far too much memory would fail one of the two.
  EXPECT_GT(json["memoryBytes"], largeJson["memoryBytes"]);
  EXPECT_LT(json["memoryBytes"], largeJson["memoryBytes"].get<size_t>() + 1024);
}

// Runs of literals past the unpacker's 16 KiB parts, across the image's 64 KiB steps, and
// copies of 16 KiB read back from the packed file as from the large one: extract gives the
// same text, which builds the same packed file again, and info the same figures.
TEST_F(CliTest, APackedLargeExecutableOfLongLiteralRunsExtractsAsTheLargeOne) {
  // The document is bytes of code page 437, so both builds of it need --cp437.
  fs::path input = write("runs.txt", longLiteralRunsDocument());
  fs::path large = dir_ / "RUNS.EXE";
  fs::path packed = dir_ / "PACKED.EXE";
  ASSERT_EQ(run("build --cp437 --large " + input.string() + " -o " + large.string()).status, 0);
  // --large is not given here. The comparison of sizes below shows that the packed file holds the
  // large layout all the same.
  ASSERT_EQ(run("build --cp437 --pack " + input.string() + " -o " + packed.string()).status, 0);
  fs::path fromLarge = dir_ / "large.txt";
  fs::path fromPacked = dir_ / "packed.txt";
  ASSERT_EQ(run("extract " + large.string() + " -o " + fromLarge.string()).status, 0);
  ASSERT_EQ(run("extract " + packed.string() + " -o " + fromPacked.string()).status, 0);
  EXPECT_EQ(fileText(fromPacked) == fileText(fromLarge), true) << "the extracted texts differ";
  fs::path again = dir_ / "AGAIN.EXE";
  // No --cp437 this time: extract has written the text as UTF-8, which build reads without an
  // option.
  ASSERT_EQ(
      run("build --pack --title runs.txt " + fromPacked.string() + " -o " + again.string()).status,
      0);
  EXPECT_EQ(fileText(again) == fileText(packed), true) << "the rebuilt packed file differs";
  auto json = nlohmann::json::parse(run("info --json " + packed.string()).out);
  auto largeJson = nlohmann::json::parse(run("info --json " + large.string()).out);
  EXPECT_EQ(json["unpackedBytes"], fs::file_size(large));
  // These figures describe the document and must agree. Those of the file, such as its size and
  // the memory it asks for, differ when it is packed and are left out.
  for (const char* figure :
       {"textBytes", "lines", "lineTableBytes", "layout", "bookmarks", "longestLine"}) {
    EXPECT_EQ(json[figure], largeJson[figure]) << figure;
  }
}

// 2,000 lines of 20 bytes fit the standard layout, and the same lines of 100 bytes make build
// choose the large one unasked. The other cases add --large, bright backgrounds and packing to
// these two, and neither packing nor bright backgrounds may change the layout that info names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CliLayoutTest,
    ::testing::Values(LayoutCase{"a small document", "", 20, "standard"},
                      LayoutCase{"a small document forced large", "--large ", 20, "large"},
                      LayoutCase{"a document past the segment", "", 100, "large"},
                      LayoutCase{"a small document with bright backgrounds",
                                 "--bright-backgrounds ", 20, "standard", true},
                      LayoutCase{"a small document with bright backgrounds forced large",
                                 "--bright-backgrounds --large ", 20, "large", true},
                      LayoutCase{"a document past the segment with bright backgrounds",
                                 "--bright-backgrounds ", 100, "large", true},
                      LayoutCase{"a small document forced large, packed", "--large --pack ", 20,
                                 "large"},
                      LayoutCase{"a document past the segment, packed", "--pack ", 100, "large"},
                      LayoutCase{"a document past the segment with bright backgrounds, packed",
                                 "--bright-backgrounds --pack ", 100, "large", true}),
    [](const auto& test) { return caseName(test.param.description); });

}  // namespace

// Every verb opens FILE one way and writes OUTPUT one way: a path or "-", an executable or a
// text, the same conversion options and the same verdict; -o FILE, -o -, /dev/stdout into a
// pipe, and never the input itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/open_document.h"
#include "tests/cli/cli_fixture.h"

namespace {

// A verb, and what its command line needs besides FILE to do its work.
struct VerbLine {
  std::string verb;
  std::string rest;  // "{out}" stands for an output path in the test's directory
  bool needsText;    // refuses an executable, as build does (check reads its document)
};

const std::vector<VerbLine> kReaders = {
    {"build", "-o {out}", true}, {"screen", "", false}, {"html", "-o {out}", false},
    {"extract", "", false},      {"info", "", false},   {"check", "", false},
};

class OperandTest : public CliTest, public ::testing::WithParamInterface<VerbLine> {
 protected:
  std::string line(const std::string& file, const std::string& options = "") {
    std::string rest = GetParam().rest;
    if (size_t at = rest.find("{out}"); at != std::string::npos) {
      rest.replace(at, 5, (dir_ / "out").string());
    }
    return GetParam().verb + " " + file + " " + rest + " " + options;
  }
  // check tells a refusal as linters do: "FILE: error: ..." on standard output, exit 2.
  bool lints() const { return GetParam().verb == "check"; }
  int refusedStatus() const { return lints() ? 2 : 1; }
  void expectRefused(const Outcome& outcome, const std::string& file, const std::string& why) {
    EXPECT_EQ(outcome.status, refusedStatus());
    const std::string& told = lints() ? outcome.out : outcome.err;
    EXPECT_NE(told.find(file + (lints() ? ": error: " : ": ") + why), std::string::npos) << told;
  }
  bool converts(const std::string& option) {
    // extract writes what it reads; its --cp437 is about what it writes.
    return GetParam().verb != "extract" || (option != "--cp437" && option != "--title");
  }
  std::string executable() {
    std::vector<uint8_t> exe =
        openDocument(bytesOf("hello\n"), "notes.txt", DocumentOptions{}, Opening::build).executable;
    return write("NOTES.EXE", std::string(exe.begin(), exe.end())).string();
  }
  static std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
  }
};

TEST_P(OperandTest, APathOrStandardInputIsTheSameDocument) {
  fs::path text = write("notes.txt", "hello\n");
  Outcome fromPath = run(line(text.string()));
  EXPECT_EQ(fromPath.status, 0) << fromPath.err;
  Outcome fromStdin = run(line("-"), text.string());
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  if (GetParam().verb == "info" || GetParam().verb == "screen") {
    EXPECT_NE(fromStdin.out.find("stdin"), std::string::npos) << fromStdin.out;
  }
}

TEST_P(OperandTest, AnExecutableIsReadOrRefusedAsBuildRefusesIt) {
  std::string exe = executable();
  Outcome outcome = run(line(exe));
  if (GetParam().needsText) {
    expectRefused(outcome, exe, "is a DOS executable, not a text");
  } else {
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
}

TEST_P(OperandTest, TextThatBeginsWithMZIsRefusedAlikeUnlessTextSaysSo) {
  fs::path note = write("note.txt", "MZ is how this note begins.\n");
  Outcome refused = run(line(note.string()));
  expectRefused(refused, note.string(),
                "not an MZ executable: 28 bytes, too few for its 64-byte header (--text reads it "
                "as text)");
  Outcome asText = run(line(note.string(), "--text"));
  EXPECT_EQ(asText.status, 0) << asText.err;
}

// Each conversion option, a text that needs it, and what every verb says without it.
struct ConversionCase {
  std::string option;
  std::string text;
  std::string refusal;  // part of stderr without the option
};

TEST_P(OperandTest, TheConversionOptionsWorkAlike) {
  const std::vector<ConversionCase> cases = {
      {"--transliterate", "\xE2\x80\x9Cquoted\xE2\x80\x9D\n", "U+201C"},
      {"--cp437", "caf\x82\n", "not valid UTF-8"},
  };
  for (const ConversionCase& conversion : cases) {
    if (!converts(conversion.option)) continue;
    fs::path text = write("doc.txt", conversion.text);
    Outcome with = run(line(text.string(), conversion.option));
    EXPECT_EQ(with.status, 0) << conversion.option << ": " << with.err;
    Outcome without = run(line(text.string()));
    EXPECT_EQ(without.status, refusedStatus()) << conversion.option;
    EXPECT_NE((without.err + without.out).find(conversion.refusal), std::string::npos)
        << conversion.option << ": " << without.err;
  }
  if (converts("--title")) {
    fs::path text = write("doc.txt", "fine\n");
    Outcome longTitle = run(line(text.string(), "--title " + std::string(81, 'T')));
    EXPECT_EQ(longTitle.status, refusedStatus());
    EXPECT_NE((longTitle.err + longTitle.out).find("--title: "), std::string::npos)
        << longTitle.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Verbs, OperandTest, ::testing::ValuesIn(kReaders),
                         [](const auto& test) { return test.param.verb; });

// view needs a terminal before it shows anything, so it runs under script(1)'s; what it
// refuses it refuses before the viewer starts, with the very words of the other verbs.
TEST_F(CliTest, ViewRefusesWhatTheOtherVerbsRefuseInTheirWords) {
  fs::path note = write("note.txt", "MZ is how this note begins.\n");
  fs::path quotes = write("quotes.txt", "\xE2\x80\x9Cquoted\xE2\x80\x9D\n");
  for (const std::string& file :
       {note.string(), quotes.string(), quotes.string() + " --title " + std::string(81, 'T')}) {
    std::string command = "TERM=xterm script -qec '" + std::string(MERVALO_BINARY) + " view " +
                          file + "' /dev/null </dev/null >" + (dir_ / "view").string() + " 2>&1";
    Outcome viewed = finished(std::system(command.c_str()));
    std::string said = fileText(dir_ / "view");
    said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
    Outcome screened = run("screen " + file);
    EXPECT_EQ(viewed.status, 1) << file;
    EXPECT_EQ(screened.status, 1) << file;
    EXPECT_EQ(said, screened.err) << file;
  }
}

// A verb that writes a file, and the option that names it.
struct WriterLine {
  std::string name;  // for the test's name
  std::string line;  // "{in}" is FILE, "{out}" the output
};

const std::vector<WriterLine> kWriters = {
    {"build", "build {in} -o {out}"},     {"html", "html {in} -o {out}"},
    {"extract", "extract {in} -o {out}"}, {"png", "screen {in} --png {out}"},
    {"page", "screen {in} --html {out}"},
};

class OutputOperandTest : public CliTest, public ::testing::WithParamInterface<WriterLine> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    input_ = write("notes.txt", "hello\n").string();
    if (GetParam().name == "extract") {
      std::vector<uint8_t> exe = openDocument(std::vector<uint8_t>{'h', 'i', '\n'}, "notes.txt",
                                              DocumentOptions{}, Opening::build)
                                     .executable;
      input_ = write("NOTES.EXE", std::string(exe.begin(), exe.end())).string();
    }
  }
  std::string line(const std::string& output) const {
    std::string text = GetParam().line;
    text.replace(text.find("{in}"), 4, input_);
    text.replace(text.find("{out}"), 5, output);
    return text;
  }
  // Runs the command with its standard output into a pipe, and returns what came through.
  std::string throughAPipe(const std::string& output) {
    fs::path piped = dir_ / "piped";
    std::string command = std::string(MERVALO_BINARY) + " " + line(output) + " 2>" +
                          (dir_ / "stderr").string() + " </dev/null | cat >" + piped.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << fileText(dir_ / "stderr");
    return fileText(piped);
  }
  std::string input_;
};

TEST_P(OutputOperandTest, AFileDashAndDevStdoutGetTheSameBytes) {
  Outcome toFile = run(line((dir_ / "out").string()));
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  std::string written = fileText(dir_ / "out");
  ASSERT_FALSE(written.empty());
  Outcome toDash = run(line("-"));
  EXPECT_EQ(toDash.status, 0) << toDash.err;
  EXPECT_EQ(toDash.out, written);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  EXPECT_EQ(throughAPipe("-"), written);
  EXPECT_EQ(throughAPipe("/dev/stdout"), written);
}

TEST_P(OutputOperandTest, TheInputByAnyNameIsRefusedAndKept) {
  std::string before = fileText(input_);
  size_t files = leftovers().size();
  fs::create_symlink(input_, dir_ / "link");
  fs::create_hard_link(input_, dir_ / "hard");
  for (const std::string& output : {input_, (dir_ / "link").string(), (dir_ / "hard").string()}) {
    Outcome outcome = run(line(output));
    EXPECT_EQ(outcome.status, 1) << output;
    EXPECT_NE(outcome.err.find(output + ": the output is the input file " + input_ + " itself"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(fileText(input_), before) << output;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(leftovers().size(), files + 2);  // the two links, and nothing half-written
  // The same file behind standard output, as >> notes.txt makes it.
  Outcome appended = run(line("-"), "/dev/null", ">" + input_);
  EXPECT_EQ(appended.status, 1);
  EXPECT_EQ(fileText(input_), before);
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputOperandTest, ::testing::ValuesIn(kWriters),
                         [](const auto& test) { return test.param.name; });

}  // namespace

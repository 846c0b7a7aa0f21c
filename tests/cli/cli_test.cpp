// The mervalo command as a user meets it: exit statuses, messages on stderr, files written
// whole or not at all, and the screen printed by `screen`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "converter/builder.h"
#include "converter/document_file.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mervalo-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs mervalo with `arguments` (already quoted for the shell).
  Outcome run(const std::string& arguments) {
    fs::path out = dir_ / "stdout";
    fs::path err = dir_ / "stderr";
    std::string command = std::string(MERVALO_BINARY) + " " + arguments + " >" + out.string() +
                          " 2>" + err.string() + " </dev/null";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  }

  // The files in the test's directory other than the captured output.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name != "stdout" && name != "stderr") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(CliTest, BuildWritesTheExecutableTheConverterMakes) {
  fs::path input = write("notes.txt", "one\r\ntwo\n");
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "NOTES.EXE").string());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string expected;
  {
    std::vector<uint8_t> bytes = readWholeFile(input.string());
    std::vector<uint8_t> exe = buildFromText(bytes, input.string(), DocumentOptions{});
    expected.assign(exe.begin(), exe.end());
  }
  EXPECT_EQ(slurp(dir_ / "NOTES.EXE"), expected);
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"NOTES.EXE", "notes.txt"}));
}

TEST_F(CliTest, BadInputLeavesNoOutputAndSaysWhere) {
  fs::path input = write("notes.txt", "fine\nnot € fine\n");
  fs::path output = dir_ / "NOTES.EXE";
  Outcome outcome = run("build " + input.string() + " -o " + output.string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("notes.txt: line 2, column 5"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(CliTest, AFailedBuildKeepsTheOldOutput) {
  fs::path output = write("NOTES.EXE", "the executable of yesterday");
  fs::path input = write("notes.txt", std::string(70000, 'x'));
  Outcome outcome = run("build " + input.string() + " -o " + output.string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("bytes too large"), std::string::npos) << outcome.err;
  EXPECT_EQ(slurp(output), "the executable of yesterday");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"NOTES.EXE", "notes.txt"}));
}

TEST_F(CliTest, AnOutputThatCannotBeWrittenIsReported) {
  fs::path input = write("notes.txt", "text\n");
  Outcome outcome = run("build " + input.string() + " -o " + (dir_ / "no/such/dir/X.EXE").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
}

struct UsageCase {
  std::string arguments;
  int status;
  std::string message;  // part of stderr
};

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, ExplainsWhatIsWrong) {
  Outcome outcome = run(GetParam().arguments);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliUsageTest,
    ::testing::Values(
        UsageCase{"", 2, "usage: mervalo"}, UsageCase{"frobnicate", 2, "unknown verb 'frobnicate'"},
        UsageCase{"build", 2, "give one INPUT file"}, UsageCase{"build a.txt", 2, "-o OUTPUT"},
        UsageCase{"build a.txt -o", 2, "-o needs a value"},
        UsageCase{"build a.txt -o x --colour", 2, "unknown option --colour"},
        UsageCase{"build /no/such.txt -o x", 1, "/no/such.txt: No such file"},
        UsageCase{"build /dev/null -o x --title " + std::string(81, 'T'), 1, "at most 80"},
        UsageCase{"screen", 2, "give one FILE"},
        UsageCase{"screen a.txt --keys Dwn", 2, "unknown key 'Dwn'"},
        UsageCase{"view a.txt", 2, "standard output is not a terminal"}));

TEST_F(CliTest, HelpGoesToStandardOutput) {
  for (const char* arguments : {"help", "--help", "build --help", "screen --help", "view --help"}) {
    Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments;
    EXPECT_NE(outcome.out.find("usage: mervalo"), std::string::npos) << arguments;
    EXPECT_EQ(outcome.err, "") << arguments;
  }
}

TEST_F(CliTest, ScreenPrintsTextAttributesAndCursor) {
  fs::path input = write("short.txt", "~1fHello\n");
  Outcome outcome = run("screen " + input.string() + " --keys 'Down Esc' --attrs");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> lines;
  std::istringstream in(outcome.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[1].substr(0, 6), "Hello ");
  auto repeated = [](const std::string& hex) {
    std::string row;
    for (int k = 0; k < 80; ++k) row += hex;
    return row;
  };
  EXPECT_EQ(lines[25], repeated("0F")) << "the title row";
  EXPECT_EQ(lines[26].substr(0, 10), "1F1F1F1F1F");
  EXPECT_EQ(lines[49], repeated("07")) << "the status row, blanked by Esc";
  EXPECT_EQ(lines[50], "23 0");
}

TEST_F(CliTest, ScreenReadsAKeyScriptFromAFile) {
  fs::path input = write("long.txt", std::string(30, 'a') + "\nb\nc\n");
  fs::path script = write("keys", "# scroll right once\nRight\n");
  Outcome outcome = run("screen " + input.string() + " --keys @" + script.string());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1, 10), "aaaaaaaaaa");
  EXPECT_EQ(outcome.out.find("aaaaaaaaaaa"), std::string::npos) << "shifted by 20 of 30";
}

}  // namespace

TEST_F(CliTest, ScreenWaitingShowsTheOpenPromptInsteadOfTheEnd) {
  fs::path input = write("lines.txt", "one\ntwo\n");
  auto statusRow = [](const std::string& screen) {
    std::istringstream in(screen);
    std::string line;
    for (int row = 0; row <= 24; ++row) std::getline(in, line);
    return line;
  };
  Outcome waiting = run("screen " + input.string() + " --keys 'N 7' --waiting --attrs");
  ASSERT_EQ(waiting.status, 0) << waiting.err;
  EXPECT_EQ(statusRow(waiting.out).substr(0, 20), "Enter line number: 7");
  EXPECT_NE(waiting.out.find("\n24 20\n"), std::string::npos) << "the cursor behind the 7";

  Outcome ended = run("screen " + input.string() + " --keys 'N 7'");
  ASSERT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(statusRow(ended.out), std::string(80, ' ')) << "the status row, blanked by Esc";
}

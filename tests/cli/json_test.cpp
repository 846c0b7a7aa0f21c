// --json as scripts read it: always one valid JSON document, whatever bytes the names and
// texts hold, and the same exit status as the verb's plain output.
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/cli_fixture.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct JsonCase {
  std::string arguments;  // run in the test's directory; NAME is replaced by the file's name
  std::string file;       // the name the file is made under, or empty for none
  int status;
  std::string shown;  // the name the JSON gives
  friend std::ostream& operator<<(std::ostream& out, const JsonCase& c) {
    return out << c.arguments;
  }
};

class JsonTest : public CliTest, public ::testing::WithParamInterface<JsonCase> {
 protected:
  Outcome runHere(std::string arguments, const std::string& name) {
    arguments.replace(arguments.find("NAME"), 4, "'" + name + "'");
    return runShell("cd " + dir_.string() + " &&", arguments);
  }
};

// A byte that is no UTF-8, in a file's name, is shown as U+FFFD wherever the name stands;
// the exit status is the one the verb gives for the file all the same.
TEST_P(JsonTest, IsValidJsonWithTheVerbsExitStatus) {
  const JsonCase& c = GetParam();
  std::string name = c.file.empty() ? "\xFF-missing.txt" : c.file;
  if (!c.file.empty()) write(c.file, "a\tb\n");
  Outcome outcome = runHere(c.arguments, name);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  nlohmann::json parsed;
  ASSERT_NO_THROW(parsed = nlohmann::json::parse(outcome.out)) << outcome.out;
  const nlohmann::json& record = parsed.contains("files") ? parsed["files"][0] : parsed;
  EXPECT_EQ(record["file"], c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonTest,
    ::testing::Values(JsonCase{"check --json NAME", "", 2, kReplacement + "-missing.txt"},
                      JsonCase{"check --json NAME", "w\xFF.txt", 1, "w" + kReplacement + ".txt"},
                      JsonCase{"check --json NAME", "\xC3.txt", 1, kReplacement + ".txt"},
                      JsonCase{"info --json NAME", "", 1, kReplacement + "-missing.txt"},
                      JsonCase{"info --json NAME", "w\xFF.txt", 0, "w" + kReplacement + ".txt"}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

// A usage error is the same with --json as without: exit status 2 and the same words, and
// no document on standard output.
TEST_F(CliTest, AUsageErrorIsTheSameWithJson) {
  fs::path input = write("in.txt", "text\n");
  for (std::string verb : {"info", "check"}) {
    for (std::string wrong : {"--encoding FOO", "--cp437 --encoding LATIN1"}) {
      std::string arguments = verb + " " + wrong + " " + input.string();
      Outcome plain = run(arguments);
      Outcome json = run(arguments + " --json");
      EXPECT_EQ(plain.status, 2) << arguments;
      EXPECT_EQ(json.status, 2) << arguments;
      EXPECT_EQ(json.err, plain.err) << arguments;
      EXPECT_EQ(json.out, "") << arguments;
    }
  }
}

}  // namespace

// The option table is the command line: every row is taken by its verbs and refused by the
// others, and every help text says what the table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/option_table.h"
#include "platform/host/keyboard.h"
#include "tests/cli/cli_fixture.h"

namespace {

// A command line that `verb` takes, with `row` given once.
std::vector<std::string> lineWith(const VerbRow& verb, const OptionRow& row) {
  // Each command line built here has this one operand, and the first test expects it back alone,
  // so a value that its option failed to consume would show up as a second operand.
  std::vector<std::string> args = {"notes.txt"};
  for (const OptionRow& other : optionTable()) {
    // Rows are compared by address, so `row` must be an element of the table walked here, not a
    // copy. A copy of a required row would be added here and again below, and an option given
    // twice is a usage error.
    if ((other.requiredBy & verb.bit) && &other != &row) {
      args.insert(args.end(), {std::string(other.name), "x"});
    }
  }
  args.emplace_back(row.name);
  if (row.kind == ValueKind::choice) {
    // Choices are separated by blanks and the first is used; with a single choice find gives npos
    // and substr takes the whole text.
    args.emplace_back(row.choices.substr(0, row.choices.find(' ')));
  } else if (row.kind == ValueKind::line || row.kind == ValueKind::tabStop) {
    // 12 lies inside the 1 to 9999 that --line takes, where the word "value" would be refused.
    args.emplace_back("12");
  } else if (row.kind != ValueKind::none) {
    // An option of kind none gets no word after it, since that word would be read as another
    // operand.
    args.emplace_back("value");
  }
  return args;
}

TEST(OptionTableTest, EveryRowIsTakenByItsVerbsAndRefusedByTheOthers) {
  for (const OptionRow& row : optionTable()) {
    for (const VerbRow& verb : verbTable()) {
      std::vector<std::string> args = lineWith(verb, row);
      if (row.verbs & verb.bit) {
        ParsedArguments parsed(verb, args);
        EXPECT_TRUE(parsed.has(row.id)) << verb.name << " " << row.name;
        EXPECT_EQ(parsed.operands(), std::vector<std::string>{"notes.txt"}) << verb.name;
      } else if (!findOption(verb, row.name)) {
        // A verb may have a row of its own under the same name; then the word is legal for it and
        // neither branch applies. Otherwise the foreign option is the fault, as lineWith has
        // supplied what the verb requires.
        EXPECT_THROW(ParsedArguments(verb, args), UsageError) << verb.name << " " << row.name;
      }
    }
  }
}

TEST(OptionTableTest, AnAliasIsTheSameOptionAndAValueMayFollowAnEqualsSign) {
  const VerbRow& build = *findVerb("build");
  ParsedArguments shortName(build, {"a.txt", "-o", "A.EXE"});
  ParsedArguments longName(build, {"--output=A.EXE", "a.txt"});
  ParsedArguments afterDashes(build, {"-o", "A.EXE", "--", "-a.txt"});
  EXPECT_EQ(shortName.value(Option::output), "A.EXE");
  EXPECT_EQ(longName.value(Option::output), "A.EXE");
  EXPECT_EQ(afterDashes.operands(), std::vector<std::string>{"-a.txt"});
  ParsedArguments stdinOperand(build, {"-", "-o", "-"});
  EXPECT_EQ(stdinOperand.operands(), std::vector<std::string>{"-"});
  EXPECT_EQ(stdinOperand.value(Option::output), "-");
}

// +120 is --line 120, as less takes it, wherever it stands before "--".
TEST(OptionTableTest, AGluedValueIsItsOption) {
  const VerbRow& view = *findVerb("view");
  EXPECT_EQ(ParsedArguments(view, {"a.txt", "+120"}).value(Option::line), "120");
  EXPECT_EQ(ParsedArguments(view, {"+7", "a.txt"}).operands(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ParsedArguments(view, {"--", "+7"}).operands(), std::vector<std::string>{"+7"});
  // 0 and 10000 lie just outside the range, x is neither a number, G nor /TEXT, and -3 is the word
  // after --line, which counts as its value despite the dash.
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"a.txt", "+0"}, {"a.txt", "+10000"}, {"a.txt", "+x"}, {"a.txt", "--line", "-3"}}) {
    EXPECT_THROW(ParsedArguments(view, wrong), UsageError) << wrong.back();
  }
  EXPECT_THROW(ParsedArguments(*findVerb("screen"), {"a.txt", "+12"}), UsageError)
      << "only view opens at a line";
}

// How the words of a command line are read: where a value ends and the next option begins,
// what is an operand, and which of several faults is the one reported.
struct WordsCase {
  std::string_view verb;
  // The cases fix how dashes are read. After -q the rest of the word gets a dash back in front:
  // -qx leaves -x, and -q-json leaves --json. An option that needs a value takes the next word
  // whatever it looks like, also after an empty "--title=". Words such as -5, -!x and --- are
  // operands.
  std::vector<std::string> args;
  std::string expected;  // the operands and each option given, or the message of the fault
};

// "operands: a.txt | --output=A.EXE --pack=" for what `parsed` holds.
std::string readBack(const VerbRow& verb, const ParsedArguments& parsed) {
  std::string out = "operands:";
  for (const std::string& operand : parsed.operands()) out += " " + operand;
  out += " |";
  // Options come out in table order, not in the order given: "+G --rows 24" reads back as
  // "--rows=24 --line=G". An option without a value still has to yield an empty one here, hence
  // "--pack=".
  for (const OptionRow& row : optionTable()) {
    if ((row.verbs & verb.bit) && parsed.has(row.id)) {
      out += " " + std::string(row.name) + "=" + *parsed.value(row.id);
    }
  }
  return out;
}

// With several faults on one line, the kind decides which is said, not the position. The cases set
// this order: a missing value, then an option given twice, an unknown option, a bad value, and
// last the number of operands. So "--nope --pack --pack -o" reports -o, and "a.txt b.txt --rows 26
// +0" reports --rows, the first of its two bad values.
TEST(OptionTableTest, WordsAreReadAsTheyAreMeantAndTheFirstFaultIsSaid) {
  const std::vector<WordsCase> cases = {
      {"build", {"a.txt", "-oA.EXE"}, "operands: a.txt | --output=A.EXE"},
      {"build", {"a.txt", "-o", "--pack"}, "operands: a.txt | --output=--pack"},
      {"build", {"-o", "x", "--title=", "T", "a.txt"}, "operands: a.txt | --output=x --title=T"},
      {"build", {"-o", "x", "--title=a=b", "a.txt"}, "operands: a.txt | --output=x --title=a=b"},
      {"build", {"-o", "x", "-5"}, "operands: -5 | --output=x"},
      {"build", {"-o", "x", "-!x"}, "operands: -!x | --output=x"},
      {"build", {"-o", "x", "---"}, "operands: --- | --output=x"},
      {"build", {"-o", "x", "a.txt", "--pack="}, "operands: a.txt | --output=x --pack="},
      {"build", {"-o", "x", "--", "--pack"}, "operands: --pack | --output=x"},
      {"build", {"-o", "x", "--", "--"}, "operands: -- | --output=x"},
      {"check", {"-q", "a.txt", "b.txt"}, "operands: a.txt b.txt | --quiet="},
      {"check", {"-qx", "a.txt"}, "unknown option -x"},
      {"check", {"-q-json", "a.txt"}, "operands: a.txt | --json= --quiet="},
      {"build", {"a.txt", "-o", "x", "--pack=x"}, "--pack takes no value"},
      {"check", {"a.txt", "-q", "--quiet=x"}, "--quiet takes no value"},
      {"build", {"a.txt", "--nope", "--pack", "--pack", "-o"}, "-o needs a value"},
      {"build", {"a.txt", "--nope", "--pack", "-o", "x", "--pack"}, "--pack is given twice"},
      {"build", {"a.txt", "--output", "x", "-o", "y"}, "-o is given twice"},
      {"build", {"a.txt", "--rows", "24", "-o", "x"}, "--rows is an option of view, not of build"},
      {"view", {"a.txt", "--rows", "26", "--nope"}, "unknown option --nope"},
      {"view",
       {"a.txt", "--rows", "24", "+0"},
       "+LINE and --line take a line number from 1 to 9999, G or /TEXT, not '0'"},
      {"view", {"a.txt", "+G", "--rows", "24"}, "operands: a.txt | --rows=24 --line=G"},
      {"view", {"a.txt", "+/needle here"}, "operands: a.txt | --line=/needle here"},
      {"view",
       {"a.txt", "--line", "/"},
       "+LINE and --line take a line number from 1 to 9999, G or /TEXT, not '/'"},
      {"view",
       {"a.txt", "+g"},
       "+LINE and --line take a line number from 1 to 9999, G or /TEXT, not 'g'"},
      {"view", {"a.txt", "b.txt", "--rows", "26", "+0"}, "--rows takes 24 or 25"},
      {"build", {"a.txt", "b.txt"}, "give one FILE (2 were given)"},
  };
  for (const WordsCase& c : cases) {
    // The result is dereferenced unchecked, so a new case must name a verb that is in the table.
    const VerbRow& verb = *findVerb(c.verb);
    std::string got;
    try {
      // A fault is thrown while the arguments are being constructed, so readBack runs only for a
      // line that was accepted.
      got = readBack(verb, ParsedArguments(verb, c.args));
    } catch (const UsageError& error) {
      got = error.what();
    }
    EXPECT_EQ(got, c.expected) << c.verb << " " << ::testing::PrintToString(c.args);
  }
}

TEST(OptionTableTest, ANameANeighbourLetterAwayIsSuggested) {
  std::vector<std::string> verbs = {"build", "view", "screen", "html", "extract", "info"};
  // The near misses are two letters swapped (biuld), one left out (scren) and one too many
  // (--tittle).
  EXPECT_EQ(nearestName("biuld", verbs), "build");
  EXPECT_EQ(nearestName("scren", verbs), "screen");
  EXPECT_EQ(nearestName("frobnicate", verbs), std::nullopt);
  EXPECT_EQ(nearestName("--tittle", {"--title", "--text", "--cp437"}), "--title");
  EXPECT_EQ(nearestName("--colour", {"--title", "--text", "--cp437"}), std::nullopt);
}

// The key names screen's help gives as examples are names a script may use: the line of
// names, and the other names keys go by.
TEST(OptionTableTest, TheKeysScreensHelpNamesAreKeys) {
  std::string_view details = findVerb("screen")->details;
  // Steps back from the phrase to the start of its line; were it on the first line, rfind would
  // give npos and adding 1 would wrap to 0.
  size_t line = details.rfind('\n', details.find("keys by name")) + 1;
  // The names end at the next double blank. The search starts two characters in, or the line's own
  // indent would be found: in "  A B  keys" it finds position 5 and keeps "  A B".
  std::string_view named = details.substr(line, details.find("  ", line + 2) - line);
  size_t too = details.find("too: ") + 5;
  // A copy, because the commas are overwritten with blanks before the words are split.
  std::string others(details.substr(too, details.find(" and the like", too) - too));
  std::replace(others.begin(), others.end(), ',', ' ');
  std::vector<std::string_view> names = words(named);
  std::vector<std::string_view> aliases = words(others);
  // The exact counts guard the slicing above: if the help were reworded and a slice came out
  // empty, the loop below would pass without checking a name. Adding a key to the help means
  // changing them.
  EXPECT_EQ(names.size(), 8u) << named;
  EXPECT_EQ(aliases.size(), 7u) << others;
  names.insert(names.end(), aliases.begin(), aliases.end());
  for (std::string_view name : names) EXPECT_TRUE(keyForName(name)) << name;
}

class HelpTest : public CliTest {
 protected:
  // The options named in a usage text: every word that begins with a dash.
  static std::set<std::string> optionsIn(const std::string& usage) {
    std::set<std::string> names;
    std::istringstream words(usage);
    for (std::string word; words >> word;) {
      size_t start = word.find_first_not_of("[");
      size_t end = word.find_first_of("]", start);
      // "[--pack]" has start 1 and end 7, which leaves the 6 characters of --pack. Without a
      // closing bracket end is npos and substr stops at the end of the word. A word made only of
      // "[" would make substr throw.
      word = word.substr(start, end - start);
      // A lone "-" is an operand, not an option, so it is left out.
      if (word.size() > 1 && word[0] == '-') names.insert(word);
    }
    return names;
  }

  static std::set<std::string> tableOptions(const VerbRow& verb) {
    std::set<std::string> names;
    for (const OptionRow& row : optionTable()) {
      if (!(row.verbs & verb.bit)) continue;
      std::string all = optionNames(row, " ");
      // Only the first of a row's names is expected in the usage text; the aliases are checked
      // against the full help instead.
      names.insert(all.substr(0, all.find(' ')));
    }
    return names;
  }
};

TEST_F(HelpTest, EachVerbsHelpNamesExactlyTheOptionsItTakes) {
  for (const VerbRow& verb : verbTable()) {
    std::string name(verb.name);
    // The last form shows that -h wins over an unknown option and still exits with 0.
    for (const std::string& asked :
         {name + " --help", name + " -h", "help " + name, name + " x --bogus -h"}) {
      Outcome outcome = run(asked);
      EXPECT_EQ(outcome.status, 0) << asked << outcome.err;
      EXPECT_EQ(outcome.out, verbHelp(verb)) << asked;
    }
    std::string usage = verbUsage(verb);
    // Comparing sets catches both an option the usage omits and one it names wrongly.
    EXPECT_EQ(optionsIn(usage), tableOptions(verb)) << usage;
    for (const OptionRow& row : optionTable()) {
      if (!(row.verbs & verb.bit)) continue;
      std::string entry = "  " + optionNames(row);
      EXPECT_NE(verbHelp(verb).find(entry), std::string::npos) << name << ": " << entry;
    }
  }
}

TEST_F(HelpTest, TheCommandsHelpListsEveryVerbAndEveryRowWithItsVerbs) {
  Outcome outcome = run("help");
  ASSERT_EQ(outcome.status, 0);
  for (const VerbRow& verb : verbTable()) {
    // The blank after the name keeps a verb from matching a longer one that begins with the same
    // letters.
    size_t begin = outcome.out.find("\n  mervalo " + std::string(verb.name) + " ");
    ASSERT_NE(begin, std::string::npos) << verb.name;
    // A verb's usage may run over several lines, up to the next verb or the blank line that closes
    // the list. The last verb has no successor, so that find gives npos and min picks the blank
    // line.
    size_t end =
        std::min(outcome.out.find("\n  mervalo ", begin + 1), outcome.out.find("\n\n", begin));
    EXPECT_EQ(optionsIn(outcome.out.substr(begin, end - begin)), tableOptions(verb)) << verb.name;
  }
  for (const OptionRow& row : optionTable()) {
    std::string entry = "  " + optionNames(row);
    size_t at = outcome.out.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    EXPECT_NE(outcome.out.find("(" + verbNames(row.verbs) + ")", at), std::string::npos) << entry;
  }
  EXPECT_EQ(run("--help").out, outcome.out);
  EXPECT_EQ(run("-h").out, outcome.out);
}

TEST_F(HelpTest, VersionIsTheProjects) {
  Outcome outcome = run("--version");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "mervalo " + std::string(toolVersion()) + "\n");
  // The check above compares the tool with its own toolVersion(), so only this literal pins the
  // number; it has to change with each new version.
  EXPECT_EQ(toolVersion(), "2.3");
}

}  // namespace

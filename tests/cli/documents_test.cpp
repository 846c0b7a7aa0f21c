// The man page, the bash completion and README say what the option table says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/option_table.h"
#include "tests/cli/cli_fixture.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `command` prints on stdout and stderr together.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A name as the man page's source writes it, its dashes escaped.
std::string roffName(std::string_view name) {
  std::string out;
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

std::string sectionOf(const std::string& page, const std::string& verb) {
  size_t begin = page.find(".SS " + verb + "\n");
  size_t end = std::min(page.find("\n.SS ", begin + 1), page.find("\n.SH ", begin + 1));
  return begin == std::string::npos ? "" : page.substr(begin, end - begin);
}

TEST(ManPageTest, EachVerbsSectionHoldsExactlyTheOptionsItTakes) {
  std::string page = fileText(MERVALO_MAN_PAGE);
  ASSERT_FALSE(page.empty());
  for (const VerbRow& verb : verbTable()) {
    std::string section = sectionOf(page, std::string(verb.name));
    ASSERT_FALSE(section.empty()) << verb.name;
    for (const OptionRow& row : optionTable()) {
      bool listed = section.find(".B" + std::string(row.value.empty() ? " " : "I \"") +
                                 roffName(optionNames(row))) != std::string::npos;
      bool sameNameElsewhere = !(row.verbs & verb.bit) && findOption(verb, row.name);
      if (sameNameElsewhere) continue;  // extract's --cp437 is a row of its own
      EXPECT_EQ(listed, (row.verbs & verb.bit) != 0) << verb.name << " " << row.name;
    }
  }
  for (std::string heading :
       {"SYNOPSIS", "DESCRIPTION", "VERBS", "OPTIONS", "KEYS", "EXIT STATUS"}) {
    EXPECT_NE(page.find(".SH " + heading + "\n"), std::string::npos) << heading;
  }
  EXPECT_NE(page.find("mervalo " + std::string(toolVersion())), std::string::npos);
}

TEST(ManPageTest, FormatsWithoutAWarningAndShowsTheKeysAndStatuses) {
  std::string warnings = outputOf("groff -man -Tutf8 -ww -z " + std::string(MERVALO_MAN_PAGE));
  EXPECT_EQ(warnings, "");
  std::string shown = outputOf("MANWIDTH=120 man -l " + std::string(MERVALO_MAN_PAGE));
  for (const char* text : {"PgUp, PgDn", "F1 ... F10", "Esc           end", "2   the command line",
                           "(build, html, extract)"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  // A justified line may take any of its blanks wider, whatever the text above it says.
  std::regex synopsis("mervalo +screen +FILE");
  EXPECT_TRUE(std::regex_search(shown, synopsis)) << shown;
}

// What bash offers for the command line `words`, the last one being completed.
std::string completed(const std::string& words) {
  std::string script = "source " + std::string(MERVALO_COMPLETION) + "; COMP_WORDS=(" + words +
                       "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _mervalo; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
  // Through the environment, so that no shell quoting stands between the script and bash.
  ::setenv("MERVALO_COMPLETION_SCRIPT", script.c_str(), 1);
  return outputOf("cd " + std::string(MERVALO_FIXTURES) +
                  " && bash -c \"$MERVALO_COMPLETION_SCRIPT\"");
}

TEST(CompletionTest, OffersTheVerbsTheirOptionsTheirWordsAndFiles) {
  EXPECT_EQ(completed("mervalo bu"), "build ");
  EXPECT_EQ(completed("mervalo help sc"), "screen ");
  EXPECT_EQ(completed("mervalo view --rows ''"), "24 25 ");
  EXPECT_EQ(completed("mervalo build --title ''"), " ");
  EXPECT_EQ(completed("mervalo build all_c"), "all_colours.txt ");
  EXPECT_EQ(completed("mervalo html x -o all_c"), "all_colours.txt ");
  for (const VerbRow& verb : verbTable()) {
    std::set<std::string> names = {"--help"};
    for (const OptionRow& row : optionTable()) {
      if (row.verbs & verb.bit) names.insert(std::string(row.name));
    }
    std::string expected;
    for (const std::string& name : names) expected += name + " ";
    EXPECT_EQ(completed("mervalo " + std::string(verb.name) + " --"), expected) << verb.name;
  }
}

// README names options of other programs too, in its development section.
const std::set<std::string> kOtherPrograms = {"--asyncify", "--build",  "--gtest_filter",
                                              "--install",  "--target", "--test-dir"};

TEST(ReadmeTest, NamesOnlyOptionsOfTheTableAndEachWithAVerbThatTakesIt) {
  std::string readme = fileText(MERVALO_README);
  ASSERT_FALSE(readme.empty());
  std::set<std::string> known = {"--help", "--version"};
  for (const OptionRow& row : optionTable()) known.insert(std::string(row.name));
  std::regex option("--[a-z][a-z0-9_-]*");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), option);
       it != std::sregex_iterator(); ++it) {
    std::string name = it->str();
    EXPECT_TRUE(known.count(name) || kOtherPrograms.count(name)) << name;
  }
  // A command line of README: "mervalo VERB ..." uses only the options VERB takes.
  std::regex command("mervalo ([a-z]+) ([^\\n`]*)");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), command);
       it != std::sregex_iterator(); ++it) {
    const VerbRow* verb = findVerb((*it)[1].str());
    if (!verb) continue;
    std::string rest = (*it)[2].str();
    rest = rest.substr(0, rest.find("  "));  // the command, not the words beside it
    rest = std::regex_replace(rest, std::regex("'[^']*'|\"[^\"]*\""), "value");
    std::istringstream words(rest);
    for (std::string word; words >> word;) {
      word = word.substr(0, word.find('='));
      if (word.rfind("-", 0) == 0 && word.size() > 1) {
        EXPECT_TRUE(findOption(*verb, word) || word == "--help") << it->str();
      }
    }
  }
}

}  // namespace

// The man page, the bash completion and README say what the option table says.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/option_table.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/bytes.h"

namespace {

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

// view --help and the man page's view section list less's keys as --less-keys takes them.
TEST(ManPageTest, ViewsHelpAndSectionListLesssKeys) {
  std::string page = fileText(MERVALO_MAN_PAGE);
  std::string section = sectionOf(page, "view");
  std::string help = outputOf(std::string(MERVALO_BINARY) + " view --help");
  for (std::string_view keys :
       {"e j Enter Ctrl-E Ctrl-N", "f Space Ctrl-F Ctrl-V", "d Ctrl-D u Ctrl-U", "/TEXT ?TEXT",
        "n N Esc-n Esc-N", "Esc-u", "m LETTER  ' LETTER", "= Ctrl-G", "q Q :q :Q ZZ"}) {
    EXPECT_NE(help.find("  " + std::string(keys) + " "), std::string::npos) << keys;
    EXPECT_NE(section.find(roffName(keys)), std::string::npos) << keys;
  }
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
  for (std::string heading : {"SYNOPSIS", "DESCRIPTION", "VERBS", "OPTIONS", "KEYS", "EXIT STATUS",
                              "EXAMPLES", "ENVIRONMENT", "FILES", "SEE ALSO"}) {
    EXPECT_NE(page.find(".SH " + heading + "\n"), std::string::npos) << heading;
  }
  EXPECT_NE(page.find("mervalo " + std::string(toolVersion())), std::string::npos);
}

TEST(ManPageTest, FormatsWithoutAWarningAndShowsTheKeysAndStatuses) {
  std::string warnings = outputOf("groff -man -Tutf8 -ww -z " + std::string(MERVALO_MAN_PAGE));
  EXPECT_EQ(warnings, "");
  std::string shown = outputOf("MANWIDTH=120 man -l " + std::string(MERVALO_MAN_PAGE));
  for (const char* text :
       {"PgUp, PgDn", "F1 ... F10", "Esc           end", "2   the command line",
        "(build, html, extract)", "TERM is the terminal type", "SOURCE_DATE_EPOCH, where set",
        "LANG, LC_ALL and LC_CTYPE are not read", "/usr/share/consolefonts/default8x16.psf.gz",
        "iconv(1)", "mervalo view notes.txt | head"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  // A justified line may take any of its blanks wider, whatever the text above it says.
  std::string single;
  for (char c : shown) {
    if (c != ' ' || single.empty() || single.back() != ' ') single += c;
  }
  EXPECT_NE(single.find("mervalo screen FILE"), std::string::npos) << shown;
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
  // iconv's names, typed in any case.
  EXPECT_EQ(completed("mervalo build --encoding windows-125"),
            "WINDOWS-1250 WINDOWS-1251 WINDOWS-1252 WINDOWS-1253 WINDOWS-1254 WINDOWS-1255 "
            "WINDOWS-1256 WINDOWS-1257 WINDOWS-1258 ");
  EXPECT_NE(completed("mervalo check --encoding UTF-16").find("UTF-16 UTF-16BE UTF-16LE "),
            std::string::npos);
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

// The options README names: every "--" and a lower-case letter, to the word's end.
std::vector<std::string> optionsNamed(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    if (at + 2 >= text.size() || !std::islower(static_cast<unsigned char>(text[at + 2]))) continue;
    size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-", at + 2);
    names.push_back(text.substr(at, end - at));
  }
  return names;
}

// README's command lines: "mervalo VERB ..." up to the line's or the code span's end, or
// the two spaces before the words beside it; quoted values as one word.
std::vector<std::pair<std::string, std::vector<std::string>>> commandLines(
    const std::string& text) {
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  for (size_t at = text.find("mervalo "); at != std::string::npos;
       at = text.find("mervalo ", at + 1)) {
    size_t end = std::min({text.find('\n', at), text.find('`', at), text.find("  ", at)});
    std::istringstream words(text.substr(at + 8, end - at - 8));
    std::string verb;
    words >> verb;
    std::vector<std::string> rest;
    for (std::string word; words >> word;) {
      if (word[0] == '\'' || word[0] == '"') {
        while (words && word.back() != word[0]) {
          std::string more;
          words >> more;
          word += " " + more;
        }
        word = "value";
      }
      rest.push_back(word);
    }
    lines.emplace_back(verb, rest);
  }
  return lines;
}

TEST(ReadmeTest, NamesOnlyOptionsOfTheTableAndEachWithAVerbThatTakesIt) {
  std::string readme = fileText(MERVALO_README);
  ASSERT_FALSE(readme.empty());
  std::set<std::string> known = {"--help", "--version"};
  for (const OptionRow& row : optionTable()) known.insert(std::string(row.name));
  for (const std::string& name : optionsNamed(readme)) {
    EXPECT_TRUE(known.count(name) || kOtherPrograms.count(name)) << name;
  }
  for (const auto& [verbName, words] : commandLines(readme)) {
    const VerbRow* verb = findVerb(verbName);
    if (!verb) continue;
    for (std::string word : words) {
      word = word.substr(0, word.find('='));
      if (word.size() > 1 && word[0] == '-') {
        EXPECT_TRUE(findOption(*verb, word) || word == "--help") << verbName << " " << word;
      }
    }
  }
}

}  // namespace

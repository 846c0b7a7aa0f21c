// The one form every problem of an input is written in.
#include "converter/diagnostic.h"

#include <gtest/gtest.h>

namespace {

TEST(Diagnostic, IsWrittenAsCompilersWriteIt) {
  EXPECT_EQ(formatDiagnostic("a.txt", {3, 14, Severity::error, "bad"}), "a.txt:3:14: error: bad");
  EXPECT_EQ(formatDiagnostic("a.txt", {1, 1, Severity::warning, "odd"}), "a.txt:1:1: warning: odd");
  EXPECT_EQ(formatDiagnostic("a.txt", {0, 0, Severity::note, "fine"}), "a.txt: note: fine")
      << "about the input as a whole: no place";
}

TEST(Diagnostic, SortsByPlaceKeepingTheOrderAtOnePlace) {
  std::vector<Diagnostic> list = {{2, 1, Severity::warning, "c"},
                                  {1, 9, Severity::error, "b"},
                                  {2, 1, Severity::error, "d"},
                                  {0, 0, Severity::note, "a"},
                                  {1, 2, Severity::warning, "a2"}};
  sortByPlace(list);
  std::string order;
  for (const Diagnostic& d : list) order += d.message + " ";
  EXPECT_EQ(order, "a2 b c d a ");
}

// Of a kind, five records in full, then one at the sixth's place that counts the rest with
// the first and last line they stand in, as grave as the gravest of them; records of no kind
// and other kinds keep their places.
TEST(Diagnostic, GroupsRepeatedRecordsPastAHandful) {
  std::vector<Diagnostic> list;
  for (int line = 1; line <= 9; ++line) {
    list.push_back({line, 2, line == 8 ? Severity::error : Severity::warning, "tab", "a tab"});
    if (line == 3) list.push_back({3, 5, Severity::note, "alone"});
    if (line == 7) list.push_back({7, 1, Severity::warning, "bell", "a bell"});
  }
  list.push_back({12, 1, Severity::warning, "tab", "a tab"});
  std::string shown;
  for (const Diagnostic& d : groupRepeated(list)) shown += formatDiagnostic("f", d) + "\n";
  EXPECT_EQ(shown,
            "f:1:2: warning: tab\n"
            "f:2:2: warning: tab\n"
            "f:3:2: warning: tab\n"
            "f:3:5: note: alone\n"
            "f:4:2: warning: tab\n"
            "f:5:2: warning: tab\n"
            "f:6:2: error: 5 more of this kind (a tab), from line 6 to line 12\n"
            "f:7:1: warning: bell\n");
  std::vector<Diagnostic> few(list.begin(), list.begin() + 4);
  EXPECT_EQ(groupRepeated(few), few) << "a handful stays as it is";
  std::vector<Diagnostic> oneLine(7, Diagnostic{4, 1, Severity::warning, "sgr", "an SGR"});
  EXPECT_EQ(groupRepeated(oneLine).back().message, "2 more of this kind (an SGR) in line 4");
}

}  // namespace

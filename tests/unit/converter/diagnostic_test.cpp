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

}  // namespace

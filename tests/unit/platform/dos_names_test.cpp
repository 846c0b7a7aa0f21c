// How the backends that stand in for DOS take a name: files, devices, and what DOS refuses.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds tables of byte strings against two functions: takeDosName, which sorts a whole name into
// file, printer, discard, device, directory, blank or refused, and dosPathPart, which gives the
// form one part of a path is stored in. Each table feeds one parameterized test. The bytes go in
// as pointer and length, so code page bytes above 0x7F and control codes reach both functions
// unchanged.
struct NameCase {
  std::string name;
  DosNameKind kind;
  size_t length = 0;   // of what is left once trailing blanks go
  uint8_t detail = 0;  // the printer port, or the refused byte
  friend std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << '"' << c.name << '"';
  }
};

class DosNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DosNameTest, TakesTheNameAsDosDoes) {
  const NameCase& c = GetParam();
  DosName taken = takeDosName(reinterpret_cast<const uint8_t*>(c.name.data()), c.name.size());
  EXPECT_EQ(taken.kind, c.kind);
  EXPECT_EQ(taken.length, c.length);
  // One detail field serves two results, so the kind decides which result must equal it; the other
  // must be zero. For "LPT2." the port is 2 and bad is 0.
  EXPECT_EQ(taken.port, c.kind == DosNameKind::printer ? c.detail : 0);
  EXPECT_EQ(taken.bad, c.kind == DosNameKind::badByte ? c.detail : 0);
}

using K = DosNameKind;

// Device names count here only when they are the whole name: "LPT1.d/x" and "dir/nul" are files,
// and so is "LPT4", since its number is past the printers known.
INSTANTIATE_TEST_SUITE_P(
    Files, DosNameTest,
    ::testing::Values(NameCase{"OUT.TXT", K::file, 7}, NameCase{"OUT.TXT   ", K::file, 7},
                      NameCase{"a long Linux name.text", K::file, 22},
                      NameCase{"sub\\OUT.TXT", K::file, 11}, NameCase{"C:OUT.TXT", K::file, 9},
                      NameCase{"LPT1.d/x", K::file, 8}, NameCase{"dir/nul", K::file, 7},
                      NameCase{"CONFIG.SYS", K::file, 10}, NameCase{"LPT4", K::file, 4},
                      NameCase{".profile", K::file, 8}, NameCase{"\x82t\xE9.txt", K::file, 7}));

// An extension, a colon or blanks before the dot do not hide a device, and case does not matter.
// The length still covers all but trailing blanks: "LPT1 .TXT" is 9, "LPT1 " is 4.
INSTANTIATE_TEST_SUITE_P(
    Devices, DosNameTest,
    ::testing::Values(NameCase{"LPT1", K::printer, 4, 1}, NameCase{"lpt1:", K::printer, 5, 1},
                      NameCase{"LPT1 ", K::printer, 4, 1}, NameCase{"Lpt1.txt", K::printer, 8, 1},
                      NameCase{"LPT1 .TXT", K::printer, 9, 1}, NameCase{"prn", K::printer, 3, 1},
                      NameCase{"LPT2.", K::printer, 5, 2}, NameCase{"NUL", K::discard, 3},
                      NameCase{"nul.txt", K::discard, 7}, NameCase{"CON", K::device, 3},
                      NameCase{"aux:", K::device, 4}, NameCase{"COM4.LOG", K::device, 8},
                      NameCase{"LPT3", K::device, 4}, NameCase{"clock$", K::device, 6}));

// A refused name keeps its length too: "..  " is a directory of length 2, and "*.TXT" has length 5
// with '*' reported as the bad byte.
INSTANTIATE_TEST_SUITE_P(
    Refused, DosNameTest,
    ::testing::Values(NameCase{"", K::blank, 0}, NameCase{"    ", K::blank, 0},
                      NameCase{"*.TXT", K::badByte, 5, '*'}, NameCase{"A?B", K::badByte, 3, '?'},
                      NameCase{"a\"b", K::badByte, 3, '"'}, NameCase{"<in", K::badByte, 3, '<'},
                      NameCase{"out>", K::badByte, 4, '>'}, NameCase{"a|b", K::badByte, 3, '|'},
                      NameCase{"tab\there", K::badByte, 8, '\t'},
                      NameCase{"del\x7f", K::badByte, 4, 0x7F}, NameCase{".", K::directory, 1},
                      NameCase{"..  ", K::directory, 2}, NameCase{"sub\\..", K::directory, 6},
                      NameCase{"sub/", K::directory, 4}, NameCase{"A:", K::directory, 2}));

struct PartCase {
  std::string part;
  std::string stored;  // empty where DOS takes no such name
  friend std::ostream& operator<<(std::ostream& out, const PartCase& c) {
    return out << '"' << c.part << '"';
  }
};

class DosPathPartTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(DosPathPartTest, IsStoredAsDosStoresIt) {
  const PartCase& c = GetParam();
  DosPathPart stored = dosPathPart(reinterpret_cast<const uint8_t*>(c.part.data()), c.part.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.bytes), stored.length), c.stored);
}

// A part is cut to eight bytes and three, then loses the blanks that end its base: "ABC     X.TXT"
// is cut before the X and becomes "ABC.TXT". Only ASCII letters are raised, so \x82 and \xE9 stay.
// ".profile" has no base and gives nothing, though takeDosName calls it a file.
INSTANTIATE_TEST_SUITE_P(
    Parts, DosPathPartTest,
    ::testing::Values(PartCase{"OUT.TXT", "OUT.TXT"}, PartCase{"out.txt", "OUT.TXT"},
                      PartCase{"Sub", "SUB"}, PartCase{"OUT.TXT.", "OUT.TXT"},
                      PartCase{"OUT.", "OUT"}, PartCase{"DOC.TXTPRN", "DOC.TXT"},
                      PartCase{"LONGFILENAME.TXT", "LONGFILE.TXT"},
                      PartCase{"longfilename", "LONGFILE"}, PartCase{"A.B.C", "A.B"},
                      PartCase{"ABC     X.TXT", "ABC.TXT"}, PartCase{"AB .T X", "AB.T X"},
                      PartCase{"\x82t\xE9.txt", "\x82T\xE9.TXT"}, PartCase{".profile", ""},
                      PartCase{"  .TXT", ""}, PartCase{"12345678.123", "12345678.123"}));

}  // namespace

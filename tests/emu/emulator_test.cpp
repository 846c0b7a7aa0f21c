// The real executable under the CPU emulator: it must leave the very screen the host build
// leaves, keep its stack well inside the reserve, and every way a DOS program can go wrong
// must come out as a thrown failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "converter/executable.h"
#include "platform/host/keyboard.h"
#include "platform/host/screen_text.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "tests/support/runs.h"

namespace {

// A single character is typed as that character; anything longer is a key name.
std::vector<uint16_t> keysFor(const std::vector<std::string>& names) {
  std::vector<uint16_t> keys;
  for (const std::string& name : names) {
    auto key = name.size() == 1 ? keyForCharacter(name[0]) : keyForName(name);
    if (!key) throw std::invalid_argument("no key is called " + name);
    keys.push_back(*key);
  }
  return keys;
}

// A colour escape alone on the first line, a line of every kind of markup, then lines far
// wider than the screen whose colour changes out of sight, right of column 80.
std::string colouredLongLines() {
  std::string text = "~1f\n";
  text += "Plain ~~tilde, ~#1marker, ~1g broken, ~z plain, ~4eyellow on red~1f back\n";
  for (int n = 1; n <= 30; ++n) {
    text += "Wide " + std::to_string(n) + std::string(80 + n, '.') + "~2e" + "beyond the edge" +
            std::string(60, '-') + "~1f" + " end\n";
  }
  return text;
}

struct Scenario {
  std::string description;
  std::string document;
  std::vector<std::string> keys;
  friend std::ostream& operator<<(std::ostream& out, const Scenario& s) {
    out << s.description << ", keys:";
    for (const std::string& key : s.keys) out << ' ' << key;
    return out;
  }
};

template <class Case>
std::string descriptionName(const ::testing::TestParamInfo<Case>& info) {
  return caseName(info.param.description);
}

std::string cellText(const Cell& cell) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X/%02X", cell.character, cell.attribute);
  return text;
}

::testing::AssertionResult sameScreen(const CellScreen& host, const CellScreen& emulated) {
  std::string differences;
  int count = 0;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      const Cell& want = host.cell(row, column);
      const Cell& got = emulated.cell(row, column);
      if (want == got || ++count > 10) continue;
      differences += "  row " + std::to_string(row) + " column " + std::to_string(column) +
                     ": host " + cellText(want) + ", emulator " + cellText(got) + "\n";
    }
  }
  CursorPos want = host.cursor();
  CursorPos got = emulated.cursor();
  bool sameCursor = want.row == got.row && want.column == got.column;
  if (count == 0 && sameCursor) return ::testing::AssertionSuccess();
  if (!sameCursor) {
    differences += "  cursor: host " + std::to_string(want.row) + " " +
                   std::to_string(want.column) + ", emulator " + std::to_string(got.row) + " " +
                   std::to_string(got.column) + "\n";
  }
  return ::testing::AssertionFailure() << count << " cells differ (character/attribute)\n"
                                       << differences << "host:\n"
                                       << screenDump(host, true) << "emulator:\n"
                                       << screenDump(emulated, true);
}

// Runs the scenario in both builds and gives the host's result and the emulator's.
std::pair<RunResult, RunResult> runBoth(const Scenario& s) {
  std::vector<uint8_t> executable = executableFor(s.document);
  std::vector<uint16_t> keys = keysFor(s.keys);
  return {runOnHost(executable, keys), runInEmulator(executable, keys)};
}

class HostAndEmulator : public ::testing::TestWithParam<Scenario> {};

TEST_P(HostAndEmulator, LeaveTheSameScreen) {
  auto [host, emulated] = runBoth(GetParam());
  EXPECT_TRUE(sameScreen(host.screen(), emulated.screen()));
  EXPECT_EQ(host.files, emulated.files);
  EXPECT_EQ(host.printed, emulated.printed);
  EXPECT_TRUE(emulated.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, HostAndEmulator,
    ::testing::Values(
        Scenario{"32 lines scrolled every way",
                 numberedLines(32),
                 {"Down", "Down", "Up", "PgDn", "End", "Home", "Right", "Left", "PgUp"}},
        Scenario{"colour escapes and long lines",
                 colouredLongLines(),
                 {"Right", "Right", "Right", "Down", "Up", "PgDn", "Left", "End", "Home"}},
        Scenario{
            "leading colour back on Home", "~1f" + numberedLines(40), {"PgDn", "Down", "Home"}},
        Scenario{
            "go-to-line prompt open when the keys run out", numberedLines(40), {"N", "1", "2"}},
        Scenario{"go to line 5", numberedLines(40), {"N", "5", "Enter"}},
        Scenario{"go-to-line field edited",
                 numberedLines(60),
                 {"N", "1", "2", "Home", "Ins", "3", "Del", "End", "Backspace", "4", "Left",
                  "Right", "Enter"}},
        Scenario{"go-to-line past the end, then left with Esc",
                 numberedLines(40),
                 {"N", "9", "9", "9", "Enter", "N", "2", "Esc"}},
        Scenario{"keys that are no command", numberedLines(30), {"x", "Tab", "F1", "Ins", "Down"}},
        Scenario{"empty document", "", {"Down", "PgDn", "End", "Right", "Up", "Home"}},
        Scenario{"one empty line", "\n", {"Down", "End", "Right"}},
        Scenario{"Esc inside the script", numberedLines(40), {"Down", "Esc", "Down"}}),
    descriptionName<Scenario>);

// The reserve below the stack top must hold twice the deepest use measured here, so the
// runs below go down the deepest paths: the editor under either prompt, a write, scrolls that
// draw an entering line, long lines with colour escapes. (Runs of random keys over these
// documents went no deeper than the editor does.)
TEST(EmulatorStack, DeepestPathsUseAtMostHalfTheReserve) {
  const Scenario deepPaths[] = {
      {"go-to-line field edited every way",
       numberedLines(60),
       {"N", "Ins", "1", "2", "3", "4", "5", "Home", "Del", "Backspace", "Right", "Left", "End",
        "Backspace", "Ins", "6", "Enter"}},
      {"go-to-line prompt open when the keys run out", numberedLines(60), {"N", "Ins", "7"}},
      {"scrolls over long coloured lines",
       colouredLongLines(),
       {"Right", "Down", "Down", "Up", "Up", "PgDn", "PgUp", "End", "Down", "Up", "Home"}},
      {"empty document", "", {"Down", "Up", "N", "1", "Enter"}},
      {"write prompt edited every way, then written",
       numberedLines(60),
       {"T", "Ins", "O", "U", "T", "Home", "Del", "Backspace", "Right", "Left", "X", "Left", "Ins",
        "Y", "Enter"}},
      {"write prompt open when the keys run out", numberedLines(60), {"T", "Ins", "A"}},
  };
  size_t deepest = 0;
  for (const Scenario& s : deepPaths) {
    size_t depth = runInEmulator(executableFor(s.document), keysFor(s.keys)).stackDepth;
    std::cout << "stack depth " << depth << " bytes: " << s << "\n";
    deepest = std::max(deepest, depth);
  }
  ::testing::Test::RecordProperty("deepestStackBytes", static_cast<int>(deepest));
  std::cout << "deepest stack use " << deepest << " bytes of a " << kStackReserve
            << "-byte reserve\n";
  EXPECT_GT(deepest, 0u) << "the stack measure saw no use at all";
  EXPECT_LE(2 * deepest, kStackReserve);
}

// Hand-made programs: a header for `code`, which DOS loads at offset 0x100.
std::vector<uint8_t> programOf(const std::vector<uint8_t>& code) {
  auto header = mzHeader(kHeaderSize + code.size());
  std::vector<uint8_t> file(kHeaderSize + code.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(code.begin(), code.end(), file.begin() + kHeaderSize);
  return file;
}

TEST(EmulatorStack, MeasuresTheBytesWrittenBelowTheTop) {
  const std::vector<uint8_t> threePushes = {
      0x50,        // push ax
      0x50,        // push ax
      0x50,        // push ax
      0xCD, 0x20,  // int 20h
  };
  EXPECT_EQ(runInEmulator(programOf(threePushes), {}).stackDepth, 6u);
}

// The benchmark's measure: instructions and written cells, counted from key read to key read.
TEST(EmulatorProfile, CountsInstructionsAndCellsBetweenKeyReads) {
  const std::vector<uint8_t> code = {
      0xB8, 0x41, 0x09,  // mov ax, 0941h
      0xBB, 0x07, 0x00,  // mov bx, 0007h
      0xB9, 0x03, 0x00,  // mov cx, 3
      0xCD, 0x10,        // int 10h: three cells
      0x31, 0xC0,        // xor ax, ax
      0xCD, 0x16,        // int 16h
      0x90,              // nop
      0xCD, 0x20,        // int 20h
  };
  RunProfile profile = profileInEmulator(programOf(code), {});
  ASSERT_EQ(profile.steps.size(), 2u);
  EXPECT_EQ(profile.steps[0].instructions, 6u);
  EXPECT_EQ(profile.steps[0].cellsWritten, 3u);
  EXPECT_EQ(profile.steps[1].instructions, 2u);
  EXPECT_EQ(profile.steps[1].cellsWritten, 0u);
  EXPECT_TRUE(profile.run.ended);
}

// Prints a "$" string, writes a file, then shows as digits the DOS error codes of an open
// that fails and a create that fails ("X" where a call succeeded).
const std::vector<uint8_t> kFileProgram = {
    0xB4, 0x09,                                // 0100 mov ah, 09h
    0xBA, 0x4D, 0x01,                          // 0102 mov dx, message
    0xCD, 0x21,                                // 0105 int 21h
    0xB4, 0x3C,                                // 0107 mov ah, 3Ch
    0x31, 0xC9,                                // 0109 xor cx, cx
    0xBA, 0x52, 0x01,                          // 010B mov dx, name
    0xCD, 0x21,                                // 010E int 21h
    0x72, 0x10,                                // 0110 jc 0122
    0x89, 0xC3,                                // 0112 mov bx, ax
    0xB4, 0x40,                                // 0114 mov ah, 40h
    0xB9, 0x03, 0x00,                          // 0116 mov cx, 3
    0xBA, 0x5A, 0x01,                          // 0119 mov dx, data
    0xCD, 0x21,                                // 011C int 21h
    0xB4, 0x3E,                                // 011E mov ah, 3Eh
    0xCD, 0x21,                                // 0120 int 21h
    0xB8, 0x02, 0x3D,                          // 0122 mov ax, 3D02h
    0xBA, 0x5D, 0x01,                          // 0125 mov dx, missing
    0xCD, 0x21,                                // 0128 int 21h
    0xE8, 0x0E, 0x00,                          // 012A call report
    0xB4, 0x3C,                                // 012D mov ah, 3Ch
    0x31, 0xC9,                                // 012F xor cx, cx
    0xBA, 0x62, 0x01,                          // 0131 mov dx, empty
    0xCD, 0x21,                                // 0134 int 21h
    0xE8, 0x02, 0x00,                          // 0136 call report
    0xCD, 0x20,                                // 0139 int 20h
    0xB2, 0x58,                                // 013B report: mov dl, "X"
    0x73, 0x05,                                // 013D jnc 0144
    0x88, 0xC2,                                // 013F mov dl, al
    0x80, 0xC2, 0x30,                          // 0141 add dl, "0"
    0x88, 0xD0,                                // 0144 mov al, dl
    0xB4, 0x0E,                                // 0146 mov ah, 0Eh
    0x31, 0xDB,                                // 0148 xor bx, bx
    0xCD, 0x10,                                // 014A int 10h
    0xC3,                                      // 014C ret
    'H',  'i',  '\r', '\n', '$',               // 014D message
    'O',  'U',  'T',  '.',  'T', 'X', 'T', 0,  // 0152 name
    'a',  'b',  'c',                           // 015A data
    'N',  'O',  'N',  'E',  0,                 // 015D missing
    0,                                         // 0162 empty
};

TEST(EmulatorDos, ServesStringsFilesAndFailuresByCarry) {
  RunResult result = runInEmulator(programOf(kFileProgram), {});
  EXPECT_EQ(screenRowText(result.screen(), 0).substr(0, 3), "Hi ");
  EXPECT_EQ(screenRowText(result.screen(), 1).substr(0, 3), "23 ");
  EXPECT_EQ(result.screen().cursor().row, 1);
  EXPECT_EQ(result.screen().cursor().column, 2);
  using Files = std::map<std::string, std::vector<uint8_t>>;
  EXPECT_EQ(result.files, (Files{{"OUT.TXT", {'a', 'b', 'c'}}}));
  EXPECT_TRUE(result.ended);
}

struct Failure {
  std::string description;
  std::vector<uint8_t> code;
  std::string reported;  // a part of the message
  friend std::ostream& operator<<(std::ostream& out, const Failure& f) {
    return out << f.description;
  }
};

class EmulatorFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(EmulatorFailure, IsThrownNamingTheCause) {
  const Failure& f = GetParam();
  try {
    runInEmulator(programOf(f.code), {});
    ADD_FAILURE() << "the run passed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(f.reported), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, EmulatorFailure,
    ::testing::Values(
        Failure{"a hang", {0xEB, 0xFE}, "did not end within 50000000 instructions"},
        Failure{"an unknown vector", {0x90, 0xCD, 0x13}, "unserved INT 13h AX=0000h at 1000:0101"},
        Failure{"an unknown DOS function",
                {0xB8, 0x00, 0x4C, 0xCD, 0x21},
                "unserved INT 21h AX=4C00h at 1000:0103"},
        Failure{"setting the video mode", {0xB8, 0x03, 0x00, 0xCD, 0x10}, "INT 10h AX=0003h"},
        Failure{"the enhanced key read", {0xB4, 0x10, 0xCD, 0x16}, "INT 16h AX=1000h"},
        Failure{"teletype on video page 1",
                {0xB8, 0x41, 0x0E, 0xB7, 0x01, 0xCD, 0x10},
                "INT 10h AX=0E41h at 1000:0105: video page 01h"},
        Failure{"a processor exception", {0x31, 0xC9, 0xF7, 0xF1}, "unserved INT 00h"},
        Failure{"a 32-bit offset above FFFFh",
                {0x66, 0xBB, 0x00, 0x00, 0x01, 0x00, 0x67, 0x8A, 0x03},
                "1-byte read at linear address 20000"},
        Failure{"ESP used with the high word DOS left in it",
                {0x67, 0x8B, 0x04, 0x24},
                "2-byte read at linear address DEAEFFFE"},
        Failure{"a string outside the segment",
                {0x31, 0xC0, 0x8E, 0xD8, 0x31, 0xD2, 0xB4, 0x09, 0xCD, 0x21},
                "a service was handed 0000:0000, outside the program's segment"},
        Failure{"an invalid instruction", {0x0F, 0x0B}, "UC_ERR_INSN_INVALID"},
        Failure{"a jump into free memory", {0xE9, 0x00, 0x40}, "unserved INT 03h"}),
    descriptionName<Failure>);

TEST(EmulatorLoad, RefusesFilesDosWouldNotLoadIntoOneSegment) {
  std::vector<uint8_t> relocated = programOf({0xCD, 0x20});
  relocated[0x06] = 1;
  EXPECT_THROW(runInEmulator(relocated, {}), std::runtime_error);
  std::vector<uint8_t> text = {'M', 'Y', ' ', 't', 'e', 'x', 't'};
  EXPECT_THROW(runInEmulator(text, {}), std::runtime_error);
}

}  // namespace

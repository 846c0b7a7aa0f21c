// The real executable made from the sample document, standard and packed, run under DOSBox's
// BIOS and DOS with scripted keys, against the host build of the viewer on the same executable: the
// screens must agree cell for cell (character and attribute) and in the cursor, and the files and
// printer output T writes byte for byte. This is where the cell screen model and the memory
// drive meet a real implementation of the BIOS and DOS they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "converter/builder.h"
#include "converter/document_file.h"
#include "converter/packing.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/support/runs.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

constexpr const char* kSamplePath = MERVALO_SAMPLE_TXT;
constexpr const char* kKeyFeedPath = MERVALO_KEY_FEED_COM;
constexpr const char* kPrinterCapturePath = MERVALO_PRINTER_CAPTURE_COM;
constexpr size_t kScreenFileSize = 4002;  // video memory, then cursor row and column

// Every run is made with the standard executable and with the packed one, which must behave
// exactly alike.
enum class Form { standard, packed };

std::string formName(Form form) {
  return form == Form::packed ? "Packed" : "Standard";
}

// What `mervalo build docs/sample.txt` writes, or with --pack.
std::vector<uint8_t> sampleExecutable(Form form) {
  std::vector<uint8_t> standard =
      buildFromText(readWholeFile(kSamplePath), kSamplePath, DocumentOptions{});
  return form == Form::packed ? packExecutable(standard) : standard;
}

std::vector<uint8_t> helperProgram(const char* path) {
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error(std::string(path) +
                             " was not built: nasm is missing (scripts/setup installs it)");
  }
  return readWholeFile(path);
}

std::vector<uint8_t> keyFile(const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> bytes;
  for (uint16_t key : keys) {
    bytes.push_back(static_cast<uint8_t>(key));
    bytes.push_back(static_cast<uint8_t>(key >> 8));
  }
  return bytes;
}

// The screens of one run: when the viewer first asked for a key the script does not have
// (none when it never did), and when it ended; and what T wrote: files by DOS name, and the
// printer ports' output as "LPT1" and "LPT2".
struct Screens {
  std::optional<CellScreen> waiting;
  CellScreen ended;
  std::map<std::string, std::vector<uint8_t>> written;
};

Screens hostScreens(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys) {
  RunResult run = runOnHost(executable, keys);
  Screens screens{run.waitingScreen, run.endScreen, run.files};
  screens.written.insert(run.printed.begin(), run.printed.end());
  return screens;
}

CellScreen screenFromFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kScreenFileSize) {
    throw std::runtime_error(name + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                             std::to_string(kScreenFileSize));
  }
  CellScreen screen;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      size_t at = 2 * static_cast<size_t>(row * CellScreen::kColumns + column);
      screen.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      screen.writeCharAttr(bytes[at], bytes[at + 1], 1);
    }
  }
  screen.setCursor(bytes[4000], bytes[4001]);
  return screen;
}

// The files the run itself puts on the drive, and the printer captures by port.
const std::map<std::string, std::string> kRunFiles = {
    {"SAMPLE.EXE", ""}, {"KEYFEED.COM", ""}, {"PRNCAP.COM", ""},     {"KEYS.BIN", ""},
    {"DUMP.BIN", ""},   {"WAIT.BIN", ""},    {"PRINT1.CAP", "LPT1"}, {"PRINT2.CAP", "LPT2"}};

Screens dosboxScreens(const std::vector<uint8_t>& executable, const std::vector<uint16_t>& keys) {
  DosboxJob job;
  job.files = {{"SAMPLE.EXE", executable},
               {"KEYFEED.COM", helperProgram(kKeyFeedPath)},
               {"PRNCAP.COM", helperProgram(kPrinterCapturePath)},
               {"KEYS.BIN", keyFile(keys)}};
  job.commands = {"KEYFEED.COM", "if errorlevel 1 exit", "PRNCAP.COM", "SAMPLE.EXE"};
  DriveFiles files = runDosbox(job);
  if (!files.contains("DUMP.BIN")) {
    throw DosboxError(
        "no DUMP.BIN: KEYFEED.COM did not install, or the viewer did not end with INT 20h");
  }
  Screens screens;
  screens.ended = screenFromFile("DUMP.BIN", files["DUMP.BIN"]);
  if (files.contains("WAIT.BIN")) screens.waiting = screenFromFile("WAIT.BIN", files["WAIT.BIN"]);
  for (const auto& [name, bytes] : files) {
    auto known = kRunFiles.find(name);
    if (known == kRunFiles.end()) {
      screens.written[name] = bytes;
    } else if (!known->second.empty()) {
      screens.written[known->second] = bytes;
    }
  }
  return screens;
}

std::string describeCell(const Cell& cell) {
  std::string text = "'";
  appendUtf8(text, cp437Glyph(cell.character));
  char codes[16];
  snprintf(codes, sizeof codes, "' (%02X) %02X", cell.character, cell.attribute);
  return text + codes;
}

std::string rowDifferences(const CellScreen& host, const CellScreen& dosbox, int row) {
  constexpr int kListed = 12;
  std::string cells;
  int count = 0;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    const Cell& expected = host.cell(row, column);
    const Cell& got = dosbox.cell(row, column);
    if (expected == got) continue;
    if (++count <= kListed) {
      cells += "    column " + std::to_string(column) + ": host " + describeCell(expected) +
               ", DOSBox " + describeCell(got) + "\n";
    }
  }
  if (count == 0) return "";
  if (count > kListed) cells += "    ... " + std::to_string(count) + " cells in all\n";
  return "  row " + std::to_string(row) + ":\n    host   |" + screenRowText(host, row) +
         "|\n    DOSBox |" + screenRowText(dosbox, row) + "|\n    host   " +
         screenRowAttributes(host, row) + "\n    DOSBox " + screenRowAttributes(dosbox, row) +
         "\n" + cells;
}

// Every cell and the cursor where the two screens part, readable in a test log; empty when
// they agree.
std::string differences(const CellScreen& host, const CellScreen& dosbox) {
  std::string out;
  for (int row = 0; row < CellScreen::kRows; ++row) out += rowDifferences(host, dosbox, row);
  CursorPos a = host.cursor();
  CursorPos b = dosbox.cursor();
  if (a.row != b.row || a.column != b.column) {
    out += "  cursor: host " + std::to_string(a.row) + " " + std::to_string(a.column) +
           ", DOSBox " + std::to_string(b.row) + " " + std::to_string(b.column) + "\n";
  }
  return out;
}

void expectSameScreen(const std::string& moment, const CellScreen& host, const CellScreen& dosbox) {
  std::string found = differences(host, dosbox);
  EXPECT_TRUE(found.empty()) << "the screen " << moment << " differs:\n" << found;
}

struct KeyCase {
  std::string name;
  std::string script;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << "keys: " << c.script;
}

class SampleUnderDosbox : public ::testing::TestWithParam<std::tuple<Form, KeyCase>> {};

TEST_P(SampleUnderDosbox, ShowsWhatTheHostBuildShows) {
  const auto& [form, c] = GetParam();
  SCOPED_TRACE("docs/sample.txt, " + formName(form) +
               ", keys: " + (c.script.empty() ? "(none)" : c.script));
  std::vector<uint16_t> keys = parseKeyScript(c.script);
  std::vector<uint8_t> executable = sampleExecutable(form);
  Screens host = hostScreens(executable, keys);
  Screens dosbox = dosboxScreens(executable, keys);
  ASSERT_EQ(dosbox.waiting.has_value(), host.waiting.has_value())
      << "whether the viewer asked for a key past the script";
  if (host.waiting) {
    expectSameScreen("when the viewer asked for a key past the script", *host.waiting,
                     *dosbox.waiting);
  }
  expectSameScreen("when the viewer ended (INT 20h)", host.ended, dosbox.ended);
  EXPECT_EQ(dosbox.written, host.written) << "the files and printer output T wrote";
}

// After the script both builds type Esc until the viewer ends, so a script that leaves a
// prompt open is compared on the open prompt, then after the Esc that closes it and the Esc
// that ends the viewer.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SampleUnderDosbox,
    ::testing::Combine(
        ::testing::Values(Form::standard, Form::packed),
        ::testing::Values(
            KeyCase{"NoKeys", ""}, KeyCase{"EscOnly", "Esc"},
            KeyCase{"Scrolling", "Down Down PgDn Right Up End PgUp Home Left Down*3 Up"},
            KeyCase{"PastTheEdges", "Up PgUp Left x Home End Down PgDn*2 Right*5 End Up*30"},
            KeyCase{"GoToLine", "N \"12\" Enter"},
            KeyCase{"GoToLineEditedAgain", "N \"12\" Enter N Ins \"3\" Enter"},
            KeyCase{"GoToLinePromptOpenAtEnd", "N \"7\""},
            KeyCase{"SearchAndSearchAgain", "F \"the\" Enter C C Right F Enter"},
            KeyCase{"SearchPromptOpenAtEnd", "F \"colour\" Enter F"},
            KeyCase{"Bookmarks", "F3 F2 F3 F1 F9"},
            KeyCase{"WritePromptOpenAtEnd", "T \"OUT.TXT\""},
            KeyCase{"WriteToAMissingDirectory", "T \"NODIR\\\\OUT.TXT\" Enter"},
            KeyCase{"WriteFileThenPrint",
                    "T \"OUT.TXT\" Enter T Home \"LPT1\" Enter T Home \"LPT2\" Enter"})),
    [](const auto& param) {
      return std::get<1>(param.param).name + formName(std::get<0>(param.param));
    });

class SampleFormUnderDosbox : public ::testing::TestWithParam<Form> {};

std::string rowText(const CellScreen& screen, int row, int column, size_t length) {
  return screenRowText(screen, row).substr(static_cast<size_t>(column), length);
}

void expectAttribute(const CellScreen& screen, int row, int from, int to, uint8_t attribute) {
  for (int column = from; column < to; ++column) {
    EXPECT_EQ(screen.cell(row, column).attribute, attribute)
        << "row " << row << " column " << column;
  }
}

// What T writes under a real DOS: the document text as the executable stores it, to a file on
// the drive and to each printer port (captured by PRNCAP.COM), print job after print job.
TEST_P(SampleFormUnderDosbox, WritesTheStoredTextToAFileAndThePrinterPorts) {
  std::vector<uint8_t> text = convertDocument(readWholeFile(kSamplePath), InputEncoding::utf8);
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 5), "~1f\r\n") << "the sample's first line";
  std::vector<uint16_t> keys = parseKeyScript(
      "T \"OUT.TXT\" Enter T Home \"LPT1\" Enter T Home \"LPT2\" Enter T Home \"LPT1\" Enter");
  Screens dosbox = dosboxScreens(sampleExecutable(GetParam()), keys);
  std::vector<uint8_t> twice = text;
  twice.insert(twice.end(), text.begin(), text.end());
  using Written = std::map<std::string, std::vector<uint8_t>>;
  EXPECT_EQ(dosbox.written, (Written{{"OUT.TXT", text}, {"LPT1", twice}, {"LPT2", text}}));
}

// The opening page as a user sees it under a real BIOS, and what Esc leaves for DOS.
TEST_P(SampleFormUnderDosbox, ShowsTitleTextAndStatusThenLeavesThePage) {
  Screens dosbox = dosboxScreens(sampleExecutable(GetParam()), {});
  ASSERT_TRUE(dosbox.waiting) << "the viewer never asked for a key";
  const CellScreen& page = *dosbox.waiting;
  expectAttribute(page, 0, 0, CellScreen::kColumns, 0x0F);
  EXPECT_EQ(rowText(page, 0, 35, 10), "sample.txt");
  EXPECT_EQ(rowText(page, 2, 21, 7), "MERVALO");
  expectAttribute(page, 2, 21, 28, 0x1E);
  EXPECT_EQ(rowText(page, 4, 0, 12), "What this is");
  expectAttribute(page, 4, 0, CellScreen::kColumns, 0x1F);
  std::string status = screenRowText(page, 24);
  EXPECT_NE(status.find("Row 0001"), std::string::npos) << status;
  EXPECT_NE(status.find("Col 001"), std::string::npos) << status;

  const CellScreen& left = dosbox.ended;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      EXPECT_EQ(left.cell(row, column), page.cell(row, column))
          << "row " << row << " column " << column;
    }
  }
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    EXPECT_EQ(left.cell(24, column), (Cell{' ', 0x07})) << "row 24 column " << column;
  }
  EXPECT_EQ(left.cursor().row, 23);
  EXPECT_EQ(left.cursor().column, 0);
}

// DOS `type` lists the file as text: the header and stub bytes, then the banner, and the
// end-of-file byte behind the banner keeps the viewer's code off the screen.
TEST_P(SampleFormUnderDosbox, ListsTheBannerAndStopsAtTheEndOfFileByte) {
  std::vector<uint8_t> executable = sampleExecutable(GetParam());
  DosboxJob job;
  job.files = {{"SAMPLE.EXE", executable}};
  job.commands = {"type SAMPLE.EXE > TYPE.TXT"};
  DriveFiles files = runDosbox(job);
  ASSERT_TRUE(files.contains("TYPE.TXT"));
  std::string shown(files["TYPE.TXT"].begin(), files["TYPE.TXT"].end());
  EXPECT_NE(shown.find("MERVALO Conversion utility. Vers 2.3\r\n"), std::string::npos) << shown;
  EXPECT_TRUE(
      shown.ends_with("\r\nTo view the contents of this file\r\n"
                      "enter the name of the file from the DOS prompt.\r\n"))
      << shown;
  auto endOfFile = std::find(executable.begin(), executable.end(), uint8_t{0x1A});
  EXPECT_EQ(shown, std::string(executable.begin(), endOfFile))
      << "type shows the file up to its first 0x1A byte, and nothing of it after that";
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleFormUnderDosbox,
                         ::testing::Values(Form::standard, Form::packed),
                         [](const auto& param) { return formName(param.param); });

}  // namespace

/*
 * Packs a batch of viewer runs into one DOSBox job, then turns the files left on its drive back
 * into screens and written output, one result per run and in the order given. The same run made in
 * the host build is brought into the same form, so that one set of comparison functions serves
 * both. Both sides of a run share its directory name: it places the inputs and batch commands
 * before the job and picks out the results after it. The comparison builds its report as text
 * first, and an empty text means that the screens agree.
 */
#include "tests/dosbox/dosbox_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "cli/document_input.h"
#include "converter/open_document.h"
#include "platform/host/screen_text.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/support/runs.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

constexpr const char* kKeyFeedPath = MERVALO_KEY_FEED_COM;
constexpr const char* kPrinterCapturePath = MERVALO_PRINTER_CAPTURE_COM;
// Video memory, then the cursor's row and column, then whether bit 7 blinks.
constexpr size_t kScreenFileSize = 4003;

// The existence check comes first so that a helper that was not built ends in a std::runtime_error
// that says so, apart from the DosboxError of a run that went wrong.
std::vector<uint8_t> helperProgram(const char* path) {
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error(std::string(path) +
                             " was not built: nasm is missing (scripts/setup installs it)");
  }
  return readDocumentFile(path);
}

// Two bytes a key, low byte first: 0x1234 is stored as 34 12. No keys give an empty file.
std::vector<uint8_t> keyFile(const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> bytes;
  for (uint16_t key : keys) {
    bytes.push_back(static_cast<uint8_t>(key));
    bytes.push_back(static_cast<uint8_t>(key >> 8));
  }
  return bytes;
}

CellScreen screenFromFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // This check also guards the fixed offsets below: cells fill bytes 0 to 3999, and the last three
  // bytes are read at 4000 to 4002.
  if (bytes.size() != kScreenFileSize) {
    throw DosboxError(name + " holds " + std::to_string(bytes.size()) + " bytes, not " +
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
  // This has to follow the loop, which moves the cursor to each cell it writes and would otherwise
  // leave it at the last one.
  screen.setCursor(bytes[4000], bytes[4001]);
  screen.setBlink(bytes[4002] != 0);
  return screen;
}

// Run k (from 1) keeps its files in RUNk; what the run itself puts there is not what T
// wrote, and the printer captures stand for the ports.
std::string runDirectory(size_t k) {
  // The argument is an index from 0, so index 0 gives RUN1.
  return "RUN" + std::to_string(k + 1);
}
const std::set<std::string> kRunFiles = {"VIEW.EXE", "KEYS.BIN", "DUMP.BIN", "WAIT.BIN",
                                         "REFUSED.LST"};
const std::map<std::string, std::string> kCaptures = {{"PRINT1.CAP", "LPT1"},
                                                      {"PRINT2.CAP", "LPT2"}};

// DUMP.BIN is required and its absence throws, while a missing WAIT.BIN just leaves `waiting`
// empty. What remains in the directory, apart from the names in kRunFiles, becomes `written`.
ViewerScreens screensOfRun(const DriveFiles& files, const std::string& directory) {
  std::string prefix = directory + "/";
  // The pointer leads into `files` itself, without a copy, and is null when the run left no such
  // file.
  auto file = [&](const std::string& name) -> const std::vector<uint8_t>* {
    auto found = files.find(prefix + name);
    return found == files.end() ? nullptr : &found->second;
  };
  const std::vector<uint8_t>* dump = file("DUMP.BIN");
  if (dump == nullptr) {
    throw DosboxError("no " + prefix + "DUMP.BIN: KEYFEED.COM did not take the keys, or the " +
                      "viewer did not end with INT 20h");
  }
  ViewerScreens screens;
  screens.ended = screenFromFile(prefix + "DUMP.BIN", *dump);
  if (const std::vector<uint8_t>* wait = file("WAIT.BIN")) {
    screens.waiting = screenFromFile(prefix + "WAIT.BIN", *wait);
  }
  for (const auto& [path, bytes] : files) {
    // The slash in the prefix keeps RUN1 from taking in the files of RUN10, and files in the root,
    // such as the helpers, match no run.
    if (!path.starts_with(prefix)) continue;
    std::string name = path.substr(prefix.size());
    if (kRunFiles.contains(name)) continue;
    auto capture = kCaptures.find(name);
    screens.written[capture == kCaptures.end() ? name : capture->second] = bytes;
  }
  return screens;
}

// Character 0x41 with attribute 0x1F reads 'A' (41) 1F. The codes tell apart cells whose glyphs
// look alike, such as blanks with different attributes.
std::string describeCell(const Cell& cell) {
  std::string text = "'";
  appendUtf8(text, cp437Glyph(cell.character));
  char codes[16];
  snprintf(codes, sizeof codes, "' (%02X) %02X", cell.character, cell.attribute);
  return text + codes;
}

// Taking the larger of the two lengths means that a name longer than the width is kept whole
// rather than cut.
std::string padded(std::string_view name, size_t width) {
  std::string text(name);
  text.resize(std::max(width, name.size()), ' ');
  return text;
}

// Both are views of the caller's strings, so they must not outlive the comparison.
struct Names {
  std::string_view expected;
  std::string_view got;
};

std::string rowDifferences(const CellScreen& expected, const CellScreen& got, int row,
                           Names names) {
  constexpr int kListed = 12;
  std::string cells;
  int count = 0;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    const Cell& a = expected.cell(row, column);
    const Cell& b = got.cell(row, column);
    if (a == b) continue;
    // Counting goes on past the limit so that the total is right: with 15 differing cells, 12 are
    // listed and the last line says 15 cells in all.
    if (++count <= kListed) {
      cells += "    column " + std::to_string(column) + ": " + std::string(names.expected) + " " +
               describeCell(a) + ", " + std::string(names.got) + " " + describeCell(b) + "\n";
    }
  }
  if (count == 0) return "";
  if (count > kListed) cells += "    ... " + std::to_string(count) + " cells in all\n";
  size_t width = std::max(names.expected.size(), names.got.size());
  std::string a = "    " + padded(names.expected, width);
  std::string b = "    " + padded(names.got, width);
  // The attribute lines have two spaces where the text lines have a space and a bar, so both start
  // in the same column and can be read one below the other.
  return "  row " + std::to_string(row) + ":\n" + a + " |" + screenRowText(expected, row) + "|\n" +
         b + " |" + screenRowText(got, row) + "|\n" + a + "  " +
         screenRowAttributes(expected, row) + "\n" + b + "  " + screenRowAttributes(got, row) +
         "\n" + cells;
}

std::string highBitText(bool blink) {
  return blink ? "blinks" : "brightens the background";
}

}  // namespace

std::vector<ViewerScreens> runUnderDosbox(const std::vector<ViewerRun>& runs) {
  DosboxJob job;
  job.files = {{"KEYFEED.COM", helperProgram(kKeyFeedPath)},
               {"PRNCAP.COM", helperProgram(kPrinterCapturePath)}};
  job.commands = {"PRNCAP.COM"};
  for (size_t k = 0; k < runs.size(); ++k) {
    std::string directory = runDirectory(k);
    job.files[directory + "/VIEW.EXE"] = runs[k].executable;
    job.files[directory + "/KEYS.BIN"] = keyFile(runs[k].keys);
    // These go in after the executable and the keys, so an entry named VIEW.EXE or KEYS.BIN would
    // replace the run's own.
    for (const auto& [name, bytes] : runs[k].filesBefore) job.files[directory + "/" + name] = bytes;
    // In DOS, `if errorlevel 1` holds for an exit code of 1 or more. The batch then stops before
    // this run's VIEW.EXE and the runs behind it.
    job.commands.insert(job.commands.end(),
                        {"cd \\" + directory, "\\KEYFEED.COM", "if errorlevel 1 exit"});
    // The resident PRNCAP takes the run's refused name, or none, whenever it changes.
    const std::string& refused = runs[k].createRefused;
    if (!refused.empty()) {
      job.files[directory + "/REFUSED.LST"] = std::vector<uint8_t>(refused.begin(), refused.end());
    }
    // The first run is compared with no name, the state after the PRNCAP.COM that opens the batch.
    // For runs refusing none, A, A and none, the command is added for the second and the fourth.
    // It stands after the `cd`, so the directory holding the run's REFUSED.LST is current.
    if (refused != (k == 0 ? std::string() : runs[k - 1].createRefused)) {
      job.commands.push_back("\\PRNCAP.COM");
    }
    job.commands.insert(job.commands.end(), {"VIEW.EXE", "cd \\"});
  }
  // One limit covers the whole batch: three runs get 45 seconds together, and a single run that
  // hangs can use up all of it.
  job.timeout = std::chrono::seconds(30 + 5 * runs.size());
  DriveFiles files = runDosbox(job);
  std::vector<ViewerScreens> screens;
  // A run without a usable DUMP.BIN throws here, and the screens already read from earlier runs
  // are lost with it.
  for (size_t k = 0; k < runs.size(); ++k) screens.push_back(screensOfRun(files, runDirectory(k)));
  return screens;
}

namespace {

ViewerScreens screensOf(const RunResult& run) {
  // The initializers go by position, so they must keep the order of the fields in ViewerScreens.
  // Printer output then joins the files in the same map, as it does for a DOSBox run.
  ViewerScreens screens{run.waitingScreen, run.endScreen, run.files};
  screens.written.insert(run.printed.begin(), run.printed.end());
  return screens;
}

}  // namespace

ViewerScreens hostScreens(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys) {
  return screensOf(runOnHost(executable, keys));
}

// The drive must be complete before the viewer starts: the files and the refused name set here
// match what filesBefore and REFUSED.LST provide under DOSBox.
ViewerScreens hostScreens(const ViewerRun& run) {
  MemoryFileSink drive;
  for (const auto& [name, bytes] : run.filesBefore) drive.putFile(name, bytes);
  if (!run.createRefused.empty()) drive.refuseCreate(run.createRefused);
  return screensOf(runOnHost(run.executable, run.keys, drive));
}

std::string screenDifferences(const CellScreen& expected, const CellScreen& got,
                              std::string_view expectedName, std::string_view gotName) {
  Names names{expectedName, gotName};
  std::string out;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    out += rowDifferences(expected, got, row, names);
  }
  CursorPos a = expected.cursor();
  CursorPos b = got.cursor();
  if (a.row != b.row || a.column != b.column) {
    out += "  cursor: " + std::string(expectedName) + " " + std::to_string(a.row) + " " +
           std::to_string(a.column) + ", " + std::string(gotName) + " " + std::to_string(b.row) +
           " " + std::to_string(b.column) + "\n";
  }
  if (expected.blink() != got.blink()) {
    out += "  bit 7: " + std::string(expectedName) + " " + highBitText(expected.blink()) + ", " +
           std::string(gotName) + " " + highBitText(got.blink()) + "\n";
  }
  return out;
}

void expectSameScreen(const std::string& moment, const CellScreen& expected, const CellScreen& got,
                      std::string_view expectedName, std::string_view gotName) {
  std::string found = screenDifferences(expected, got, expectedName, gotName);
  // An EXPECT lets the caller go on, so one failing run can report both of its screens and its
  // files.
  EXPECT_TRUE(found.empty()) << "the screen " << moment << " differs:\n" << found;
}

void expectSameRun(const ViewerScreens& expected, const ViewerScreens& got,
                   std::string_view expectedName, std::string_view gotName) {
  // An ASSERT, because the screens are dereferenced below: once both sides are known to have a
  // waiting screen or both to lack one, testing `expected` is enough. On failure it returns from
  // this function only, and the caller carries on.
  ASSERT_EQ(got.waiting.has_value(), expected.waiting.has_value())
      << "whether the viewer asked for a key past the script";
  if (expected.waiting) {
    expectSameScreen("when the viewer asked for a key past the script", *expected.waiting,
                     *got.waiting, expectedName, gotName);
  }
  expectSameScreen("when the viewer ended (INT 20h)", expected.ended, got.ended, expectedName,
                   gotName);
  // Comparing the maps checks names as well as bytes, so a file that only one side wrote also
  // fails.
  EXPECT_EQ(got.written, expected.written) << "the files and printer output T wrote";
}

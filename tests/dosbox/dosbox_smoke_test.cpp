// The real executable made from the sample document, standard and packed, run under DOSBox's
// BIOS and DOS with scripted keys, against the host build of the viewer on the same executable: the
// screens must agree cell for cell (character and attribute) and in the cursor, and the files and
// printer output T writes byte for byte. This is where the cell screen model and the memory
// drive meet a real implementation of the BIOS and DOS they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/document_input.h"
#include "converter/builder.h"
#include "converter/open_document.h"
#include "converter/packing.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/dosbox_viewer.h"

namespace {

constexpr const char* kSamplePath = MERVALO_SAMPLE_TXT;

// Every run is made with the standard executable and with the packed one, which must behave
// exactly alike.
enum class Form { standard, packed };

std::string formName(Form form) {
  return form == Form::packed ? "Packed" : "Standard";
}

// What `mervalo build docs/sample.txt` writes, or with --pack.
std::vector<uint8_t> sampleExecutable(Form form) {
  std::vector<uint8_t> standard =
      openDocument(readDocumentFile(kSamplePath), kSamplePath, DocumentOptions{}, Opening::build)
          .executable;
  return form == Form::packed ? packExecutable(standard) : standard;
}

ViewerScreens dosboxScreens(const std::vector<uint8_t>& executable,
                            const std::vector<uint16_t>& keys) {
  return runUnderDosbox({{executable, keys}}).front();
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
  expectSameRun(hostScreens(executable, keys), dosboxScreens(executable, keys));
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
  std::vector<uint8_t> text = convertDocument(readDocumentFile(kSamplePath), {InputEncoding::utf8});
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 5), "~1f\r\n") << "the sample's first line";
  std::vector<uint16_t> keys = parseKeyScript(
      "T \"OUT.TXT\" Enter T Home \"LPT1\" Enter T Home \"LPT2\" Enter T Home \"LPT1\" Enter");
  ViewerScreens dosbox = dosboxScreens(sampleExecutable(GetParam()), keys);
  std::vector<uint8_t> twice = text;
  twice.insert(twice.end(), text.begin(), text.end());
  using Written = std::map<std::string, std::vector<uint8_t>>;
  EXPECT_EQ(dosbox.written, (Written{{"OUT.TXT", text}, {"LPT1", twice}, {"LPT2", text}}));
}

// The opening page as a user sees it under a real BIOS, and what Esc leaves for DOS.
TEST_P(SampleFormUnderDosbox, ShowsTitleTextAndStatusThenLeavesThePage) {
  ViewerScreens dosbox = dosboxScreens(sampleExecutable(GetParam()), {});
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

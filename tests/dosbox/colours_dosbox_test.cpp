// Colours under DOSBox's BIOS and DOS. ANSI art files of ours, with SAUCE records, build into
// executables that a real BIOS shows cell for cell as the ANSI renderer drew the art and as
// the host build shows it; the art whose record asks for bright backgrounds has the display
// switched so that bit 7 brightens the background, packed or not. And the scenario files of
// the running colour, a steady-colours build reached by Down, N and F among them, show under
// DOSBox the very screens they expect. Each test is one DOSBox start for all its runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/document_input.h"
#include "converter/ansi_art.h"
#include "converter/open_document.h"
#include "converter/packing.h"
#include "converter/sauce.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/dosbox/dosbox_viewer.h"
#include "tests/scenarios/scenario.h"
#include "viewer/facts.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = MERVALO_FIXTURE_DIR;
const fs::path kScenarios = MERVALO_SCENARIO_DIR;

struct Art {
  std::vector<uint8_t> executable;
  ArtCanvas canvas;  // the art as the renderer drew it
};

// `mervalo build FIXTURE.ans` (with `options`), and the renderer's cells of the art in front of
// its SAUCE record.
Art artOf(const std::string& name, const DocumentOptions& options = {}) {
  std::string path = (kFixtures / name).string();
  std::vector<uint8_t> file = readDocumentFile(path);
  Art art{openDocument(file, name, options, Opening::build).executable,
          renderAnsi(splitSauce(file).content)};
  EXPECT_TRUE(art.canvas.warnings.empty())
      << name << ": " << art.canvas.warnings.front().message << " (a fixture should draw cleanly)";
  return art;
}

std::string cellText(const ArtCell& cell) {
  char text[16];
  snprintf(text, sizeof text, "%02X/%02X", cell.character, cell.attribute);
  return text;
}

// Where the text window parts from the canvas shown from its row `top` on; below the art's
// last row the window is blank in light grey on black, as the art's own blank cells are.
std::string canvasDifferences(const CellScreen& screen, const ArtCanvas& canvas, int top) {
  constexpr int kListed = 8;
  std::string out;
  int count = 0;
  for (int row = 1; row <= kWindowRows; ++row) {
    auto at = static_cast<size_t>(top + row - 1);
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      ArtCell expected = at < canvas.rows.size() ? canvas.rows[at][column] : ArtCell{};
      const Cell& shown = screen.cell(row, column);
      if (ArtCell{shown.character, shown.attribute} == expected) continue;
      if (++count <= kListed) {
        out += "  art row " + std::to_string(at) + " column " + std::to_string(column) +
               ": drawn " + cellText(expected) + ", shown " +
               cellText({shown.character, shown.attribute}) + " (character/attribute)\n";
      }
    }
  }
  if (count > kListed) out += "  ... " + std::to_string(count) + " cells in all\n";
  return out;
}

void expectArtShown(const CellScreen& screen, const ArtCanvas& canvas, int top,
                    const std::string& who) {
  std::string found = canvasDifferences(screen, canvas, top);
  EXPECT_TRUE(found.empty()) << who << " does not show the art from its row " << top
                             << " as the renderer drew it:\n"
                             << found << screenDump(screen, true);
}

// A key script, and the art row the page should then begin with.
struct ArtKeys {
  std::string keys;
  int topRow;
};

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Twenty-nine rows in the sixteen foregrounds on the eight backgrounds, blinking text, reverse
// video, cursor moves, a tab, a backspace, a row that wraps at the 80th column and rows blue
// to their last cell; its SAUCE record has a comment block. Every way through it shows the
// same cells.
TEST(TallArtUnderDosbox, ShowsTheRenderersCellsWhereverTheKeysGo) {
  Art art = artOf("tall_art.ans");
  ASSERT_EQ(art.canvas.rows.size(), 29u);
  const std::vector<ArtKeys> cases = {
      {"", 0},
      {"PgDn", 6},
      {"End Up*2", 4},
      {"Down*3 PgUp Down", 1},
      {"N \"5\" Enter", 4},
      {"F \"background 1\" Enter", 5},
      {"Right Left", 0},
  };
  std::vector<ViewerRun> runs;
  for (const ArtKeys& c : cases) runs.push_back({art.executable, parseKeyScript(c.keys)});
  std::vector<ViewerScreens> dosbox = runUnderDosbox(runs);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("tall_art.ans, keys: " + (cases[k].keys.empty() ? "(none)" : cases[k].keys));
    ASSERT_TRUE(dosbox[k].waiting) << "the viewer never asked for a key";
    expectSameRun(hostScreens(art.executable, runs[k].keys), dosbox[k]);
    const CellScreen& page = *dosbox[k].waiting;
    expectArtShown(page, art.canvas, cases[k].topRow, "DOSBox");
    EXPECT_EQ(trimmed(screenRowText(page, 0)), "Tall art") << "the SAUCE record's title";
    EXPECT_TRUE(page.blink()) << "without the iCE-colour flag bit 7 blinks, as the PC starts";
  }
}

// Seven rows on the sixteen backgrounds, bit 7 set for the bright ones; its SAUCE record has
// the iCE-colour flag, so the executable starts by switching the display (INT 10h AX=1003h)
// to show bit 7 as the background's intensity, and leaves it so at Esc. The packed executable
// of the same art, its large one and that one packed must start, switch and show exactly as
// the standard one.
TEST(BrightArtUnderDosbox, SwitchesToBrightBackgroundsPackedLargeOrNot) {
  Art art = artOf("bright_art.ans");
  ASSERT_EQ(art.canvas.rows.size(), 7u);
  std::vector<uint8_t> packed = packExecutable(art.executable);
  ASSERT_LT(packed.size(), art.executable.size());
  DocumentOptions forcedLarge;
  forcedLarge.large = true;
  std::vector<uint8_t> large = artOf("bright_art.ans", forcedLarge).executable;
  std::vector<uint8_t> packedLarge = packExecutable(large);
  ASSERT_LT(packedLarge.size(), large.size());
  const std::vector<ArtKeys> cases = {
      {"", 0},
      {"PgDn End Down", 0},
      {"N \"4\" Enter", 3},
      {"Right Home", 0},
  };
  std::vector<ViewerRun> runs;
  for (const ArtKeys& c : cases) {
    runs.push_back({art.executable, parseKeyScript(c.keys)});
    runs.push_back({packed, parseKeyScript(c.keys)});
    runs.push_back({large, parseKeyScript(c.keys)});
    runs.push_back({packedLarge, parseKeyScript(c.keys)});
  }
  std::vector<ViewerScreens> dosbox = runUnderDosbox(runs);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("bright_art.ans, keys: " + (cases[k].keys.empty() ? "(none)" : cases[k].keys));
    const ViewerScreens& unpacked = dosbox[4 * k];
    ASSERT_TRUE(unpacked.waiting) << "the viewer never asked for a key";
    expectSameRun(hostScreens(art.executable, runs[4 * k].keys), unpacked);
    expectSameRun(unpacked, dosbox[4 * k + 1], "unpacked", "packed");
    expectSameRun(unpacked, dosbox[4 * k + 2], "standard", "large");
    expectSameRun(unpacked, dosbox[4 * k + 3], "standard", "large packed");
    expectArtShown(*unpacked.waiting, art.canvas, cases[k].topRow, "DOSBox");
    EXPECT_FALSE(unpacked.waiting->blink()) << "bit 7 brightens the background while it runs";
    EXPECT_FALSE(unpacked.ended.blink()) << "and after Esc, so that the page stays as shown";
  }
}

// The scenarios whose screens turn on the running colour: a steady-colours build of
// colour_runs.txt reached by Down, by N and by F, the same document unsteady after N, and
// the colours Home, Up and Down leave.
TEST(ColourScenariosUnderDosbox, ShowWhatTheirFilesExpect) {
  const std::vector<std::string> files = {
      "steady_colours_down.scn",   "steady_colours_goto.scn",       "steady_colours_find.scn",
      "colour_run_goto.scn",       "home_keeps_running_colour.scn", "home_leading_colour.scn",
      "scroll_running_colour.scn",
  };
  std::vector<Scenario> scenarios;
  std::vector<ViewerRun> runs;
  for (const std::string& file : files) {
    scenarios.push_back(readScenario((kScenarios / file).string()));
    ASSERT_TRUE(scenarios.back().filesBefore.empty() && scenarios.back().createRefused.empty())
        << file << ": a drive made ready before the run is not set up under DOSBox";
    runs.push_back({scenarioExecutable(scenarios.back(), kFixtures.string()),
                    parseKeyScript(scenarios.back().keys)});
  }
  std::vector<ViewerScreens> dosbox = runUnderDosbox(runs);
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    const CellScreen& shown = dosbox[k].waiting ? *dosbox[k].waiting : dosbox[k].ended;
    std::string differences = compareScreen(scenarios[k], shown);
    EXPECT_TRUE(differences.empty()) << differences;
    EXPECT_TRUE(dosbox[k].written.empty()) << "T was not pressed, yet something was written";
    expectSameRun(hostScreens(runs[k].executable, runs[k].keys), dosbox[k]);
  }
  // Down, N and F bring the same line to the top of a steady-colours build: the same page.
  for (size_t k : {0u, 1u, 2u}) ASSERT_TRUE(dosbox[k].waiting) << files[k];
  for (size_t k : {1u, 2u}) {
    for (int row = 1; row <= kWindowRows; ++row) {
      const CellScreen& down = *dosbox[0].waiting;
      const CellScreen& other = *dosbox[k].waiting;
      EXPECT_EQ(screenRowText(other, row), screenRowText(down, row)) << files[k] << ", row " << row;
      EXPECT_EQ(screenRowAttributes(other, row), screenRowAttributes(down, row))
          << files[k] << ", row " << row;
    }
  }
}

}  // namespace

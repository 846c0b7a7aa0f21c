/*
 * Works out what a pane should show and compares it with what it does show. hostScreen replays the
 * keys on a host machine without any terminal, expectedRows turns the resulting screen into pane
 * cells for a given look, and differences sets these against a capture. The last two functions
 * instead search the pane's text for words, whatever rows they fall on.
 */
#include "tests/tmux/view_in_pane.h"

#include <optional>

#include "cli/document_input.h"
#include "cli/scripted_run.h"
#include "platform/host/keyboard.h"
#include "platform/host/machine.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

// PC colour numbers in the terminal's order, written out here rather than taken from the
// viewer's own table.
constexpr int kTerminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The high background bit is settled before the colour depth. Attribute 0x9E with blink and eight
// colours: background 9 becomes blink and 1, foreground 14 becomes bold and 6, and the table gives
// background 4, foreground 3. With bright backgrounds and sixteen colours the background 9 stays
// and becomes 12.
PaneCell expectedCell(Cell cell, Look look) {
  PaneCell shown;
  // A new PaneCell holds a blank, which would otherwise stay in front of the glyph.
  shown.glyph.clear();
  appendUtf8(shown.glyph, cp437Glyph(cell.character));
  int foreground = cell.attribute & 0x0F;
  int background = cell.attribute >> 4;
  if (look.highBit == HighBit::blink) {
    shown.blink = background >= 8;
    background &= 0x07;
  }
  if (look.depth == ColourDepth::eight) {
    shown.bold = foreground >= 8;
    foreground &= 0x07;
    background &= 0x07;
  }
  shown.foreground = kTerminalColour[foreground];
  shown.background = kTerminalColour[background];
  return shown;
}

std::string describe(const PaneCell& cell) {
  return "'" + cell.glyph + "' fg " + std::to_string(cell.foreground) + " bg " +
         std::to_string(cell.background) + (cell.bold ? " bold" : "") +
         (cell.blink ? " blink" : "") + (cell.reverse ? " reverse" : "");
}

// Whether a user can tell the cells apart: of a blank, only the background shows.
bool looksAlike(const PaneCell& a, const PaneCell& b) {
  // A reversed blank is left out because it is painted in its foreground colour, so it needs the
  // full comparison.
  auto blank = [](const PaneCell& c) { return c.glyph == " " && !c.reverse; };
  if (blank(a) && blank(b)) return a.background == b.background;
  return a == b;
}

}  // namespace

// The name must be one that keyForName knows, as its result is used unchecked.
Key named(const std::string& tmux, std::string_view bios) {
  return {tmux, *keyForName(bios)};
}
Key typed(char c) {
  return {std::string(1, c), *keyForCharacter(c)};
}

// Each call loads the document into a new machine and replays all the keys from the start, so no
// state passes from one call to the next. The screen is returned by value, since the machine ends
// with the call.
CellScreen hostScreen(const std::string& path, const DocumentOptions& options,
                      const std::vector<Key>& keys) {
  auto machine = std::make_unique<HostMachine>();
  machine->titleField =
      loadDocument(openDocument(readDocumentFile(path), path, options), machine->segment);
  std::vector<uint16_t> words;
  for (const Key& key : keys) words.push_back(key.word);
  MemoryFileSink files;
  machine->files = &files;
  return runScripted(*machine, words).lastSeen();
}

PaneRows expectedRows(const CellScreen& screen, int rows, Look look) {
  PaneRows expected(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      expected[static_cast<size_t>(row)].push_back(expectedCell(screen.cell(row, column), look));
    }
  }
  return expected;
}

// Walks the expected cells only, so further rows or columns in the pane are ignored, and stops
// after five reports to keep the message short.
std::string differences(const PaneRows& expected, const PaneRows& shown, bool erasedCellsUnseen) {
  std::string out;
  int reported = 0;
  for (size_t row = 0; row < expected.size() && reported < 5; ++row) {
    for (size_t column = 0; column < expected[row].size() && reported < 5; ++column) {
      // Stays empty where the capture has no such cell, which is not the same as a blank one.
      std::optional<PaneCell> actual;
      if (row < shown.size() && column < shown[row].size()) actual = shown[row][column];
      if (actual && looksAlike(*actual, expected[row][column])) continue;
      // A missing cell passes for an expected blank of whatever background, as the capture cannot
      // tell its colour.
      if (!actual && erasedCellsUnseen && expected[row][column].glyph == " ") continue;
      out += "row " + std::to_string(row) + " column " + std::to_string(column) + ": expected " +
             describe(expected[row][column]) + ", shown " +
             (actual ? describe(*actual) : std::string("nothing")) + "\n";
      ++reported;
    }
  }
  return out;
}

std::string paneWords(TmuxPane& pane) {
  std::string words;
  for (int row = 0; row < static_cast<int>(pane.cells().size()); ++row) {
    std::string text = rowText(pane, row);
    // Empty rows add no space, so "not" and "found" with a blank row between them read "not
    // found".
    if (!text.empty()) words += (words.empty() ? "" : " ") + text;
  }
  return words;
}

std::string waitForWords(TmuxPane& pane, const std::string& wanted) {
  // Returns all the words last read when the wait fails, so the test's message shows what stood
  // there instead.
  return waitFor([&] {
    std::string words = paneWords(pane);
    return words.find(wanted) != std::string::npos ? std::string()
                                                   : "the pane reads \"" + words + "\"";
  });
}

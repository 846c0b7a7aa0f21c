// The terminal writer checked cell for cell: the viewer runs on the host with a key script,
// and whenever it waits for a key, what the writer sends to bring the terminal up to date is
// played into an emulated terminal of the type asked for, whose cells, cursor and window
// title must then show the viewer's screen. Between keys, the terminal may be resized or
// written over from outside (then redrawn, as after Ctrl+L).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_screen.h"

// A terminal's size and the rows of the PC screen it shows.
struct TerminalGeometry {
  int lines = CellScreen::kRows;
  int columns = CellScreen::kColumns;
  ScreenLayout layout;
};

struct CheckedRun {
  std::string term;  // the terminfo entry
  HighBit highBit = HighBit::blink;
  std::vector<uint8_t> executable;
  std::vector<uint16_t> keys;
  // The first is the terminal's size at the start; the others are sizes it may be given
  // between keys. Each key is followed by an outside write or a resize with this chance.
  std::vector<TerminalGeometry> geometries = {TerminalGeometry{}};
  unsigned eventPercent = 0;
  uint64_t eventSeed = 1;
};

struct CheckedResult {
  std::string failure;  // empty when every update showed the viewer's screen
  size_t bytes = 0;     // everything the writer sent
  size_t updates = 0;
};

CheckedResult runChecked(const CheckedRun& run);

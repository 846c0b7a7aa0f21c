// Executables of the viewer run under DOSBox's BIOS and DOS, several in one DOSBox start:
// each in a directory of its own, with its key script typed by KEYFEED.COM and the printer
// ports captured by PRNCAP.COM; and the screens they leave, set against the host build's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/cell_screen.h"

// Files by DOS name, as a run's directory holds them.
using RunFiles = std::map<std::string, std::vector<uint8_t>>;

struct ViewerRun {
  std::vector<uint8_t> executable;
  std::vector<uint16_t> keys;
  RunFiles filesBefore = {};  // in the run's directory when the viewer starts
  // A name whose create fails while its open succeeds; empty for none.
  std::string createRefused = {};
};

// The screens of one run: when the viewer first asked for a key the script does not have
// (none when it never did), and when it ended; and the run's drive afterwards: its files by
// DOS name (what T wrote, and those there before that are still there), and the printer
// ports' output as "LPT1" and "LPT2". A screen also says how the display showed
// bit 7 of an attribute then (CellScreen::blink).
struct ViewerScreens {
  std::optional<CellScreen> waiting;
  CellScreen ended;
  std::map<std::string, std::vector<uint8_t>> written;
};

// The runs one after another in one DOSBox start; each begins with the display as the PC
// starts its text mode (bit 7 blinking). Throws DosboxError when DOSBox or a helper fails or
// a run leaves no screen, and std::runtime_error when a helper program was not built.
std::vector<ViewerScreens> runUnderDosbox(const std::vector<ViewerRun>& runs);

// The same run in the host build of the viewer.
ViewerScreens hostScreens(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys);
// And on a drive set up as the run says.
ViewerScreens hostScreens(const ViewerRun& run);

// Every cell, the cursor and the showing of bit 7 where two screens part, readable in a test
// log; empty when they agree.
std::string screenDifferences(const CellScreen& expected, const CellScreen& got,
                              std::string_view expectedName = "host",
                              std::string_view gotName = "DOSBox");

// A test failure that lists the differences, when there are any.
void expectSameScreen(const std::string& moment, const CellScreen& expected, const CellScreen& got,
                      std::string_view expectedName = "host", std::string_view gotName = "DOSBox");

// Both runs' screens alike: the one it waited on (or that it never waited) and the one it
// ended on; and the files and printer output alike.
void expectSameRun(const ViewerScreens& expected, const ViewerScreens& got,
                   std::string_view expectedName = "host", std::string_view gotName = "DOSBox");

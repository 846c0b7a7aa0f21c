// The command keys and the command handlers.
#pragma once

#include <stdint.h>

#include "viewer/facts.h"

// Where a command re-enters the main loop, in the order one pass of the loop runs them.
enum class PageRefresh : uint8_t {
  start,   // the leading-colour step, then full
  full,    // title row and text window, then status
  status,  // the status row, then key
  key,     // read the next key, nothing drawn
  exit,    // leave the loop: the viewer ends
};

struct CommandKey {
  uint8_t command;
  uint8_t character;  // for kBookmark: "1" to "9" or "0"
};

// Waits until a key with a command's scan code is pressed; other keys are ignored.
CommandKey readCommandKey();

// The same, but the host's wake key (kWakeKey) is read as kWake.
CommandKey readCommandKeyOrWake();

// Runs the command and says where the main loop goes on.
PageRefresh runCommand(CommandKey key);

PageRefresh scrollLeft();
PageRefresh scrollRight();
PageRefresh goHome();
PageRefresh goEnd();
PageRefresh pageUp();
PageRefresh pageDown();
PageRefresh lineDown();
PageRefresh lineUp();
PageRefresh goToLine();
PageRefresh findText();
PageRefresh findAgain();
PageRefresh jumpToBookmark(uint8_t character);
PageRefresh writeDocument();
PageRefresh leaveViewer();

// Brings topLine into the range that shows a full last page.
void clampTopLine();

// The value Go to line reads from its field; negative when the entry is not a number.
int16_t readLineNumber(const uint8_t* field);

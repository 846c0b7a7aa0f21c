#include "document/document.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "viewer/commands.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

struct CommandRow {
  Command command;
  PageRefresh (*run)();
};

// The handler of each command with a scan code of its own (kCommandScans gives the codes,
// searched in this order), each with its number, which is the row's place. F1 to F10
// follow them as one more command, for a range of scan codes, that takes the bookmark's
// character.
constexpr CommandRow kCommandRows[] = {
    {kLeft, scrollLeft},   {kRight, scrollRight},   {kHome, goHome},       {kEnd, goEnd},
    {kExit, leaveViewer},  {kPageUp, pageUp},       {kPageDown, pageDown}, {kLineDown, lineDown},
    {kLineUp, lineUp},     {kWrite, writeDocument}, {kFind, findText},     {kFindAgain, findAgain},
    {kGoToLine, goToLine},
};
constexpr uint8_t kScanCommands = sizeof kCommandRows / sizeof *kCommandRows;
static_assert(kScanCommands == kBookmark, "one row for every command with a scan code");
static_assert(sizeof kCommandScans == kScanCommands, "one scan code for every row");

// What the running viewer keeps of the rows: the scan codes to search, and the handlers by
// command number (the number itself is only checked, here, when the viewer is compiled).
struct CommandTable {
  PageRefresh (*run[kScanCommands])();
  uint8_t scans[kScanCommands];
};

constexpr bool rowsInCommandOrder() {
  for (uint8_t i = 0; i < kScanCommands; ++i) {
    if (kCommandRows[i].command != i) return false;
  }
  return true;
}
static_assert(rowsInCommandOrder(), "each command's row stands at its number");

constexpr CommandTable commandTable() {
  CommandTable table{};
  for (uint8_t i = 0; i < kScanCommands; ++i) {
    table.scans[i] = kCommandScans[i];
    table.run[i] = kCommandRows[i].run;
  }
  return table;
}
constexpr CommandTable kCommandTable = commandTable();

}  // namespace

constinit ViewerState viewer;
PromptFields promptFields;

// Field by field, rather than from a second copy of the whole state, which the executable
// would have to carry. The status row needs nothing: its text never changes, and drawStatus
// writes every digit before the row is shown.
void resetViewer() {
  viewer.textColor = kInitialTextColor;
  viewer.insertMode = false;
  viewer.mode = kOnPage;  // a host may have given up a run inside a prompt
  setUpField(promptFields.numberField);
  setUpField(promptFields.searchField);
  viewer.searchLength = 0;
  setUpField(promptFields.nameField);
}

CommandKey readCommandKey() {
  for (;;) {
    uint8_t scan = scanOf(readKey());  // the character code is never looked at
    for (uint8_t i = 0; i < kScanCommands; ++i) {
      if (kCommandTable.scans[i] == scan) return {i, 0};
    }
    if (isBookmarkScan(scan)) return {kBookmark, bookmarkCharacterOf(scan)};
  }
}

// A bookmark jump reads no key, so the mode says kOnPage through it as before it.
PageRefresh runCommand(CommandKey key) {
  if (key.command == kBookmark) return jumpToBookmark(key.character);
  viewer.mode = key.command;
  PageRefresh refresh = kCommandTable.run[key.command]();
  viewer.mode = kOnPage;
  return refresh;
}

// Esc: the document stays on rows 0-23; the status row is blanked for the DOS prompt.
PageRefresh leaveViewer() {
  scrollWindowUp(0, kExitAttribute, Window{kStatusRow, 0, kStatusRow, kScreenColumns - 1});
  setCursor(kWindowBottom, 0);
  return PageRefresh::exit;
}

namespace {

// Draws as `refresh` says, then reads and runs commands until Esc, or, where `kWakes`, until
// the host wakes the viewer at a command. Inlined into each entry, so that the executable,
// which has only the first, carries no call more and no test of the wake.
template <bool kWakes>
[[gnu::always_inline]] inline ViewerEnd viewerLoop(PageRefresh refresh) {
  while (refresh != PageRefresh::exit) {
    if (refresh == PageRefresh::start) applyLeadingColor();
    if (refresh <= PageRefresh::full) {
      drawTitle();
      drawPage();
    }
    if (refresh <= PageRefresh::status) drawStatus();
    if constexpr (kWakes) {
      CommandKey key = readCommandKeyOrWake();
      if (key.command == kWake) return ViewerEnd::woken;
      refresh = runCommand(key);
    } else {
      refresh = runCommand(readCommandKey());
    }
  }
  return ViewerEnd::left;
}

}  // namespace

extern "C" void runViewer() {
  resetViewer();
  setTopLine(0);
  viewerLoop<false>(PageRefresh::start);
}

ViewerEnd runViewerUntilWoken(ViewerStart start) {
  if (start == ViewerStart::resumed) return viewerLoop<true>(PageRefresh::full);
  resetViewer();
  setTopLine(0);
  return viewerLoop<true>(PageRefresh::start);
}

// readCommandKey with the wake before it. The executable's reader stays written out on its
// own: any reader shared between the two compiles into other bytes there. That both read
// every key alike is checked where the commands are tested.
CommandKey readCommandKeyOrWake() {
  for (;;) {
    uint16_t word = readKey();
    if (word == kWakeKey) return {kWake, 0};
    uint8_t scan = scanOf(word);
    for (uint8_t i = 0; i < kScanCommands; ++i) {
      if (kCommandTable.scans[i] == scan) return {i, 0};
    }
    if (isBookmarkScan(scan)) return {kBookmark, bookmarkCharacterOf(scan)};
  }
}

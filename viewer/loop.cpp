#include "image/document.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "viewer/commands.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

constinit ViewerState viewer;

namespace {

constexpr uint8_t kTScan = 0x14;
constexpr uint8_t kFScan = 0x21;
constexpr uint8_t kCScan = 0x2E;
constexpr uint8_t kNScan = 0x31;

// Scan codes of commands 0 to 12, searched in this order.
constexpr uint8_t kCommandScanCodes[] = {
    kLeftScan, kRightScan, kHomeScan, kEndScan, kEscScan, kPgUpScan, kPgDnScan,
    kDownScan, kUpScan,    kTScan,    kFScan,   kCScan,   kNScan,
};

PageRefresh runCommand(CommandKey key) {
  switch (key.command) {
    case kLeft:
      return scrollLeft();
    case kRight:
      return scrollRight();
    case kHome:
      return goHome();
    case kEnd:
      return goEnd();
    case kPageUp:
      return pageUp();
    case kPageDown:
      return pageDown();
    case kLineDown:
      return lineDown();
    case kLineUp:
      return lineUp();
    case kGoToLine:
      return goToLine();
    default:  // commands this viewer does not offer yet wait for the next key
      return PageRefresh::key;
  }
}

// Esc: the document stays on rows 0-23; the status row is blanked for the DOS prompt.
void leaveViewer() {
  scrollWindowUp(0, kExitAttribute, Window{kStatusRow, 0, kStatusRow, kScreenWidth - 1});
  setCursor(kWindowBottom, 0);
}

}  // namespace

CommandKey readCommandKey() {
  for (;;) {
    uint8_t scan = scanOf(readKey());  // the character code is never looked at
    for (uint8_t i = 0; i < sizeof kCommandScanCodes; ++i) {
      if (kCommandScanCodes[i] == scan) return {i, 0};
    }
    if (scan >= kF1Scan && scan <= kF10Scan) {
      uint8_t character = scan - 10;          // "1" for F1 ... "9" for F9
      if (scan == kF10Scan) character -= 10;  // and "0" for F10
      return {kBookmark, character};
    }
  }
}

extern "C" void runViewer() {
  setTopLine(0);
  PageRefresh refresh = PageRefresh::start;
  for (;;) {
    if (refresh == PageRefresh::start) applyLeadingColor();
    if (refresh <= PageRefresh::full) {
      drawTitle();
      drawPage();
    }
    if (refresh <= PageRefresh::status) drawStatus();
    CommandKey key = readCommandKey();
    if (key.command == kExit) break;
    refresh = runCommand(key);
  }
  leaveViewer();
}

// The viewer's rules as numbers and keys: how far each command moves the view, where its
// window lies, what the prompts take, which key runs which command. The viewer takes them
// from here, and so does every tool that predicts, describes or drives what the viewer does
// (the converter's checks and figures, the command line, the terminal front end, the page),
// so that a rule changed here is changed for all of them. Any room may include this header.
#pragma once

#include <stdint.h>

#include "platform/key_codes.h"

// The screen: the title on row 0, the text window on rows 1-23, the status row on row 24.
inline constexpr uint8_t kWindowTop = 1;
inline constexpr uint8_t kWindowBottom = 23;
inline constexpr uint8_t kStatusRow = 24;
inline constexpr int16_t kWindowRows = kWindowBottom - kWindowTop + 1;

// The colour the text starts in, and the window's fill until an escape sets another.
inline constexpr uint8_t kInitialTextColor = 0x07;

// PgUp and PgDn move by a window less one line, so that one line of the old page stays.
inline constexpr int16_t kPageStep = kWindowRows - 1;
// Left and Right move by this many columns; Right stops at kMaxColumnOffset.
inline constexpr int16_t kColumnStep = 20;
inline constexpr int16_t kMaxColumnOffset = 1020;
// A bookmark brings the view to its tilde, as a column offset, so a tilde further into its
// line than the largest offset a view can take is no jump target.
inline constexpr uint16_t kFarthestMarker = 0x7FFF;

// F, the bookmarks and C scan from the top line: F and the bookmarks from this many bytes
// behind the page's first column, C from the first byte of the line below the top one.
inline constexpr uint16_t kPageScanSkip = 1;

// Go to line takes a line number of this many digits, so the last line it reaches is the
// largest number they write (9999).
inline constexpr uint8_t kLineNumberDigits = 4;
inline constexpr int16_t kLastTypedLine = [] {
  int16_t last = 0;
  for (uint8_t k = 0; k < kLineNumberDigits; ++k) last = static_cast<int16_t>(last * 10 + 9);
  return last;
}();

// The commands, numbered as the viewer's command table holds them: every command that has
// a scan code of its own, then the bookmark jump, which F1 to F10 share.
enum Command : uint8_t {
  kLeft,
  kRight,
  kHome,
  kEnd,
  kExit,
  kPageUp,
  kPageDown,
  kLineDown,
  kLineUp,
  kWrite,
  kFind,
  kFindAgain,
  kGoToLine,
  kBookmark,
  kWake,  // no key's: the host's wake key, which ends a run that may be woken
};

// The scan code of each command, by its number; only the scan code counts, never the
// character, so a letter works in either case and with Ctrl or Alt.
inline constexpr uint8_t kCommandScans[kBookmark] = {
    kLeftScan, kRightScan, kHomeScan, kEndScan, kEscScan, kPgUpScan, kPgDnScan,
    kDownScan, kUpScan,    kTScan,    kFScan,   kCScan,   kNScan,
};

// The bookmark F1 to F10 jump to: the marker "~#1" ... "~#9" for F1 to F9, "~#0" for F10.
inline constexpr bool isBookmarkScan(uint8_t scan) {
  return scan >= kF1Scan && scan <= kF10Scan;
}
inline constexpr uint8_t bookmarkCharacterOf(uint8_t scan) {
  uint8_t character = static_cast<uint8_t>(scan - (kF1Scan - '1'));        // "1" for F1 ...
  if (scan == kF10Scan) character = static_cast<uint8_t>(character - 10);  // "0" for F10
  return character;
}
inline constexpr uint8_t kFunctionKeys = kF10Scan - kF1Scan + 1;

// What the viewer is doing when it reads a key, as ViewerState::mode tells the host: while
// a command runs, the mode is its number, so a key read then is one for the field of that
// command's prompt; between commands it is kOnPage, 0. That is Left's number too, but Left
// reads no key, so no host can see the two apart; and 0 costs the real-mode image nothing
// where the state is zero already.
enum ViewerMode : uint8_t {
  kOnPage = 0,  // the page waits for a command
  kInWritePrompt = kWrite,
  kInFindPrompt = kFind,
  kInLinePrompt = kGoToLine,
};
static_assert(uint8_t{kOnPage} == uint8_t{kLeft},
              "the page's mode is the number of a command that reads no key");
// Where the mode byte stands in the viewer's state (viewer/state.h checks it), for a host
// that has only the state's address, such as the page, which the WebAssembly viewer gives
// it as its export "viewer".
inline constexpr uint8_t kModeOffset = 2;

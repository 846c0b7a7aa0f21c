// The main loop and the drawing of the title, text and status rows.
#pragma once

#include <stdint.h>

#include "platform/segment.h"
#include "platform/services.h"
#include "viewer/facts.h"

inline constexpr uint8_t kTitleAttribute = 0x0F;
inline constexpr uint8_t kStatusAttribute = 0x0F;
inline constexpr uint8_t kExitAttribute = 0x07;
inline constexpr Window kTextWindow{kWindowTop, 0, kWindowBottom, kScreenColumns - 1};

// The program proper: draws, reads command keys and runs them until Esc.
extern "C" void runViewer();

// A key word no keyboard gives: a host's key source gives it to end a run of
// runViewerUntilWoken while the viewer waits for a command (it means nothing in a prompt,
// and nothing to runViewer).
inline constexpr uint16_t kWakeKey = 0xFFFF;

enum class ViewerStart : uint8_t {
  fresh,    // as runViewer starts
  resumed,  // from a full redraw with the state as it stands: the prompts keep their texts,
            // insert mode and the running colour stay, the view is where the view words say
};

// What ended a run.
enum class ViewerEnd : uint8_t {
  left,   // Esc: the viewer has ended, as runViewer ends
  woken,  // the host's wake key, read while the viewer waited for a command
};

// The viewer for a host that loads its document afresh while it runs: it wakes the viewer,
// loads, places the view (placeView) and resumes. The executable carries none of this.
ViewerEnd runViewerUntilWoken(ViewerStart start);

// Puts the view at line `top` and column `column` as far as the document has them: the top
// line while it is one of the document's lines, else the last page; the column while some
// line is longer than that, else 0.
void placeView(int16_t top, int16_t column);

// If the text begins with a colour escape, the running colour is taken from it.
void applyLeadingColor();

void drawTitle();
void drawPage();
void drawStatus();

// What stepIntoLine gives when the line ends first; no line starts in the first 256 bytes
// of the segment, which the program-segment prefix takes.
inline constexpr TextPos kLineEnded = 0;

// The position `count` bytes into the line from `pos`, or kLineEnded when the line's CR or
// LF comes before it.
TextPos stepIntoLine(TextPos pos, uint16_t count);

// Draws document line `line` on `row`, stepping over columnOffset bytes first.
void drawTextRow(uint8_t row, int16_t line);

// Draws one line from `pos` on `row`, interpreting its markup.
void drawLine(uint8_t row, TextPos pos);

// Prints `prompt` (zero-terminated) over the status row by teletype, from where the status
// row left the cursor, padded with spaces to the row's last cell, then edits `field` from
// `fieldColumn` of the status row; returns the key that ended the editing.
uint16_t promptOnStatusRow(const uint8_t* prompt, uint8_t fieldColumn, uint8_t* field);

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

// The same from a full redraw, with the state as it stands: the prompts keep their texts,
// and the view what the view words say. A host resumes the viewer so when it has loaded its
// document afresh; the executable never does.
void resumeViewer();

// If the text begins with a colour escape, the running colour is taken from it.
void applyLeadingColor();

void drawTitle();
void drawPage();
void drawStatus();

// What stepIntoLine gives when the line ends first; no line starts in the first 256 bytes
// of the segment, which the program-segment prefix takes.
inline constexpr Pos kLineEnded = 0;

// The position `count` bytes into the line from `pos`, or kLineEnded when the line's CR or
// LF comes before it.
Pos stepIntoLine(Pos pos, uint16_t count);

// Draws document line `line` on `row`, stepping over columnOffset bytes first.
void drawTextRow(uint8_t row, int16_t line);

// Draws one line from `pos` on `row`, interpreting its markup.
void drawLine(uint8_t row, Pos pos);

// Prints `prompt` (zero-terminated) over the status row by teletype, from where the status
// row left the cursor, padded with spaces to the row's last cell, then edits `field` from
// `fieldColumn` of the status row; returns the key that ended the editing.
uint16_t promptOnStatusRow(const uint8_t* prompt, uint8_t fieldColumn, uint8_t* field);

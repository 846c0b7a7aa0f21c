// The main loop and the drawing of the title, text and status rows.
#pragma once

#include <stdint.h>

#include "image/segment.h"
#include "platform/services.h"

inline constexpr uint8_t kTitleAttribute = 0x0F;
inline constexpr uint8_t kStatusAttribute = 0x0F;
inline constexpr uint8_t kExitAttribute = 0x07;
inline constexpr uint8_t kWindowTop = 1;
inline constexpr uint8_t kWindowBottom = 23;
inline constexpr uint8_t kStatusRow = 24;
inline constexpr uint8_t kScreenWidth = 80;
inline constexpr int16_t kWindowRows = 23;
inline constexpr Window kTextWindow{kWindowTop, 0, kWindowBottom, kScreenWidth - 1};

// The program proper: draws, reads command keys and runs them until Esc.
extern "C" void runViewer();

// If the text begins with a colour escape, the running colour is taken from it.
void applyLeadingColor();

void drawTitle();
void drawPage();
void drawStatus();

// Draws document line `line` on `row`, stepping over columnOffset bytes first.
void drawTextRow(uint8_t row, int16_t line);

// Draws one line from `pos` on `row`, interpreting its markup.
void drawLine(uint8_t row, Pos pos);

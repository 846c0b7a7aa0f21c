// The cell screen as the PC shows it: a PNG picture drawn with the VGA's 16 text colours and
// a console font, or a self-contained web page of the same characters and colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/console_font.h"
#include "platform/host/cell_screen.h"
#include "platform/host/text_palette.h"
#include "platform/terminal/terminal_colours.h"

// The PC colours a cell is drawn in: with `highBit` blinking, bit 7 leaves the dark form of
// the background, and a picture shows the blinking text in its "on" phase.
struct CellColours {
  uint8_t foreground;
  uint8_t background;
};
CellColours cellColours(uint8_t attribute, HighBit highBit);

// The VGA's cursor: an underline over these pixel rows of its cell, in the cell's foreground.
inline constexpr int kCursorFirstRow = 13;
inline constexpr int kCursorLastRow = 14;

// A 640 x 400 PNG: 80 x 25 cells of 8 x 16 pixels, the cursor drawn as the VGA draws it.
std::vector<uint8_t> screenPng(const CellScreen& screen, const ConsoleFont& font, HighBit highBit);

// An HTML page showing the screen's 25 rows as text with the same colours: no scripts, no
// resources from elsewhere, every character but printable ASCII and every one that HTML
// reads as markup written as a character reference, and the title row as the page's title.
std::string screenHtml(const CellScreen& screen, HighBit highBit);

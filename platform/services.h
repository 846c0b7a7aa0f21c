// The screen, keyboard and DOS services the viewer calls, one function per service.
//
// Rows and columns count from 0 on the 80 x 25 text screen, always on video page 0. An
// attribute byte holds the background in its high nibble and the foreground in its low one.
// Which backend answers these calls is decided when the program is linked: the BIOS and DOS
// in the real-mode executable, the cell screen model on the host.
#pragma once

#include <stdint.h>

#include "platform/segment.h"

// The text mode the viewer draws in, as it is at start.
inline constexpr uint8_t kScreenColumns = 80;
inline constexpr uint8_t kScreenRows = 25;

struct CursorPos {
  uint8_t row;
  uint8_t column;
};

// A rectangle of the screen, corners included.
struct Window {
  uint8_t top;
  uint8_t left;
  uint8_t bottom;
  uint8_t right;
};

void setCursor(uint8_t row, uint8_t column);
CursorPos readCursor();

// Moves the window's rows up (or down) by `lines`, blanking the rows that enter in
// `attribute`; 0 lines blanks the whole window. The cursor does not move.
void scrollWindowUp(uint8_t lines, uint8_t attribute, Window window);
void scrollWindowDown(uint8_t lines, uint8_t attribute, Window window);

// Writes `count` copies of the character from the cursor onward; the cursor does not move.
void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count);

// Prints one byte as a terminal would: CR returns to column 0, LF moves down, other bytes
// print and advance (wrapping, scrolling at the bottom); cells keep their attributes.
void teletype(uint8_t character);

// Waits for a key: scan code in the high byte, character code in the low byte.
uint16_t readKey();

// Prints text up to its "$" byte as DOS prints to the console.
void displayString(const uint8_t* text);

// DOS file handles; a negative handle means the call failed. `name` is zero-terminated.
int16_t createFile(const uint8_t* name);
int16_t openFile(const uint8_t* name);
void writeFile(int16_t handle, TextPos from, uint16_t count);
void closeFile(int16_t handle);

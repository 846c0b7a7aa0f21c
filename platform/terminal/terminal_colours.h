// PC text attributes as a terminal shows them.
//
// An attribute byte holds the background in its high nibble and the foreground in its low
// one, each a PC colour: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, and 8-15 their bright forms. Bit 7 is the background's bright bit, which the
// PC's text mode shows as blinking until a program asks otherwise.
#pragma once

#include <cstdint>

// What the terminal can show, as far as the viewer uses it.
enum class ColourDepth : uint8_t {
  none,     // attributes only
  eight,    // the eight dark colours; bold stands for a bright foreground
  sixteen,  // all sixteen PC colours
};

// How bit 7 of an attribute shows: blinking, as the PC's text mode starts, or as a bright
// background.
enum class HighBit : uint8_t { blink, brightBackground };

// Colours in terminal order (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, 8-15 bright), and the attributes that say what the colours cannot.
struct TerminalStyle {
  int16_t foreground = -1;  // -1: the terminal's own
  int16_t background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The terminal's number for a PC colour (0-15): blue and red change places.
int16_t terminalColour(uint8_t pcColour);

TerminalStyle styleFor(uint8_t attribute, ColourDepth depth, HighBit highBit);

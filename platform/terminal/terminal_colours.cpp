/*
 * Splits a PC attribute into foreground and background, settles what bit 7 means, then hands both
 * to the helper for the terminal's colour depth, which fills in a whole TerminalStyle.
 */
#include "platform/terminal/terminal_colours.h"

namespace {

constexpr uint8_t kBright = 0x08;

TerminalStyle sixteenColours(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  style.foreground = terminalColour(foreground);
  style.background = terminalColour(background);
  return style;
}

TerminalStyle eightColours(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  style.foreground = terminalColour(foreground & 0x07);
  style.background = terminalColour(background & 0x07);
  style.bold = (foreground & kBright) != 0;
  return style;
}

// Without colours, a light background shows as reverse video, so that the prompts' black
// on grey and the like stand out as they do on a PC.
TerminalStyle noColours(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  // Backgrounds 7 and 9 to 15 count as light; 8 does not.
  style.reverse = background == 0x07 || background > kBright;
  style.bold = (foreground & kBright) != 0;
  return style;
}

}  // namespace

int16_t terminalColour(uint8_t pcColour) {
  uint8_t blue = pcColour & 0x01;
  uint8_t red = (pcColour >> 2) & 0x01;
  // Bits 1 and 3 stay while bits 0 and 2 trade places: 6 (0110) becomes 3 (0011).
  return static_cast<int16_t>((pcColour & 0x0A) | blue << 2 | red);
}

TerminalStyle styleFor(uint8_t attribute, ColourDepth depth, HighBit highBit) {
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = attribute >> 4;
  bool blink = highBit == HighBit::blink && (background & kBright) != 0;
  // Bit 7 is spent on blinking, so the colour loses it: 0x9E leaves background 1, not 9.
  if (blink) background &= 0x07;
  TerminalStyle style;
  switch (depth) {
    case ColourDepth::sixteen:
      style = sixteenColours(foreground, background);
      break;
    case ColourDepth::eight:
      style = eightColours(foreground, background);
      break;
    case ColourDepth::none:
      style = noColours(foreground, background);
      break;
  }
  // Set last, since each helper returns a fresh style.
  style.blink = blink;
  return style;
}

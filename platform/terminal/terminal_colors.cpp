/*
 * Splits an attribute byte into two PC colours, settles what its top bit means, and then expresses
 * the result with whatever the terminal has: sixteen colours, eight with bold, or attributes
 * alone.
 */
#include "platform/terminal/terminal_colors.h"

namespace {

constexpr uint8_t kBright = 0x08;

TerminalStyle sixteenColors(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  style.foreground = terminalColor(foreground);
  style.background = terminalColor(background);
  return style;
}

TerminalStyle eightColors(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  // Only the foreground's brightness survives, as bold; a bright background falls back to its dark
  // form, 9 to 1.
  style.foreground = terminalColor(foreground & 0x07);
  style.background = terminalColor(background & 0x07);
  style.bold = (foreground & kBright) != 0;
  return style;
}

// Without colours, a light background shows as reverse video, so that the prompts' black
// on grey and the like stand out as they do on a PC.
TerminalStyle noColors(uint8_t foreground, uint8_t background) {
  TerminalStyle style;
  // Dark grey, 8, counts as a dark background and is not reversed.
  style.reverse = background == 0x07 || background > kBright;
  style.bold = (foreground & kBright) != 0;
  return style;
}

}  // namespace

int16_t terminalColor(uint8_t pcColor) {
  uint8_t blue = pcColor & 0x01;
  uint8_t red = (pcColor >> 2) & 0x01;
  // The mask 0x0A keeps the green and bright bits in place: brown 6 (0110) becomes 2 | 1 = 3, and
  // blue 1 becomes 4.
  return static_cast<int16_t>((pcColor & 0x0A) | blue << 2 | red);
}

TerminalStyle styleFor(uint8_t attribute, ColorDepth depth, HighBit highBit) {
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = attribute >> 4;
  bool blink = highBit == HighBit::blink && (background & kBright) != 0;
  // The bit is spent on blinking, so 0x9F gives background 1, not 9.
  if (blink) background &= 0x07;
  TerminalStyle style;
  switch (depth) {
    case ColorDepth::sixteen:
      style = sixteenColors(foreground, background);
      break;
    case ColorDepth::eight:
      style = eightColors(foreground, background);
      break;
    case ColorDepth::none:
      style = noColors(foreground, background);
      break;
  }
  // Set last, because each case above replaces the whole style.
  style.blink = blink;
  return style;
}

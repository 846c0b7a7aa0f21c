// The glyphs a PC's text mode draws, from a Linux console font: 8 x 16 cells, one bitmap
// for each byte of code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// The console font of Debian's console-data package: the VGA font in code page 437 order.
inline constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ConsoleFont {
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  // For each byte, 16 rows of 8 pixels, the leftmost in the row's high bit.
  std::array<std::array<uint8_t, kHeight>, 256> glyphs{};

  bool pixel(uint8_t character, int x, int y) const { return glyphs[character][y] >> (7 - x) & 1; }
};

// Reads a PSF1 font of 8 x 16 glyphs, gzip-compressed or not. Each byte of 437 gets the
// glyph the font's Unicode table gives its character, or, without one, the glyph at the
// byte's own place. Throws FontError naming the file.
ConsoleFont loadConsoleFont(const std::string& path = kConsoleFontPath);

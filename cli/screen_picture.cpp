/*
 * Renders a cell screen in two separate ways: as PNG bytes, or as the text of an HTML page. The
 * PNG path expands the cells into one palette index per pixel and hands that buffer to libpng with
 * the 16 colours; the HTML path writes each row as runs of equally styled cells. Both split
 * attributes with cellColours and look colours up in kTextPalette, so picture and page agree.
 * Nothing is kept between calls.
 */
#include "cli/screen_picture.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

#include "text/cp437.h"

namespace {

constexpr int kWidth = CellScreen::kColumns * ConsoleFont::kWidth;
constexpr int kHeight = CellScreen::kRows * ConsoleFont::kHeight;

// Each pixel as its PC colour number.
std::vector<uint8_t> colourIndexes(const CellScreen& screen, const ConsoleFont& font,
                                   HighBit highBit) {
  // One byte per pixel, row after row with no padding, which is the layout screenPng describes to
  // libpng by its stride of kWidth.
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      CellColours colours = cellColours(cell.attribute, highBit);
      bool cursor = screen.cursor().row == row && screen.cursor().column == column;
      for (int y = 0; y < ConsoleFont::kHeight; ++y) {
        bool underline = cursor && y >= kCursorFirstRow && y <= kCursorLastRow;
        for (int x = 0; x < ConsoleFont::kWidth; ++x) {
          bool on = underline || font.pixel(cell.character, x, y);
          // With 8 x 16 cells, row 1, column 2, y 3, x 4 gives (16 + 3) * 640 + (16 + 4) = 12180.
          size_t at = static_cast<size_t>(row * ConsoleFont::kHeight + y) * kWidth +
                      static_cast<size_t>(column * ConsoleFont::kWidth + x);
          pixels[at] = on ? colours.foreground : colours.background;
        }
      }
    }
  }
  return pixels;
}

void appendEscaped(std::string& out, char32_t c) {
  if (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') {
    out.push_back(static_cast<char>(c));
    return;
  }
  // Room for the longest case: "&#x", eight hex digits, ";" and the final zero make 13 bytes.
  char reference[16];
  std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
  out += reference;
}

// The title row's text, without the blanks around it.
std::string pageTitle(const CellScreen& screen) {
  // The title is the half-open range from first to last; on a blank row the two meet and the title
  // is empty.
  int first = 0;
  int last = CellScreen::kColumns;
  auto blank = [&](int column) {
    uint8_t c = screen.cell(0, column).character;
    return c == ' ' || c == 0 || c == 0xFF;
  };
  while (first < last && blank(first)) ++first;
  while (last > first && blank(last - 1)) --last;
  std::string out;
  for (int column = first; column < last; ++column) {
    appendEscaped(out, cp437Glyph(screen.cell(0, column).character));
  }
  return out;
}

std::string hexColour(uint8_t pcColour) {
  // The index is not checked: callers must pass 0 to 15, as both halves of an attribute give.
  const Rgb& rgb = kTextPalette[pcColour];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  return text;
}

std::string styleSheet() {
  // Rows 16 pixels apart, as the PC's, in a font small enough that its descenders fit
  // above the next row; each run of cells as a block that high, so that the next row's
  // backgrounds neither paint over them nor leave a gap. The sizes are DejaVu Sans Mono's,
  // which is named: the font a machine takes for monospace may stand taller (Noto Sans
  // Mono's descenders reach below 16 pixels at 13).
  std::string css =
      "body{margin:0;background:#000}"
      "pre{margin:0;font:13px/16px \"DejaVu Sans Mono\",monospace;white-space:pre}"
      "span{display:inline-block;height:16px;vertical-align:top}"
      ".k{text-decoration:underline}";
  // These class names must stay in step with spanClass, which writes the same "f" and "b" numbers.
  for (uint8_t colour = 0; colour < 16; ++colour) {
    css += ".f" + std::to_string(colour) + "{color:" + hexColour(colour) + "}";
    css += ".b" + std::to_string(colour) + "{background:" + hexColour(colour) + "}";
  }
  return css;
}

std::string spanClass(CellColours colours, bool cursor) {
  std::string name(1, 'f');
  name += std::to_string(colours.foreground);
  name += " b";
  name += std::to_string(colours.background);
  if (cursor) name += " k";
  return name;
}

std::string htmlRow(const CellScreen& screen, int row, HighBit highBit) {
  std::string out;
  std::string open;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    const Cell& cell = screen.cell(row, column);
    bool cursor = screen.cursor().row == row && screen.cursor().column == column;
    std::string style = spanClass(cellColours(cell.attribute, highBit), cursor);
    // A span opens only where the style changes. The first cell opens one too, as spanClass never
    // returns an empty string.
    if (style != open) {
      if (!open.empty()) out += "</span>";
      out += "<span class=\"";
      out += style;
      out += "\">";
      open = style;
    }
    appendEscaped(out, cp437Glyph(cell.character));
  }
  return out + "</span>";
}

}  // namespace

CellColours cellColours(uint8_t attribute, HighBit highBit) {
  // Attribute 0x9E gives foreground 14 and background 9; with blink, bit 3 of the background is
  // masked off, leaving 1.
  auto background = static_cast<uint8_t>(attribute >> 4);
  if (highBit == HighBit::blink) background &= 0x07;
  return {static_cast<uint8_t>(attribute & 0x0F), background};
}

std::vector<uint8_t> screenPng(const CellScreen& screen, const ConsoleFont& font, HighBit highBit) {
  std::vector<uint8_t> pixels = colourIndexes(screen, font, highBit);
  png_color colourmap[16];
  for (size_t k = 0; k < 16; ++k) {
    colourmap[k] = {kTextPalette[k].red, kTextPalette[k].green, kTextPalette[k].blue};
  }
  // Zeroed first, since libpng requires the opaque pointer to be null before a write.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  png_alloc_size_t size = 0;
  // Given no buffer, libpng only reports the size needed; the second call, with the same arguments
  // otherwise, writes the picture.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kWidth, colourmap)) {
    throw std::runtime_error(std::string("cannot make the PNG: ") + image.message);
  }
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), kWidth, colourmap)) {
    throw std::runtime_error(std::string("cannot make the PNG: ") + image.message);
  }
  // The second call sets size to the bytes it wrote, so the vector ends where the PNG does.
  png.resize(size);
  return png;
}

std::string screenHtml(const CellScreen& screen, HighBit highBit) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  // Already escaped by pageTitle, so it goes in as it is; escaping again would show the references
  // as text.
  out += pageTitle(screen);
  out += "</title>\n<style>" + styleSheet() + "</style>\n</head>\n<body>\n<pre>";
  for (int row = 0; row < CellScreen::kRows; ++row) {
    out += htmlRow(screen, row, highBit) + "\n";
  }
  return out + "</pre>\n</body>\n</html>\n";
}

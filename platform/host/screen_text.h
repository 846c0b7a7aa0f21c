// The cell screen as text: 25 lines of 80 glyphs in UTF-8, and the attributes as 25 lines
// of 80 two-digit hex numbers.
#pragma once

#include <string>

#include "platform/host/cell_screen.h"

std::string screenRowText(const CellScreen& screen, int row);
std::string screenRowAttributes(const CellScreen& screen, int row);

// The text lines, then with `attributes` the attribute lines and "ROW COL" of the cursor;
// every line ends with a newline.
std::string screenDump(const CellScreen& screen, bool attributes);

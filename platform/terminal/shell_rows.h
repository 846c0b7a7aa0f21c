// The document's rows for the terminal's normal screen, once the viewer has let it go.
#pragma once

#include <string>

#include "platform/host/cell_screen.h"
#include "platform/terminal/terminal_colours.h"

// Rows `first` to `last` of `cells` as text for the terminal whose entry is set up, in their
// colours (terminfo's sequences), each ending with the colours reset and a line end.
// `terminalColumns` is the terminal's width: on an 80-column terminal that wraps at once
// after the last column, the line end is left out.
std::string shellRows(const CellScreen& cells, int first, int last, ColourDepth depth,
                      HighBit highBit, int terminalColumns);

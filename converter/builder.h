// Assembling a self-displaying executable: the viewer's image, the title row, and the stored
// text with its line table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/build_error.h"
#include "converter/executable.h"
#include "converter/text_conversion.h"

// The executable: header, viewer, title, document block, then text and line table. Zero
// bytes are added behind the table where a header size field would otherwise hold DOS's
// end-of-file mark.
// `viewer` picks the viewer image: the standard one or the large layout's, either of them
// as it is or behind the entry that shows bit 7 of a colour as a bright background.
std::vector<uint8_t> buildExecutable(std::span<const uint8_t> documentText, const TitleField& title,
                                     ViewerKind viewer = ViewerKind::standard);

// The layout a document builds in when nothing forces one: the standard one when the text
// and its line table fit it (padding for DOS's end-of-file rule aside, which builds refuse),
// else the large one, showing bit 7 as `viewer` does.
ViewerKind fittingViewer(std::span<const uint8_t> documentText, ViewerKind viewer);

// How many bytes of text and line table (2 bytes a line, plus 2) fit in an executable.
size_t documentCapacity(ViewerKind viewer = ViewerKind::standard);

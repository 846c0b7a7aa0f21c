// Reading an executable back: the image goes into a segment as DOS would load it, and the
// document block is found and checked before any viewer touches it.
#pragma once

#include <cstdint>
#include <span>

#include "converter/load_error.h"
#include "platform/host/host_segment.h"

// Loads the image at offset 0x100 of `segment` and returns the title field's position; a
// packed executable's image is loaded as its unpacker restores it. Throws LoadError when the
// file is not a document executable: its header not the one the converter writes for its
// size (memory, stack, entry point), an image that leaves less than the stack reserve below
// the top of the segment, a packed executable that would not restore its image
// (converter/packing.h), or a document block that breaks the layout: entry 0 at the text's
// first byte, entries ascending, every line ended by CR LF with no other LF, and the last
// entry just behind the text. Every byte of the segment is written, the image's and zeros
// around it, so it may be handed over unfilled (Segment::unfilled).
Pos loadExecutable(std::span<const uint8_t> file, Segment& segment);

// The same for a file that is not packed, whatever its code behind the banner.
Pos loadStandardExecutable(std::span<const uint8_t> file, Segment& segment);

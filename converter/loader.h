// Reading an executable back: the image goes into a segment as DOS would load it, and the
// document block is found and checked before any viewer touches it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "converter/sauce.h"
#include "platform/host/host_segment.h"

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A word as load errors write it, such as a position: "0x01A0".
std::string hexWord(unsigned value);

// An executable made of art that has a SAUCE record carries the record behind the image its
// header declares: DOS loads no byte past that size, and a SAUCE reader finds the record at
// the file's end, where it always stands. An executable without one ends with its image.
struct CarriedSauce {
  std::span<const uint8_t> image;  // the header and the image DOS loads
  std::optional<SauceRecord> sauce;
};
// Splits the record from an executable whose header declares fewer bytes than it has, when
// what follows is exactly a SAUCE record (its comment block and end-of-file byte before it);
// any other file is all image.
CarriedSauce splitCarriedSauce(std::span<const uint8_t> file);

// Whether `file` is an MZ executable (signature and size fields agreeing with its size),
// as opposed to a text file that happens to start with "MZ".
bool looksLikeExecutable(std::span<const uint8_t> file);

// Loads the image at offset 0x100 of `segment` and returns the title field's position; a
// packed executable's image is loaded as its unpacker restores it. Throws LoadError when the
// file is not a document executable: its header not the one the converter writes for its
// size (memory, stack, entry point), an image that leaves less than the stack reserve below
// the top of the segment, a packed executable that would not restore its image
// (converter/packing.h), or a document block that breaks the layout: entry 0 at the text's
// first byte, entries ascending, every line ended by CR LF with no other LF, and the last
// entry just behind the text.
Pos loadExecutable(std::span<const uint8_t> file, Segment& segment);

// The same for a file that is not packed, whatever its code behind the banner.
Pos loadStandardExecutable(std::span<const uint8_t> file, Segment& segment);

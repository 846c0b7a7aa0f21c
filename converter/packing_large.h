// Packed large executables: the large layout's image, of either large viewer (bit 7 blinking
// or a bright background), whose text and line table run on past the program segment's
// first 64 KiB, carried as one ZX0 stream in the paired coding (no copy longer than 16 KiB
// nor from the byte just behind) behind the large viewer's stub, banner and processor check,
// and restored in memory by an unpacker of its own (platform/bios/unpack_large.S). In the
// file, behind the processor check:
//
//   the rest of the unpacker's entry | the stream | the decoder | zero padding, if any
//
// The header gives the unpacker a stack of kLargeUnpackerStack bytes above everything it
// writes, and asks DOS for memory up to that stack's top (at least the program's segment).
// The stream holds the image from behind the check to the end of the text; the unpacker
// rebuilds the line table of 32-bit positions behind it, then starts the viewer as the large
// executable starts: SS:SP at the title field, the stub's return on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "converter/packing.h"

// The large unpacker as this build assembled it, with the positions of the entry's words
// that the converter fills in. Positions named "linear" are distances from the start of the
// program's segment, 32 bits wide.
struct LargeUnpackerCode {
  std::span<const uint8_t> bytes;
  size_t kept;     // the processor check's end: the viewer's own start, byte for byte
  size_t body;     // where the decoder begins
  size_t count;    // double word: the bytes moved (the stream and the decoder)
  size_t from;     // double word: where they end as loaded, linear
  size_t to;       // double word: where they end after the move, linear
  size_t start;    // word: where restoring begins, behind the check
  size_t stack;    // word: the viewer's stack top, its title field
  size_t text;     // double word: the text's start, linear
  size_t segment;  // word: the moved decoder's paragraph, from the program's segment on
  size_t offset;   // word: its offset there, below 16
  size_t message;  // the processor check's words: the banner's line for an older processor
  size_t messageLength;
};
const LargeUnpackerCode& largeUnpackerCode();

// The stack the header gives the unpacker, above the moved decoder.
inline constexpr uint16_t kLargeUnpackerStack = 512;

// The packed executable for `large`, a large executable as the converter writes it. Throws
// BuildError when the image would not restore below its own end plus the unpacker's needs.
std::vector<uint8_t> packLargeExecutable(std::span<const uint8_t> large);

// Whether `file` is a packed large executable of this build, and if so the large executable
// it restores. Throws LoadError when it is one but would not restore: words that are not the
// unpacker's own, a decoder that is not this build's, a broken stream, one that would be
// overwritten before it is read, a line table that would overwrite the decoder, or a stack
// or memory in the header that does not lie above all of it. Its layout gives the stream's
// place in the file and where restoring begins; streamEnd and unpackerEnd, positions in one
// segment, stay 0.
std::optional<UnpackedExecutable> unpackLargeExecutable(std::span<const uint8_t> file);

// The memory the header of `file` asks DOS for, the program-segment prefix included.
size_t memoryAskedFor(std::span<const uint8_t> file);

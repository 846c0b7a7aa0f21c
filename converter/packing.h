// Packed executables: the standard executable's image carried as one ZX0 stream behind its
// own header, entry stub and banner, and restored in memory by a small unpacker
// (platform/bios/unpack.S) before the viewer starts. In the file, behind the banner:
//
//   the unpacker's entry | the stream | the unpacker's decoder | zero padding, if any
//
// The stream holds the image up to the end of the text, from the viewer's start or, where
// the viewer begins with the entry's own processor check, from behind it; the unpacker
// rebuilds the line table behind the text.
//
// The entry runs where the viewer's start will be. It checks the processor, then moves the
// stream and the decoder up, so that the stream ends just far enough behind the restored
// image's end for the decoder to write the image over it, then jumps to the decoder, which
// restores the image, writes the line table and returns into the restored part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/segment.h"

// An unpacker: the entry, then the decoder, with the positions of the entry's words that the
// converter fills in.
struct UnpackerCode {
  static constexpr size_t kNoWord = SIZE_MAX;  // a word this unpacker does not have

  std::span<const uint8_t> bytes;
  size_t body;   // where the decoder begins
  size_t from;   // the move's source: the decoder's last byte (or word) in the loaded file
  size_t to;     // the move's destination for that byte (or word)
  size_t count;  // the bytes (or words) it moves: the stream and the decoder
  size_t start;  // where the image is restored from: the viewer's start, or behind the check
  size_t jump;   // the jump to the moved decoder, relative to the end of the jump
  // The banner's line that tells an older processor that the viewer needs a 386, and its
  // length: the check comes before anything is unpacked.
  size_t message = kNoWord;
  size_t messageLength = kNoWord;
  // The text's start: this unpacker's stream ends with the text, and it rebuilds the line
  // table behind it. One without this word restores the table, and any zero padding, from
  // its stream.
  size_t text = kNoWord;
  // The length of the processor check the entry begins with, byte for byte the viewer's own
  // start (platform/bios/processor_check.inc): a packed executable of a standard one keeps
  // it where it stands and restores the image from behind it. 0 for none.
  size_t kept = 0;
  // Whether the move goes word by word: the stream then carries one byte behind its end
  // marker, never read, when the stream and the decoder would be an odd number of bytes.
  bool movesWords = false;
  // Whether its stream is in ZX0's paired coding (converter/zx0.h), whose bits the decoder
  // reads two at a time with one check for a new byte.
  bool pairedBits = false;
  // Whether the move goes by doublewords, as a 386 moves them behind the processor check:
  // the stream then carries up to three bytes behind its end marker, never read.
  bool movesDoublewords = false;
};
// Where each line starts (the text's start, then behind each LF), and, behind a text that
// does not end with one, its end: the table an unpacker writes behind a text that starts at
// `textStart`, in little-endian entries of `entrySize` bytes (a segment position in the
// standard layout, large::entrySize in the large one).
std::vector<uint8_t> rebuiltLineTable(std::span<const uint8_t> text, uint32_t textStart,
                                      size_t entrySize);

// The unpacker as this build assembled it.
const UnpackerCode& unpackerCode();
// The unpacker that moved by words but read every bit of its stream with a check for a new
// byte of bits; the reader still takes what it packed.
const UnpackerCode& wordMoveUnpackerCode();
// The unpacker that checked the processor first and rebuilt the line table but moved and
// copied byte by byte; the reader still takes what it packed.
const UnpackerCode& byteMoveUnpackerCode();
// The unpacker of the packed executables of version 2.3, whose stream carried the line table
// and which left the processor check to the viewer; the reader still takes them.
const UnpackerCode& earlierUnpackerCode();

// Where the parts of a packed executable lie, in the file and in the segment.
struct PackedLayout {
  Pos start = 0;         // the viewer's start: the unpacker's entry
  Pos restoredFrom = 0;  // where the restored part begins, and the unpacker returns into it
  size_t streamAt = 0;   // the stream's offset in the file
  size_t streamSize = 0;
  Pos streamEnd = 0;     // the stream's end after the move
  Pos unpackerEnd = 0;   // the decoder's end after the move: the top of what unpacking touches
  size_t imageSize = 0;  // the image it restores, as the standard executable holds it
};

// The packed executable for `standard`, an executable as the converter writes it: the same
// header form, stub and banner, and, in memory, the very same image up to its line table's
// end (not the zero padding behind it) before the viewer goes on.
// Throws BuildError when the image does not compress well enough to be unpacked below the
// stack.
std::vector<uint8_t> packExecutable(std::span<const uint8_t> standard);

// The same for any image that begins with the entry stub and the banner: the stub's near
// call lands right behind the banner's end-of-file byte.
std::vector<uint8_t> packImage(std::span<const uint8_t> image);

struct UnpackedExecutable {
  std::vector<uint8_t> standard;  // the executable the packed one restores
  PackedLayout layout;
};

// Whether `file` is a packed executable of this build (its unpacker's entry behind the
// banner), and if so the standard executable it restores. Throws LoadError when it is packed
// but would not restore an image: a move or a jump that is not the unpacker's own, a decoder
// that is not this build's, a broken stream, or one that would be overwritten before it is
// read.
std::optional<UnpackedExecutable> unpackExecutable(std::span<const uint8_t> file);

// ZX0, the LZ77 format a packed executable carries its viewer and document in: tiny and fast
// to decode on an 8086, and as dense as far larger decoders get on text and code.
//
// A stream is a sequence of blocks, told apart by one bit each:
//
//   literals                 0  Elias(length)  the bytes
//   copy from the last offset 0  Elias(length)
//   copy from a new offset   1  Elias(offset MSB, its data bits inverted)  LSB byte  Elias(length -
//   1)
//
// A literal block is never followed by another, and the last offset is reused only right
// behind literals, so one bit is enough; the first block is literals, and its bit is left out.
// Elias is the interlaced Elias gamma code: the value's bits below its leading 1, each behind
// a 0, then a 1. The offset's MSB is (offset - 1) / 128 + 1; the LSB byte holds
// 127 - (offset - 1) % 128 in its top seven bits and the first bit of the length's code in
// bit 0. An MSB of 256 ends the stream. Bits are taken from the top of a byte, and a new byte
// of bits is read from the stream only when the next bit is needed, between the literal and
// LSB bytes.
//
// The paired coding differs in the first byte of bits alone: it holds seven bits, the first
// block's type bit (that of literals) taken from its top, and a 1 in bit 0, as a decoder
// holds the byte once it has read that bit. Every block then has an even number of bits, the
// first one too, and every other byte of bits holds four pairs whole: a decoder checks for a
// new byte of bits only at a pair's first bit.
//
// This codec has two limits of its own, both of the 8086 decoder that restores executables:
// the first copy from the last offset must follow a new offset (the decoder does not set up
// the format's initial offset of 1), and no length is beyond 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// A stream the decoder refuses; the message says why, and where.
class Zx0Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kZx0MaxOffset = 128 * 255;

// `data` compressed with a near-optimal parse. `data` may not be empty: a stream begins with
// literals.
std::vector<uint8_t> zx0Compress(std::span<const uint8_t> data);

struct Zx0Decoded {
  std::vector<uint8_t> bytes;
  size_t streamBytes = 0;  // read up to the end marker; the stream's own length
  // How far behind the end of the output the stream's last byte must lie, at least, so that
  // decoding into the same memory never overwrites a stream byte before it is read.
  size_t inPlaceMargin = 0;
};

// What a decoder may ask of a stream beyond the format's own limits.
struct Zx0Limits {
  // No copy longer: a decoder that checks where its pointers stand once in so many bytes
  // written. At least 2.
  size_t longestCopy = 0xFFFF;
  // No copy from nearer: a decoder that copies two bytes a step asks for 2, so that each word
  // it reads was written before. 1 or 2.
  size_t nearestOffset = 1;
};

// The same, in the paired coding; the second within `limits`.
std::vector<uint8_t> zx0CompressPaired(std::span<const uint8_t> data);
std::vector<uint8_t> zx0CompressPaired(std::span<const uint8_t> data, const Zx0Limits& limits);

// Decodes `stream` up to its end marker, producing at most `maxOutput` bytes. Throws
// Zx0Error when the stream ends early, a copy reaches before the start of the output, an
// offset or a length is beyond the format, or the output would exceed `maxOutput`.
Zx0Decoded zx0Decompress(std::span<const uint8_t> stream, size_t maxOutput);

// The same for a stream in the paired coding; also throws when its first byte does not end
// with a 1, or (the second) a copy is beyond `limits`.
Zx0Decoded zx0DecompressPaired(std::span<const uint8_t> stream, size_t maxOutput);
Zx0Decoded zx0DecompressPaired(std::span<const uint8_t> stream, size_t maxOutput,
                               const Zx0Limits& limits);

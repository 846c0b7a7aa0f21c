// The executable's layout: a 64-byte MZ header, then the image DOS loads at offset 0x100 of
// the program's segment, where code, data, document and stack share the 64 KiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "converter/sauce.h"
#include "platform/segment.h"

inline constexpr size_t kHeaderSize = 64;
inline constexpr Pos kImageBase = 0x100;  // behind the program-segment prefix
inline constexpr Pos kStackTop = 0xFFFE;  // SP at start; the stack grows down from here
inline constexpr uint16_t kSegmentParagraphs = 4096;

// What the stack may take below kStackTop: at least twice the deepest use measured while
// running the viewer, with room for the BIOS and interrupt handlers on the same stack.
inline constexpr uint16_t kStackReserve = 1024;

// The viewer's image as this build made it: stub, banner, code, data, and the title field
// with the empty document block at its very end.
struct ViewerImage {
  std::span<const uint8_t> bytes;
  Pos titleField;  // position in the segment
};
const ViewerImage& viewerImage();
// The same viewer behind an entry that first switches bit 7 of a colour from blinking to a
// bright background, for art drawn with the sixteen background colours.
const ViewerImage& brightBackgroundsViewerImage();
// The viewer of the large layout, whose text and line table run on past the segment's first
// 64 KiB: its stack lies in the image, right below the title field.
const ViewerImage& largeViewerImage();
// The large layout's viewer behind the entry that switches bit 7 to a bright background.
const ViewerImage& largeBrightBackgroundsViewerImage();

enum class ViewerKind : uint8_t { standard, brightBackgrounds, large, largeBrightBackgrounds };
const ViewerImage& viewerImage(ViewerKind kind);

// Whether the viewer reads its text past the segment's first 64 KiB (the large layout).
inline bool isLarge(ViewerKind kind) {
  return kind == ViewerKind::large || kind == ViewerKind::largeBrightBackgrounds;
}
// Whether the viewer shows bit 7 of a colour as a bright background instead of blinking.
inline bool showsBrightBackgrounds(ViewerKind kind) {
  return kind == ViewerKind::brightBackgrounds || kind == ViewerKind::largeBrightBackgrounds;
}
// The large layout's viewer that shows bit 7 as `kind` does.
inline ViewerKind largeKind(ViewerKind kind) {
  return showsBrightBackgrounds(kind) ? ViewerKind::largeBrightBackgrounds : ViewerKind::large;
}

// Which of this build's viewers `file` carries in front of its title field, if any.
std::optional<ViewerKind> viewerKindOf(std::span<const uint8_t> file);

// The header for an executable of `fileSize` bytes whose stack starts at `stackTop`. The
// program's memory is its whole segment and, when the image is larger, the whole image.
std::array<uint8_t, kHeaderSize> mzHeader(size_t fileSize, Pos stackTop = kStackTop);

// The file size that the header's page fields give.
size_t sizeByHeader(std::span<const uint8_t> file);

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

// Whether a header byte or the entry stub of `file` reads as DOS's end-of-file mark, which
// would cut a listing of the file short before its banner.
bool hasEndOfFileMarkBeforeBanner(std::span<const uint8_t> file);

// The executable file of `image`: its header, then the image, with zero bytes appended to
// the image until no header field holds DOS's end-of-file mark. The stub may not hold one.
std::vector<uint8_t> withHeader(std::vector<uint8_t> image, Pos stackTop = kStackTop);

// The large layout's limits: the line table's entry count (the lines and the end sentinel)
// stays a signed 16-bit number, as the viewer's line numbers are; the text leaves a DOS with
// 600 KB free room for the viewer, the line table and the program-segment prefix.
inline constexpr size_t kLargeTextLimit = 450'000;
inline constexpr size_t kLargeLineLimit = 32'766;
// What the large layout's stack may take below the title field, as the image reserves it.
inline constexpr uint16_t kLargeStackReserve = 1024;

inline constexpr uint8_t kEndOfFileMark = 0x1A;

// Words in the file are little-endian, as the PC stores them.
inline uint16_t fileWord(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline void putFileWord(std::span<uint8_t> bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline uint32_t fileLongWord(std::span<const uint8_t> bytes, size_t at) {
  return fileWord(bytes, at) | uint32_t{fileWord(bytes, at + 2)} << 16;
}
inline void putFileLongWord(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  putFileWord(bytes, at, static_cast<uint16_t>(value));
  putFileWord(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}
inline constexpr size_t kStubSize = 5;

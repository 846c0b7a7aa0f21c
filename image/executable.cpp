#include "image/executable.h"

#include <algorithm>

namespace {

void putWord(std::array<uint8_t, kHeaderSize>& header, size_t at, uint16_t value) {
  header[at] = static_cast<uint8_t>(value);
  header[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::array<uint8_t, kHeaderSize> mzHeader(size_t fileSize) {
  std::array<uint8_t, kHeaderSize> header{};
  size_t imageSize = fileSize - kHeaderSize;
  auto imageParagraphs = static_cast<uint16_t>((imageSize + 15) / 16);
  header[0] = 'M';
  header[1] = 'Z';
  putWord(header, 0x02, static_cast<uint16_t>(fileSize % 512));          // bytes in the last page
  putWord(header, 0x04, static_cast<uint16_t>((fileSize + 511) / 512));  // 512-byte pages
  putWord(header, 0x06, 0);                                              // relocations
  putWord(header, 0x08, kHeaderSize / 16);                               // header paragraphs
  putWord(header, 0x0A, kSegmentParagraphs - imageParagraphs);           // minimum extra
  putWord(header, 0x0C, 0xFFFF);                                         // maximum extra
  // SS and CS 16 paragraphs below the load segment: the segment of the program-segment
  // prefix, as for a COM program, with the image at offset 0x100.
  putWord(header, 0x0E, 0xFFF0);
  putWord(header, 0x10, kStackTop);
  putWord(header, 0x12, 0);  // checksum
  putWord(header, 0x14, kImageBase);
  putWord(header, 0x16, 0xFFF0);
  putWord(header, 0x18, kHeaderSize);  // relocation table
  putWord(header, 0x1A, 0);            // overlay
  return header;
}

bool hasEndOfFileMarkBeforeBanner(std::span<const uint8_t> file) {
  auto end = file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), kHeaderSize + kStubSize));
  return std::find(file.begin(), end, kEndOfFileMark) != end;
}

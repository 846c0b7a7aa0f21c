#include "converter/executable.h"

#include <algorithm>
#include <stdexcept>

std::array<uint8_t, kHeaderSize> mzHeader(size_t fileSize, Pos stackTop) {
  std::array<uint8_t, kHeaderSize> header{};
  size_t imageSize = fileSize - kHeaderSize;
  size_t imageParagraphs = (imageSize + 15) / 16;
  size_t extraParagraphs =
      imageParagraphs < kSegmentParagraphs ? kSegmentParagraphs - imageParagraphs : 0;
  header[0] = 'M';
  header[1] = 'Z';
  putFileWord(header, 0x02, static_cast<uint16_t>(fileSize % 512));  // bytes in the last page
  putFileWord(header, 0x04, static_cast<uint16_t>((fileSize + 511) / 512));  // 512-byte pages
  putFileWord(header, 0x06, 0);                                              // relocations
  putFileWord(header, 0x08, kHeaderSize / 16);                               // header paragraphs
  putFileWord(header, 0x0A, static_cast<uint16_t>(extraParagraphs));         // minimum extra
  putFileWord(header, 0x0C, 0xFFFF);                                         // maximum extra
  // SS and CS 16 paragraphs below the load segment: the segment of the program-segment
  // prefix, as for a COM program, with the image at offset 0x100.
  putFileWord(header, 0x0E, 0xFFF0);
  putFileWord(header, 0x10, stackTop);
  putFileWord(header, 0x12, 0);  // checksum
  putFileWord(header, 0x14, kImageBase);
  putFileWord(header, 0x16, 0xFFF0);
  putFileWord(header, 0x18, kHeaderSize);  // relocation table
  putFileWord(header, 0x1A, 0);            // overlay
  return header;
}

size_t sizeByHeader(std::span<const uint8_t> file) {
  size_t lastPage = fileWord(file, 0x02);
  size_t pages = fileWord(file, 0x04);
  if (pages == 0) return 0;
  return (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
}

CarriedSauce splitCarriedSauce(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize || file[0] != 'M' || file[1] != 'Z') return {file, std::nullopt};
  size_t declared = sizeByHeader(file);
  if (declared < kHeaderSize || declared >= file.size()) return {file, std::nullopt};
  SaucedFile tail = splitSauce(file.subspan(declared));
  if (!tail.sauce || !tail.content.empty()) return {file, std::nullopt};
  return {file.first(declared), std::move(tail.sauce)};
}

bool looksLikeExecutable(std::span<const uint8_t> file) {
  file = splitCarriedSauce(file).image;
  return file.size() >= kHeaderSize && file[0] == 'M' && file[1] == 'Z' &&
         sizeByHeader(file) == file.size();
}

bool hasEndOfFileMarkBeforeBanner(std::span<const uint8_t> file) {
  auto end = file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), kHeaderSize + kStubSize));
  return std::find(file.begin(), end, kEndOfFileMark) != end;
}

const ViewerImage& viewerImage(ViewerKind kind) {
  switch (kind) {
    case ViewerKind::brightBackgrounds:
      return brightBackgroundsViewerImage();
    case ViewerKind::large:
      return largeViewerImage();
    case ViewerKind::largeBrightBackgrounds:
      return largeBrightBackgroundsViewerImage();
    case ViewerKind::standard:
      break;
  }
  return viewerImage();
}

std::optional<ViewerKind> viewerKindOf(std::span<const uint8_t> file) {
  for (ViewerKind kind : {ViewerKind::standard, ViewerKind::brightBackgrounds, ViewerKind::large,
                          ViewerKind::largeBrightBackgrounds}) {
    const ViewerImage& viewer = viewerImage(kind);
    size_t code = viewer.titleField - kImageBase;  // stub, banner, code and fixed data
    if (file.size() >= kHeaderSize + code &&
        std::equal(viewer.bytes.begin(), viewer.bytes.begin() + static_cast<ptrdiff_t>(code),
                   file.begin() + kHeaderSize)) {
      return kind;
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> withHeader(std::vector<uint8_t> image, Pos stackTop) {
  // Padding changes only the size fields; a stub or stack top holding the mark is a defect
  // of this build.
  if (std::count(image.begin(), image.begin() + kStubSize, kEndOfFileMark) != 0) {
    throw std::logic_error("the viewer's entry stub holds DOS's end-of-file mark");
  }
  if ((stackTop & 0xFF) == kEndOfFileMark || stackTop >> 8 == kEndOfFileMark) {
    throw std::logic_error("the viewer's stack top holds DOS's end-of-file mark");
  }
  // Only the header changes with the padding, so the padding is found on the header alone
  // and the image copied once: a large image may need hundreds of zero bytes.
  size_t padding = 0;
  auto header = mzHeader(kHeaderSize + image.size(), stackTop);
  while (std::find(header.begin(), header.end(), kEndOfFileMark) != header.end()) {
    header = mzHeader(kHeaderSize + image.size() + ++padding, stackTop);
  }
  std::vector<uint8_t> file;
  file.reserve(kHeaderSize + image.size() + padding);
  file.assign(header.begin(), header.end());
  file.insert(file.end(), image.begin(), image.end());
  file.resize(file.size() + padding);
  return file;
}

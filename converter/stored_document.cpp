/*
 * Recovers the title, text and sizes from a built executable, and offers helpers that cut the text
 * into lines and make the title readable. The contents come from the loaded segment, while the
 * sizes come from the file's image, or from its unpacked form when it is packed.
 */
#include "converter/stored_document.h"

#include <algorithm>

#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/packing.h"
#include "converter/packing_large.h"
#include "document/document.h"
#include "text/cp437.h"
#include "text/utf8.h"

StoredDocument readStoredDocument(std::span<const uint8_t> file) {
  Segment segment;
  Pos title = loadExecutable(file, segment);
  CarriedSauce carried = splitCarriedSauce(file);
  // From here on `file` is the image alone, so the sizes below leave out a carried record.
  file = carried.image;
  // Loaded, a packed executable has been checked; here its sizes are read.
  std::optional<UnpackedExecutable> unpacked = unpackExecutable(file);
  StoredDocument stored;
  if (unpacked) stored.packedSize = file.size();
  std::copy_n(segment.bytes.begin() + title, kTitleWidth, stored.title.begin());
  if (segment.large) {
    uint32_t text = title + large::text;
    // The length spans two words: low 0x0010 and high 0x0002 make 0x20010, or 131088 bytes. A text
    // this long can pass one 64 KB segment, hence the far reads below.
    uint32_t length = segment.word(title + block::textLength) |
                      uint32_t{segment.word(title + large::textLengthHigh)} << 16;
    stored.text.resize(length);
    for (uint32_t k = 0; k < length; ++k) stored.text[k] = segment.farByte(text + k);
    stored.imageSize = (unpacked ? unpacked->standard.size() : file.size()) - kHeaderSize;
    stored.viewerSize = text - kImageBase;
    // A large executable of another build is known by its block, not by its viewer's bytes.
    std::optional<ViewerKind> kind =
        viewerKindOf(unpacked ? std::span<const uint8_t>(unpacked->standard) : file);
    // A kind that is unknown or not large falls back to the plain large viewer, as the block's
    // layout has already settled that it is large.
    stored.viewer = kind && isLarge(*kind) ? *kind : ViewerKind::large;
    stored.sauce = std::move(carried.sauce);
    if (unpacked) stored.packedMemory = memoryAskedFor(file);
    return stored;
  }
  // Here the length is a single word and the text lies in one piece in the segment.
  Pos text = title + block::text;
  auto begin = segment.bytes.begin() + text;
  stored.text.assign(begin, begin + segment.word(title + block::textLength));
  stored.imageSize = (unpacked ? unpacked->standard.size() : file.size()) - kHeaderSize;
  stored.viewerSize = text - kImageBase;
  stored.viewer = viewerKindOf(unpacked ? std::span<const uint8_t>(unpacked->standard) : file)
                      .value_or(ViewerKind::standard);
  stored.sauce = std::move(carried.sauce);
  return stored;
}

// Only LF ends a line, so a lone CR stays inside it, and bytes after the last LF are not returned.
// The lines are views into `text`.
std::vector<std::span<const uint8_t>> storedLines(std::span<const uint8_t> text) {
  std::vector<std::span<const uint8_t>> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != kLF) continue;
    // `at > start` keeps an LF at the very beginning from reading in front of the text.
    size_t end = at > start && text[at - 1] == kCR ? at - 1 : at;
    lines.push_back(text.subspan(start, end - start));
    start = at + 1;
  }
  return lines;
}

// For a stored line "A", CR, "B" this gives "A".
std::span<const uint8_t> drawnPart(std::span<const uint8_t> line) {
  auto end = std::find_if(line.begin(), line.end(), [](uint8_t b) { return b == kCR || b == kLF; });
  return line.first(static_cast<size_t>(end - line.begin()));
}

std::string titleText(const TitleField& title) {
  auto first = std::find_if(title.begin(), title.end(), [](uint8_t b) { return b != 0; });
  auto last = std::find_if(title.rbegin(), title.rend(), [](uint8_t b) { return b != 0; }).base();
  std::string text;
  // With a title all NULs, `first` is the end and `last` the beginning; `<` then runs no step,
  // where `!=` would run past the field. NULs between characters are kept.
  for (auto at = first; at < last; ++at) appendUtf8(text, cp437Glyph(*at));
  return text;
}

long roomLeftInSegment(size_t imageSize) {
  // Both sides become signed before the subtraction, so an image that is too big gives a negative
  // number instead of wrapping.
  return static_cast<long>(kStackTop - kStackReserve) - static_cast<long>(kImageBase + imageSize);
}

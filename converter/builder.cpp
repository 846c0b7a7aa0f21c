/*
 * Joins a viewer image, a title, the document's text and a table of line starts into one
 * executable. The small layout keeps all of it and the stack in one 64 KiB segment, with 16-bit
 * positions; the large one uses 32-bit positions and has its own limits on text and lines. Both
 * put the text directly behind the image and the table directly behind the text, and fill in the
 * block at the title with their sizes and places. Building never switches layouts: choosing a
 * larger viewer is a separate step, and text that does not fit throws BuildError.
 */
#include "converter/builder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "converter/build_error.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "document/document.h"

namespace {

// Just behind the next LF of `text` from `from` on, or nothing when there is none.
const uint8_t* lineEnd(std::span<const uint8_t> text, const uint8_t* from) {
  const uint8_t* end = text.data() + text.size();
  // Empty text may have a null data pointer, which memchr must not be given; this also ends the
  // callers' loops when the last byte is an LF.
  if (from == end) return nullptr;
  const void* found = std::memchr(from, kLF, static_cast<size_t>(end - from));
  return found == nullptr ? nullptr : static_cast<const uint8_t*>(found) + 1;
}

size_t viewerEnd(ViewerKind kind) {
  return kImageBase + viewerImage(kind).bytes.size();
}

size_t segmentLimit() {
  return kStackTop - kStackReserve;
}

// Counts LFs, so bytes behind the last LF are not counted as a line.
size_t countLines(std::span<const uint8_t> text) {
  size_t lines = 0;
  for (const uint8_t* at = text.data(); (at = lineEnd(text, at)) != nullptr;) ++lines;
  return lines;
}

void checkLargeLimits(size_t textSize, size_t lines) {
  if (textSize > kLargeTextLimit) {
    throw BuildError("the document's text takes " + withCommas(textSize) +
                     " bytes, and a large executable holds at most " + withCommas(kLargeTextLimit));
  }
  if (lines > kLargeLineLimit) {
    throw BuildError("the document has " + withCommas(lines) +
                     " lines, and a large executable holds at most " + withCommas(kLargeLineLimit));
  }
}

// The large layout: the same image and block, the block's two 32-bit figures completed by
// their high words, the text behind them and a line table of 32-bit positions, all of which
// may run on past the segment's first 64 KiB.
std::vector<uint8_t> buildLargeExecutable(std::span<const uint8_t> documentText,
                                          const TitleField& title, ViewerKind kind) {
  const ViewerImage& viewer = viewerImage(kind);
  std::vector<uint8_t> image(viewer.bytes.begin(), viewer.bytes.end());
  size_t titleAt = viewer.titleField - kImageBase;
  std::copy(title.begin(), title.end(), image.begin() + static_cast<ptrdiff_t>(titleAt));
  size_t lines = countLines(documentText);
  // Checked before the casts below, which would drop the high bits of a size that does not fit.
  checkLargeLimits(documentText.size(), lines);
  // The text is appended at the image's end, so this is right only while the viewer's image ends
  // exactly large::text bytes behind its title field.
  uint32_t textStart = viewer.titleField + large::text;
  auto tablePos = static_cast<uint32_t>(textStart + documentText.size());
  auto length = static_cast<uint32_t>(documentText.size());
  // A length of 0x12345 is stored as 0x2345 here and 0x0001 in the high word.
  putFileWord(image, titleAt + block::textLength, static_cast<uint16_t>(length));
  putFileWord(image, titleAt + large::textLengthHigh, static_cast<uint16_t>(length >> 16));
  putFileWord(image, titleAt + block::entryCount, static_cast<uint16_t>(lines + 1));
  putFileWord(image, titleAt + block::lineTablePos, static_cast<uint16_t>(tablePos));
  putFileWord(image, titleAt + large::lineTablePosHigh, static_cast<uint16_t>(tablePos >> 16));
  image.insert(image.end(), documentText.begin(), documentText.end());
  image.resize(image.size() + large::entrySize * (lines + 1));
  size_t entry = tablePos - kImageBase;
  // The table has one entry more than there are LFs: lines of 4 and 6 bytes give textStart, +4 and
  // +10, the last being the text's end.
  putFileLongWord(image, entry, textStart);
  for (const uint8_t* at = documentText.data(); (at = lineEnd(documentText, at)) != nullptr;) {
    entry += large::entrySize;
    putFileLongWord(image, entry, static_cast<uint32_t>(textStart + (at - documentText.data())));
  }
  return withHeader(std::move(image), viewer.titleField);
}

}  // namespace

ViewerKind fittingViewer(std::span<const uint8_t> documentText, ViewerKind kind) {
  if (isLarge(kind)) return kind;
  // Two table bytes for each line and for the extra entry: 50,000 bytes of text in 1,000 lines
  // need 52,002.
  size_t needed = documentText.size() + 2 * (countLines(documentText) + 1);
  return needed > documentCapacity(kind) ? largeKind(kind) : kind;
}

size_t documentCapacity(ViewerKind kind) {
  return segmentLimit() - viewerEnd(kind);
}

std::vector<uint8_t> buildExecutable(std::span<const uint8_t> documentText, const TitleField& title,
                                     ViewerKind kind) {
  if (isLarge(kind)) return buildLargeExecutable(documentText, title, kind);
  const ViewerImage& viewer = viewerImage(kind);
  std::vector<uint8_t> image(viewer.bytes.begin(), viewer.bytes.end());
  size_t titleAt = viewer.titleField - kImageBase;
  std::copy(title.begin(), title.end(), image.begin() + static_cast<ptrdiff_t>(titleAt));

  size_t lines = 0;
  for (const uint8_t* at = documentText.data(); (at = lineEnd(documentText, at)) != nullptr;) {
    ++lines;
  }
  size_t needed = documentText.size() + 2 * (lines + 1);
  size_t capacity = documentCapacity(kind);
  // Has to come before the casts to Pos: within the capacity, text and table stay below the
  // stack's reserve, so their positions fit 16 bits.
  if (needed > capacity) {
    throw BuildError("the document is " + withCommas(needed - capacity) +
                     " bytes too large: its text and line table take " + withCommas(needed) +
                     " bytes (2 bytes a line), and " + withCommas(capacity) +
                     " fit beside the viewer and its stack in one 64 KiB segment");
  }
  auto textStart = static_cast<Pos>(viewer.titleField + block::text);
  auto tablePos = static_cast<Pos>(textStart + documentText.size());
  putFileWord(image, titleAt + block::textLength, static_cast<uint16_t>(documentText.size()));
  putFileWord(image, titleAt + block::entryCount, static_cast<uint16_t>(lines + 1));
  putFileWord(image, titleAt + block::lineTablePos, tablePos);
  image.insert(image.end(), documentText.begin(), documentText.end());
  image.resize(image.size() + 2 * (lines + 1));
  size_t entry = tablePos - kImageBase;
  putFileWord(image, entry, textStart);
  for (const uint8_t* at = documentText.data(); (at = lineEnd(documentText, at)) != nullptr;) {
    // The entry moves on before the write, since the first slot already holds textStart.
    putFileWord(image, entry += 2, static_cast<Pos>(textStart + (at - documentText.data())));
  }

  std::vector<uint8_t> file = withHeader(std::move(image));
  size_t imageSize = file.size() - kHeaderSize;
  // The first check saw only text and table; the padding can lengthen the image, so the limit is
  // checked again on the finished size without its header.
  if (kImageBase + imageSize > segmentLimit()) {
    throw BuildError("the document is " + withCommas(kImageBase + imageSize - segmentLimit()) +
                     " bytes too large once padded for DOS's end-of-file rule");
  }
  return file;
}

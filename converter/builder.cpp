#include "converter/builder.h"

#include <algorithm>
#include <cstring>

#include "converter/build_error.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "document/document.h"

namespace {

// Just behind the next LF of `text` from `from` on, or nothing when there is none.
const uint8_t* lineEnd(std::span<const uint8_t> text, const uint8_t* from) {
  const uint8_t* end = text.data() + text.size();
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

}  // namespace

size_t documentCapacity(ViewerKind kind) {
  return segmentLimit() - viewerEnd(kind);
}

std::vector<uint8_t> buildExecutable(std::span<const uint8_t> documentText, const TitleField& title,
                                     ViewerKind kind) {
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
    putFileWord(image, entry += 2, static_cast<Pos>(textStart + (at - documentText.data())));
  }

  std::vector<uint8_t> file = withHeader(std::move(image));
  size_t imageSize = file.size() - kHeaderSize;
  if (kImageBase + imageSize > segmentLimit()) {
    throw BuildError("the document is " + withCommas(kImageBase + imageSize - segmentLimit()) +
                     " bytes too large once padded for DOS's end-of-file rule");
  }
  return file;
}

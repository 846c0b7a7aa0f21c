#include "converter/packing_large.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "converter/build_error.h"
#include "converter/executable.h"
#include "converter/load_error.h"
#include "converter/packing.h"
#include "converter/zx0.h"
#include "document/document.h"

namespace {

constexpr uint8_t kNearCall = 0xE8;
constexpr size_t kCallSize = 3;
constexpr size_t kMoveUnit = 4;  // the entry moves double words
// The unpacker checks where its pointers stand once in 16 KiB written, so that a copy
// passes no end of a segment: no copy is longer; and it copies two bytes a step, so that no
// copy comes from the byte just behind.
constexpr Zx0Limits kLargeLimits{0x4000, 2};

size_t paragraphsOf(size_t bytes) {
  return (bytes + 15) / 16;
}

// The large viewers, the one that blinks and the one with bright backgrounds: each begins
// with the same stub, banner and processor check, and differs from the other behind them.
std::array<const ViewerImage*, 2> largeViewers() {
  return {&largeViewerImage(), &largeBrightBackgroundsViewerImage()};
}

// A large viewer's start, where the stub's call lands: the unpacker's entry in its place.
size_t viewerStart(const ViewerImage& viewer) {
  if (viewer.bytes[0] != kNearCall) throw std::logic_error("a large viewer begins with no call");
  return kImageBase + kCallSize + fileWord(viewer.bytes, 1);
}

std::span<const uint8_t> decoderOf(const LargeUnpackerCode& code) {
  return code.bytes.subspan(code.body);
}

bool isWordByte(const LargeUnpackerCode& code, size_t k) {
  for (size_t word : {code.start, code.stack, code.segment, code.offset}) {
    if (k == word || k == word + 1) return true;
  }
  for (size_t longWord : {code.count, code.from, code.to, code.text}) {
    if (k >= longWord && k < longWord + 4) return true;
  }
  return false;
}

// Where the large image's text ends and its table, the one the unpacker rebuilds, ends.
struct LargeText {
  uint32_t start;     // linear
  uint32_t end;       // linear: the line table's start
  uint32_t tableEnd;  // linear: where the zero padding begins, if any
};
LargeText largeTextOf(std::span<const uint8_t> image, const ViewerImage& viewer) {
  size_t title = viewer.titleField - kImageBase;
  if (image.size() < title + large::text) {
    throw std::invalid_argument("a large image to pack ends before its document block");
  }
  auto longWord = [&](Pos low, Pos high) {
    return fileWord(image, title + low) | uint32_t{fileWord(image, title + high)} << 16;
  };
  uint32_t start = viewer.titleField + large::text;
  uint32_t end = start + longWord(block::textLength, large::textLengthHigh);
  size_t entries = fileWord(image, title + block::entryCount);
  uint32_t tableEnd = end + static_cast<uint32_t>(large::entrySize * entries);
  if (longWord(block::lineTablePos, large::lineTablePosHigh) != end ||
      tableEnd > kImageBase + image.size()) {
    throw std::invalid_argument("a large image to pack has its line table behind its text");
  }
  std::vector<uint8_t> table =
      rebuiltLineTable(image.subspan(start - kImageBase, end - start), start, large::entrySize);
  if (!std::equal(table.begin(), table.end(), image.begin() + (end - kImageBase),
                  image.begin() + (tableEnd - kImageBase))) {
    throw std::invalid_argument("a large image to pack has a line table of its own");
  }
  return {start, end, tableEnd};
}

// The header field DOS sets SS by, for a stack from `stackBase` (linear) on: paragraphs
// from the load module's start.
uint16_t stackSegmentField(uint32_t stackBase) {
  return static_cast<uint16_t>((stackBase - kImageBase) / 16);
}
bool holdsEndOfFileMark(uint16_t word) {
  return (word & 0xFF) == kEndOfFileMark || word >> 8 == kEndOfFileMark;
}

// The executable file of `module`, a packed large image, whose unpacker writes below
// `unpackerTop` (linear): a stack above that, and memory up to the stack's top, or the
// whole segment if more. Zero bytes behind the module, and the stack a paragraph further
// up, keep DOS's end-of-file mark out of the header.
std::vector<uint8_t> withLargeHeader(std::vector<uint8_t> module, uint32_t unpackerTop) {
  uint32_t stackBase = static_cast<uint32_t>(paragraphsOf(unpackerTop) * 16);
  while (holdsEndOfFileMark(stackSegmentField(stackBase))) stackBase += 16;
  size_t needed = std::max<size_t>(kSegmentParagraphs,
                                   paragraphsOf(stackBase + kLargeUnpackerStack - kImageBase));
  std::vector<uint8_t> file;
  for (;;) {
    auto header = mzHeader(kHeaderSize + module.size(), kLargeUnpackerStack);
    putFileWord(header, 0x0A, static_cast<uint16_t>(needed - paragraphsOf(module.size())));
    putFileWord(header, 0x0E, stackSegmentField(stackBase));
    file.assign(header.begin(), header.end());
    file.insert(file.end(), module.begin(), module.end());
    if (!hasEndOfFileMarkBeforeBanner(file)) return file;
    module.push_back(0);
  }
}

[[noreturn]] void broken(const std::string& why) {
  throw LoadError("a packed large executable whose " + why);
}

std::string hexLong(uint32_t value) {
  return value > 0xFFFF ? hexWord(value >> 16) + hexWord(value & 0xFFFF).substr(2) : hexWord(value);
}

// Whether `image` begins as this build's packed large executables do: the large viewer's
// stub, banner and processor check, then the rest of the unpacker's entry, its words aside.
bool beginsPackedLarge(std::span<const uint8_t> image, const ViewerImage& viewer) {
  const LargeUnpackerCode& code = largeUnpackerCode();
  size_t entry = viewerStart(viewer) - kImageBase;
  std::span<const uint8_t> bytes = viewer.bytes;
  if (image.size() < entry + code.body || bytes.size() < entry + code.kept) return false;
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(entry + code.kept),
                  image.begin())) {
    return false;
  }
  for (size_t k = code.kept; k < code.body; ++k) {
    if (!isWordByte(code, k) && image[entry + k] != code.bytes[k]) return false;
  }
  return true;
}

// The entry's words, read back.
struct LargeEntry {
  uint32_t count, from, to, text;
  Pos start, stack;
  uint16_t segment, offset;
};
LargeEntry readEntry(std::span<const uint8_t> image, const ViewerImage& viewer) {
  const LargeUnpackerCode& code = largeUnpackerCode();
  size_t entry = viewerStart(viewer) - kImageBase;
  auto word = [&](size_t field) { return fileWord(image, entry + field); };
  auto longWord = [&](size_t field) { return fileLongWord(image, entry + field); };
  return {longWord(code.count), longWord(code.from), longWord(code.to),  longWord(code.text),
          word(code.start),     word(code.stack),    word(code.segment), word(code.offset)};
}

// The large viewer the entry starts: the one whose title field its stack top is. The two
// share everything in front of the unpacker's words, so either reads the entry.
const ViewerImage& viewerStartedBy(const LargeEntry& e) {
  for (const ViewerImage* viewer : largeViewers()) {
    if (e.stack == viewer->titleField) return *viewer;
  }
  broken("unpacker starts the viewer with another stack or text than its title field's");
}

// Checks the entry's words against the layout they must describe; the stream's size.
size_t checkEntry(std::span<const uint8_t> image, const LargeEntry& e, const ViewerImage& viewer) {
  const LargeUnpackerCode& code = largeUnpackerCode();
  size_t decoder = decoderOf(code).size();
  size_t streamAt = viewerStart(viewer) - kImageBase + code.body;
  if (e.start != viewerStart(viewer) + code.kept) {
    broken("unpacker restores to " + hexWord(e.start) + ", not behind the viewer's check");
  }
  if (e.stack != viewer.titleField || e.text != uint32_t{e.stack} + large::text) {
    broken("unpacker starts the viewer with another stack or text than its title field's");
  }
  if (e.count % kMoveUnit != 0 || e.count < decoder) broken("unpacker's move is not its own");
  if (streamAt + e.count > image.size()) broken("stream and decoder run past the end of the file");
  if (kImageBase + streamAt + e.count != e.from) {
    broken("unpacker's move does not end with its decoder");
  }
  auto decoderAt = image.begin() + static_cast<ptrdiff_t>(streamAt + e.count - decoder);
  if (!std::equal(decoderOf(code).begin(), decoderOf(code).end(), decoderAt)) {
    broken("decoder is not this build's");
  }
  if (std::any_of(decoderAt + static_cast<ptrdiff_t>(decoder), image.end(),
                  [](uint8_t b) { return b != 0; })) {
    broken("decoder is followed by more than zero padding");
  }
  if (e.to < e.from) broken("unpacker moves its stream down");
  if (e.offset >= 16 || uint32_t{e.segment} * 16 + e.offset != e.to - decoder) {
    broken("unpacker jumps to " + hexWord(e.segment) + ":" + hexWord(e.offset) +
           ", not to its decoder at " + hexLong(static_cast<uint32_t>(e.to - decoder)));
  }
  return e.count - decoder;
}

// The stack the header gives lies above what the unpacker moves, within the memory asked for.
void checkStack(std::span<const uint8_t> file, uint32_t unpackerTop) {
  uint32_t stackBase = kImageBase + uint32_t{fileWord(file, 0x0E)} * 16;
  if (fileWord(file, 0x10) != kLargeUnpackerStack || stackBase < unpackerTop ||
      memoryAskedFor(file) < stackBase + kLargeUnpackerStack) {
    broken("header's stack does not lie above its decoder, in the memory it asks for");
  }
}

// The stream of the image from behind the processor check to the end of its text, evened to
// whole double words with the decoder behind it, and the margin decoding it in place needs.
struct LargeStream {
  std::vector<uint8_t> bytes;
  size_t margin;
};
LargeStream largeStream(std::span<const uint8_t> rest) {
  LargeStream stream{zx0CompressPaired(rest, kLargeLimits), 0};
  stream.margin = zx0DecompressPaired(stream.bytes, rest.size(), kLargeLimits).inPlaceMargin;
  // Bytes behind the end marker even the double words moved; the decoder never reads them.
  while ((stream.bytes.size() + decoderOf(largeUnpackerCode()).size()) % kMoveUnit != 0) {
    stream.bytes.push_back(0);
    ++stream.margin;
  }
  return stream;
}

// The entry as it stands behind the banner: the viewer's own processor check (its words as
// the viewer has them), then the move of the stream and the decoder up to `streamEnd`.
std::vector<uint8_t> filledEntry(std::span<const uint8_t> image, const LargeText& text,
                                 size_t streamSize, uint32_t streamEnd, const ViewerImage& viewer) {
  const LargeUnpackerCode& code = largeUnpackerCode();
  size_t entryAt = viewerStart(viewer) - kImageBase;
  std::vector<uint8_t> entry(code.bytes.begin(),
                             code.bytes.begin() + static_cast<ptrdiff_t>(code.body));
  std::copy_n(image.begin() + static_cast<ptrdiff_t>(entryAt), code.kept, entry.begin());
  auto streamAt = static_cast<uint32_t>(viewerStart(viewer) + code.body);
  auto moved = static_cast<uint32_t>(streamSize + decoderOf(code).size());
  putFileLongWord(entry, code.count, moved);
  putFileLongWord(entry, code.from, streamAt + moved);
  putFileLongWord(entry, code.to, static_cast<uint32_t>(streamEnd + decoderOf(code).size()));
  putFileWord(entry, code.start, static_cast<uint16_t>(viewerStart(viewer) + code.kept));
  putFileWord(entry, code.stack, viewer.titleField);
  putFileLongWord(entry, code.text, text.start);
  putFileWord(entry, code.segment, static_cast<uint16_t>(streamEnd >> 4));
  putFileWord(entry, code.offset, static_cast<uint16_t>(streamEnd & 15));
  return entry;
}

// The image the stream restores, checked as the unpacker would write it: decoded in place
// without overwriting a stream byte before it is read, its line table clear of the decoder.
std::vector<uint8_t> restoredImage(std::span<const uint8_t> image, const LargeEntry& e,
                                   size_t streamSize, const ViewerImage& viewer) {
  size_t streamAt = viewerStart(viewer) - kImageBase + largeUnpackerCode().body;
  uint32_t streamEnd = e.to - static_cast<uint32_t>(decoderOf(largeUnpackerCode()).size());
  Zx0Decoded rest;
  try {
    rest = zx0DecompressPaired(image.subspan(streamAt, streamSize),
                               e.text - e.start + kLargeTextLimit, kLargeLimits);
  } catch (const Zx0Error& error) {
    broken(std::string("stream is broken: ") + error.what());
  }
  size_t unread = streamSize - rest.streamBytes;
  if (unread >= kMoveUnit) {
    broken("stream ends " + std::to_string(unread) + " bytes before the decoder");
  }
  size_t textEnd = e.start + rest.bytes.size();
  if (streamEnd < textEnd + rest.inPlaceMargin + unread) {
    broken("stream would be overwritten before it is read: it ends at " + hexLong(streamEnd) +
           ", and the image at " + hexLong(static_cast<uint32_t>(textEnd)));
  }
  if (textEnd < e.text) broken("image ends before its text starts");
  std::vector<uint8_t> restored(image.begin(), image.begin() + (e.start - kImageBase));
  restored.insert(restored.end(), rest.bytes.begin(), rest.bytes.end());
  std::vector<uint8_t> table =
      rebuiltLineTable(std::span(restored).subspan(e.text - kImageBase), e.text, large::entrySize);
  if (textEnd + table.size() > streamEnd) {
    broken("line table would overwrite its decoder at " + hexLong(streamEnd));
  }
  restored.insert(restored.end(), table.begin(), table.end());
  return restored;
}

}  // namespace

size_t memoryAskedFor(std::span<const uint8_t> file) {
  size_t module = sizeByHeader(file) - size_t{fileWord(file, 0x08)} * 16;
  return kImageBase + (paragraphsOf(module) + fileWord(file, 0x0A)) * 16;
}

std::vector<uint8_t> packLargeExecutable(std::span<const uint8_t> large) {
  std::span<const uint8_t> carried = splitCarriedSauce(large).image;
  std::span<const uint8_t> image = carried.subspan(kHeaderSize);
  const LargeUnpackerCode& code = largeUnpackerCode();
  std::optional<ViewerKind> kind = viewerKindOf(large);
  if (!kind || !isLarge(*kind))
    throw std::invalid_argument("a large image to pack has no large viewer");
  const ViewerImage& viewer = viewerImage(*kind);
  LargeText text = largeTextOf(image, viewer);
  size_t from = viewerStart(viewer) - kImageBase + code.kept;
  LargeStream stream = largeStream(image.subspan(from, text.end - kImageBase - from));
  // Decoding in place must not overwrite a stream byte before it is read, nor the line table
  // written behind the text the decoder that writes it; the move goes up, never down.
  size_t streamAt = viewerStart(viewer) + code.body;
  auto streamEnd = static_cast<uint32_t>(
      std::max<size_t>({text.end + stream.margin, text.tableEnd, streamAt + stream.bytes.size()}));
  std::vector<uint8_t> entry = filledEntry(image, text, stream.bytes.size(), streamEnd, viewer);
  std::vector<uint8_t> module(image.begin(), image.begin() + (viewerStart(viewer) - kImageBase));
  module.insert(module.end(), entry.begin(), entry.end());
  module.insert(module.end(), stream.bytes.begin(), stream.bytes.end());
  module.insert(module.end(), decoderOf(code).begin(), decoderOf(code).end());
  std::vector<uint8_t> file =
      withLargeHeader(std::move(module), static_cast<uint32_t>(streamEnd + decoderOf(code).size()));
  // The SAUCE record an executable carries stays behind the packed image.
  file.insert(file.end(), large.begin() + static_cast<ptrdiff_t>(carried.size()), large.end());
  return file;
}

std::optional<UnpackedExecutable> unpackLargeExecutable(std::span<const uint8_t> file) {
  file = splitCarriedSauce(file).image;
  if (!looksLikeExecutable(file)) return std::nullopt;
  std::span<const uint8_t> image = file.subspan(kHeaderSize);
  if (!beginsPackedLarge(image, largeViewerImage())) return std::nullopt;
  const ViewerImage& viewer = viewerStartedBy(readEntry(image, largeViewerImage()));
  LargeEntry e = readEntry(image, viewer);
  size_t streamSize = checkEntry(image, e, viewer);
  checkStack(file, e.to);
  UnpackedExecutable unpacked;
  unpacked.standard = withHeader(restoredImage(image, e, streamSize, viewer), e.stack);
  PackedLayout& layout = unpacked.layout;
  layout.start = static_cast<Pos>(viewerStart(viewer));
  layout.restoredFrom = e.start;
  layout.streamAt = kHeaderSize + viewerStart(viewer) - kImageBase + largeUnpackerCode().body;
  layout.streamSize = streamSize;
  layout.imageSize = unpacked.standard.size() - kHeaderSize;
  return unpacked;
}

#include "converter/packing.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "converter/build_error.h"
#include "converter/executable.h"
#include "converter/load_error.h"
#include "converter/zx0.h"

namespace {

constexpr uint8_t kNearCall = 0xE8;
constexpr size_t kCallSize = 3;

// The unpacker runs with the viewer's stack reserve above it: what is left below the top
// of the segment must hold the interrupt handlers that run meanwhile, as it would the
// viewer's own stack.
constexpr size_t kUnpackerLimit = kStackTop - kStackReserve / 2;

// The viewer's start in `image` (loaded at 0x100): where the stub's near call lands, right
// behind the banner's end-of-file byte; none when the image does not begin that way.
std::optional<Pos> viewerStartIn(std::span<const uint8_t> image) {
  if (image.size() < kStubSize || image[0] != kNearCall) return std::nullopt;
  auto start = static_cast<Pos>(kImageBase + kCallSize + fileWord(image, 1));
  size_t banner = start - kImageBase;
  if (banner <= kStubSize || banner > image.size()) return std::nullopt;
  auto first = std::find(image.begin() + kStubSize, image.end(), kEndOfFileMark);
  if (first == image.end() || static_cast<size_t>(first - image.begin()) + 1 != banner) {
    return std::nullopt;
  }
  return start;
}

size_t entrySize(const UnpackerCode& code) {
  return code.body;
}
std::span<const uint8_t> decoderOf(const UnpackerCode& code) {
  return code.bytes.subspan(code.body);
}

// Whether the entry's bytes at `at` are the unpacker's, its words aside.
bool isEntryAt(std::span<const uint8_t> image, size_t at, const UnpackerCode& code) {
  if (image.size() < at + entrySize(code)) return false;
  for (size_t k = 0; k < entrySize(code); ++k) {
    bool word = false;
    for (size_t field : {code.from, code.to, code.count, code.start, code.jump}) {
      word = word || k == field || k == field + 1;
    }
    if (!word && image[at + k] != code.bytes[k]) return false;
  }
  return true;
}

[[noreturn]] void broken(const std::string& why) {
  throw LoadError("a packed executable whose " + why);
}

// The entry's words, read back and checked against the layout they must describe.
PackedLayout readLayout(std::span<const uint8_t> image, Pos start, const UnpackerCode& code) {
  size_t entry = start - kImageBase;
  auto word = [&](size_t field) { return fileWord(image, entry + field); };
  size_t decoder = decoderOf(code).size();
  PackedLayout layout;
  layout.start = start;
  if (word(code.start) != start)
    broken("unpacker restores to " + hexWord(word(code.start)) + ", not the viewer's start " +
           hexWord(start));
  if (word(code.count) < decoder) broken("unpacker moves fewer bytes than its decoder has");
  layout.streamSize = word(code.count) - decoder;
  size_t streamAt = entry + entrySize(code);
  size_t decoderAt = streamAt + layout.streamSize;
  if (decoderAt + decoder > image.size()) broken("stream and decoder run past the end of the file");
  if (kImageBase + decoderAt + decoder - 1 != word(code.from))
    broken("unpacker's move does not end with its decoder");
  if (!std::equal(decoderOf(code).begin(), decoderOf(code).end(),
                  image.begin() + static_cast<ptrdiff_t>(decoderAt))) {
    broken("decoder is not this build's");
  }
  if (std::any_of(image.begin() + static_cast<ptrdiff_t>(decoderAt + decoder), image.end(),
                  [](uint8_t b) { return b != 0; })) {
    broken("decoder is followed by more than zero padding");
  }
  size_t unpackerEnd = size_t{word(code.to)} + 1;
  if (unpackerEnd < decoder) broken("decoder would be moved below the start of the segment");
  if (unpackerEnd > kUnpackerLimit)
    broken("decoder would run in the stack's reserve, at " + hexWord(word(code.to)));
  size_t streamEnd = unpackerEnd - decoder;
  if (streamEnd < kImageBase + streamAt + layout.streamSize)
    broken("unpacker's move would overwrite the bytes it moves");
  auto jumpsTo = static_cast<Pos>(start + entrySize(code) + word(code.jump));
  if (jumpsTo != streamEnd)
    broken("unpacker jumps to " + hexWord(jumpsTo) + ", not to its decoder at " +
           hexWord(static_cast<unsigned>(streamEnd)));
  layout.streamAt = kHeaderSize + streamAt;
  layout.streamEnd = static_cast<Pos>(streamEnd);
  layout.unpackerEnd = static_cast<Pos>(unpackerEnd);
  return layout;
}

}  // namespace

std::vector<uint8_t> packImage(std::span<const uint8_t> image) {
  std::optional<Pos> start = viewerStartIn(image);
  if (!start)
    throw std::invalid_argument("an image to pack begins with the entry stub and the banner");
  const UnpackerCode& code = unpackerCode();
  size_t restored = *start - kImageBase;
  std::span<const uint8_t> rest = image.subspan(restored);
  std::vector<uint8_t> stream = zx0Compress(rest);
  size_t margin = zx0Decompress(stream, rest.size()).inPlaceMargin;

  size_t streamAt = *start + entrySize(code);
  size_t streamEnd = std::max(kImageBase + image.size() + margin, streamAt + stream.size());
  size_t unpackerEnd = streamEnd + decoderOf(code).size();
  size_t moduleEnd = streamAt + stream.size() + decoderOf(code).size();
  if (unpackerEnd > kUnpackerLimit) {
    throw BuildError(
        "the document does not compress enough to be unpacked below its stack: "
        "build it without --pack");
  }
  std::vector<uint8_t> module(image.begin(), image.begin() + static_cast<ptrdiff_t>(restored));
  module.insert(module.end(), code.bytes.begin(),
                code.bytes.begin() + static_cast<ptrdiff_t>(code.body));
  putFileWord(module, restored + code.from, static_cast<uint16_t>(moduleEnd - 1));
  putFileWord(module, restored + code.to, static_cast<uint16_t>(unpackerEnd - 1));
  putFileWord(module, restored + code.count,
              static_cast<uint16_t>(stream.size() + decoderOf(code).size()));
  putFileWord(module, restored + code.start, *start);
  putFileWord(module, restored + code.jump, static_cast<uint16_t>(streamEnd - streamAt));
  module.insert(module.end(), stream.begin(), stream.end());
  module.insert(module.end(), decoderOf(code).begin(), decoderOf(code).end());
  std::vector<uint8_t> file = withHeader(std::move(module));
  if (kImageBase + (file.size() - kHeaderSize) + kStackReserve > kStackTop) {
    throw BuildError(
        "the document does not compress enough to leave its stack room: "
        "build it without --pack");
  }
  return file;
}

std::vector<uint8_t> packExecutable(std::span<const uint8_t> standard) {
  return packImage(standard.subspan(kHeaderSize));
}

std::optional<UnpackedExecutable> unpackExecutable(std::span<const uint8_t> file) {
  if (!looksLikeExecutable(file)) return std::nullopt;
  std::span<const uint8_t> image = file.subspan(kHeaderSize);
  std::optional<Pos> start = viewerStartIn(image);
  const UnpackerCode& code = unpackerCode();
  if (!start || !isEntryAt(image, *start - kImageBase, code)) return std::nullopt;

  UnpackedExecutable unpacked;
  unpacked.layout = readLayout(image, *start, code);
  PackedLayout& layout = unpacked.layout;
  Zx0Decoded rest;
  try {
    rest = zx0Decompress(file.subspan(layout.streamAt, layout.streamSize), kStackTop - *start);
  } catch (const Zx0Error& error) {
    broken(std::string("stream is broken: ") + error.what());
  }
  if (rest.streamBytes != layout.streamSize) {
    broken("stream ends " + std::to_string(layout.streamSize - rest.streamBytes) +
           " bytes before the decoder");
  }
  size_t imageEnd = *start + rest.bytes.size();
  if (layout.streamEnd < imageEnd + rest.inPlaceMargin) {
    broken("stream would be overwritten before it is read: it ends at " +
           hexWord(layout.streamEnd) + ", and the image at " +
           hexWord(static_cast<unsigned>(imageEnd)));
  }
  std::vector<uint8_t> restored(image.begin(), image.begin() + (*start - kImageBase));
  restored.insert(restored.end(), rest.bytes.begin(), rest.bytes.end());
  layout.imageSize = restored.size();
  auto header = mzHeader(kHeaderSize + restored.size());
  unpacked.standard.assign(header.begin(), header.end());
  unpacked.standard.insert(unpacked.standard.end(), restored.begin(), restored.end());
  return unpacked;
}

#include "converter/packing.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "converter/build_error.h"
#include "converter/executable.h"
#include "converter/load_error.h"
#include "converter/packing_large.h"
#include "converter/zx0.h"
#include "document/document.h"

namespace {

constexpr uint8_t kNearCall = 0xE8;
// The opcode and its 16-bit displacement. The displacement counts from the end of the call, so
// this is added to find the target.
constexpr size_t kCallSize = 3;

// The unpacker runs with the viewer's stack reserve above it: what is left below the top
// of the segment must hold the interrupt handlers that run meanwhile, as it would the
// viewer's own stack.
constexpr size_t kUnpackerLimit = kStackTop - kStackReserve / 2;

// The viewer's start in `image` (loaded at 0x100): where the stub's near call lands, right
// behind the banner's end-of-file byte; none when the image does not begin that way.
std::optional<Pos> viewerStartIn(std::span<const uint8_t> image) {
  if (image.size() < kStubSize || image[0] != kNearCall) return std::nullopt;
  // A displacement of 0x0040 gives 0x100 + 3 + 0x40 = 0x143, which is offset 0x43 in the image.
  // The cast wraps within the segment, and a target below 0x100 becomes a huge offset that the
  // next check rejects.
  auto start = static_cast<Pos>(kImageBase + kCallSize + fileWord(image, 1));
  size_t banner = start - kImageBase;
  if (banner <= kStubSize || banner > image.size()) return std::nullopt;
  // The first end-of-file byte after the stub must be the one just before the start; an earlier
  // one inside the banner makes the image unrecognised.
  auto first = std::find(image.begin() + kStubSize, image.end(), kEndOfFileMark);
  if (first == image.end() || static_cast<size_t>(first - image.begin()) + 1 != banner) {
    return std::nullopt;
  }
  return start;
}

// The banner's third line: what the viewer's start prints on a processor older than a 386.
struct BannerLine {
  Pos at;
  uint16_t length;
};
std::optional<BannerLine> needs386Line(std::span<const uint8_t> image, Pos start) {
  std::span<const uint8_t> banner = image.subspan(kStubSize, start - kImageBase - kStubSize);
  auto at = banner.begin();
  for (int line = 0; line < 2; ++line) {
    at = std::find(at, banner.end(), kLF);
    if (at == banner.end()) return std::nullopt;
    ++at;
  }
  auto end = std::find(at, banner.end(), kLF);
  if (end == banner.end()) return std::nullopt;
  return BannerLine{static_cast<Pos>(kImageBase + kStubSize + (at - banner.begin())),
                    static_cast<uint16_t>(end + 1 - at)};
}

std::vector<size_t> entryWords(const UnpackerCode& code) {
  std::vector<size_t> words{code.from, code.to, code.count, code.start, code.jump};
  for (size_t word : {code.message, code.messageLength, code.text}) {
    if (word != UnpackerCode::kNoWord) words.push_back(word);
  }
  return words;
}

// Where in `image` the text of the document block that ends it lies, and its line table, if
// that table is the one the unpacker rebuilds.
struct TextAtEnd {
  size_t at;
  size_t end;       // where the line table begins
  size_t tableEnd;  // where the zero padding begins, if any
};
std::optional<TextAtEnd> textAtEnd(std::span<const uint8_t> image, size_t restored) {
  // No table entry ends with a zero byte: they all lie above the segment's first 256 bytes.
  size_t end = image.size();
  while (end > restored && image[end - 1] == 0) --end;
  if (end < restored + block::text + 2) return std::nullopt;
  size_t tableAt = fileWord(image, end - 2) - size_t{kImageBase};  // the end sentinel
  if (tableAt > end - 2 || tableAt < restored + block::text) return std::nullopt;
  size_t textAt = fileWord(image, tableAt) - size_t{kImageBase};  // the first line's start
  if (textAt > tableAt || textAt < restored + block::text) return std::nullopt;
  size_t title = textAt - block::text;
  auto blockWord = [&](Pos field) { return size_t{fileWord(image, title + field)}; };
  if (blockWord(block::textLength) != tableAt - textAt ||
      blockWord(block::entryCount) != (end - tableAt) / 2 ||
      blockWord(block::lineTablePos) != kImageBase + tableAt) {
    return std::nullopt;
  }
  std::vector<uint8_t> table = rebuiltLineTable(image.subspan(textAt, tableAt - textAt),
                                                static_cast<Pos>(kImageBase + textAt), sizeof(Pos));
  if (!std::equal(table.begin(), table.end(), image.begin() + static_cast<ptrdiff_t>(tableAt),
                  image.begin() + static_cast<ptrdiff_t>(end))) {
    return std::nullopt;
  }
  return TextAtEnd{textAt, tableAt, end};
}

// Where the jump to the decoder ends, which its word counts from.
size_t jumpEnd(Pos start, const UnpackerCode& code) {
  return start + code.jump + 2;
}

// The bytes the entry's move takes at a time.
size_t moveUnit(const UnpackerCode& code) {
  return code.movesDoublewords ? 4 : code.movesWords ? 2 : 1;
}

// The stream of `code`'s unpacker, decoded in its coding.
Zx0Decoded decompressFor(const UnpackerCode& code, std::span<const uint8_t> stream,
                         size_t maxOutput) {
  return code.pairedBits ? zx0DecompressPaired(stream, maxOutput)
                         : zx0Decompress(stream, maxOutput);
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
    for (size_t field : entryWords(code)) {
      word = word || k == field || k == field + 1;
    }
    if (!word && image[at + k] != code.bytes[k]) return false;
  }
  return true;
}

// Whether `code`'s decoder lies in `image` where the entry at `at`, `code`'s, says the move
// that carries it ends: unpackers may share an entry and differ in the decoder alone.
bool isDecoderFor(std::span<const uint8_t> image, size_t at, const UnpackerCode& code) {
  size_t moved = size_t{fileWord(image, at + code.count)} * moveUnit(code);
  std::span<const uint8_t> decoder = decoderOf(code);
  size_t end = at + entrySize(code) + moved;
  if (moved < decoder.size() || end > image.size()) return false;
  return std::equal(decoder.begin(), decoder.end(),
                    image.begin() + static_cast<ptrdiff_t>(end - decoder.size()));
}

// The unpacker whose entry lies at `at`: the one whose decoder is there too, or, when none
// is, the first whose entry is, for the reasons the layout gives.
const UnpackerCode* unpackerAt(std::span<const uint8_t> image, size_t at) {
  const UnpackerCode* entryOnly = nullptr;
  for (const UnpackerCode* code : {&unpackerCode(), &wordMoveUnpackerCode(),
                                   &byteMoveUnpackerCode(), &earlierUnpackerCode()}) {
    if (!isEntryAt(image, at, *code)) continue;
    if (isDecoderFor(image, at, *code)) return code;
    if (!entryOnly) entryOnly = code;
  }
  return entryOnly;
}

// `why` continues the sentence begun here, so callers pass a phrase such as "decoder is not this
// build's".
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
  layout.restoredFrom = word(code.start);
  bool behindCheck = code.kept != 0 && layout.restoredFrom == start + code.kept;
  if (layout.restoredFrom != start && !behindCheck)
    broken("unpacker restores to " + hexWord(word(code.start)) + ", not the viewer's start " +
           hexWord(start));
  size_t unit = moveUnit(code);
  size_t moved = word(code.count) * unit;
  if (moved < decoder) broken("unpacker moves fewer bytes than its decoder has");
  layout.streamSize = moved - decoder;
  size_t streamAt = entry + entrySize(code);
  size_t decoderAt = streamAt + layout.streamSize;
  if (decoderAt + decoder > image.size()) broken("stream and decoder run past the end of the file");
  if (kImageBase + decoderAt + decoder - unit != word(code.from))
    broken("unpacker's move does not end with its decoder");
  if (!std::equal(decoderOf(code).begin(), decoderOf(code).end(),
                  image.begin() + static_cast<ptrdiff_t>(decoderAt))) {
    broken("decoder is not this build's");
  }
  if (std::any_of(image.begin() + static_cast<ptrdiff_t>(decoderAt + decoder), image.end(),
                  [](uint8_t b) { return b != 0; })) {
    broken("decoder is followed by more than zero padding");
  }
  size_t unpackerEnd = size_t{word(code.to)} + unit;
  if (unpackerEnd < decoder) broken("decoder would be moved below the start of the segment");
  if (unpackerEnd > kUnpackerLimit)
    broken("decoder would run in the stack's reserve, at " + hexWord(word(code.to)));
  size_t streamEnd = unpackerEnd - decoder;
  if (streamEnd < kImageBase + streamAt + layout.streamSize)
    broken("unpacker's move would overwrite the bytes it moves");
  auto jumpsTo = static_cast<Pos>(jumpEnd(start, code) + word(code.jump));
  if (jumpsTo != streamEnd)
    broken("unpacker jumps to " + hexWord(jumpsTo) + ", not to its decoder at " +
           hexWord(static_cast<unsigned>(streamEnd)));
  if (code.message != UnpackerCode::kNoWord) {
    size_t message = word(code.message);
    if (message < kImageBase + kStubSize || message + word(code.messageLength) > start)
      broken("unpacker's message for an older processor lies outside the banner");
  }
  layout.streamAt = kHeaderSize + streamAt;
  layout.streamEnd = static_cast<Pos>(streamEnd);
  layout.unpackerEnd = static_cast<Pos>(unpackerEnd);
  return layout;
}

// The line table the unpacker writes behind the text it restored into `image`, which ends
// with it, the text starting at `textStart`; checked to leave the decoder that writes it
// alone.
void appendLineTable(std::vector<uint8_t>& image, Pos textStart, const PackedLayout& layout) {
  size_t imageEnd = kImageBase + image.size();
  if (textStart < layout.restoredFrom || textStart > imageEnd) {
    broken("text would start at " + hexWord(textStart) + ", outside the image it restores");
  }
  std::vector<uint8_t> table =
      rebuiltLineTable(std::span(image).subspan(textStart - kImageBase), textStart, sizeof(Pos));
  if (imageEnd + table.size() > layout.streamEnd) {
    broken("line table would overwrite its decoder at " + hexWord(layout.streamEnd));
  }
  image.insert(image.end(), table.begin(), table.end());
}

}  // namespace

std::vector<uint8_t> rebuiltLineTable(std::span<const uint8_t> text, uint32_t textStart,
                                      size_t entrySize) {
  std::vector<uint8_t> table;
  auto put = [&](size_t at) {
    auto position = static_cast<uint32_t>(textStart + at);
    for (size_t k = 0; k < entrySize; ++k) table.push_back(static_cast<uint8_t>(position >> 8 * k));
  };
  put(0);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == kLF) put(k + 1);
  }
  if (!text.empty() && text.back() != kLF) put(text.size());
  return table;
}

namespace {

// As the unpacker that checked the processor first assembled it, before it moved words; the
// one that moved by words differs from it in the move's two bytes (`rep movsw`, and the
// stream's first byte two bytes behind the last word written rather than one).
constexpr uint8_t kByteMoveUnpackerBytes[159] = {
    0x9c, 0x59, 0xb4, 0x70, 0x50, 0x9d, 0x9c, 0x58, 0x51, 0x9d, 0xd0, 0xe4, 0x72, 0x02, 0x75, 0x0e,
    0xb4, 0x40, 0xbb, 0x01, 0x00, 0xb9, 0x00, 0x00, 0xba, 0x00, 0x00, 0xcd, 0x21, 0xc3, 0xbe, 0x00,
    0x00, 0xbf, 0x00, 0x00, 0xb9, 0x00, 0x00, 0xfd, 0xf3, 0xa4, 0xfc, 0x8d, 0x75, 0x01, 0xbf, 0x00,
    0x00, 0x57, 0xba, 0x00, 0x00, 0xe9, 0x00, 0x00, 0xb0, 0x80, 0x41, 0xe8, 0x42, 0x00, 0xf3, 0xa4,
    0x00, 0xc0, 0x75, 0x03, 0xac, 0x10, 0xc0, 0x72, 0x13, 0x41, 0xe8, 0x33, 0x00, 0x56, 0x8d, 0x31,
    0xf3, 0xa4, 0x5e, 0x00, 0xc0, 0x75, 0x03, 0xac, 0x10, 0xc0, 0x73, 0xde, 0x49, 0x49, 0xe8, 0x1f,
    0x00, 0xfe, 0xc1, 0x74, 0x25, 0x88, 0xcf, 0x8a, 0x1c, 0x46, 0xd1, 0xdb, 0xb9, 0x01, 0x00, 0x72,
    0x03, 0xe8, 0x03, 0x00, 0x41, 0xeb, 0xd6, 0x00, 0xc0, 0x75, 0x03, 0xac, 0x10, 0xc0, 0x11, 0xc9,
    0x00, 0xc0, 0x75, 0x03, 0xac, 0x10, 0xc0, 0x73, 0xee, 0xc3, 0x89, 0xfb, 0x89, 0xf9, 0x29, 0xd1,
    0x89, 0xd7, 0xb0, 0x0a, 0x89, 0x3f, 0x43, 0x43, 0xe3, 0x04, 0xf2, 0xae, 0xeb, 0xf6, 0xc3,
};
constexpr size_t kMoveInstruction = 0x29;  // the byte behind `rep`: 0xa4 movsb, 0xa5 movsw
constexpr size_t kStreamStart = 0x2d;      // the displacement of `lea 1(%di), %si`

constexpr std::array<uint8_t, 159> wordMoveUnpackerBytes() {
  std::array<uint8_t, 159> bytes{};
  std::copy(std::begin(kByteMoveUnpackerBytes), std::end(kByteMoveUnpackerBytes), bytes.begin());
  bytes[kMoveInstruction] = 0xa5;
  bytes[kStreamStart] = 0x02;
  return bytes;
}

}  // namespace

// As the unpacker that moved by words assembled it, before its bits were read in pairs.
const UnpackerCode& wordMoveUnpackerCode() {
  static constexpr std::array<uint8_t, 159> kBytes = wordMoveUnpackerBytes();
  static const UnpackerCode code{kBytes, 0x38, 0x1f, 0x22, 0x25, 0x2f,
                                 0x36,   0x19, 0x16, 0x33, 0x1e, true};
  return code;
}

const UnpackerCode& byteMoveUnpackerCode() {
  static const UnpackerCode code{
      kByteMoveUnpackerBytes, 0x38, 0x1f, 0x22, 0x25, 0x2f, 0x36, 0x19, 0x16, 0x33, 0x1e};
  return code;
}

// As version 2.3 assembled it: the move, then the decoder, with no processor check of its own.
const UnpackerCode& earlierUnpackerCode() {
  static constexpr uint8_t kBytes[97] = {
      0xbe, 0x00, 0x00, 0xbf, 0x00, 0x00, 0xb9, 0x00, 0x00, 0xfd, 0xf3, 0xa4, 0xfc, 0x8d,
      0x75, 0x01, 0xbf, 0x00, 0x00, 0x57, 0xe9, 0x00, 0x00, 0xb0, 0x80, 0x41, 0xe8, 0x36,
      0x00, 0xf3, 0xa4, 0xe8, 0x37, 0x00, 0x72, 0x0f, 0x41, 0xe8, 0x2b, 0x00, 0x56, 0x8d,
      0x31, 0xf3, 0xa4, 0x5e, 0xe8, 0x28, 0x00, 0x73, 0xe6, 0x49, 0x49, 0xe8, 0x1b, 0x00,
      0xfe, 0xc1, 0x74, 0x1c, 0x88, 0xcf, 0x8a, 0x1c, 0x46, 0xd1, 0xdb, 0xb9, 0x01, 0x00,
      0x72, 0x03, 0xe8, 0x03, 0x00, 0x41, 0xeb, 0xda, 0xe8, 0x08, 0x00, 0x11, 0xc9, 0xe8,
      0x03, 0x00, 0x73, 0xf6, 0xc3, 0x00, 0xc0, 0x75, 0x03, 0xac, 0x10, 0xc0, 0xc3,
  };
  static const UnpackerCode code{kBytes, 0x17, 0x01, 0x04, 0x07, 0x11, 0x15};
  return code;
}

std::vector<uint8_t> packImage(std::span<const uint8_t> image) {
  std::optional<Pos> start = viewerStartIn(image);
  if (!start)
    throw std::invalid_argument("an image to pack begins with the entry stub and the banner");
  const UnpackerCode& code = unpackerCode();
  size_t restored = *start - kImageBase;
  std::optional<TextAtEnd> text = textAtEnd(image, restored);
  if (!text) {
    throw std::invalid_argument(
        "an image to pack ends with a document block, its text and its line table");
  }
  std::optional<BannerLine> message = needs386Line(image, *start);
  if (!message)
    throw std::invalid_argument("an image to pack has a banner of three lines at least");
  std::vector<uint8_t> entry(code.bytes.begin(),
                             code.bytes.begin() + static_cast<ptrdiff_t>(entrySize(code)));
  putFileWord(entry, code.message, message->at);
  putFileWord(entry, code.messageLength, message->length);
  // The viewer's own processor check, when it is the entry's, stays where it stands.
  bool kept = std::equal(entry.begin(), entry.begin() + static_cast<ptrdiff_t>(code.kept),
                         image.begin() + static_cast<ptrdiff_t>(restored));
  size_t from = restored + (kept ? code.kept : 0);
  std::span<const uint8_t> rest = image.subspan(from, text->end - from);
  std::vector<uint8_t> stream = code.pairedBits ? zx0CompressPaired(rest) : zx0Compress(rest);
  size_t margin = decompressFor(code, stream, rest.size()).inPlaceMargin;
  size_t unit = moveUnit(code);
  // Bytes behind the end marker even the words or doublewords moved; the decoder never reads
  // them.
  while ((stream.size() + decoderOf(code).size()) % unit != 0) {
    stream.push_back(0);
    ++margin;
  }

  // Decoding in place must not overwrite a stream byte before it is read, nor the line table
  // written behind the text the decoder that writes it.
  size_t streamAt = *start + entrySize(code);
  size_t streamEnd = std::max(
      {kImageBase + text->end + margin, kImageBase + text->tableEnd, streamAt + stream.size()});
  size_t unpackerEnd = streamEnd + decoderOf(code).size();
  size_t moduleEnd = streamAt + stream.size() + decoderOf(code).size();
  if (unpackerEnd > kUnpackerLimit) {
    throw BuildError(
        "the document does not compress enough to be unpacked below its stack: "
        "build it without --pack");
  }
  putFileWord(entry, code.from, static_cast<uint16_t>(moduleEnd - unit));
  putFileWord(entry, code.to, static_cast<uint16_t>(unpackerEnd - unit));
  putFileWord(entry, code.count,
              static_cast<uint16_t>((stream.size() + decoderOf(code).size()) / unit));
  putFileWord(entry, code.start, static_cast<uint16_t>(kImageBase + from));
  putFileWord(entry, code.jump, static_cast<uint16_t>(streamEnd - jumpEnd(*start, code)));
  putFileWord(entry, code.text, static_cast<uint16_t>(kImageBase + text->at));
  std::vector<uint8_t> module(image.begin(), image.begin() + static_cast<ptrdiff_t>(restored));
  module.insert(module.end(), entry.begin(), entry.end());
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
  // The large layout's text runs past the segment: its unpacker is one of its own, which
  // restores either large viewer, bit 7 blinking or a bright background.
  if (std::optional<ViewerKind> kind = viewerKindOf(standard); kind && isLarge(*kind)) {
    return packLargeExecutable(standard);
  }
  // The SAUCE record an executable carries stays behind the packed image, as it was behind
  // the standard one.
  std::span<const uint8_t> image = splitCarriedSauce(standard).image;
  std::vector<uint8_t> packed = packImage(image.subspan(kHeaderSize));
  packed.insert(packed.end(), standard.begin() + static_cast<ptrdiff_t>(image.size()),
                standard.end());
  return packed;
}

std::optional<UnpackedExecutable> unpackExecutable(std::span<const uint8_t> file) {
  if (std::optional<UnpackedExecutable> large = unpackLargeExecutable(file)) return large;
  file = splitCarriedSauce(file).image;
  if (!looksLikeExecutable(file)) return std::nullopt;
  std::span<const uint8_t> image = file.subspan(kHeaderSize);
  std::optional<Pos> start = viewerStartIn(image);
  if (!start) return std::nullopt;
  const UnpackerCode* found = unpackerAt(image, *start - kImageBase);
  if (!found) return std::nullopt;
  const UnpackerCode& code = *found;

  UnpackedExecutable unpacked;
  unpacked.layout = readLayout(image, *start, code);
  PackedLayout& layout = unpacked.layout;
  Zx0Decoded rest;
  try {
    rest = decompressFor(code, file.subspan(layout.streamAt, layout.streamSize),
                         kStackTop - layout.restoredFrom);
  } catch (const Zx0Error& error) {
    broken(std::string("stream is broken: ") + error.what());
  }
  // Behind a stream moved by words or doublewords, fewer bytes than one may even the count.
  size_t unread = layout.streamSize - rest.streamBytes;
  if (unread >= moveUnit(code)) {
    broken("stream ends " + std::to_string(unread) + " bytes before the decoder");
  }
  size_t imageEnd = layout.restoredFrom + rest.bytes.size();
  if (layout.streamEnd < imageEnd + rest.inPlaceMargin + unread) {
    broken("stream would be overwritten before it is read: it ends at " +
           hexWord(layout.streamEnd) + ", and the image at " +
           hexWord(static_cast<unsigned>(imageEnd)));
  }
  std::vector<uint8_t> restored(image.begin(), image.begin() + (layout.restoredFrom - kImageBase));
  restored.insert(restored.end(), rest.bytes.begin(), rest.bytes.end());
  if (code.text == UnpackerCode::kNoWord) {
    auto header = mzHeader(kHeaderSize + restored.size());
    unpacked.standard.assign(header.begin(), header.end());
    unpacked.standard.insert(unpacked.standard.end(), restored.begin(), restored.end());
  } else {
    appendLineTable(restored, fileWord(image, *start - kImageBase + code.text), layout);
    unpacked.standard = withHeader(std::move(restored));
  }
  layout.imageSize = unpacked.standard.size() - kHeaderSize;
  return unpacked;
}

#include "converter/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/packing.h"
#include "converter/packing_large.h"
#include "document/document.h"

namespace {

// A block candidate: the title at `title`, its view-state words as stored (zero), and a
// line table that ends within the image with only zero padding behind it.
bool isBlockAt(const Segment& s, Pos title, size_t imageEnd) {
  // Sums are kept in size_t, so that a position past 0xFFFF compares as too large instead of
  // wrapping round to a small one.
  size_t text = title + block::text;
  if (text > imageEnd) return false;
  if (s.word(title + block::topLine) != 0 || s.word(title + block::columnOffset) != 0 ||
      s.word(title + block::drawRow) != 0) {
    return false;
  }
  size_t table = s.word(title + block::lineTablePos);
  // Read as signed, so a count of 0x8000 or more turns negative and is refused below along with 0.
  // One entry is the least: a document without lines has just the end of its text.
  auto entries = static_cast<int16_t>(s.word(title + block::entryCount));
  if (table != text + s.word(title + block::textLength) || entries < 1) return false;
  size_t tableEnd = table + 2 * static_cast<size_t>(entries);
  if (tableEnd > imageEnd) return false;
  // A chance match in the viewer's code fails here as long as anything but zero follows its
  // supposed table.
  for (size_t at = tableEnd; at < imageEnd; ++at) {
    if (s.bytes[at] != 0) return false;
  }
  return true;
}

// The first block candidate in the image. A block's three view-state words are stored as
// zeros, so only a title followed by six zero bytes can begin one: those are found in one
// pass that counts the zero bytes in a row, and only they are tried whole.
std::optional<Pos> findBlock(const Segment& s, size_t imageEnd) {
  constexpr size_t kZeroWords = block::drawRow + 2 - block::topLine;
  size_t zerosInARow = 0;
  for (size_t at = kImageBase + block::topLine; at < imageEnd; ++at) {
    zerosInARow = s.bytes[at] == 0 ? zerosInARow + 1 : 0;
    if (zerosInARow < kZeroWords) continue;
    size_t title = at + 1 - (block::drawRow + 2);
    if (title + block::text > imageEnd) break;
    if (isBlockAt(s, static_cast<Pos>(title), imageEnd)) return static_cast<Pos>(title);
  }
  return std::nullopt;
}

// Every line of a document is checked, most of them fine: the message is made only for one
// that is not.
void checkLine(const Segment& s, int16_t k, Pos start, Pos end) {
  auto line = [k] { return "line " + std::to_string(k + 1); };
  // The shortest line is a bare CR LF, so with a start of 0x01A0 an end of 0x01A2 passes and
  // 0x01A1 does not. This has to come first: it keeps the length given to memchr below from going
  // negative.
  if (end < start + 2) {
    throw LoadError("line table entry " + std::to_string(k + 1) + " (" + hexWord(end) +
                    ") is not behind entry " + std::to_string(k) + " (" + hexWord(start) + ")");
  }
  if (s.byte(end - 2) != kCR || s.byte(end - 1) != kLF) {
    throw LoadError(line() + " does not end with CR LF");
  }
  // The length stops just short of the line's own LF: for "ab" with CR LF, three of the four bytes
  // are searched.
  if (std::memchr(s.bytes.data() + start, kLF, static_cast<size_t>(end - 1 - start)) != nullptr) {
    throw LoadError(line() + " holds an LF before its end");
  }
}

void checkLineTable(const Segment& s, Pos title) {
  Pos text = title + block::text;
  Pos table = s.word(title + block::lineTablePos);
  auto entries = static_cast<int16_t>(s.word(title + block::entryCount));
  if (s.word(table) != text) {
    throw LoadError("line table entry 0 is " + hexWord(s.word(table)) +
                    ", not the text's first byte at " + hexWord(text));
  }
  for (int16_t k = 0; k + 1 < entries; ++k) {
    checkLine(s, k, s.word(table + 2 * k), s.word(table + 2 * (k + 1)));
  }
  Pos sentinel = s.word(table + 2 * (entries - 1));
  // Entry 0 is the text's start and every entry lies behind the one before, so a last entry at the
  // table proves that all lines lie within the text. With a single entry the loop above does not
  // run, and both checks together demand an empty text.
  if (sentinel != table) {
    throw LoadError("the last line table entry is " + hexWord(sentinel) +
                    ", not the end of the text at " + hexWord(table));
  }
}

struct HeaderField {
  size_t at;
  const char* name;
};

// The fields DOS loads and starts the program by; the converter writes each of them from
// the file's size alone, and the viewer relies on every one: the whole segment as memory,
// the stack at its top, and the image at offset 0x100.
constexpr HeaderField kLoadFields[] = {
    {0x06, "relocation count"},     {0x08, "header size"}, {0x0A, "minimum extra memory"},
    {0x0C, "maximum extra memory"}, {0x0E, "initial SS"},  {0x10, "initial SP"},
    {0x14, "initial IP"},           {0x16, "initial CS"},
};

void checkSizeFields(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize || file[0] != 'M' || file[1] != 'Z') {
    throw LoadError("not an MZ executable: " + withCommas(file.size()) +
                    " bytes, too few for its 64-byte header");
  }
  if (sizeByHeader(file) != file.size()) {
    throw LoadError("a broken MZ executable: its header gives " + withCommas(sizeByHeader(file)) +
                    " bytes, and the file has " + withCommas(file.size()));
  }
}

void checkLoadFields(std::span<const uint8_t> file, Pos stackTop) {
  auto expected = mzHeader(file.size(), stackTop);
  for (const HeaderField& field : kLoadFields) {
    uint16_t value = fileWord(file, field.at);
    uint16_t wanted = fileWord(expected, field.at);
    if (value != wanted) {
      throw LoadError("not a document executable: its " + std::string(field.name) + " is " +
                      hexWord(value) + ", where a document executable of this size has " +
                      hexWord(wanted));
    }
  }
}

void checkHeader(std::span<const uint8_t> file) {
  checkSizeFields(file);
  if (kImageBase + (file.size() - kHeaderSize) + kStackReserve > kStackTop) {
    throw LoadError("the image leaves less than the " + std::to_string(kStackReserve) +
                    " bytes of stack the viewer needs below the top of its 64 KiB segment");
  }
  checkLoadFields(file, kStackTop);
}

// The large layout: the block stands where the large viewer puts it, the text and its
// table of 32-bit positions behind it may pass the segment's first 64 KiB.
struct LargeBlock {
  const Segment& s;
  Pos title;
  uint32_t word(Pos field) const { return s.word(static_cast<Pos>(title + field)); }
  uint32_t longWord(Pos low, Pos high) const { return word(low) | word(high) << 16; }
  uint32_t text() const { return title + large::text; }
  uint32_t length() const { return longWord(block::textLength, large::textLengthHigh); }
  uint32_t table() const { return longWord(block::lineTablePos, large::lineTablePosHigh); }
  int16_t entries() const { return static_cast<int16_t>(word(block::entryCount)); }
  uint32_t entry(int16_t k) const {
    return s.farLongWord(table() + large::entrySize * static_cast<uint32_t>(k));
  }
};

std::string hexLong(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%05Xh", value);
  return text;
}

void checkLargeLine(const Segment& s, int16_t k, uint32_t start, uint32_t end) {
  auto line = [k] { return "line " + std::to_string(k + 1); };
  if (end < start + 2) {
    throw LoadError("line table entry " + std::to_string(k + 1) + " (" + hexLong(end) +
                    ") is not behind entry " + std::to_string(k) + " (" + hexLong(start) + ")");
  }
  if (s.farByte(end - 2) != kCR || s.farByte(end - 1) != kLF) {
    throw LoadError(line() + " does not end with CR LF");
  }
  for (uint32_t at = start; at + 1 < end; ++at) {
    if (s.farByte(at) == kLF) throw LoadError(line() + " holds an LF before its end");
  }
}

void checkLargeBlock(const LargeBlock& b, size_t imageEnd) {
  if (b.word(block::topLine) != 0 || b.word(block::columnOffset) != 0 ||
      b.word(block::drawRow) != 0) {
    throw LoadError("the large document block's view-state words are not zero");
  }
  if (b.table() != b.text() + b.length() || b.entries() < 1) {
    throw LoadError("the large document block's line table does not follow its text");
  }
  size_t tableEnd = b.table() + large::entrySize * static_cast<size_t>(b.entries());
  if (tableEnd > imageEnd) throw LoadError("the large document's line table ends past the image");
  for (size_t at = tableEnd; at < imageEnd; ++at) {
    if (b.s.farByte(static_cast<uint32_t>(at)) != 0) {
      throw LoadError("the large document's line table is followed by bytes other than zero");
    }
  }
  if (b.entry(0) != b.text()) {
    throw LoadError("line table entry 0 is " + hexLong(b.entry(0)) +
                    ", not the text's first byte at " + hexLong(b.text()));
  }
  for (int16_t k = 0; k + 1 < b.entries(); ++k) {
    checkLargeLine(b.s, k, b.entry(k), b.entry(static_cast<int16_t>(k + 1)));
  }
  uint32_t sentinel = b.entry(static_cast<int16_t>(b.entries() - 1));
  if (sentinel != b.table()) {
    throw LoadError("the last line table entry is " + hexLong(sentinel) +
                    ", not the end of the text at " + hexLong(b.table()));
  }
}

// The large layout's stack grows down from its title field, so the header's SP, which is
// 0xFFFE in the standard layout, tells where the block stands, whichever build made it.
bool hasLargeLayout(std::span<const uint8_t> file) {
  return file.size() >= kHeaderSize && file[0] == 'M' && file[1] == 'Z' &&
         fileWord(file, 0x10) != kStackTop;
}

Pos loadLargeExecutable(std::span<const uint8_t> file, Segment& segment) {
  checkSizeFields(file);
  Pos title = fileWord(file, 0x10);
  if (title < kImageBase + kStubSize) {
    throw LoadError("not a document executable: its initial SP is " + hexWord(title) +
                    ", in front of its image");
  }
  checkLoadFields(file, title);
  std::span<const uint8_t> image = file.subspan(kHeaderSize);
  size_t low = std::min(image.size(), segment.bytes.size() - kImageBase);
  segment.bytes.fill(0);
  std::copy_n(image.begin(), low, segment.bytes.begin() + kImageBase);
  segment.above.assign(image.begin() + static_cast<ptrdiff_t>(low), image.end());
  segment.large = true;
  if (kImageBase + image.size() < size_t{title} + large::text) {
    throw LoadError("the large executable ends before its document block");
  }
  checkLargeBlock(LargeBlock{segment, title}, kImageBase + image.size());
  return title;
}

}  // namespace

Pos loadExecutable(std::span<const uint8_t> file, Segment& segment) {
  file = splitCarriedSauce(file).image;
  if (std::optional<UnpackedExecutable> large = unpackLargeExecutable(file)) {
    return loadLargeExecutable(large->standard, segment);
  }
  // A large executable of another build is known by its block alone; a file that has none
  // where its SP points is told what is wrong with it as a standard one.
  std::optional<ViewerKind> kind = viewerKindOf(file);
  if (kind && isLarge(*kind)) return loadLargeExecutable(file, segment);
  if (hasLargeLayout(file)) {
    try {
      return loadLargeExecutable(file, segment);
    } catch (const LoadError&) {
      segment.large = false;
      segment.above.clear();
    }
  }
  checkHeader(file);
  if (std::optional<UnpackedExecutable> unpacked = unpackExecutable(file)) {
    return loadStandardExecutable(unpacked->standard, segment);
  }
  return loadStandardExecutable(file, segment);
}

Pos loadStandardExecutable(std::span<const uint8_t> file, Segment& segment) {
  checkHeader(file);
  size_t imageSize = file.size() - kHeaderSize;
  segment.large = false;
  segment.above.clear();
  // Zeros where the image does not go, the image where it does: every byte once.
  auto imageEnd = segment.bytes.begin() + static_cast<ptrdiff_t>(kImageBase + imageSize);
  std::fill(segment.bytes.begin(), segment.bytes.begin() + kImageBase, 0);
  std::copy(file.begin() + kHeaderSize, file.end(), segment.bytes.begin() + kImageBase);
  std::fill(imageEnd, segment.bytes.end(), 0);
  std::optional<Pos> title = findBlock(segment, kImageBase + imageSize);
  if (!title) throw LoadError("no document block found in the executable");
  checkLineTable(segment, *title);
  return *title;
}

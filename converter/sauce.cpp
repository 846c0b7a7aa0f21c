/*
 * Reads a SAUCE record off the end of a file and builds the bytes of one to append. Both
 * directions share one table of field offsets, so a change there alters reading and writing
 * together. Reading works backwards from the file's end, past the record, then the comment block,
 * then the end-of-file byte, while writing appends the same three parts in forward order. Text
 * crosses between code page 437 and UTF-8 on the way.
 */
#include "converter/sauce.h"

#include <algorithm>
#include <cstring>

#include "converter/executable.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

constexpr char kSauceId[] = "SAUCE00";
constexpr char kCommentId[] = "COMNT";
// The identifier's length without its NUL, which is also where the first comment line starts in
// the block.
constexpr size_t kIdSize = 5;

// Field offsets within the 128-byte record.
constexpr size_t kTitle = 7, kTitleWidth = 35;
constexpr size_t kAuthor = 42, kAuthorWidth = 20;
constexpr size_t kGroup = 62, kGroupWidth = 20;
constexpr size_t kDate = 82, kDateWidth = 8;
constexpr size_t kFileSize = 90;
constexpr size_t kDataType = 94;
constexpr size_t kFileType = 95;
constexpr size_t kTInfo1 = 96;
constexpr size_t kTInfo2 = 98;
constexpr size_t kComments = 104;
constexpr size_t kFlags = 105;
constexpr size_t kFont = 106, kFontWidth = 22;

// A text field: code page 437 bytes up to the first NUL, trailing spaces removed.
std::string textField(std::span<const uint8_t> bytes) {
  // The cut at the NUL comes first, so spaces in front of it are trimmed too; a field of nothing
  // but spaces gives an empty string.
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  while (end != bytes.begin() && *(end - 1) == ' ') --end;
  std::string text;
  for (auto at = bytes.begin(); at != end; ++at) appendUtf8(text, cp437Glyph(*at));
  return text;
}

// `text` (UTF-8) in code page 437, "?" for what it cannot show, padded with spaces or cut.
void putTextField(std::vector<uint8_t>& out, size_t at, size_t width, const std::string& text,
                  uint8_t pad = ' ') {
  auto in = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  size_t k = 0;
  // `from` counts UTF-8 bytes and `k` written bytes: a two-byte character advances them by 2 and
  // 1, so `width` limits characters.
  for (size_t from = 0; from < in.size() && k < width; ++k) {
    char32_t c = 0;
    size_t length = decodeUtf8(in, from, c);
    out[at + k] = length == 0 ? '?' : cp437FromUnicode(c).value_or('?');
    // An invalid sequence has length 0; stepping at least one byte keeps the loop from standing
    // still.
    from += std::max<size_t>(length, 1);
  }
  for (; k < width; ++k) out[at + k] = pad;
}

// Low word first: words 0x2345 and 0x0001 give 0x12345.
uint32_t fileLong(std::span<const uint8_t> bytes, size_t at) {
  return fileWord(bytes, at) | static_cast<uint32_t>(fileWord(bytes, at + 2)) << 16;
}

// `block` must hold the identifier and `count` full lines; splitSauce checks that before the call.
// Blank lines stay, as empty strings.
std::vector<std::string> commentLines(std::span<const uint8_t> block, size_t count) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < count; ++k) {
    lines.push_back(textField(block.subspan(kIdSize + k * kSauceCommentWidth, kSauceCommentWidth)));
  }
  return lines;
}

}  // namespace

// The content returned is a view into `file`, whose bytes must outlive it; the record's strings
// are copies.
SaucedFile splitSauce(std::span<const uint8_t> file, SaucePlace place) {
  if (file.size() < kSauceSize) return {file, std::nullopt};
  std::span<const uint8_t> bytes = file.last(kSauceSize);
  if (std::memcmp(bytes.data(), kSauceId, sizeof kSauceId - 1) != 0) return {file, std::nullopt};
  SauceRecord record;
  record.title = textField(bytes.subspan(kTitle, kTitleWidth));
  record.author = textField(bytes.subspan(kAuthor, kAuthorWidth));
  record.group = textField(bytes.subspan(kGroup, kGroupWidth));
  record.date = textField(bytes.subspan(kDate, kDateWidth));
  record.fileSize = fileLong(bytes, kFileSize);
  record.dataType = bytes[kDataType];
  record.fileType = bytes[kFileType];
  record.width = fileWord(bytes, kTInfo1);
  record.height = fileWord(bytes, kTInfo2);
  record.flags = bytes[kFlags];
  record.font = textField(bytes.subspan(kFont, kFontWidth));
  // From here `end` is where the content ends, moved forward past each part that is found.
  size_t end = file.size() - kSauceSize;
  size_t comments = bytes[kComments];
  size_t blockSize = kIdSize + comments * kSauceCommentWidth;
  // Three comments need 5 + 3 * 64 = 197 bytes. The size test keeps `end - blockSize` from
  // wrapping below zero when the count exceeds what the file holds.
  if (comments > 0 && blockSize <= end) {
    std::span<const uint8_t> block = file.subspan(end - blockSize, blockSize);
    if (std::memcmp(block.data(), kCommentId, kIdSize) == 0) {
      record.comments = commentLines(block, comments);
      end -= blockSize;
    }
  }
  // Looked for only now, because the byte stands in front of the comment block when there is one.
  bool marked = end > 0 && file[end - 1] == kEndOfFileMark;
  if (!marked && place == SaucePlace::behindEndOfFileMark) return {file, std::nullopt};
  if (marked) --end;
  return {file.first(end), std::move(record)};
}

std::vector<uint8_t> sauceBytes(const SauceRecord& record) {
  std::vector<uint8_t> out{kEndOfFileMark};
  // The record keeps the count in one byte, so comments past the 255th are dropped.
  size_t comments = std::min<size_t>(record.comments.size(), 255);
  if (comments > 0) {
    size_t at = out.size();
    out.resize(at + kIdSize + comments * kSauceCommentWidth);
    std::memcpy(out.data() + at, kCommentId, kIdSize);
    for (size_t k = 0; k < comments; ++k) {
      putTextField(out, at + kIdSize + k * kSauceCommentWidth, kSauceCommentWidth,
                   record.comments[k]);
    }
  }
  size_t at = out.size();
  // The new bytes are zero, which is what fields not set below keep. putTextField writes into
  // existing bytes only, so the resize must come first.
  out.resize(at + kSauceSize);
  // Taken after the last resize, since growing `out` could move its storage and leave the span
  // dangling.
  std::span<uint8_t> bytes = std::span(out).subspan(at);
  std::memcpy(bytes.data(), kSauceId, sizeof kSauceId - 1);
  putTextField(out, at + kTitle, kTitleWidth, record.title);
  putTextField(out, at + kAuthor, kAuthorWidth, record.author);
  putTextField(out, at + kGroup, kGroupWidth, record.group);
  putTextField(out, at + kDate, kDateWidth, record.date);
  putFileWord(bytes, kFileSize, static_cast<uint16_t>(record.fileSize));
  putFileWord(bytes, kFileSize + 2, static_cast<uint16_t>(record.fileSize >> 16));
  bytes[kDataType] = record.dataType;
  bytes[kFileType] = record.fileType;
  putFileWord(bytes, kTInfo1, record.width);
  putFileWord(bytes, kTInfo2, record.height);
  bytes[kComments] = static_cast<uint8_t>(comments);
  bytes[kFlags] = record.flags;
  // The font name is padded with NULs, unlike the other text fields, which take spaces.
  putTextField(out, at + kFont, kFontWidth, record.font, 0);
  return out;
}

std::string sauceDateText(const std::string& date) {
  // Only digits are checked, not the calendar: "19941399" becomes "1994-13-99".
  bool digits = date.size() == 8 &&
                std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return date;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

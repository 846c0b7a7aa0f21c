// The SAUCE record that art files of the DOS world carry behind their text: 128 bytes at the
// very end of the file, "SAUCE00" first, with an optional comment block ("COMNT" and 64-byte
// lines) in front of it and DOS's end-of-file byte in front of both, so that `type` stops
// before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr size_t kSauceSize = 128;
inline constexpr size_t kSauceCommentWidth = 64;

struct SauceRecord {
  // Text fields as UTF-8, read from code page 437 with the padding (spaces or NULs) removed.
  std::string title;   // at most 35 characters
  std::string author;  // at most 20
  std::string group;   // at most 20
  std::string date;    // "CCYYMMDD" as stored, or empty
  uint32_t fileSize = 0;
  uint8_t dataType = 1;  // 1: character
  uint8_t fileType = 1;  // with character data, 1: ANSI
  uint16_t width = 0;    // TInfo1: columns, for character data
  uint16_t height = 0;   // TInfo2: rows
  uint8_t flags = 0;     // TFlags; bit 0: bit 7 of a colour is a bright background
  std::string font;      // TInfoS: the font's name, as "IBM VGA"
  std::vector<std::string> comments;

  bool brightBackgrounds() const { return (flags & 0x01) != 0; }
};

struct SaucedFile {
  // The file's bytes in front of the record, its comment block and the end-of-file byte.
  std::span<const uint8_t> content;
  std::optional<SauceRecord> sauce;
};

// Where a record may stand: in a file read as ANSI art, wherever it ends the file; in any
// other text only behind DOS's end-of-file byte, as the tools that append one write it, since
// without that byte 128 bytes that begin "SAUCE00" are the text's own.
enum class SaucePlace { endOfArt, behindEndOfFileMark };

// Splits a SAUCE record, when `file` ends with one where `place` lets it stand, from what it
// describes. A comment block that the record counts but that is not there is ignored; the
// content then ends in front of the record.
SaucedFile splitSauce(std::span<const uint8_t> file, SaucePlace place = SaucePlace::endOfArt);

// The end-of-file byte, the comment block when there are comments, and the record, ready to
// append to a file of `record.fileSize` bytes. Text fields are written in code page 437 with
// "?" for what it cannot show, cut to their widths.
std::vector<uint8_t> sauceBytes(const SauceRecord& record);

// "1994-06-21" for "19940621"; the field as it stands when it is not eight digits.
std::string sauceDateText(const std::string& date);

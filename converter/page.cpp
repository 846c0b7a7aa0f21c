#include "converter/page.h"

#include <stdexcept>
#include <vector>

#include "converter/load_error.h"
#include "document/document.h"
#include "platform/host/browser_keys.h"
#include "platform/key_codes.h"
#include "text/cp437.h"
#include "text/figures.h"
#include "text/utf8.h"
#include "viewer/facts.h"

namespace {

// The standard layout's line table entries: 16-bit positions in the segment.
constexpr uint32_t kStandardEntrySize = 2;

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    size_t left = bytes.size() - at;
    uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
    if (left > 1) group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[at + 2]);
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += left > 1 ? kDigits[group >> 6 & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// A JSON string that is also safe inside a script element: no "</script" can form. Bytes
// from `escapedFrom` up are written as escapes too, so that the string is all ASCII.
std::string scriptString(std::string_view text, unsigned escapedFrom) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + text.size() / 8 + 2);
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte == kCR) {
      out += "\\r";
    } else if (byte == kLF) {
      out += "\\n";
    } else if (byte < 0x20 || byte >= escapedFrom || byte == '<') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + '"';
}

// UTF-8 text as it stands.
std::string jsonString(std::string_view text) {
  return scriptString(text, 0x100);
}

std::string htmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string glyphTable() {
  std::string glyphs;
  for (int byte = 0; byte < 256; ++byte) appendUtf8(glyphs, cp437Glyph(static_cast<uint8_t>(byte)));
  return glyphs;
}

// Whether the viewer does anything with `word` while it waits for a command or edits a
// prompt's field: a command key's scan code (the character is never looked at there), or
// what the field editor takes, Esc, Enter and Backspace by their characters, its editing
// keys by their scan codes and any character from 0x1C to 0x7F.
bool viewerAnswers(uint16_t word) {
  static constexpr uint8_t kFieldScans[] = {kDelScan, kLeftScan, kRightScan,
                                            kInsScan, kHomeScan, kEndScan};
  uint8_t scan = scanOf(word);
  auto character = static_cast<int8_t>(characterOf(word));
  for (uint8_t command : kCommandScans) {
    if (scan == command) return true;
  }
  if (isBookmarkScan(scan)) return true;
  for (uint8_t editing : kFieldScans) {
    if (scan == editing) return true;
  }
  return character == kEscChar || character == kEnterChar || character == kBackspaceChar ||
         character > static_cast<int8_t>(kEscChar);
}

std::string keyTable() {
  std::string keys = "{";
  for (const auto& [event, word] : pageKeyWords()) {
    if (keys.size() > 1) keys += ',';
    keys += jsonString(event) + ':' + std::to_string(word);
  }
  return keys + "}";
}

// The title row as the page's title: its glyphs, without the padding around them.
std::string pageTitle(const Segment& segment, Pos titleField) {
  std::string title;
  for (Pos at = 0; at < block::titleWidth; ++at) {
    uint8_t byte = segment.byte(static_cast<Pos>(titleField + at));
    appendUtf8(title, byte == 0 ? U' ' : cp437Glyph(byte));
  }
  size_t first = title.find_first_not_of(' ');
  if (first == std::string::npos) return "Document";
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

size_t pageSegmentBytes(const Segment& segment) {
  return segment.large ? kLargePageSegmentBytes : segment.bytes.size();
}

// The title field through the end of the text, as the loader has checked it. The line table
// behind the text is not carried: every line starts behind the LF that ends the one before,
// so the page's script writes it (writeLineTable in page.js). In the standard layout its
// 16-bit entries end within the segment, in the large one its 32-bit entries run on past it;
// a large image no PC's conventional memory holds (made by hand: build makes none) has no
// room in the page's segment either.
std::string documentBlock(const Segment& segment, Pos titleField) {
  auto word = [&](Pos field) { return segment.word(static_cast<Pos>(titleField + field)); };
  auto entries = static_cast<int16_t>(word(block::entryCount));
  uint32_t table = word(block::lineTablePos);
  uint32_t entrySize = kStandardEntrySize;
  if (segment.large) {
    table |= static_cast<uint32_t>(word(large::lineTablePosHigh)) << 16;
    entrySize = large::entrySize;
  }
  size_t end = table + static_cast<size_t>(entries) * entrySize;
  if (entries < 1 || table < titleField || (!segment.large && end > segment.bytes.size())) {
    throw std::logic_error("the document block was not checked before making a page");
  }
  if (end > pageSegmentBytes(segment)) {
    throw LoadError("the large document's line table ends at " + withCommas(end) +
                    " bytes, past the " + withCommas(kLargePageSegmentBytes) +
                    " a page's viewer holds");
  }
  std::string bytes;
  bytes.reserve(table - titleField);
  for (uint32_t at = titleField; at < table; ++at) bytes += static_cast<char>(segment.farByte(at));
  return bytes;
}

// Bytes as a JSON string of one character a byte, which the script takes apart again: text
// stays text, so the page is about as large as its document and compresses as text does,
// where base64 made it a third larger and hid its words from gzip. Only ASCII is written,
// and no "</script" can form.
std::string byteString(std::string_view bytes) {
  return scriptString(bytes, 0x7F);
}

std::string pageData(const Segment& segment, Pos titleField, const PageOptions& options) {
  std::string_view wasm = segment.large ? pageAssets().largeWasm : pageAssets().wasm;
  std::string data = "{";
  data += "\"titleField\":" + std::to_string(titleField);
  data += ",\"segmentBytes\":" + std::to_string(pageSegmentBytes(segment));
  // Where the page reads the top line, for the address, and the line count, for links.
  data += ",\"topLine\":" + std::to_string(titleField + block::topLine);
  data += ",\"entryCount\":" + std::to_string(titleField + block::entryCount);
  data += ",\"block\":" + byteString(documentBlock(segment, titleField));
  data += ",\"wasm\":\"" + base64(wasm) + '"';
  data += ",\"glyphs\":" + jsonString(glyphTable());
  data += ",\"keys\":" + keyTable();
  data += std::string(",\"brightBackgrounds\":") + (options.brightBackgrounds ? "true" : "false");
  return data + "}";
}

struct Marker {
  std::string_view name;
  std::string text;
};

// The template with each "@NAME@" replaced, in one pass, so that nothing put in is read
// for markers again; every marker must be known.
std::string filled(std::string_view page, const std::vector<Marker>& markers) {
  std::string out;
  for (size_t at = 0;;) {
    size_t open = page.find('@', at);
    if (open == std::string_view::npos) return out.append(page.substr(at));
    size_t close = page.find('@', open + 1);
    if (close == std::string_view::npos) throw std::logic_error("the page template has a lone @");
    std::string_view name = page.substr(open + 1, close - open - 1);
    const Marker* marker = nullptr;
    for (const Marker& m : markers) {
      if (m.name == name) marker = &m;
    }
    if (marker == nullptr) throw std::logic_error("the page template has an unknown marker");
    out.append(page.substr(at, open - at)).append(marker->text);
    at = close + 1;
  }
}

// The viewer's rules and the block's layout the page script needs, for its "@NAME@" markers.
std::string pageScript(std::string_view script) {
  return filled(script, {{"PAGE_STEP", std::to_string(kPageStep)},
                         {"COLUMN_STEP", std::to_string(kColumnStep)},
                         {"LAST_TYPED_LINE", std::to_string(kLastTypedLine)},
                         {"MODE_AT", std::to_string(kModeOffset)},
                         {"ON_PAGE", std::to_string(kOnPage)},
                         {"IN_FIND_PROMPT", std::to_string(kInFindPrompt)},
                         {"ENTER_CHAR", std::to_string(kEnterChar)},
                         {"FIND_AGAIN_SCAN", std::to_string(kCommandScans[kFindAgain])},
                         {"TEXT_AT", std::to_string(block::text)},
                         {"LARGE_TEXT_AT", std::to_string(large::text)},
                         {"TABLE_AT", std::to_string(block::lineTablePos)},
                         {"TABLE_HIGH_AT", std::to_string(large::lineTablePosHigh)},
                         {"LARGE_ENTRY_SIZE", std::to_string(large::entrySize)}});
}

}  // namespace

std::vector<std::pair<std::string, uint16_t>> pageKeyWords() {
  std::vector<std::pair<std::string, uint16_t>> words = browserKeyWords();
  std::erase_if(words, [](const auto& key) { return !viewerAnswers(key.second); });
  return words;
}

std::string makePage(const Segment& segment, Pos titleField, const PageOptions& options) {
  const PageAssets& assets = pageAssets();
  return filled(assets.html, {{"TITLE", htmlText(pageTitle(segment, titleField))},
                              {"STYLE", std::string(assets.style)},
                              {"DATA", pageData(segment, titleField, options)},
                              {"SCRIPT", pageScript(assets.pageScript)}});
}

/*
 * Turns stored text back into UTF-8 line by line, passing each byte through appendByte and ending
 * each line with an LF.
 */
#include "converter/extract.h"

#include "converter/stored_document.h"
#include "document/document.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

void appendByte(std::string& out, uint8_t byte) {
  if (byte == 0 || byte == kTab || byte == kCR || (byte >= 0x20 && byte < 0x7F)) {
    out.push_back(static_cast<char>(byte));
  } else {
    appendUtf8(out, cp437Glyph(byte));
  }
}

}  // namespace

ExtractedText storedTextAsUtf8(std::span<const uint8_t> text) {
  ExtractedText extracted;
  int number = 0;
  for (std::span<const uint8_t> line : storedLines(text)) {
    ++number;
    bool innerCr = false;
    for (uint8_t byte : line) {
      // The CR itself is still written out; the line is only noted, once however many it holds.
      innerCr = innerCr || byte == kCR;
      appendByte(extracted.utf8, byte);
    }
    if (innerCr) extracted.linesWithInnerCr.push_back(number);
    extracted.utf8.push_back('\n');
  }
  return extracted;
}

/*
 * Converts between a fuzzer's raw bytes and a document with its keys, and cuts plain text into CR
 * LF lines. Decoder and encoder share the table fuzzKeys() builds, and its order is part of the
 * input format: a key is stored as its index there, so moving or inserting an entry changes what
 * saved inputs type.
 */
#include "tests/fuzz/viewer_input.h"

#include <algorithm>
#include <string>

#include "document/document.h"
#include "platform/host/keyboard.h"

std::span<const uint16_t> fuzzKeys() {
  // Built on the first call and kept for good, so the returned span stays valid.
  static const std::vector<uint16_t> keys = [] {
    std::vector<uint16_t> table;
    for (const char* name :
         {"Up",       "Down",      "PgUp", "PgDn", "Left",      "Right", "Home", "End",
          "Esc",      "Enter",     "Ins",  "Del",  "Backspace", "Tab",   "F1",   "F2",
          "F3",       "F4",        "F5",   "F6",   "F7",        "F8",    "F9",   "F10",
          "Shift+F1", "Ctrl+Left", "Num5", "Num8", "Num2"}) {
      table.push_back(*keyForName(name));
    }
    for (char c : std::string("NFCTnfct0123456789 ~#.-:\\aZxLP"))
      table.push_back(*keyForCharacter(c));
    return table;
  }();
  return keys;
}

ViewerInput decodeViewerInput(std::span<const uint8_t> data) {
  ViewerInput input;
  if (data.size() < 3) return input;
  int copies = 1 + data[0] % kMaxCopies;
  // The size check above keeps the subtraction from wrapping below zero.
  size_t length = std::min<size_t>(data[1] | data[2] << 8, data.size() - 3);
  std::span<const uint8_t> text = data.subspan(3, length);
  for (int k = 0; k < copies; ++k)
    input.document.insert(input.document.end(), text.begin(), text.end());
  std::span<const uint16_t> table = fuzzKeys();
  for (size_t at = 3 + length; at < data.size() && input.keys.size() < kMaxKeys; ++at) {
    // A kRawKey with fewer than two bytes behind it counts as an index: 255 % 59 = 19, which is
    // F6.
    if (data[at] == kRawKey && at + 2 < data.size()) {
      input.keys.push_back(static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8));
      at += 2;
    } else {
      input.keys.push_back(table[data[at] % table.size()]);
    }
  }
  return input;
}

std::vector<uint8_t> encodeViewerInput(std::span<const uint8_t> text, int copies,
                                       std::span<const uint16_t> keys) {
  // The caller keeps copies within 1 to kMaxCopies and the text within 0xFFFF bytes, as the length
  // field has only 16 bits.
  std::vector<uint8_t> data{static_cast<uint8_t>(copies - 1), static_cast<uint8_t>(text.size()),
                            static_cast<uint8_t>(text.size() >> 8)};
  data.insert(data.end(), text.begin(), text.end());
  std::span<const uint16_t> table = fuzzKeys();
  for (uint16_t key : keys) {
    auto found = std::find(table.begin(), table.end(), key);
    if (found != table.end()) {
      data.push_back(static_cast<uint8_t>(found - table.begin()));
    } else {
      data.insert(data.end(), {kRawKey, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)});
    }
  }
  return data;
}

std::vector<uint8_t> storedFromCp437(std::span<const uint8_t> text) {
  std::vector<uint8_t> stored;
  for (size_t at = 0; at < text.size(); ++at) {
    uint8_t byte = text[at];
    if (byte == kCR || byte == kLF) {
      // CR LF is one line end, but LF CR is two.
      if (byte == kCR && at + 1 < text.size() && text[at + 1] == kLF) ++at;
      stored.insert(stored.end(), {kCR, kLF});
    } else {
      stored.push_back(byte);
    }
  }
  // An unfinished last line gets its end here; empty text stays empty.
  if (!text.empty() && text.back() != kCR && text.back() != kLF)
    stored.insert(stored.end(), {kCR, kLF});
  return stored;
}

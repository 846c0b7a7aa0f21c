// The input of the viewer fuzzer, and of the seeds made for it: a document and the keys
// typed at it, laid out so that a small input can still make a large document.
//
//   byte 0       copies: the document is the text 1 + (byte % 64) times over
//   bytes 1, 2   the text's length n, little-endian (cut to what is there)
//   n bytes      the text, taken as code page 437: CR, LF and CR LF end lines
//   the rest     the keys, a byte each: an index into fuzzKeys(), or kRawKey and then a
//                16-bit key word, little-endian; other bytes count modulo the table's size;
//                keys past kMaxKeys are not typed
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ViewerInput {
  std::vector<uint8_t> document;
  std::vector<uint16_t> keys;
};

inline constexpr uint8_t kRawKey = 0xFF;
inline constexpr int kMaxCopies = 64;
// Enough for any walk through the commands; more would only make each run slower.
inline constexpr size_t kMaxKeys = 64;

// The keys of every command and of the field editor, and some that are no command.
std::span<const uint16_t> fuzzKeys();

ViewerInput decodeViewerInput(std::span<const uint8_t> data);
std::vector<uint8_t> encodeViewerInput(std::span<const uint8_t> text, int copies,
                                       std::span<const uint16_t> keys);

// The lines of code page 437 input, cut at LF, CR LF and a lone CR, each given CR LF: the
// text the converter must store, worked out here without the converter. The converter's
// fuzzer checks the converter against it; the viewer's fuzzer stores its documents so,
// without the converter's checks and messages.
std::vector<uint8_t> storedFromCp437(std::span<const uint8_t> text);

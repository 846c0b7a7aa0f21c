// Inputs as large as the converter takes that make it work hardest: long sequences, repeated
// markers, huge cursor moves, many clears, long lines. The tests check the work each makes
// grows no faster than its size, bench/inputs times them, and the converter's fuzzer starts
// from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WorstInput {
  std::string name;                         // what it holds
  std::string fileName;                     // "art.ans" for ANSI art, "text.txt" for a text
  std::optional<std::string> characterSet;  // --encoding, when it needs one
  std::vector<uint8_t> bytes;
};

// Each case at most `limit` bytes long, filled up to it.
std::vector<WorstInput> worstInputs(size_t limit);

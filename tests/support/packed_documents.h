// Documents for packed large executables that lead the large unpacker's decoder down each of
// its ways: runs of literals longer than the 16 KiB it writes at a time, one across each of
// the restored image's first two 64 KiB steps, and copies as long as a copy may be.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// `length` printable characters of code page 437 (no tilde, no control character) in which
// ZX0 finds nothing worth copying: no two neighbours come as a pair twice, and no character
// comes again within 128 of itself, so that neither a copy from a new offset nor one from the
// last offset pays for its bits, and the stretch goes into the stream as one run of literals.
inline std::string stretchWithoutRepeats(size_t length, uint32_t seed) {
  constexpr size_t kNoRepeatWithin = 128;
  std::vector<uint8_t> alphabet;
  for (int c = '!'; c < '~'; ++c) alphabet.push_back(static_cast<uint8_t>(c));
  for (int c = 0x80; c <= 0xFF; ++c) alphabet.push_back(static_cast<uint8_t>(c));
  std::mt19937 random(seed);
  std::vector<bool> pairSeen(256 * 256, false);
  std::array<size_t, 256> lastAt{};
  lastAt.fill(SIZE_MAX);
  std::string text;
  uint8_t previous = alphabet[random() % alphabet.size()];
  std::vector<uint8_t> candidates;
  for (size_t at = 0; at < length; ++at) {
    candidates.clear();
    for (uint8_t c : alphabet) {
      bool recent = lastAt[c] != SIZE_MAX && at - lastAt[c] <= kNoRepeatWithin;
      if (!recent && !pairSeen[previous * 256 + c]) candidates.push_back(c);
    }
    if (candidates.empty()) break;
    uint8_t next = candidates[random() % candidates.size()];
    pairSeen[previous * 256 + next] = true;
    lastAt[next] = at;
    text += static_cast<char>(next);
    previous = next;
  }
  return text;
}

// Numbered lines up to `size` bytes of text in all.
inline void numberedLinesUpTo(std::string& text, size_t size, const std::string& what) {
  for (int n = 1; text.size() < size; ++n) text += "Line " + std::to_string(n) + " " + what + "\n";
}

// A document in code page 437 of about 210 KB: numbered lines, then a 40,000-character
// stretch without repeats that runs across the restored image's first 64 KiB step, one line
// repeated for 37 KB (copies of 16 KiB, the longest the large unpacker takes: one longer would run
// ES:DI past its segment), a second stretch across the 128 KiB step, the bookmark 5, and numbered
// lines up to the needle.
inline std::string longLiteralRunsDocument() {
  std::string text;
  numberedLinesUpTo(text, 36'000, "before the first stretch");
  text += stretchWithoutRepeats(40'000, 3) + "\n";
  for (int n = 0; n < 800; ++n) text += "the same line, over and over again, as it was\n";
  text += stretchWithoutRepeats(40'000, 5) + "\n";
  text += "~#5the bookmark\n";
  numberedLinesUpTo(text, 205'000, "behind the second stretch");
  text += "a needle in the haystack\nthe last line\n";
  return text;
}

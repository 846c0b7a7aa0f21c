// Random documents and key scripts for the differential campaign: documents with markup,
// long and empty lines and sizes near the limits; scripts over every command the viewer
// has, with the field editing keys inside the prompts.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// A deterministic source of choices: the same seed makes the same case on every machine.
class Choices {
 public:
  explicit Choices(uint64_t seed) : engine_(seed) {}
  uint64_t below(uint64_t n) { return n == 0 ? 0 : engine_() % n; }
  uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }
  bool percent(unsigned p) { return below(100) < p; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  std::mt19937_64 engine_;
};

// One item of a key script, as the script's text names it and as the key words it types.
struct ScriptItem {
  std::string text;
  std::vector<uint16_t> keys;
};

struct CampaignCase {
  uint64_t seed = 0;
  std::string title;
  std::vector<std::string> lines;  // code page 437 bytes, without line ends
  std::vector<ScriptItem> script;

  std::vector<uint8_t> storedText() const;  // every line ended by CR LF
  std::vector<uint16_t> keys() const;
  std::string scriptText() const;
};

// The case for `seed`, with a document that fits the executable.
CampaignCase makeCase(uint64_t seed);

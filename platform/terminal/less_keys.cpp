/*
 * Turns typed characters into the key words the viewer already understands, by way of a table from
 * characters to PC keys. Digits build up a number kept between calls, and the next key, whatever
 * it is, uses it up or drops it.
 */
#include "platform/terminal/less_keys.h"

#include <string>
#include <string_view>

#include "platform/host/keyboard.h"

namespace {

struct LessKey {
  char32_t typed;
  std::string_view pcKey;  // the name of the PC key it stands for
  bool counted;            // a number before it repeats it
};

constexpr LessKey kLessKeys[] = {
    {U'q', "Esc", false}, {U' ', "PgDn", false}, {U'b', "PgUp", false}, {U'j', "Down", true},
    {U'k', "Up", true},   {U'g', "Home", false}, {U'G', "End", false},  {U'/', "F", false},
    {U'n', "C", false},   {U'N', "C", false},
};

// A key by its name, or a letter key by its letter.
uint16_t word(std::string_view name) {
  // Both lookups are dereferenced unchecked, so every name used here must be one the keyboard
  // tables know.
  return name.size() == 1 ? *keyForCharacter(name[0]) : *keyForName(name);
}

}  // namespace

std::vector<uint16_t> goToLineWords(int line) {
  std::vector<uint16_t> words = {word("N")};
  for (char digit : std::to_string(line)) words.push_back(*keyForCharacter(digit));
  words.push_back(word("Enter"));
  return words;
}

std::optional<std::vector<uint16_t>> LessKeys::translate(const TerminalKey& key) {
  std::optional<int> count = count_;
  count_.reset();
  if (key.kind != TerminalKey::Kind::character) return std::nullopt;
  char32_t typed = key.character;
  if (typed >= U'0' && typed <= U'9') {
    int digit = static_cast<int>(typed - U'0');
    int grown = count.value_or(0) * 10 + digit;
    // A digit that would pass the limit is ignored: after 9999, another 9 gives 99999 and the
    // count stays 9999. This also keeps the multiplication from overflowing.
    count_ = grown <= kMaxCount ? grown : count;
    return std::vector<uint16_t>{};
  }
  for (const LessKey& less : kLessKeys) {
    if (less.typed != typed) continue;
    if (count && (typed == U'g' || typed == U'G')) return goToLineWords(*count);
    // 5j gives five Down words, 5q a single Esc, and 0j an empty list, which still counts as
    // handled.
    int times = less.counted && count ? *count : 1;
    return std::vector<uint16_t>(static_cast<size_t>(times), word(less.pcKey));
  }
  return std::nullopt;
}

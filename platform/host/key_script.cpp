#include "platform/host/key_script.h"

#include <cctype>
#include <charconv>
#include <string>

#include "platform/host/keyboard.h"

namespace {

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<uint16_t> typedText(std::string_view text) {
  std::vector<uint16_t> keys;
  for (char c : text) {
    std::optional<uint16_t> key = keyForCharacter(c);
    if (!key) {
      throw KeyScriptError("no key types the character " + std::to_string(c & 0xFF) +
                           " (only printable ASCII can be typed)");
    }
    keys.push_back(*key);
  }
  return keys;
}

// Reads a quoted text from `at` (on the opening quote); \" and \\ stand for " and \.
std::string quoted(std::string_view script, size_t& at) {
  std::string text;
  for (++at; at < script.size(); ++at) {
    char c = script[at];
    if (c == '"') {
      ++at;
      return text;
    }
    if (c == '\\' && at + 1 < script.size()) c = script[++at];
    text.push_back(c);
  }
  throw KeyScriptError("a quoted text is not closed");
}

std::vector<uint16_t> wordKeys(std::string_view word) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
    if (error == std::errc{} && end == word.data() + word.size() && value <= 0xFFFF) {
      return {static_cast<uint16_t>(value)};
    }
    throw KeyScriptError("'" + std::string(word) + "' is not a 16-bit key word");
  }
  if (std::optional<uint16_t> key = keyForName(word)) return {*key};
  if (word.size() == 1) return typedText(word);
  throw KeyScriptError("unknown key '" + std::string(word) +
                       "' (keys are named like Down, PgDn, F3, Ctrl+C, Shift+F1, Num8)");
}

// "*N" repeats what stands before it N times in all; false when `text` is no count.
bool repeatCount(std::string_view text, int& count) {
  if (text.size() < 2 || text[0] != '*') return false;
  auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  if (count < 1) throw KeyScriptError("a repeat needs a count of 1 or more, as in Down*5");
  return true;
}

std::vector<uint16_t> repeated(std::vector<uint16_t> once, std::string_view suffix) {
  int count = 1;
  if (!suffix.empty() && !repeatCount(suffix, count)) {
    throw KeyScriptError("keys must be separated by spaces near '" + std::string(suffix) + "'");
  }
  std::vector<uint16_t> keys;
  for (int k = 0; k < count; ++k) keys.insert(keys.end(), once.begin(), once.end());
  return keys;
}

// A word and any repeat behind it ("Right*51"); a word that is a key name as it stands,
// such as "Num*", is never split.
std::vector<uint16_t> wordWithRepeat(std::string_view word) {
  size_t star = word.rfind('*');
  int count = 0;
  if (star != std::string_view::npos && star > 0 && repeatCount(word.substr(star), count)) {
    return repeated(wordKeys(word.substr(0, star)), word.substr(star));
  }
  return wordKeys(word);
}

}  // namespace

std::vector<uint16_t> parseKeyScript(std::string_view script) {
  std::vector<uint16_t> keys;
  size_t at = 0;
  while (at < script.size()) {
    if (isSpace(script[at])) {
      ++at;
      continue;
    }
    if (script[at] == '#') {
      while (at < script.size() && script[at] != '\n') ++at;
      continue;
    }
    size_t start = at;
    std::vector<uint16_t> item;
    if (script[at] == '"') {
      std::vector<uint16_t> text = typedText(quoted(script, at));
      start = at;
      while (at < script.size() && !isSpace(script[at])) ++at;
      item = repeated(text, script.substr(start, at - start));
    } else {
      while (at < script.size() && !isSpace(script[at])) ++at;
      item = wordWithRepeat(script.substr(start, at - start));
    }
    keys.insert(keys.end(), item.begin(), item.end());
  }
  return keys;
}

#include "platform/host/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/host/keyboard.h"
#include "text/utf8.h"

namespace {

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A word of the script as a message can show it: whole UTF-8 characters as they are,
// control bytes (a NUL among them, which would end the message) and bytes that are no
// UTF-8 as \xNN, and a long word cut short at a character's start.
std::string shown(std::string_view word) {
  constexpr size_t kLongest = 40;
  std::string out;
  size_t at = 0;
  while (at < word.size() && at < kLongest) {
    auto byte = static_cast<unsigned char>(word[at]);
    char32_t character = 0;
    size_t length = decodeUtf8(word, at, character);
    if (byte < 0x20 || byte == 0x7F || length == 0) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
      length = 1;
    } else {
      out += word.substr(at, length);
    }
    at += length;
  }
  if (at < word.size()) out += "...";
  return out;
}

std::string keyCount() {
  return std::to_string(kMaxScriptKeys);
}

KeyScriptError tooManyKeys() {
  return KeyScriptError("the script types more than " + keyCount() + " keys");
}

// "line 2, column 7" of the byte at `at`.
std::string where(std::string_view script, size_t at) {
  size_t lineStart = 0;
  size_t line = 1;
  for (size_t k = 0; k < at; ++k) {
    if (script[k] == '\n') {
      ++line;
      lineStart = k + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

// A fault of one character within an item, reported at that character's own column.
class CharacterError : public KeyScriptError {
 public:
  CharacterError(size_t at, const std::string& message) : KeyScriptError(message), at_(at) {}
  size_t at() const { return at_; }

 private:
  size_t at_;
};

// Why no key types the character that begins at `at` of `text`.
std::string untypable(std::string_view text, size_t at) {
  char32_t character = 0;
  size_t length = decodeUtf8(text, at, character);
  if (length == 0)
    return "no key types the byte " + shown(text.substr(at, 1)) + ", which is no UTF-8";
  char code[16];
  snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return "no key types the character " + shown(text.substr(at, length)) + " (" + code +
         "; only printable ASCII can be typed)";
}

// A quoted text's bytes, and where each stands in the script.
struct Text {
  std::string bytes;
  std::vector<size_t> positions;
};

// The keys that type a quoted text, character by character.
std::vector<uint16_t> typedText(const Text& text) {
  std::vector<uint16_t> keys;
  for (size_t k = 0; k < text.bytes.size(); ++k) {
    std::optional<uint16_t> key = keyForCharacter(text.bytes[k]);
    if (!key) throw CharacterError(text.positions[k], untypable(text.bytes, k));
    keys.push_back(*key);
  }
  return keys;
}

// Reads a quoted text from `at` (on the opening quote); \" and \\ stand for " and \.
Text quoted(std::string_view script, size_t& at) {
  Text text;
  for (++at; at < script.size(); ++at) {
    char c = script[at];
    if (c == '"') {
      ++at;
      return text;
    }
    if (c == '\\' && at + 1 < script.size()) c = script[++at];
    text.bytes.push_back(c);
    text.positions.push_back(at);
  }
  throw KeyScriptError("a quoted text is not closed");
}

// Whether `word` is one character, such as "N", ";" or one that no key types.
bool isOneCharacter(std::string_view word) {
  char32_t character = 0;
  return word.size() == 1 || (!word.empty() && decodeUtf8(word, 0, character) == word.size());
}

std::vector<uint16_t> wordKeys(std::string_view word) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
    if (error == std::errc{} && end == word.data() + word.size() && value <= 0xFFFF) {
      return {static_cast<uint16_t>(value)};
    }
    throw KeyScriptError("'" + shown(word) + "' is not a 16-bit key word");
  }
  if (std::optional<uint16_t> key = keyForName(word)) return {*key};
  if (isOneCharacter(word)) {
    std::optional<uint16_t> key = keyForCharacter(word[0]);
    if (key && word.size() == 1) return {*key};
    throw KeyScriptError(untypable(word, 0));
  }
  throw KeyScriptError("unknown key '" + shown(word) +
                       "' (keys are named like Down, PgDn, F3, Ctrl+C, Shift+F1, Num8)");
}

// "*N" repeats what stands before it N times in all; false when `text` is no count.
bool repeatCount(std::string_view text, int& count) {
  if (text.size() < 2 || text[0] != '*') return false;
  std::string_view digits = text.substr(text[1] == '-' ? 2 : 1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (text[1] == '-') throw KeyScriptError("a repeat needs a count of 1 or more, as in Down*5");
  if (error != std::errc{} || end != digits.data() + digits.size() ||
      count > static_cast<int>(kMaxScriptKeys)) {
    throw KeyScriptError("the repeat count " + shown(digits) + " is out of range (at most " +
                         keyCount() + ")");
  }
  if (count < 1) throw KeyScriptError("a repeat needs a count of 1 or more, as in Down*5");
  return true;
}

std::vector<uint16_t> repeated(std::vector<uint16_t> once, std::string_view suffix) {
  int count = 1;
  if (!suffix.empty() && !repeatCount(suffix, count)) {
    throw KeyScriptError("keys must be separated by spaces near '" + shown(suffix) + "'");
  }
  if (once.size() * static_cast<size_t>(count) > kMaxScriptKeys) throw tooManyKeys();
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

namespace {

// The keys of the item (a word or a quoted text, with any repeat) at `at`, which moves on
// behind it.
std::vector<uint16_t> itemKeys(std::string_view script, size_t& at) {
  size_t start = at;
  if (script[at] == '"') {
    std::vector<uint16_t> keys = typedText(quoted(script, at));
    start = at;
    while (at < script.size() && !isSpace(script[at])) ++at;
    return repeated(keys, script.substr(start, at - start));
  }
  while (at < script.size() && !isSpace(script[at])) ++at;
  return wordWithRepeat(script.substr(start, at - start));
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
    try {
      std::vector<uint16_t> item = itemKeys(script, at);
      if (keys.size() + item.size() > kMaxScriptKeys) throw tooManyKeys();
      keys.insert(keys.end(), item.begin(), item.end());
    } catch (const CharacterError& error) {
      throw KeyScriptError(where(script, error.at()) + ": " + error.what());
    } catch (const KeyScriptError& error) {
      throw KeyScriptError(where(script, start) + ": " + error.what());
    }
  }
  return keys;
}

/*
 * Builds the browser's key list in one pass from two hand-written tables and several generated
 * ranges. Event names that differ from the keyboard table's names are paired by hand; where both
 * sides use the same name, a loop makes it once and uses it for both. The words themselves come
 * from the keyboard lookups, so no key word is written here.
 */
#include "platform/host/browser_keys.h"

#include <stdexcept>
#include <string_view>

#include "platform/host/keyboard.h"

namespace {

struct BrowserKey {
  std::string_view event;
  std::string_view name;  // as keyForName knows it
};

// Shift+Enter shares Enter's word, while Shift+Tab has its own. The three Ctrl rows with
// punctuation stand here because the Ctrl loop covers only letters.
constexpr BrowserKey kBrowserKeys[] = {
    {"Escape", "Esc"},
    {"Shift+Escape", "Esc"},
    {"Enter", "Enter"},
    {"Shift+Enter", "Enter"},
    {"Ctrl+Enter", "Ctrl+Enter"},
    {"Backspace", "Backspace"},
    {"Shift+Backspace", "Backspace"},
    {"Ctrl+Backspace", "Ctrl+Backspace"},
    {"Tab", "Tab"},
    {"Shift+Tab", "Shift+Tab"},
    {"Ctrl+ArrowLeft", "Ctrl+Left"},
    {"Ctrl+ArrowRight", "Ctrl+Right"},
    {"Ctrl+Home", "Ctrl+Home"},
    {"Ctrl+End", "Ctrl+End"},
    {"Ctrl+PageUp", "Ctrl+PgUp"},
    {"Ctrl+PageDown", "Ctrl+PgDn"},
    {"Ctrl+[", "Ctrl+["},
    {"Ctrl+]", "Ctrl+]"},
    {"Ctrl+\\", "Ctrl+\\"},
};

// The grey cursor keys, and the keypad's with NumLock off, which the browser reports by the
// same names: Shift does not change their words.
constexpr BrowserKey kCursorKeys[] = {
    {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Home", "Home"},  {"End", "End"},        {"PageUp", "PgUp"},    {"PageDown", "PgDn"},
    {"Insert", "Ins"}, {"Delete", "Del"},
};

constexpr std::string_view kKeypadCharacters = "0123456789./*-+";

// An unknown name is a mistake in this file's tables or loops, so it throws instead of leaving the
// key out.
uint16_t wordFor(std::string_view name) {
  std::optional<uint16_t> word = keyForName(name);
  if (!word) throw std::logic_error("the browser key table names an unknown key");
  return *word;
}

}  // namespace

std::vector<std::pair<std::string, uint16_t>> browserKeyWords() {
  std::vector<std::pair<std::string, uint16_t>> words;
  for (const BrowserKey& key : kBrowserKeys) words.emplace_back(key.event, wordFor(key.name));
  for (const BrowserKey& key : kCursorKeys) {
    words.emplace_back(key.event, wordFor(key.name));
    // The same word goes in again under the shifted name: "ArrowUp" and "Shift+ArrowUp" both get
    // the word of "Up".
    words.emplace_back("Shift+" + std::string(key.event), wordFor(key.name));
  }
  for (std::string_view modifier : {"", "Shift+", "Ctrl+", "Alt+"}) {
    for (int n = 1; n <= 10; ++n) {
      std::string name = std::string(modifier) + "F" + std::to_string(n);
      words.emplace_back(name, wordFor(name));
    }
  }
  // This relies on keyForCharacter having a word for each character from space to tilde; the
  // result is dereferenced without wordFor's check.
  for (char c = 0x20; c <= 0x7E; ++c) words.emplace_back(std::string(1, c), *keyForCharacter(c));
  for (char c : kKeypadCharacters) {
    words.emplace_back("Num" + std::string(1, c), wordFor("Num" + std::string(1, c)));
  }
  // The event names carry the letter in lower case, so "Ctrl+c" is listed and "Ctrl+C" is not.
  for (char c = 'a'; c <= 'z'; ++c) {
    words.emplace_back("Ctrl+" + std::string(1, c), wordFor("Ctrl+" + std::string(1, c)));
    words.emplace_back("Alt+" + std::string(1, c), wordFor("Alt+" + std::string(1, c)));
  }
  return words;
}

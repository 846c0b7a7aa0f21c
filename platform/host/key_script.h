// Key scripts: what `mervalo screen --keys` types, written the way a person names keys.
//
//   Down PgDn F3 Enter Esc Ctrl+C Shift+F1   keys by name (letter case does not matter)
//   "hello world"                            text, typed character by character
//   N  3  ;                                  a single character, typed
//   0x3B00                                   a raw BIOS key word (scan code, character)
//   Right*51                                 a key or text repeated
//   # to the end of the line                 a comment
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most keys a script may type: far more than any walk through the largest document
// needs, and few enough that a run ends in moments.
inline constexpr size_t kMaxScriptKeys = 65536;
// The longest script text: room for kMaxScriptKeys keys spelt out one by one, and comments.
inline constexpr size_t kMaxScriptBytes = 1 << 20;

// The key words of `script`. Throws KeyScriptError, whose message begins with the line and
// column of the item at fault.
std::vector<uint16_t> parseKeyScript(std::string_view script);

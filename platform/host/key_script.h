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

std::vector<uint16_t> parseKeyScript(std::string_view script);

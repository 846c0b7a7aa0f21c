// The key-script parser on any text: the key words, never more than the cap, or a
// KeyScriptError that says where, in UTF-8 a terminal can show whatever bytes the script
// held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/key_script.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/utf8.h"

namespace {

bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t character = 0;
    size_t length = decodeUtf8(text, at, character);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  try {
    fuzzCheck(parseKeyScript(script).size() <= kMaxScriptKeys, "more keys than the cap");
  } catch (const KeyScriptError& error) {
    std::string message = error.what();
    fuzzCheck(message.rfind("line ", 0) == 0, "an error without its place");
    fuzzCheck(isUtf8(message), "an error that is not UTF-8");
  }
  return 0;
}

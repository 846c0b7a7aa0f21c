// The key-script parser on any text: the key words, never more than the cap, or a
// KeyScriptError that says where.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/key_script.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  try {
    fuzzCheck(parseKeyScript(script).size() <= kMaxScriptKeys, "more keys than the cap");
  } catch (const KeyScriptError& error) {
    fuzzCheck(std::string(error.what()).rfind("line ", 0) == 0, "an error without its place");
  }
  return 0;
}

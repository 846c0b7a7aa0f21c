// The host's ZX0 decoder on any bytes, in either coding: a stream decodes within its room and
// compresses back to what decodes the same, or it is refused with a reason (Zx0Error, never
// anything else).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "converter/zx0.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr size_t kRoom = 0x10000;  // no image is larger than the segment
// Outputs up to this size are compressed again: more would slow the fuzzer down.
constexpr size_t kCompressedAgainUpTo = 1024;

struct Coding {
  std::vector<uint8_t> (*compress)(std::span<const uint8_t>);
  Zx0Decoded (*decompress)(std::span<const uint8_t>, size_t);
};
constexpr Coding kCodings[] = {{zx0Compress, zx0Decompress},
                               {zx0CompressPaired, zx0DecompressPaired}};

void checkDecoded(std::span<const uint8_t> stream, const Zx0Decoded& decoded,
                  const Coding& coding) {
  fuzzCheck(decoded.bytes.size() <= kRoom, "more output than its room");
  fuzzCheck(decoded.streamBytes <= stream.size(), "read past the stream");
  fuzzCheck(!decoded.bytes.empty(), "a stream without literals");
  if (decoded.bytes.size() > kCompressedAgainUpTo) return;
  std::vector<uint8_t> again = coding.compress(decoded.bytes);
  Zx0Decoded back = coding.decompress(again, decoded.bytes.size());
  fuzzCheck(back.bytes == decoded.bytes, "compressed again, it decodes to other bytes");
  fuzzCheck(back.streamBytes == again.size(), "a compressed stream with bytes behind its end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> stream(data, size);
  for (const Coding& coding : kCodings) {
    try {
      checkDecoded(stream, coding.decompress(stream, kRoom), coding);
    } catch (const Zx0Error& error) {
      fuzzCheck(std::string(error.what()).find(" at byte ") != std::string::npos ||
                    std::string(error.what()).find(" after its ") != std::string::npos,
                std::string("a refusal that does not say where: ") + error.what());
    }
  }
  return 0;
}

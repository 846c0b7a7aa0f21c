#include <stdexcept>

#include "tests/support/runs.h"

RunResult runInEmulator(std::span<const uint8_t>, const std::vector<uint16_t>&) {
  throw std::logic_error("the emulator harness is not built yet");
}

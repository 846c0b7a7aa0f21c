#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool failed = false;

}  // namespace

void writeStandardOutput(std::span<const uint8_t> bytes) {
  errno = 0;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written || std::fflush(stdout) != 0) {
    failed = true;
    throw OutputFailure(std::string("standard output: ") +
                        (errno != 0 ? std::strerror(errno) : "write error"));
  }
}

void writeStandardOutput(std::string_view text) {
  writeStandardOutput({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool standardOutputFailed() {
  return failed;
}

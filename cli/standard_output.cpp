/*
 * Writes bytes to stdout and flushes them at once, turning failure into an exception and a
 * process-wide flag that lasts until output is dropped.
 */
#include "cli/standard_output.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool failed = false;

}  // namespace

void writeStandardOutput(std::span<const uint8_t> bytes) {
  // Cleared so that a failure which sets no errno is not reported with a stale one.
  errno = 0;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written || std::fflush(stdout) != 0) {
    int error = errno;
    failed = true;
    std::string message =
        std::string("standard output: ") + (error != 0 ? std::strerror(error) : "write error");
    if (error == EPIPE) throw StandardOutputClosed(message);
    throw OutputFailure(message);
  }
}

void writeStandardOutput(std::string_view text) {
  writeStandardOutput({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool standardOutputFailed() {
  return failed;
}

void dropUnreadStandardOutput() {
  // Discards buffered bytes, which the flush at exit would otherwise try to write again.
  __fpurge(stdout);
  std::clearerr(stdout);
  failed = false;
}

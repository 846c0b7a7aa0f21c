// Writing a verb's output to standard output, where a failed write is an error too.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

// Standard output is a pipe whose reader has gone: `head` has seen what it wanted.
class StandardOutputClosed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` and flushes them; throws std::runtime_error when they cannot be written
// (a full disk, a closed pipe: StandardOutputClosed, once SIGPIPE no longer ends the process).
void writeStandardOutput(std::span<const uint8_t> bytes);
void writeStandardOutput(std::string_view text);

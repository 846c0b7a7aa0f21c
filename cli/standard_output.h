// Writing a verb's output to standard output, where a failed write is an error too.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

// Standard output could not take what a verb wrote: the verb's result is lost, whatever it
// found, so the command fails with kExitOutputFailed, said once.
class OutputFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` and flushes them; throws OutputFailure when they cannot be written (a full
// disk, a closed pipe).
void writeStandardOutput(std::span<const uint8_t> bytes);
void writeStandardOutput(std::string_view text);

// Whether a write above has failed, and said so: standard output then needs no word of its
// own when the command ends.
bool standardOutputFailed();

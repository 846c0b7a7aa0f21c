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

// Standard output is a pipe whose reader has gone: `head` has seen what it wanted.
class StandardOutputClosed : public OutputFailure {
 public:
  using OutputFailure::OutputFailure;
};

// Writes `bytes` and flushes them; throws OutputFailure when they cannot be written (a full
// disk; a closed pipe: StandardOutputClosed, once SIGPIPE no longer ends the process).
void writeStandardOutput(std::span<const uint8_t> bytes);
void writeStandardOutput(std::string_view text);

// Whether a write above has failed, and said so: standard output then needs no word of its
// own when the command ends.
bool standardOutputFailed();

// Takes a closed pipe as its reader's choice, as a pager's output does under `head`: what
// it will never read is dropped, and the command ends as though it had all been read.
void dropUnreadStandardOutput();

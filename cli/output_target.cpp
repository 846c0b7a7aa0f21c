/*
 * Sends a result to a file or to standard output, unless that is the very file the input came
 * from. The text overload only recasts its characters as bytes for the other one. There the check
 * precedes the write, since writing first could destroy the input.
 */
#include "cli/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "cli/standard_output.h"
#include "platform/host/file_writer.h"

namespace {

void refuseTheInput(const std::string& name, const struct stat& output,
                    const DocumentInput& input) {
  // Device and inode identify a file whatever path or link leads to it; an input without an
  // identity passes.
  if (input.identity && input.identity->device == output.st_dev &&
      input.identity->inode == output.st_ino) {
    std::string what = input.name == kStandardInputName ? "the file standard input reads"
                                                        : "the input file " + input.name;
    throw std::runtime_error(name + ": the output is " + what +
                             " itself: nothing was written, so as not to lose it");
  }
}

}  // namespace

void writeOutput(const std::string& output, std::span<const uint8_t> bytes,
                 const DocumentInput& input) {
  struct stat info {};
  if (output == "-") {
    if (::fstat(STDOUT_FILENO, &info) == 0) refuseTheInput("standard output", info, input);
    writeStandardOutput(bytes);
    return;
  }
  // A failed stat, as for a new name, skips the check and leaves errors to the write.
  if (::stat(output.c_str(), &info) == 0) refuseTheInput(output, info, input);
  // A FIFO nobody reads yet is waited on, as cp waits: the reader may come after the writer.
  if (WriteFailure why = writeFileSafely(output, bytes, {.forReader = true})) {
    throw std::runtime_error(output + ": " + *why);
  }
}

void writeOutput(const std::string& output, std::string_view text, const DocumentInput& input) {
  writeOutput(output, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), input);
}

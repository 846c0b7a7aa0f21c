// Where a verb writes its result: the OUTPUT the user named, standard output for "-", never
// the input itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/verbs.h"

// Writes `bytes` to `output`:
// - "-" is standard output;
// - any other name by writeFileSafely (platform/host/file_writer.h): a device, a FIFO or a
//   socket (/dev/stdout into a pipe, say) is written into, and a regular file or a new name
//   is written whole or not at all.
// An output that is the input file itself, by any name (a symbolic or a hard link), is
// refused before anything is written: a std::runtime_error naming both. So is standard
// output when it is the input file.
void writeOutput(const std::string& output, std::span<const uint8_t> bytes,
                 const DocumentInput& input);
// The same for text, such as a web page.
void writeOutput(const std::string& output, std::string_view text, const DocumentInput& input);

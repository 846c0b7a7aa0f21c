// Where a verb writes its result: the OUTPUT the user named, standard output for "-", never
// the input itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/verbs.h"

// Writes `bytes` to `output`:
// - "-" is standard output;
// - a name that stands for a device, a FIFO or a socket (/dev/stdout into a pipe, say) is
//   opened and written into;
// - any other name is written whole or not at all by writeFileAtomically.
// An output that is the input file itself, by any name (a symbolic or a hard link), is
// refused before anything is written: a std::runtime_error naming both. So is standard
// output when it is the input file.
void writeOutput(const std::string& output, std::span<const uint8_t> bytes,
                 const DocumentInput& input);

#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes `bytes` to the output `path` names, so that nothing half-written is ever left:
// - a new name or a regular file: the bytes go to a temporary file in the same directory,
//   which is then renamed to `path`, so that `path` is either the whole new file or
//   untouched; a new file gets mode 0666 less the umask;
// - a symbolic link: followed, and the file it names written as above (the link stays; a
//   link that names nothing is refused);
// - a device or a FIFO: written straight into, as cp writes into one;
// - a directory: refused.
// SIGINT, SIGTERM or SIGHUP while the temporary file exists removes it, and the process then
// ends as the signal ends it. Throws std::runtime_error naming `path`, leaving nothing behind.
void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

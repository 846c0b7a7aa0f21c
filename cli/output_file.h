#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes `bytes` to a temporary file beside `path` and renames it to `path`, so that `path`
// is either the whole new file or untouched. Throws std::runtime_error, leaving nothing
// behind.
void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Writing a verb's output to standard output, where a failed write is an error too.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Writes `bytes` and flushes them; throws std::runtime_error when they cannot be written
// (a full disk, a closed pipe).
void writeStandardOutput(std::span<const uint8_t> bytes);
void writeStandardOutput(std::string_view text);

// A document input read from a file the user names, as far as a document can reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file at `path` as a document input, read up to documentInputLimit(). Throws
// std::runtime_error beginning with the path when it cannot be read or is too large.
std::vector<uint8_t> readDocumentFile(const std::string& path);

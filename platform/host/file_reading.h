// Reading a file the user names, up to a limit: the input a verb takes may be a pipe that
// never ends, or a file that grows while it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads at most `limit` bytes from `path`; throws std::runtime_error beginning with the path
// when the file cannot be read, or holds more than `what` (say, "a document") can take, which
// a regular file's message says by how much.
std::vector<uint8_t> readFileLimited(const std::string& path, size_t limit,
                                     const std::string& what);

// The same from an open descriptor, such as standard input, named `name` in messages.
std::vector<uint8_t> readDescriptorLimited(int fd, const std::string& name, size_t limit,
                                           const std::string& what);

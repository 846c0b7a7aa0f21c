// A failed system call as the verbs report it.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// "WHAT: the reason errno gives", for the call about WHAT (a file's name, or the call's own)
// that has just failed.
inline std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

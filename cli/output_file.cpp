#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void writeAll(int fd, std::span<const uint8_t> bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw systemError(path);
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw systemError(path);
  try {
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) throw systemError(path);
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0) throw systemError(path);
    if (::close(fd) != 0) {
      fd = -1;
      throw systemError(path);
    }
    fd = -1;
    if (::rename(name.data(), path.c_str()) != 0) throw systemError(path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(name.data());
    throw;
  }
}

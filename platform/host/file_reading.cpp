/*
 * Reads a whole input into memory and throws when it holds more than the limit, rather than
 * cutting it short. Reading by path opens the file, hands the descriptor to the shared read loop
 * and closes it on success and failure alike; a caller's own descriptor is left open.
 */
#include "platform/host/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/host/system_error.h"
#include "text/figures.h"

namespace {

std::runtime_error tooLarge(const std::string& name, const std::string& what, size_t limit,
                            const struct stat& info) {
  std::string message = name + ": too large for " + what + ": ";
  if (S_ISREG(info.st_mode)) {
    // A file that grew after fstat may have a recorded size within the limit, so the figure shown
    // is at least limit + 1.
    size_t size = std::max(static_cast<size_t>(info.st_size), limit + 1);  // it may grow
    message += "the file holds " + withCommas(size) + " bytes, and ";
  }
  message += "no input of more than " + withCommas(limit) + " bytes can make one";
  return std::runtime_error(message);
}

}  // namespace

std::vector<uint8_t> readDescriptorLimited(int fd, const std::string& name, size_t limit,
                                           const std::string& what) {
  constexpr size_t kFirstRead = 64 * 1024;
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw systemError(name);
  if (S_ISDIR(info.st_mode)) {
    // fstat succeeded and set no error, so errno is given the one the message needs.
    errno = EISDIR;
    throw systemError(name);
  }
  // Room for a regular file's size and one byte more, to see it end; a pipe's grows as it
  // comes. One byte beyond the limit says the input is too large.
  size_t first = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : kFirstRead;
  std::vector<uint8_t> bytes(std::min(first, limit + 1));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // A full buffer of limit + 1 bytes already proves the excess, so an endless pipe stops here.
      if (bytes.size() > limit) break;
      // With a limit of 100000, a pipe's buffer goes from 65536 to 100001, not 131072.
      bytes.resize(std::min(bytes.size() * 2, limit + 1));
    }
    // A pipe may give fewer bytes than asked; only 0 means the end.
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw systemError(name);
    got += static_cast<size_t>(n);
  }
  if (got > limit) throw tooLarge(name, what, limit, info);
  bytes.resize(got);
  return bytes;
}

std::vector<uint8_t> readFileLimited(const std::string& path, size_t limit,
                                     const std::string& what) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw systemError(path);
  try {
    std::vector<uint8_t> bytes = readDescriptorLimited(fd, path, limit, what);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

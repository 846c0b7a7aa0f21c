#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// Where the bytes go, once any symbolic link is followed.
struct Destination {
  std::string path;
  bool replace;  // a regular file or a new name: by rename; otherwise written into
};

Destination destinationOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {path, true};
    throw systemError(path);
  }
  std::string named = path;
  if (S_ISLNK(info.st_mode)) {
    if (::stat(path.c_str(), &info) != 0) {
      throw std::runtime_error(path + ": a symbolic link to a file that cannot be written (" +
                               std::strerror(errno) + ")");
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) throw systemError(path);
    named = resolved;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    throw systemError(path);
  }
  return {named, S_ISREG(info.st_mode)};
}

// The signals that end a build from outside; each removes the temporary file first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file's name, where a signal handler may read it: set and cleared only while
// the ending signals are blocked.
char temporaryName[PATH_MAX];
volatile sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
  if (temporaryExists != 0) ::unlink(temporaryName);
  // The handler was reset to the default as it ran; once it returns, the signal raised here
  // ends the process as if no handler had been there, with the status that says so.
  ::raise(signal);
}

// While it lives, the ending signals remove the temporary file; those the process ignores
// (SIGHUP under nohup, say) stay ignored.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() {
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t k = 0; k < std::size(kEndingSignals); ++k) {
      ::sigaction(kEndingSignals[k], nullptr, &before_[k]);
      if (before_[k].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[k], &action, nullptr);
    }
  }
  ~TemporaryFileGuard() {
    for (size_t k = 0; k < std::size(kEndingSignals); ++k) {
      ::sigaction(kEndingSignals[k], &before_[k], nullptr);
    }
  }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  struct sigaction before_[std::size(kEndingSignals)]{};
};

// Runs `body` with the ending signals held back, so that the temporary file and its name
// come into being, and go, together.
template <typename Body>
auto withEndingSignalsBlocked(Body body) {
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : kEndingSignals) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  auto result = body();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

// A short name in the destination's directory: one as long as the file system allows must
// still leave room for it.
int createTemporary(const std::string& destination) {
  std::string directory = std::filesystem::path(destination).parent_path().string();
  std::string pattern = (directory.empty() ? "" : directory + "/") + ".mervalo-XXXXXX";
  if (pattern.size() >= sizeof temporaryName) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return withEndingSignalsBlocked([&] {
    std::memcpy(temporaryName, pattern.c_str(), pattern.size() + 1);
    int fd = ::mkstemp(temporaryName);
    temporaryExists = fd >= 0;
    return fd;
  });
}

// Renames the temporary file to `destination`, or removes it; either way it is gone.
int settleTemporary(const std::string* destination) {
  return withEndingSignalsBlocked([&] {
    int status = destination != nullptr ? ::rename(temporaryName, destination->c_str()) : -1;
    int error = errno;
    if (status != 0) ::unlink(temporaryName);
    temporaryExists = 0;
    errno = error;
    return status;
  });
}

void replaceFile(const std::string& path, const std::string& destination,
                 std::span<const uint8_t> bytes) {
  TemporaryFileGuard guard;
  int fd = createTemporary(destination);
  if (fd < 0) throw systemError(path);
  try {
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) throw systemError(path);
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0) throw systemError(path);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw systemError(path);
    if (settleTemporary(&destination) != 0) throw systemError(path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    if (temporaryExists != 0) settleTemporary(nullptr);
    throw;
  }
}

// False when what stands at `destination` turned out to be a regular file after all (it was
// replaced since it was looked at): that one is replaced instead, never written over.
bool writeInto(const std::string& path, const std::string& destination,
               std::span<const uint8_t> bytes) {
  int fd = ::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw systemError(path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  try {
    writeAll(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw systemError(path);
  return true;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  Destination destination = destinationOf(path);
  if (!destination.replace && writeInto(path, destination.path, bytes)) return;
  replaceFile(path, destination.path, bytes);
}

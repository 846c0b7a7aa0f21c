#include "platform/host/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// How often a FIFO is tried again while no reader has opened it.
constexpr std::chrono::milliseconds kReaderRetry{50};

std::string reason(int error) {
  return std::strerror(error);
}

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "; 4096 of 10000 bytes went in", for a stream that took some before it failed.
std::string wentIn(size_t done, size_t size) {
  if (done == 0) return "";
  return "; " + std::to_string(done) + " of " + std::to_string(size) + " bytes went in";
}

// The bytes the file system has for this writer: root may use the blocks kept for it.
std::optional<unsigned long long> freeBytes(int fd) {
  struct statvfs disk {};
  if (::fstatvfs(fd, &disk) != 0 || disk.f_frsize == 0) return std::nullopt;
  auto blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  return static_cast<unsigned long long>(blocks) * disk.f_frsize;
}

// Why `size` bytes written from the start of a file that holds `old` do not fit, or nothing
// when they do. Where the file system can, the blocks are taken for the file at once (its
// size unchanged), so that the write cannot run out of room midway.
WriteFailure roomFor(int fd, size_t size, off_t old) {
  if (size == 0) return std::nullopt;
  int status;
  do {
    status = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (status != 0 && errno == EINTR);
  if (status == 0) return std::nullopt;
  int error = errno;
  std::optional<unsigned long long> available = freeBytes(fd);
  bool noRoom = error == ENOSPC || error == EDQUOT;
  if (!noRoom && error != EFBIG) {
    // A file system that cannot take blocks ahead: its own count of free room must do.
    unsigned long long growth = size > static_cast<size_t>(old) ? size - old : 0;
    if (!available || growth <= *available) return std::nullopt;
    error = ENOSPC;
    noRoom = true;
  }
  std::string why = reason(error);
  if (noRoom && available) {
    why += ": the text takes " + std::to_string(size) + " bytes, and the disk has room for " +
           std::to_string(*available) + " more";
  }
  return why + "; the file is as it was";
}

// What a file holds after `done` of the text's bytes went over its `old` ones.
std::string holdsNow(size_t done, off_t old) {
  if (done == 0) return "the file is as it was";
  std::string first = "the first " + std::to_string(done) + " bytes of the text";
  if (done >= static_cast<size_t>(old)) return "the file now holds only " + first;
  return "the file now holds " + first + ", then what it held from byte " +
         std::to_string(done + 1) + " on";
}

// A new, empty file of this writer's own in `directory`, open for writing: ".mervalo-" and
// six random letters and digits, made only where no such name stands (links included).
// -1, errno set, when none can be made.
int makeTemporary(int directory, std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = ".mervalo-";
    for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

WriteFailure lookAt(const std::string& path, Destination& destination) {
  destination = Destination{.path = path};
  if (path.empty()) return reason(ENOENT);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::nullopt : std::optional(reason(errno));
  }
  if (S_ISLNK(status.st_mode)) {
    if (::stat(path.c_str(), &status) != 0) {
      return errno == ENOENT ? "a symbolic link to nothing" : reason(errno);
    }
    // A regular file is replaced where it is; anything else is opened by the name, which
    // also follows the links of /proc that name no path (/dev/stdout into a pipe).
    if (S_ISREG(status.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) return reason(errno);
      destination.path = resolved;
    }
  }
  destination.status = status;
  using Kind = Destination::Kind;
  destination.kind = S_ISREG(status.st_mode)   ? Kind::regular
                     : S_ISDIR(status.st_mode) ? Kind::directory
                                               : Kind::stream;
  return std::nullopt;
}

WriteFailure roomBeside(const Destination& destination) {
  if (::access(parentOf(destination.path).c_str(), W_OK | X_OK) != 0) return reason(errno);
  return std::nullopt;
}

WriteFailure replaceFile(const Destination& destination, std::span<const uint8_t> bytes) {
  int directory = ::open(parentOf(destination.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return reason(errno);
  size_t slash = destination.path.find_last_of('/');
  std::string name =
      slash == std::string::npos ? destination.path : destination.path.substr(slash + 1);
  WriteFailure why = replaceFileAt(directory, name, destination, bytes);
  ::close(directory);
  return why;
}

WriteFailure replaceFileAt(int directory, const std::string& name, const Destination& destination,
                           std::span<const uint8_t> bytes) {
  EndingSignals signals;
  std::string temporary;
  int fd = makeTemporary(directory, temporary);
  if (fd < 0) return reason(errno);
  bool replacing = destination.kind == Destination::Kind::regular;
  mode_t mode = replacing ? destination.status.st_mode & 07777 : 0666 & ~currentUmask();
  // Only root may give the file back to its owner; anyone else owns the new file, as after a
  // copy. A file system that keeps no owners is no reason to fail the write.
  if (replacing && ::geteuid() == 0) {
    (void)!::fchown(fd, destination.status.st_uid, destination.status.st_gid);
  }
  bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  std::string why = written ? "" : reason(errno);
  if (::close(fd) != 0 && written) {
    written = false;
    why = reason(errno);
  }
  if (written && signals.came()) {
    written = false;
    why = "a signal came";
  }
  if (written && ::renameat(directory, temporary.c_str(), directory, name.c_str()) == 0) {
    return std::nullopt;
  }
  if (written) why = reason(errno);
  ::unlinkat(directory, temporary.c_str(), 0);
  return why;
}

WriteFailure openStream(const std::string& path, const std::string& name, const StreamWaits& waits,
                        int& fd) {
  std::optional<EndingSignals> signals;
  std::optional<Waiting> waiting;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return std::nullopt;
    if (errno == EINTR) continue;
    struct stat status {};
    bool noReader =
        errno == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    if (!noReader || !waits.forReader) return reason(errno);
    if (!waiting) {
      signals.emplace();
      waiting.emplace(*signals, waits.watch,
                      "Writing to " + name + ": nothing reads it yet.   (Esc) to give up");
    }
    WaitEnd end = waiting->until({}, kReaderRetry);
    if (end != WaitEnd::timedOut) return waitFailure(end);
  }
}

WriteFailure writeStream(int fd, std::span<const uint8_t> bytes, const std::string& name,
                         const StreamWaits& waits) {
  EndingSignals signals;
  std::optional<Waiting> waiting;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waiting) {
        waiting.emplace(signals, waits.watch,
                        "Writing to " + name + ": it takes no more for now.   (Esc) to give up");
      }
      WaitEnd end = waiting->until(fd, POLLOUT);
      if (end != WaitEnd::ready) return waitFailure(end) + wentIn(done, bytes.size());
    } else if (written < 0 && errno != EINTR) {
      return reason(errno) + wentIn(done, bytes.size());
    }
  }
  return std::nullopt;
}

WriteFailure writeInPlace(int fd, std::span<const uint8_t> bytes, bool ended) {
  EndingSignals signals;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return reason(errno);
  if (WriteFailure why = roomFor(fd, bytes.size(), status.st_size)) return why;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      return reason(errno) + " after " + std::to_string(done) + " of " +
             std::to_string(bytes.size()) + " bytes: " + holdsNow(done, status.st_size);
    }
    done += static_cast<size_t>(written);
  }
  if (ended && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    return reason(errno) +
           ": the text is written, but the file still holds what it held "
           "behind it";
  }
  if (::fsync(fd) != 0) return reason(errno);
  return std::nullopt;
}

WriteFailure writeFileSafely(const std::string& path, std::span<const uint8_t> bytes,
                             const StreamWaits& waits) {
  Destination destination;
  if (WriteFailure why = lookAt(path, destination)) return why;
  if (destination.kind == Destination::Kind::directory) return reason(EISDIR);
  if (destination.kind != Destination::Kind::stream) return replaceFile(destination, bytes);
  int fd = -1;
  if (WriteFailure why = openStream(destination.path, path, waits, fd)) return why;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // A regular file has taken the FIFO's or device's place since it was looked at: it is
    // replaced, never written over.
    ::close(fd);
    if (WriteFailure why = lookAt(path, destination)) return why;
    return replaceFile(destination, bytes);
  }
  WriteFailure why = writeStream(fd, bytes, path, waits);
  if (::close(fd) != 0 && !why) why = reason(errno);
  return why;
}

#include "platform/host/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace {

// How many symbolic links a path may go through, as the kernel allows.
constexpr int kMostLinks = 40;

// The parts of `path` between its slashes, "" and "." left out, put before `rest`.
void prependParts(const std::string& path, std::deque<std::string>& rest) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

// The directories opened on the way down, the first a copy of the root: closed however the
// walk ends, errno kept.
class Descent {
 public:
  explicit Descent(int root) { opened_.push_back(::fcntl(root, F_DUPFD_CLOEXEC, 0)); }
  ~Descent() {
    int error = errno;
    for (int fd : opened_) {
      if (fd >= 0) ::close(fd);
    }
    errno = error;
  }
  Descent(const Descent&) = delete;
  Descent& operator=(const Descent&) = delete;

  int here() const { return opened_.back(); }
  void down(int fd) { opened_.push_back(fd); }
  // False where "here" is the root already.
  bool up() {
    if (opened_.size() == 1) return false;
    ::close(opened_.back());
    opened_.pop_back();
    return true;
  }

 private:
  std::vector<int> opened_;
};

int failed(int error) {
  errno = error;
  return -1;
}

// The text of the link open (O_PATH) on `link`, which is closed.
bool linkText(int link, std::string& text) {
  char target[PATH_MAX];
  ssize_t length = ::readlinkat(link, "", target, sizeof target);
  int error = errno;
  ::close(link);
  errno = error;
  if (length < 0) return false;
  text.assign(target, static_cast<size_t>(length));
  return true;
}

}  // namespace

int walkBeneath(int root, const std::string& path, int flags) {
  Descent descent(root);
  if (descent.here() < 0) return -1;
  std::deque<std::string> rest;
  prependParts(path, rest);
  int links = 0;
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == "..") {
      if (!descent.up()) return failed(EXDEV);
      continue;
    }
    int fd = ::openat(descent.here(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (S_ISLNK(status.st_mode)) {
      std::string text;
      if (++links > kMostLinks) {
        ::close(fd);
        return failed(ELOOP);
      }
      if (!linkText(fd, text)) return -1;
      if (text.starts_with('/')) return failed(EXDEV);
      prependParts(text, rest);
      continue;
    }
    if (rest.empty()) {
      // The last part, looked at; it is opened as asked, without following what may have
      // been put in its place since.
      ::close(fd);
      return ::openat(descent.here(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    }
    if (!S_ISDIR(status.st_mode)) {
      ::close(fd);
      return failed(ENOTDIR);
    }
    descent.down(fd);
  }
  return ::openat(descent.here(), ".", flags | O_CLOEXEC);
}

int openBeneath(int root, const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* relative = path.empty() ? "." : path.c_str();
  // A rename elsewhere on the system while the path is resolved makes the kernel ask for
  // the resolution again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    long fd = ::syscall(SYS_openat2, root, relative, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS || errno == EPERM) return walkBeneath(root, path, flags);
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
  return -1;
}

#include "platform/host/change_watch.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;

// A change is told once the file has been quiet this long, so that a file written piece by
// piece is told whole, not at every piece; but never later than kSettleAtMost after the
// change that began a burst, so that a file written without pause is still followed.
constexpr milliseconds kSettle{100};
constexpr milliseconds kSettleAtMost{1000};
// How often a directory that has gone is looked for again.
constexpr milliseconds kRewatchEvery{500};

timespec asTimespec(milliseconds time) {
  return {static_cast<time_t>(time.count() / 1000),
          static_cast<long>(time.count() % 1000) * 1000000};
}

}  // namespace

Timer::Timer() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error(std::string("timerfd_create: ") + std::strerror(errno));
}

Timer::~Timer() {
  ::close(fd_);
}

void Timer::start(milliseconds after, milliseconds every) {
  itimerspec times{asTimespec(every), asTimespec(after)};
  ::timerfd_settime(fd_, 0, &times, nullptr);
}

bool Timer::expired() {
  uint64_t count = 0;
  return ::read(fd_, &count, sizeof count) == sizeof count && count > 0;
}

ChangeWatch::ChangeWatch(const std::string& path)
    : name_(std::filesystem::path(path).filename().string()),
      directory_(std::filesystem::path(path).parent_path()),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      events_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (directory_.empty()) directory_ = std::filesystem::current_path();
  if (inotify_ < 0 || events_ < 0 || !watchDirectory()) {
    std::string reason = std::strerror(errno);
    closeAll();
    throw std::runtime_error(path + ": cannot watch for changes: " + reason);
  }
  for (int fd : {inotify_, settle_.fd(), rewatch_.fd()}) {
    epoll_event event{EPOLLIN, {.fd = fd}};
    ::epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event);
  }
}

ChangeWatch::~ChangeWatch() {
  closeAll();
}

bool ChangeWatch::settled() {
  if (rewatch_.expired() && watchDirectory()) {
    rewatch_.stop();
    changed();  // the file may have come back with the directory
  }
  if (readEvents()) changed();
  if (!settle_.expired()) return false;
  burst_.reset();
  return true;
}

bool ChangeWatch::watchDirectory() {
  watch_ = ::inotify_add_watch(inotify_, directory_.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
  return watch_ >= 0;
}

// A change: it settles kSettle from now, or when the burst it belongs to has lasted long
// enough.
void ChangeWatch::changed() {
  auto now = std::chrono::steady_clock::now();
  if (!burst_) burst_ = now;
  auto left = std::chrono::duration_cast<milliseconds>(*burst_ + kSettleAtMost - now);
  settle_.start(std::max(milliseconds(1), std::min(kSettle, left)));
}

// Reads the events that are there; whether one was about the file. A directory that has
// gone is looked for again from now on.
bool ChangeWatch::readEvents() {
  alignas(inotify_event) char buffer[4096];
  bool aboutFile = false;
  for (ssize_t length; (length = ::read(inotify_, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name_ == event->name) aboutFile = true;
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 &&
          event->wd == watch_) {
        ::inotify_rm_watch(inotify_, watch_);
        watch_ = -1;
        rewatch_.start(kRewatchEvery, kRewatchEvery);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return aboutFile;
}

void ChangeWatch::closeAll() {
  if (inotify_ >= 0) ::close(inotify_);
  if (events_ >= 0) ::close(events_);
}

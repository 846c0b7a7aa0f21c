/*
 * Waits on descriptors while also listening for ending signals and for a user who gives up.
 * EndingSignals blocks those signals for its lifetime, so they stay pending and show on a signalfd
 * instead of ending the process. Waiting polls that descriptor and the front end's keyboard along
 * with the caller's. Its start time and shown flag last across calls to until, so the message
 * delay counts from construction and the message appears once.
 */
#include "platform/host/waiting.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

sigset_t signalSet(std::span<const int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : signals) sigaddset(&set, signal);
  return set;
}

EndingSignals::EndingSignals() {
  sigset_t held = signalSet(kEnding);
  // Held so that a write to a closed pipe fails with EPIPE instead of ending the process; it stays
  // out of the signalfd set, so it does not end a wait.
  sigaddset(&held, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &held, &before_);
  sigset_t ending = signalSet(kEnding);
  fd_ = ::signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
}

EndingSignals::~EndingSignals() {
  if (fd_ >= 0) ::close(fd_);
  // A SIGPIPE that came while held was for a write that has failed with EPIPE already.
  if (!sigismember(&before_, SIGPIPE)) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
  }
  // Must come after the SIGPIPE drain, or a held one would be delivered. An ending signal still
  // pending takes effect now, unless it was blocked before.
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool EndingSignals::came() const {
  sigset_t pending;
  sigpending(&pending);
  for (int signal : kEnding) {
    if (sigismember(&pending, signal)) return true;
  }
  return false;
}

Waiting::Waiting(const EndingSignals& signals, WaitWatch* watch, std::string message)
    : signals_(signals),
      watch_(watch),
      message_(std::move(message)),
      start_(std::chrono::steady_clock::now()) {}

// How long poll may wait: until the message is due, or the deadline, whichever is first.
int Waiting::timeoutMs(std::optional<std::chrono::steady_clock::time_point> deadline) const {
  using std::chrono::steady_clock;
  std::optional<steady_clock::time_point> until = deadline;
  if (!shown_ && watch_ != nullptr && (!until || start_ + kShowAfter < *until)) {
    until = start_ + kShowAfter;
  }
  if (!until) return -1;
  // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and make poll spin until
  // the time is reached.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

WaitEnd Waiting::until(int fd, short events) {
  pollfd one{fd, events, 0};
  return until(std::span(&one, 1));
}

WaitEnd Waiting::until(std::span<pollfd> fds, std::optional<std::chrono::milliseconds> limit) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (limit) deadline = std::chrono::steady_clock::now() + *limit;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  std::vector<pollfd> all(fds.begin(), fds.end());
  all.push_back({signals_.fd(), POLLIN, 0});
  // poll skips a negative descriptor and leaves its revents at 0, so a missing keyboard needs no
  // special case below.
  all.push_back({watch_ != nullptr ? watch_->keyboardFd() : -1, POLLIN, 0});
  pollfd& signal = all[fds.size()];
  pollfd& keyboard = all[fds.size() + 1];
  for (;;) {
    if (signals_.came()) return WaitEnd::signalled;
    int ready = ::poll(all.data(), all.size(), timeoutMs(deadline));
    if (ready < 0) continue;  // another signal: a resize, say
    // poll returns 0 for the deadline as well as for a due message; the deadline is tested first.
    if (ready == 0 && deadline && std::chrono::steady_clock::now() >= *deadline) {
      return WaitEnd::timedOut;
    }
    if (ready == 0) {
      if (shown_ || watch_ == nullptr || timeoutMs(std::nullopt) > 0) continue;
      shown_ = true;
      watch_->showWaiting(message_);
      // Keys the front end has read already make the keyboard look quiet.
      if (watch_->givesUp()) return WaitEnd::givenUp;
      continue;
    }
    if (signal.revents != 0) return WaitEnd::signalled;
    // A keyboard that has gone gives up too: nobody is left to.
    if (keyboard.revents != 0 && (watch_->givesUp() || (keyboard.revents & kGone) != 0)) {
      return WaitEnd::givenUp;
    }
    bool any = false;
    // Results reach the caller's array only here. A negative descriptor in it never counts as
    // ready, which lets runPrintCommand drop an ended pipe.
    for (size_t k = 0; k < fds.size(); ++k) {
      fds[k].revents = all[k].revents;
      any = any || all[k].revents != 0;
    }
    if (any) return WaitEnd::ready;
  }
}

std::string waitFailure(WaitEnd end) {
  switch (end) {
    case WaitEnd::signalled:
      return "a signal came";
    case WaitEnd::givenUp:
      return "Esc gave up waiting";
    case WaitEnd::ready:
    case WaitEnd::timedOut:
      break;
  }
  return "";
}

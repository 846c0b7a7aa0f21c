// Waiting for the outside world while the viewer or a command writes: for a FIFO or a
// terminal to take bytes, for a print command to end. A wait never holds the terminating
// signals for long, and where a front end offers it, the user sees what is waited for and
// may give up.
#pragma once

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>

// What a front end offers while a write keeps the viewer waiting.
class WaitWatch {
 public:
  virtual ~WaitWatch() = default;
  // The descriptor the user's keys come in on.
  virtual int keyboardFd() const = 0;
  // Says `message` (one line) until the wait ends; the viewer redraws afterwards.
  virtual void showWaiting(const std::string& message) = 0;
  // Reads the keys that have come; true when one of them gives up the wait (Esc). Other keys
  // are kept for the viewer.
  virtual bool givesUp() = 0;
  // What a write came to, once it is done or refused ("Written to OUT.TXT (1,204 bytes)",
  // "Cannot write OUT.TXT: why"), for a front end that tells the reader at once.
  virtual void tellOutcome(const std::string& /*message*/) {}
};

// The set of `signals`.
sigset_t signalSet(std::span<const int> signals);

// SIGINT, SIGTERM, SIGHUP and SIGQUIT, and SIGPIPE, are held while the object lives, so that
// whatever is written is either finished or cleaned away before they act; they arrive as it
// goes. Waits watch for them, so that one that comes ends a wait at once. A write into a
// FIFO whose reader has gone fails with EPIPE instead of ending the program.
class EndingSignals {
 public:
  EndingSignals();
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Whether one of the terminating signals has come since the object was made.
  bool came() const;
  // Readable once one has come: for poll.
  int fd() const { return fd_; }

 private:
  sigset_t before_;
  int fd_ = -1;
};

enum class WaitEnd {
  ready,      // the descriptor is ready
  timedOut,   // the time given has passed
  signalled,  // a terminating signal came
  givenUp,    // the user gave up
};

// One wait, or a series of them for the same thing: after `kShowAfter` of waiting in all,
// the watch, if any, says `message`.
class Waiting {
 public:
  static constexpr std::chrono::milliseconds kShowAfter{200};

  Waiting(const EndingSignals& signals, WaitWatch* watch, std::string message);

  // Waits until one of `fds` has one of its events (their revents then say which), a
  // signal comes, the user gives up or `limit` (if any) has passed. A negative fd is not
  // watched.
  WaitEnd until(std::span<pollfd> fds,
                std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // The same for one descriptor.
  WaitEnd until(int fd, short events);

 private:
  int timeoutMs(std::optional<std::chrono::steady_clock::time_point> deadline) const;

  const EndingSignals& signals_;
  WaitWatch* watch_;
  std::string message_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

// The ways a wait ends that are no success, as a failed write says them.
std::string waitFailure(WaitEnd end);

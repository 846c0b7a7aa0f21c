#include "platform/terminal/terminal_restorer.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host/waiting.h"

namespace {

// Signals whose default action ends the process and that another program may send: hangup,
// quit, interrupt (typed Ctrl+C is a key here, but kill -INT is not), termination, the two
// user signals and the alarm.
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};
constexpr size_t kCount = sizeof kEnding / sizeof *kEnding;

// What the handler uses; it may only read these.
int terminalFd = -1;
termios shellModes{};
bool haveModes = false;
char leaving[TerminalRestorer::kMaxLeaving];
volatile sig_atomic_t leavingLength = 0;
struct sigaction before[kCount];

void writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(terminalFd, bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// Only calls that are safe in a handler: write, tcsetattr, sigaction, sigprocmask, raise.
extern "C" void leaveAndEnd(int signal) {
  writeAll(leaving, static_cast<size_t>(leavingLength));
  if (haveModes) tcsetattr(terminalFd, TCSADRAIN, &shellModes);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signal);
}

}  // namespace

TerminalRestorer::TerminalRestorer(int fd) {
  terminalFd = fd;
  haveModes = tcgetattr(fd, &shellModes) == 0;
  leavingLength = 0;
  struct sigaction handler {};
  handler.sa_handler = leaveAndEnd;
  handler.sa_mask = signalSet(kEnding);  // one at a time: the first ends the process
  for (size_t k = 0; k < kCount; ++k) {
    sigaction(kEnding[k], nullptr, &before[k]);
    // A signal the user had ignored (nohup, say) stays ignored.
    if (before[k].sa_handler != SIG_IGN) sigaction(kEnding[k], &handler, nullptr);
  }
}

TerminalRestorer::~TerminalRestorer() {
  for (size_t k = 0; k < kCount; ++k) sigaction(kEnding[k], &before[k], nullptr);
  terminalFd = -1;
}

void TerminalRestorer::putModesBack() const {
  if (haveModes) tcsetattr(terminalFd, TCSADRAIN, &shellModes);
}

void TerminalRestorer::setLeaving(const std::string& bytes) {
  sigset_t set = signalSet(kEnding);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  size_t length = std::min(bytes.size(), kMaxLeaving);
  std::memcpy(leaving, bytes.data(), length);
  leavingLength = static_cast<sig_atomic_t>(length);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

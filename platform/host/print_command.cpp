#include "platform/host/print_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/file_writer.h"

extern char** environ;

namespace {

// How long an ended command may take to go before it is made to.
constexpr int kGraceMs = 500;
// The most of a command's standard error that is kept: the message shows its first line.
constexpr size_t kSaidBytes = 256;

std::string reason(int error) {
  return std::strerror(error);
}

std::string commandText(const PrintCommand& command) {
  std::string text;
  for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
  return "'" + text + "'";
}

std::string exitText(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "failed with exit status " + std::to_string(WEXITSTATUS(status));
}

// A descriptor that is closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// An anonymous file holding `bytes`, read from its start; -1 with errno set when it fails.
int anonymousFile(std::span<const uint8_t> bytes) {
  int fd = ::memfd_create("mervalo", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (!writeAll(fd, bytes) || ::lseek(fd, 0, SEEK_SET) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// What the command says on its standard error, as far as a message shows it: its first
// line, at most kSaidBytes of it. The rest is read and dropped, so that the command never
// waits for room in the pipe and nothing it says piles up here.
class SaidLine {
 public:
  // Reads what the pipe holds; false once it has ended.
  bool take(int fd) {
    char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) return false;
      if (got < 0) return errno == EAGAIN;
      keep(std::string_view(buffer, static_cast<size_t>(got)));
    }
  }
  std::string line() const { return text_.substr(0, text_.find('\n')); }

 private:
  void keep(std::string_view bytes) {
    if (whole_) return;
    text_.append(bytes.substr(0, kSaidBytes - text_.size()));
    whole_ = text_.size() == kSaidBytes || text_.find('\n') != std::string::npos;
  }

  std::string text_;
  bool whole_ = false;
};

// Starts `command` in a process group of its own, its standard input from `input`, its
// output to nothing and its errors to `errors`; -1 with errno set when it cannot be run.
pid_t spawn(const PrintCommand& command, int input, int errors) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

// A descriptor that becomes readable when the process ends (glibc's own wrapper is not
// declared for C++ in every version).
int pidfdOf(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// What the status row says while the command runs, the command cut short to fit.
std::string waitingMessage(const PrintCommand& command, const std::string& port) {
  constexpr size_t kWidth = 80;
  std::string before = "Printing to " + port + ": ";
  std::string after = " has not ended.   (Esc) to give up";
  std::string shown = commandText(command);
  size_t room = kWidth - before.size() - after.size();
  if (shown.size() > room) shown = shown.substr(0, room - 4) + "...'";
  return before + shown + after;
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Ends the command and all of its process group: asked first, then made to. The command is
// reaped last, so that its group's number is not free for another group meanwhile.
void endGroup(pid_t pid, int exited) {
  ::kill(-pid, SIGTERM);
  pollfd gone{exited, POLLIN, 0};
  while (::poll(&gone, 1, kGraceMs) < 0 && errno == EINTR) {
  }
  ::kill(-pid, SIGKILL);
  reap(pid);
}

}  // namespace

PrintCommand splitCommand(const std::string& text) {
  PrintCommand words;
  size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = text.find_first_of(" \t", at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<std::string> runPrintCommand(const PrintCommand& command,
                                           std::span<const uint8_t> text, const std::string& port,
                                           WaitWatch* watch) {
  if (command.empty()) return "no print command";
  Descriptor input(anonymousFile(text));
  if (input.get() < 0) return reason(errno);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return reason(errno);
  Descriptor errors(pipe[0]);
  Descriptor errorsEnd(pipe[1]);
  ::fcntl(errors.get(), F_SETFL, O_NONBLOCK);
  EndingSignals signals;
  pid_t pid = spawn(command, input.get(), errorsEnd.get());
  if (pid < 0) return "cannot run " + commandText(command) + ": " + reason(errno);
  errorsEnd.reset();
  Descriptor exited(pidfdOf(pid));
  if (exited.get() < 0) {
    int error = errno;
    endGroup(pid, -1);
    return reason(error);
  }
  Waiting waiting(signals, watch, waitingMessage(command, port));
  SaidLine said;
  pollfd fds[2] = {{exited.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}};
  for (;;) {
    WaitEnd end = waiting.until(fds);
    if (end != WaitEnd::ready) {
      endGroup(pid, exited.get());
      return commandText(command) + " was ended: " + waitFailure(end);
    }
    if (fds[1].revents != 0 && !said.take(errors.get())) fds[1].fd = -1;
    if (fds[0].revents != 0) break;
  }
  int status = reap(pid);
  said.take(errors.get());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  std::string line = said.line();
  return commandText(command) + " " + exitText(status) + (line.empty() ? "" : ": " + line);
}

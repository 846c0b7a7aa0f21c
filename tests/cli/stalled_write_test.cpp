// Writes that make no progress: a FIFO whose reader never reads, a terminal stopped with
// Ctrl+S. A terminating signal ends them as it ends anything else, at once, and nothing is
// left half-replaced.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// Longer than a pipe's or a terminal's buffer holds.
std::string largeText() {
  std::string text;
  while (text.size() < 20000) text += "A line of a document that takes some room.\n";
  return text;
}

// A FIFO with a reader that never reads, its pipe as small as Linux makes one.
struct StalledFifo {
  explicit StalledFifo(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
  }
  ~StalledFifo() { ::close(reader); }
  // Whether the writer has filled the pipe, and so waits.
  bool full() const {
    int held = 0;
    return ::ioctl(reader, FIONREAD, &held) == 0 && held >= 4096;
  }
  int reader = -1;
};

// A pseudo-terminal whose output is stopped, as Ctrl+S stops it.
struct StoppedTerminal {
  StoppedTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    name = ::ptsname(master);
    slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
    EXPECT_EQ(::write(master, "\x13", 1), 1);  // Ctrl+S
  }
  ~StoppedTerminal() {
    ::close(slave);
    ::close(master);
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

struct StallCase {
  std::string verb;  // "build", or "T" for screen's T
  bool terminal;     // a stopped terminal, else a FIFO nobody reads
  friend std::ostream& operator<<(std::ostream& out, const StallCase& c) {
    return out << c.verb << (c.terminal ? " into a stopped terminal" : " into a FIFO");
  }
};

class StalledWriteTest : public CliTest, public ::testing::WithParamInterface<StallCase> {
 protected:
  // Starts mervalo with `arguments`, its standard error in the test's directory.
  pid_t start(const std::vector<std::string>& arguments) {
    pid_t child = ::fork();
    if (child == 0) {
      int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int out = ::open("/dev/null", O_WRONLY);
      ::dup2(err, STDERR_FILENO);
      ::dup2(out, STDOUT_FILENO);
      std::vector<char*> argv{const_cast<char*>(MERVALO_BINARY)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::chdir(dir_.c_str());
      ::execv(MERVALO_BINARY, argv.data());
      ::_exit(127);
    }
    return child;
  }

  // How the process ended, or -1 when it had not within the time a test may wait.
  static int endOf(pid_t child) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return status;
      std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
};

TEST_P(StalledWriteTest, ASignalEndsAWriteThatMakesNoProgress) {
  fs::path input = write("notes.txt", largeText());
  std::optional<StalledFifo> fifo;
  std::optional<StoppedTerminal> terminal;
  std::string target;
  if (GetParam().terminal) {
    terminal.emplace();
    target = terminal->name;
  } else {
    fifo.emplace(dir_ / "fifo");
    target = "fifo";
  }
  std::vector<std::string> arguments{"build", input.string(), "-o", target};
  if (GetParam().verb == "T") {
    arguments = {"screen", input.string(), "--keys", "T \"" + target + "\" Enter"};
  }
  for (int signal : {SIGTERM, SIGINT}) {
    pid_t child = start(arguments);
    if (fifo) {
      auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!fifo->full() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
      }
      ASSERT_TRUE(fifo->full());
    } else {
      std::this_thread::sleep_for(300ms);  // it has long been waiting for the terminal then
    }
    ::kill(child, signal);
    int status = endOf(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    if (fifo) {
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_ / "fifo")));
      char drained[8192];
      while (::read(fifo->reader, drained, sizeof drained) > 0) {
      }
    }
    std::vector<std::string> expected{"notes.txt"};
    if (fifo) expected.insert(expected.begin(), "fifo");
    EXPECT_EQ(leftovers(), expected) << "nothing is left beside what was there";
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, StalledWriteTest,
                         ::testing::Values(StallCase{"build", false}, StallCase{"build", true},
                                           StallCase{"T", false}, StallCase{"T", true}),
                         [](const auto& test) {
                           return test.param.verb + (test.param.terminal ? "_terminal" : "_fifo");
                         });

// An existing output keeps its permissions, as T keeps a file's; a new one takes the umask.
TEST_F(CliTest, AReplacedOutputKeepsItsPermissions) {
  fs::path input = write("notes.txt", "kept mode\n");
  fs::path output = write("NOTES.EXE", "yesterday's");
  fs::permissions(output, fs::perms(0640));
  Outcome outcome = runShell("umask 077;", "build " + input.string() + " -o " + output.string());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(fileText(output), "yesterday's");
  EXPECT_EQ(fs::status(output).permissions(), fs::perms(0640));
}

}  // namespace

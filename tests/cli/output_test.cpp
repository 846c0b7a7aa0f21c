// Where build's output goes: only a regular file is replaced, a device or FIFO is written
// into, nothing is left behind by a failure or a signal, and standard output that cannot be
// written is a failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <future>
#include <thread>

#include "cli/document_input.h"
#include "converter/open_document.h"
#include "tests/cli/cli_fixture.h"

namespace {

class OutputTest : public CliTest {
 protected:
  // The executable build makes of the input, as the converter makes it.
  std::string expectedExecutable(const fs::path& input) {
    std::vector<uint8_t> exe = openDocument(readDocumentFile(input.string()), input.string(),
                                            DocumentOptions{}, Opening::build)
                                   .executable;
    return {exe.begin(), exe.end()};
  }

  Outcome build(const fs::path& input, const fs::path& output) {
    return run("build " + input.string() + " -o '" + output.string() + "'");
  }
};

TEST_F(OutputTest, AFifoIsWrittenIntoAndStaysAFifo) {
  fs::path input = write("notes.txt", "through a pipe\n");
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::future<std::string> received =
      std::async(std::launch::async, [&] { return fileText(fifo); });
  Outcome outcome = build(input, fifo);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(received.get(), expectedExecutable(input));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt", "pipe"}));
}

// A device node of our own, the same device as /dev/null, so that the test can never spoil
// the machine's /dev/null however the build behaves.
TEST_F(OutputTest, ADeviceIsWrittenIntoAndStaysADevice) {
  fs::path input = write("notes.txt", "to nowhere\n");
  fs::path device = dir_ / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  Outcome outcome = build(input, device);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt", "null"}));
}

TEST_F(OutputTest, ADirectoryIsRefused) {
  fs::path input = write("notes.txt", "text\n");
  fs::create_directory(dir_ / "out");
  Outcome outcome = build(input, dir_ / "out");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("out: Is a directory"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"notes.txt", "out"}));
}

TEST_F(OutputTest, ASymbolicLinkIsFollowedAndStays) {
  fs::path input = write("notes.txt", "linked\n");
  fs::create_directory(dir_ / "real");
  write("real/NOTES.EXE", "yesterday's");
  fs::create_symlink("real/NOTES.EXE", dir_ / "link.exe");
  Outcome outcome = build(input, dir_ / "link.exe");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.exe"));
  EXPECT_EQ(fileText(dir_ / "real/NOTES.EXE"), expectedExecutable(input));
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"link.exe", "notes.txt", "real"}));
  EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path().filename(), "NOTES.EXE")
      << "no temporary file left beside the target";

  fs::create_symlink("nowhere/X.EXE", dir_ / "dangling");
  Outcome dangling = build(input, dir_ / "dangling");
  EXPECT_EQ(dangling.status, 1);
  EXPECT_NE(dangling.err.find("dangling: a symbolic link"), std::string::npos) << dangling.err;
}

TEST_F(OutputTest, ANewFileTakesTheUmask) {
  fs::path input = write("notes.txt", "private\n");
  for (auto [mask, mode] : {std::pair{"077", 0600}, std::pair{"022", 0644}}) {
    fs::path output = dir_ / (std::string("mask") + mask + ".exe");
    Outcome outcome = runShell(std::string("umask ") + mask + ";",
                               "build " + input.string() + " -o " + output.string());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode)) << "umask " << mask;
  }
}

TEST_F(OutputTest, AnOutputNameAsLongAsTheFileSystemAllowsIsWritten) {
  fs::path input = write("notes.txt", "long name\n");
  std::string name = std::string(251, 'n') + ".EXE";  // 255 characters, the most ext4 takes
  Outcome outcome = build(input, dir_ / name);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(fileText(dir_ / name), expectedExecutable(input));
  EXPECT_EQ(leftovers(), (std::vector<std::string>{name, "notes.txt"}));
}

// The signal is sent the moment the temporary file appears in the directory, while build is
// still writing it.
class SignalTest : public OutputTest, public ::testing::WithParamInterface<int> {
 protected:
  // Starts build in a child process and returns how it ended.
  int buildSignalledOnCreation(const fs::path& input, const fs::path& output, int signal) {
    int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    pid_t child = ::fork();
    if (child == 0) {
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::execl(MERVALO_BINARY, MERVALO_BINARY, "build", input.c_str(), "-o", output.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    alignas(inotify_event) char events[4096];
    if (::read(watch, events, sizeof events) > 0) ::kill(child, signal);
    ::close(watch);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }
};

TEST_P(SignalTest, RemovesTheTemporaryFileAndEndsAsTheSignalEnds) {
  int signal = GetParam();
  std::string text;
  while (text.size() < 50000) text += "A large document, so that writing it takes a while.\n";
  fs::path input = dir_.parent_path() / (dir_.filename().string() + "-input.txt");
  std::ofstream(input) << text;
  std::string expected = expectedExecutable(input);
  for (int attempt = 0; attempt < 20; ++attempt) {
    int status = buildSignalledOnCreation(input, dir_ / "OUT.EXE", signal);
    std::vector<std::string> left = leftovers();
    bool signalled = WIFSIGNALED(status) && WTERMSIG(status) == signal;
    if (left == std::vector<std::string>{"OUT.EXE"}) {
      // The executable was in place before the signal came (which may still end the
      // process, as it would any other): it must be whole.
      EXPECT_TRUE(signalled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
      EXPECT_EQ(fileText(dir_ / "OUT.EXE"), expected) << attempt;
      fs::remove(dir_ / "OUT.EXE");
      continue;
    }
    EXPECT_TRUE(left.empty()) << attempt << ": " << (left.empty() ? "" : left.front());
    EXPECT_TRUE(signalled) << attempt << ": " << status;
    if (!left.empty()) fs::remove_all(dir_ / left.front());
  }
  fs::remove(input);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) {
                           return "SIG" + std::string(sigabbrev_np(test.param));
                         });

// A verb whose result cannot reach standard output fails as an error does, whatever it
// found (check's "warnings only" included), and says so once.
TEST_F(OutputTest, AFailedWriteToStandardOutputFailsAndSaysSoOnce) {
  fs::path input = write("notes.txt", "to a full disk\ttab\n");
  fs::path exe = dir_ / "NOTES.EXE";
  ASSERT_EQ(run("build " + input.string() + " -o " + exe.string()).status, 0);
  for (std::string arguments :
       {"screen " + input.string(), "check " + input.string(), "check --json " + input.string(),
        "info " + exe.string(), "info --json " + input.string(), "extract " + exe.string(),
        "html " + input.string() + " -o -", std::string("build --help"), std::string("help"),
        std::string("help check"), std::string("--version")}) {
    Outcome outcome = run(arguments, "/dev/null", "/dev/full");
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.err, "mervalo: standard output: No space left on device\n") << arguments;
  }
}

}  // namespace

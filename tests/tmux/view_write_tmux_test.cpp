// T in `mervalo view`, end to end in a tmux pane: the file lands in the current directory,
// and what could not be written is said on stderr once the terminal is the shell's again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/bytes.h"
#include "tests/support/temporary_directory.h"
#include "tests/tmux/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

const std::string kMervalo = MERVALO_BINARY;

// Waits until `done` holds; the deadline only ends a test that would wait for ever.
bool waitUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(ViewWritesInTmux, TWritesIntoTheCurrentDirectoryAndTellsWhatFailedAtTheEnd) {
  TemporaryDirectory directory("mervalo-write");
  const fs::path& dir = directory.path();
  std::ofstream(dir / "doc.txt") << "~1fwritten\nfrom view\n";
  fs::path missingPrinter = dir / "no-lp";
  // Wide enough that the message at the end takes one row.
  TmuxPane pane(160, 30,
                "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(kMervalo) +
                    " view doc.txt --lpt1 " + shellQuoted(missingPrinter.string()) + " --lpt2 " +
                    shellQuoted(missingPrinter.string()) +
                    "; printf 'status %s' $?; exec sleep 600");
  auto shows = [&](const std::string& text) {
    return waitUntil([&] { return paneText(pane.cells()).find(text) != std::string::npos; });
  };
  ASSERT_TRUE(shows("doc.txt")) << paneText(pane.cells());

  pane.sendKeys({"t"});
  ASSERT_TRUE(shows("ENTER:")) << paneText(pane.cells());
  pane.sendKeys({"O", "U", "T", ".", "T", "X", "T", "Enter"});
  EXPECT_TRUE(waitUntil([&] { return fileText(dir / "OUT.TXT") == "~1fwritten\r\nfrom view\r\n"; }))
      << fileText(dir / "OUT.TXT");

  pane.sendKeys({"t", "Home", "L", "P", "T", "1", "Enter", "Escape"});
  ASSERT_TRUE(shows("status 0")) << paneText(pane.cells());
  EXPECT_NE(paneText(pane.cells())
                .find("mervalo: view: T cannot print to LPT1: cannot run '" +
                      missingPrinter.string() + "': No such file or directory\nstatus 0"),
            std::string::npos)
      << paneText(pane.cells());
}

// An executable script in `dir`, run as a print command.
fs::path script(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path path = dir / name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// With the document from a pipe, the keys come from /dev/tty; a print command gets none of
// the viewer's descriptors but its standard input, output and error.
TEST(ViewWritesInTmux, APrintCommandInheritsNoDescriptorOfTheViewer) {
  TemporaryDirectory directory("mervalo-write");
  const fs::path& dir = directory.path();
  std::ofstream(dir / "doc.txt") << "printed\n";
  fs::path printer = script(dir, "printer",
                            "cat >/dev/null; for fd in 3 4 5 6 7 8 9; do "
                            "[ -e /proc/$$/fd/$fd ] && echo $fd; done >\"$1.new\"; "
                            "mv \"$1.new\" \"$1\"");
  TmuxPane pane(100, 30,
                "cat " + shellQuoted((dir / "doc.txt").string()) + " | " + shellQuoted(kMervalo) +
                    " view - --lpt1 " +
                    shellQuoted(printer.string() + " " + (dir / "fds").string()) +
                    "; exec sleep 600");
  ASSERT_EQ(waitForRow(pane, 0, "stdin"), "");
  pane.sendKeys({"t", "L", "P", "T", "1", "Enter"});
  ASSERT_TRUE(waitUntil([&] { return fs::exists(dir / "fds"); })) << paneText(pane.cells());
  EXPECT_EQ(fileText(dir / "fds"), "");
}

// Whether the process has ended: gone, or a zombie its parent has yet to reap.
bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  size_t after = stat.rfind(')');
  return after == std::string::npos || stat.substr(after + 2, 1) == "Z";
}

pid_t pidIn(const fs::path& file) {
  std::string text = fileText(file);
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

// A print command that never ends, and leaves a process of its own behind too; each writes
// its number into a file beside `dir`'s "run".
struct NeverEndingPrinter {
  explicit NeverEndingPrinter(const fs::path& dir)
      : run(dir / "run"),
        command(script(dir, "printer",
                       "echo $$ >\"$1.new\"; mv \"$1.new\" \"$1.pid\"; sleep 1000 & "
                       "echo $! >\"$1.new\"; mv \"$1.new\" \"$1.child\"; wait")
                    .string() +
                " " + run.string()) {}
  bool running() const {
    return fs::exists(run.string() + ".child") && !ended(pidIn(run.string() + ".pid")) &&
           !ended(pidIn(run.string() + ".child"));
  }
  bool over() const {
    return ended(pidIn(run.string() + ".pid")) && ended(pidIn(run.string() + ".child"));
  }
  fs::path run;
  std::string command;
};

// While the print command runs, the status row says so; Esc ends the command and all it
// started, and T has failed.
TEST(ViewWritesInTmux, EscEndsAPrintCommandThatNeverEnds) {
  TemporaryDirectory directory("mervalo-write");
  const fs::path& dir = directory.path();
  std::ofstream(dir / "doc.txt") << "printed\n";
  NeverEndingPrinter printer(dir);
  TmuxPane pane(160, 30,
                "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(kMervalo) +
                    " view doc.txt --lpt1 " + shellQuoted(printer.command) +
                    "; printf 'status %s' $?; exec sleep 600");
  ASSERT_EQ(waitForRow(pane, 0, "doc.txt"), "");
  pane.sendKeys({"t", "L", "P", "T", "1", "Enter"});
  EXPECT_EQ(waitForRow(pane, 24, "Printing to LPT1: '" + printer.command.substr(0, 20)), "");
  EXPECT_EQ(waitForRow(pane, 24, "has not ended.   (Esc) to give up"), "");
  ASSERT_TRUE(waitUntil([&] { return printer.running(); }));

  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitForRow(pane, 24, "(Esc) to Exit"), "");
  EXPECT_TRUE(waitUntil([&] { return printer.over(); }));
  EXPECT_EQ(waitForRow(pane, 1, "printed"), "") << "the page is back";

  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitFor([&] {
              std::string text = paneText(pane.cells());
              return text.find("T cannot print to LPT1: '" + printer.command +
                               "' was ended: Esc gave up waiting\nstatus 0") != std::string::npos
                         ? ""
                         : text;
            }),
            "");
}

// A viewer that is ended while its print command runs ends the command too.
TEST(ViewWritesInTmux, AViewerThatIsEndedEndsItsPrintCommand) {
  TemporaryDirectory directory("mervalo-write");
  const fs::path& dir = directory.path();
  std::ofstream(dir / "doc.txt") << "printed\n";
  NeverEndingPrinter printer(dir);
  for (int signal : {SIGTERM, SIGHUP}) {
    fs::remove(printer.run.string() + ".child");
    TmuxPane pane(160, 30,
                  "cd " + shellQuoted(dir.string()) + " && echo $$ >view.pid && exec " +
                      shellQuoted(kMervalo) + " view doc.txt --lpt1 " +
                      shellQuoted(printer.command));
    ASSERT_EQ(waitForRow(pane, 0, "doc.txt"), "");
    pane.sendKeys({"t", "L", "P", "T", "1", "Enter"});
    ASSERT_TRUE(waitUntil([&] { return printer.running(); }));
    pid_t view = pidIn(dir / "view.pid");
    ASSERT_GT(view, 0);
    ::kill(view, signal);
    EXPECT_TRUE(waitUntil([&] { return ended(view) && printer.over(); })) << signal;
  }
}

// T into a FIFO whose reader never reads: the status row says so, and Esc gives the write
// up, saying how much went in.
TEST(ViewWritesInTmux, EscGivesUpAWriteThatMakesNoProgress) {
  TemporaryDirectory directory("mervalo-write");
  const fs::path& dir = directory.path();
  std::string text;
  while (text.size() < 20000) text += "A line of a document that takes some room.\n";
  std::ofstream(dir / "doc.txt") << text;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);
  TmuxPane pane(160, 30,
                "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(kMervalo) +
                    " view doc.txt; printf 'status %s' $?; exec sleep 600");
  ASSERT_EQ(waitForRow(pane, 0, "doc.txt"), "");
  pane.sendKeys({"t", "f", "i", "f", "o", "Enter"});
  EXPECT_EQ(waitForRow(pane, 24, "Writing to fifo: it takes no more for now.   (Esc) to give up"),
            "");
  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitForRow(pane, 24, "(Esc) to Exit"), "");
  EXPECT_EQ(waitForRow(pane, 1, "A line of a document"), "") << "the page is back";
  pane.sendKeys({"Escape"});
  EXPECT_EQ(
      waitFor([&] {
        std::string shown = paneText(pane.cells());
        return shown.find("T cannot write fifo: Esc gave up waiting; 4096 of " +
                          std::to_string(text.size() + std::count(text.begin(), text.end(), '\n')) +
                          " bytes went in\nstatus 0") != std::string::npos
                   ? ""
                   : shown;
      }),
      "");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo")));
  ::close(reader);
}

}  // namespace

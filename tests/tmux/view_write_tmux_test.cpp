// T in `mervalo view`, end to end in a tmux pane: the file lands in the current directory,
// and what could not be written is said on stderr once the terminal is the shell's again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory of its own for the test, removed with what is in it.
struct TestDirectory {
  TestDirectory() {
    std::string pattern = (fs::temp_directory_path() / "mervalo-write-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TestDirectory() { fs::remove_all(path); }
  fs::path path;
};

TEST(ViewWritesInTmux, TWritesIntoTheCurrentDirectoryAndTellsWhatFailedAtTheEnd) {
  TestDirectory directory;
  const fs::path& dir = directory.path;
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
  EXPECT_TRUE(waitUntil([&] { return slurp(dir / "OUT.TXT") == "~1fwritten\r\nfrom view\r\n"; }))
      << slurp(dir / "OUT.TXT");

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
  TestDirectory directory;
  const fs::path& dir = directory.path;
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
  EXPECT_EQ(slurp(dir / "fds"), "");
}

}  // namespace

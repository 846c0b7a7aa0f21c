// The watch on one file: what it tells, and what it leaves alone.
#include "platform/host/change_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// How many changes the watch tells while it is waited on for `span`.
int changesTold(ChangeWatch& watch, milliseconds span) {
  // The steady clock keeps the span the same length when the system time is set.
  auto end = std::chrono::steady_clock::now() + span;
  int told = 0;
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    pollfd ready{watch.fd(), POLLIN, 0};
    auto left = std::chrono::duration_cast<milliseconds>(end - now);
    // The cast drops the fraction of a millisecond, so without the added one the last part of the
    // span would be polled with a timeout of 0, in a busy loop. A wake-up counts only if settled()
    // agrees, so an event that does not complete a change adds nothing.
    if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) > 0 && watch.settled()) ++told;
  }
  return told;
}

void write(const fs::path& path, const std::string& text) {
  // Opening truncates the file, and the unnamed stream is closed at the end of the statement, so
  // the text is in the file when this returns.
  std::ofstream(path, std::ios::binary) << text;
}

struct WatchCase {
  std::string name;
  std::function<void(const fs::path& file)> change;
  int told;
};

class ChangeWatchTest : public ::testing::TestWithParam<WatchCase> {};

// A second and a half is far longer than a change takes to settle, so each change that
// should be told has been, and once only.
TEST_P(ChangeWatchTest, TellsEachChangeToTheFileOnceItHasSettled) {
  const WatchCase& c = GetParam();
  TemporaryDirectory directory("mervalo-change-watch");
  fs::path file = directory.path() / "notes.txt";
  // The file is written before the watch exists, so this first text is not among the changes
  // counted.
  write(file, "first\n");
  ChangeWatch watch(file.string());
  c.change(file);
  EXPECT_EQ(changesTold(watch, milliseconds(1500)), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeWatchTest,
    ::testing::Values(
        WatchCase{"written in place", [](const fs::path& file) { write(file, "second\n"); }, 1},
        WatchCase{"renamed over",
                  [](const fs::path& file) {
                    // The new text goes to a second file first, so the watched name passes to
                    // another inode; a watch tied to the old inode alone would miss later changes.
                    write(file.string() + ".new", "second\n");
                    fs::rename(file.string() + ".new", file);
                  },
                  1},
        WatchCase{"written piece by piece",
                  [](const fs::path& file) {
                    // Five writes in quick succession, of 0 to 4 bytes, must be told as one
                    // change.
                    for (int piece = 0; piece < 5; ++piece) write(file, std::string(piece, 'x'));
                  },
                  1},
        WatchCase{"another file beside it",
                  [](const fs::path& file) { write(file.parent_path() / "other.txt", "x\n"); }, 0},
        WatchCase{"nothing", [](const fs::path&) {}, 0}),
    [](const auto& test) { return caseName(test.param.name); });

TEST(ChangeWatch, RefusesAFileInADirectoryThatIsNotThere) {
  TemporaryDirectory directory("mervalo-change-watch");
  // The directory "gone" is never created, so there is nothing to place a watch in.
  std::string path = (directory.path() / "gone" / "notes.txt").string();
  EXPECT_THROW(
      {
        try {
          ChangeWatch watch(path);
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()),
                    path + ": cannot watch for changes: No such file or directory");
          // Thrown again so that EXPECT_THROW sees it; the inner handler is there to compare the
          // message first.
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace

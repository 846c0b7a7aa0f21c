// The host's file services where the viewer cannot lead a test on its own: an existing file
// opened for writing, which T falls back to when the create fails (as it does for a file in
// a directory the user cannot write).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/disk_files.h"
#include "tests/support/bytes.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

class DiskFilesTest : public ::testing::Test {
 protected:
  fs::path put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  static ino_t inode(const fs::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  }

  TemporaryDirectory temporary_{"mervalo-disk"};
  fs::path dir_ = temporary_.path();
};

struct InPlaceCase {
  bool ended;  // whether a write of no bytes follows the text
  std::string file;
};

class DiskFilesInPlace : public DiskFilesTest, public ::testing::WithParamInterface<InPlaceCase> {};

// Written over from its start in place: longer old contents stay unless the file is ended.
TEST_P(DiskFilesInPlace, OverwritesFromTheStart) {
  fs::path old = put("OLD.TXT", "0123456789ABCDEF");
  ino_t before = inode(old);
  DiskFileSink files(dir_.string(), {});
  int16_t handle = files.open("OLD.TXT");
  ASSERT_GE(handle, 0);
  const uint8_t text[] = {'a', 'b', 'c'};
  files.write(handle, text);
  EXPECT_EQ(fileText(old), "0123456789ABCDEF") << "nothing reaches the file before the close";
  if (GetParam().ended) files.write(handle, {});
  files.close(handle);
  EXPECT_EQ(fileText(old), GetParam().file);
  EXPECT_EQ(inode(old), before) << "the same file, not a new one";
  EXPECT_TRUE(files.failures().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, DiskFilesInPlace,
                         ::testing::Values(InPlaceCase{true, "abc"},
                                           InPlaceCase{false, "abc3456789ABCDEF"}));

TEST_F(DiskFilesTest, OpensNoReadOnlyFileAndNoMissingOne) {
  fs::path kept = put("KEEP.TXT", "kept");
  fs::permissions(kept, fs::perms(0444));
  DiskFileSink files(dir_.string(), {});
  EXPECT_LT(files.create("KEEP.TXT"), 0);
  EXPECT_LT(files.open("KEEP.TXT"), 0);
  EXPECT_LT(files.open("MISSING.TXT"), 0);
  EXPECT_EQ(files.failures(),
            (std::vector<std::string>{"cannot write KEEP.TXT: the file is read-only",
                                      "cannot write MISSING.TXT: No such file or directory"}));
  EXPECT_EQ(fileText(kept), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "MISSING.TXT"));
}

// What `body` returns, run in a child process of its own (which may change its limits, or
// mount a file system, without touching the test's); nothing when the child could not do
// what the test needs, and exited with kCannot.
constexpr int kCannot = 77;

std::optional<std::string> inChild(const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string said = body();
    (void)!::write(pipe[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

// Mounts a tmpfs of `bytes` on `dir`, in a mount namespace of this process's own (and a
// user namespace where it is not root); exits with kCannot where that is not allowed.
void mountSmallDisk(const fs::path& dir, size_t bytes) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kCannot);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  std::string size = "size=" + std::to_string(bytes);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    ::_exit(kCannot);
  }
}

// The failures of writing `text` over NAME in place, and what NAME then holds.
std::string writtenInPlace(const fs::path& dir, const std::string& text) {
  DiskFileSink files(dir.string(), {});
  int16_t handle = files.open("OLD.TXT");
  if (handle < 0) return "not opened";
  files.write(handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  files.write(handle, {});
  files.close(handle);
  std::string said;
  for (const std::string& failure : files.failures()) said += failure + "\n";
  return said + "holds: " + fileText(dir / "OLD.TXT");
}

// On a disk too full for the text, a file written in place is left as it was, and says so;
// one that fits is written.
TEST_F(DiskFilesTest, InPlaceOnAFullDiskLeavesTheFileAsItWas) {
  std::string old(4096, 'o');
  std::string large(16384, 'L');
  std::string small(6000, 's');
  std::optional<std::string> outcome = inChild([&] {
    mountSmallDisk(dir_, 8 * 4096);
    std::ofstream(dir_ / "OLD.TXT", std::ios::binary) << old;
    std::ofstream(dir_ / "FILLER", std::ios::binary) << std::string(5 * 4096, 'f');
    std::string first = writtenInPlace(dir_, large);
    return first + "\n--\n" + writtenInPlace(dir_, small);
  });
  if (!outcome) GTEST_SKIP() << "no small file system can be mounted here";
  std::string full = outcome->substr(0, outcome->find("\n--\n"));
  std::string fits = outcome->substr(outcome->find("\n--\n") + 4);
  EXPECT_EQ(full.substr(0, 45), "cannot write OLD.TXT: No space left on device");
  EXPECT_NE(full.find("the text takes 16384 bytes, and the disk has room for "), std::string::npos)
      << full;
  EXPECT_NE(full.find("; the file is as it was\nholds: " + old), std::string::npos) << full;
  EXPECT_EQ(full.size(), full.find("holds: ") + 7 + old.size());
  EXPECT_EQ(fits, "holds: " + small);
}

// Where the room runs out all the same (here the largest file a process may write), the
// failure says what the file holds now.
TEST_F(DiskFilesTest, InPlaceThatFailsMidwaySaysWhatTheFileHolds) {
  std::ofstream(dir_ / "OLD.TXT", std::ios::binary) << std::string(4096, 'o');
  std::optional<std::string> outcome = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{6000, 6000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return writtenInPlace(dir_, std::string(10000, 'n'));
  });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome,
            "cannot write OLD.TXT: File too large after 6000 of 10000 bytes: the file now holds "
            "only the first 6000 bytes of the text\nholds: " +
                std::string(6000, 'n'));
}

// The names below the drive, links not followed, and whether any is a temporary file.
std::vector<std::string> namesBelow(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(entry.path().lexically_relative(dir).string());
  }
  return names;
}

// A directory of the drive and a link beside it that leads out are swapped, again and again,
// while T writes into the directory by its name: every file lands on the drive, nothing
// outside it is touched, and no temporary file is left on either side.
TEST_F(DiskFilesTest, ADirectorySwappedWithALinkOutIsNeverLeft) {
  fs::path drive = dir_ / "drive";
  fs::path outside = dir_ / "outside";
  fs::create_directories(drive / "SUB");
  fs::create_directory(outside);
  fs::create_symlink(outside, drive / "LINK");
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    std::string sub = (drive / "SUB").string();
    std::string link = (drive / "LINK").string();
    while (!done) ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  });
  DiskFileSink files(drive.string(), {});
  const uint8_t text[] = {'t', 'e', 'x', 't'};
  int written = 0;
  for (int round = 0; round < 4000; ++round) {
    int16_t handle = files.create("SUB\\X.TXT");
    if (handle < 0) continue;
    files.write(handle, text);
    files.close(handle);
    ++written;
  }
  done = true;
  swapper.join();
  EXPECT_GT(written, 0);
  EXPECT_EQ(namesBelow(outside), std::vector<std::string>{});
  std::vector<std::string> onDrive = namesBelow(drive);
  std::sort(onDrive.begin(), onDrive.end());
  bool inSub = onDrive == std::vector<std::string>{"LINK", "SUB", "SUB/X.TXT"};
  bool inLink = onDrive == std::vector<std::string>{"LINK", "LINK/X.TXT", "SUB"};
  EXPECT_TRUE(inSub || inLink) << ::testing::PrintToString(onDrive);
  for (const std::string& failure : files.failures()) {
    EXPECT_EQ(failure.find(".mervalo-"), std::string::npos) << failure;
  }
}

}  // namespace

// Paths opened beneath a directory: the kernel's resolution and the one made part by part
// find the same file, or fail for the same reason, for links that stay inside and links
// and ".." that would lead out.
#include "platform/host/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// Opens the same paths with openBeneath and walkBeneath and holds both to one table, so the two
// ways cannot drift apart unnoticed. For each case SetUp builds a fresh tree of files and links,
// with one file outside the root, and opens the root as the descriptor both functions start from.
// The result is turned into text, either the real path of the opened file or the error, and
// compared with what the case expects.
struct BeneathCase {
  std::string path;
  int flags;
  std::string found;  // the file it opens, relative to the root ("." the root), or empty
  int error = 0;      // otherwise
  friend std::ostream& operator<<(std::ostream& out, const BeneathCase& c) {
    return out << '"' << c.path << '"';
  }
};

class BeneathTest : public ::testing::TestWithParam<BeneathCase> {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sub" / "deep");
    std::ofstream(root_ / "file") << "file";
    std::ofstream(root_ / "sub" / "deep" / "f") << "f";
    fs::create_directory_symlink("sub", root_ / "here");
    fs::create_directory_symlink("sub/deep", root_ / "deeplink");
    // Link targets are relative to the directory holding the link: from sub, "../file" stays in
    // the root, while "../../outside" on the next line leaves it.
    fs::create_symlink("../file", root_ / "sub" / "back");
    fs::create_symlink("../../outside", root_ / "sub" / "out");
    fs::create_directory_symlink("..", root_ / "up");
    fs::create_directory_symlink(temporary_.path(), root_ / "absolute");
    fs::create_directory_symlink(root_ / "sub", root_ / "absolute-inside");
    fs::create_symlink("loop", root_ / "loop");
    fs::create_symlink("nothing", root_ / "dangling");
    // This file really exists, so a path leading to it must fail for leaving the root (EXDEV) and
    // not for a missing file (ENOENT).
    std::ofstream(temporary_.path() / "outside") << "outside";
    rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  void TearDown() override { ::close(rootFd_); }

  // What `fd` (closed here) is, as the case states it: the inode's path, or the error.
  std::string outcome(int fd, int error) {
    if (fd < 0) return std::string("error: ") + std::strerror(error);
    struct stat opened {};
    ::fstat(fd, &opened);
    ::close(fd);
    // The walk does not enter linked directories, and lstat gives a link its own inode, so the
    // name found is that of the file itself: "here/deep/f" comes out as "sub/deep/f".
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      struct stat status {};
      if (::lstat(entry.path().c_str(), &status) == 0 && status.st_ino == opened.st_ino) {
        return entry.path().lexically_relative(root_).string();
      }
    }
    // The walk lists what is below the root but not the root itself, which therefore needs its own
    // comparison.
    struct stat rootStatus {};
    ::stat(root_.c_str(), &rootStatus);
    return rootStatus.st_ino == opened.st_ino ? "." : "somewhere else";
  }

  std::string expected() const {
    const BeneathCase& c = GetParam();
    // An empty found selects the error, which is why the root has to be written as "." in the
    // table.
    return c.found.empty() ? std::string("error: ") + std::strerror(c.error) : c.found;
  }

  TemporaryDirectory temporary_{"mervalo-beneath"};
  // Built from temporary_, so it must stay declared after it: members are initialized in the order
  // of declaration.
  fs::path root_ = temporary_.path() / "root";
  int rootFd_ = -1;
};

TEST_P(BeneathTest, TheKernelOpensWhatItShould) {
  int fd = openBeneath(rootFd_, GetParam().path, GetParam().flags);
  EXPECT_EQ(outcome(fd, errno), expected());
}

TEST_P(BeneathTest, TheWalkPartByPartOpensTheSame) {
  int fd = walkBeneath(rootFd_, GetParam().path, GetParam().flags);
  EXPECT_EQ(outcome(fd, errno), expected());
}

constexpr int kFile = O_RDONLY;
constexpr int kDirectory = O_RDONLY | O_DIRECTORY;

// A ".." after a link counts from the link's target: "deeplink/../deep/f" goes to sub/deep, up to
// sub, and down to sub/deep/f. Leaving the root fails even if the path comes back, as in
// "sub/../../root/file", and so does an absolute link whose target lies inside.
INSTANTIATE_TEST_SUITE_P(
    Paths, BeneathTest,
    ::testing::Values(
        BeneathCase{"file", kFile, "file"}, BeneathCase{"sub/deep/f", kFile, "sub/deep/f"},
        BeneathCase{"", kDirectory, "."}, BeneathCase{"sub/..", kDirectory, "."},
        BeneathCase{"here/deep/f", kFile, "sub/deep/f"},
        BeneathCase{"deeplink/../deep/f", kFile, "sub/deep/f"},
        BeneathCase{"sub/deep/../../file", kFile, "file"}, BeneathCase{"sub/back", kFile, "file"},
        BeneathCase{"here", kDirectory, "sub"}, BeneathCase{"sub/out", kFile, "", EXDEV},
        BeneathCase{"up/root/file", kFile, "", EXDEV}, BeneathCase{"..", kDirectory, "", EXDEV},
        BeneathCase{"sub/../../root/file", kFile, "", EXDEV},
        BeneathCase{"absolute/outside", kFile, "", EXDEV},
        BeneathCase{"absolute-inside/deep/f", kFile, "", EXDEV},
        BeneathCase{"loop", kFile, "", ELOOP}, BeneathCase{"dangling", kFile, "", ENOENT},
        BeneathCase{"missing/f", kFile, "", ENOENT}, BeneathCase{"file/f", kFile, "", ENOTDIR},
        BeneathCase{"file", kDirectory, "", ENOTDIR}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

}  // namespace

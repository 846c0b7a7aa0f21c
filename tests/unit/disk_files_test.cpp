// The host's file services where the viewer cannot lead a test on its own: an existing file
// opened for writing, which T falls back to when the create fails (as it does for a file in
// a directory the user cannot write).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/disk_files.h"

namespace {

namespace fs = std::filesystem;

class DiskFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mervalo-disk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static ino_t inode(const fs::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  }

  fs::path dir_;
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
  EXPECT_EQ(slurp(old), "0123456789ABCDEF") << "nothing reaches the file before the close";
  if (GetParam().ended) files.write(handle, {});
  files.close(handle);
  EXPECT_EQ(slurp(old), GetParam().file);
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
  EXPECT_EQ(slurp(kept), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "MISSING.TXT"));
}

}  // namespace

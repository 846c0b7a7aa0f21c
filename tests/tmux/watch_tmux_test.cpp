// `mervalo view --watch` in a tmux pane: the text is edited on disk during the session.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/tmux/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

std::string numbered(int count, const std::string& word) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += word + " " + std::to_string(n) + " " + std::string(50, '.') + "|" + word + "\n";
  }
  return text;
}

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mervalo-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "notes.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Written as an editor saves: a new file renamed over the old one.
  void save(const std::string& text) {
    std::string temporary = path_ + ".new";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path_);
  }

  std::string command() {
    return shellQuoted(MERVALO_BINARY) + " view --watch " + shellQuoted(path_) +
           "; printf 'status %s' $?; exec sleep 600";
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(WatchTest, ShowsTheEditedTextWhereTheUserWas) {
  save(numbered(60, "Line"));
  TmuxPane pane(80, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  pane.sendKeys({"PageDown", "Right"});  // line 23 on top, 20 columns in
  ASSERT_EQ(waitForRow(pane, 24, "Row 0023 Col 021"), "");

  save(numbered(60, "Edited"));
  EXPECT_EQ(waitForRow(pane, 1, "|Edited"), "") << "the new text, 20 columns in";
  EXPECT_EQ(waitForRow(pane, 24, "Row 0023 Col 021"), "");
  pane.sendKeys({"Left"});
  EXPECT_EQ(waitForRow(pane, 1, "Edited 23 "), "");

  save(numbered(10, "Short"));  // line 23 is gone: the last page, which is the first
  EXPECT_EQ(waitForRow(pane, 1, "Short 1 "), "");
  EXPECT_EQ(waitForRow(pane, 24, "Row 0001 Col 001"), "");

  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitForRow(pane, 24, "status 0"), "");
}

TEST_F(WatchTest, ShowsTheBuildErrorUntilTheFileIsFixed) {
  save(numbered(30, "Line"));
  TmuxPane pane(80, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  pane.sendKeys({"Down", "Down"});
  ASSERT_EQ(waitForRow(pane, 1, "Line 3 "), "");

  save("fine\nnot € fine\n");
  EXPECT_EQ(waitForRow(pane, 1, "notes.txt does not build:"), "");
  EXPECT_EQ(waitForRow(pane, 3, "line 2, column 5"), "");
  pane.sendKeys({"Down"});  // no page to move
  EXPECT_EQ(waitForRow(pane, 3, "line 2, column 5"), "");

  save(numbered(30, "Fixed"));
  EXPECT_EQ(waitForRow(pane, 1, "Fixed 3 "), "") << "back where the user was";
  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitForRow(pane, 24, "status 0"), "");
}

}  // namespace

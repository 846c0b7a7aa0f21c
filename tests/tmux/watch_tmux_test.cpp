// `mervalo view --watch` in a tmux pane: the text is edited on disk during the session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/temporary_directory.h"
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
  // Written as an editor saves: a new file renamed over the old one.
  void save(const std::string& text) {
    std::string temporary = path_ + ".new";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path_);
  }

  static std::string commandFor(const std::string& path) {
    return shellQuoted(MERVALO_BINARY) + " view --watch " + shellQuoted(path) +
           "; printf 'status %s' $?; exec sleep 600";
  }
  std::string command() const { return commandFor(path_); }

  // Esc ends the viewer, and it ends well.
  static void quit(TmuxPane& pane) {
    pane.sendKeys({"Escape"});
    EXPECT_EQ(waitForRow(pane, 24, "status 0"), "");
  }

  TemporaryDirectory temporary_{"mervalo-watch"};
  fs::path dir_ = temporary_.path();
  std::string path_ = (dir_ / "notes.txt").string();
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

  quit(pane);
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
  quit(pane);
}

// A change that comes while a prompt is open waits until the prompt is done: the typing
// goes on into the prompt. Then the text is read, and every prompt keeps what was typed.
TEST_F(WatchTest, AChangeWaitsForThePromptAndKeepsWhatWasTyped) {
  save(numbered(60, "Line"));
  TmuxPane pane(80, 25, "cd " + shellQuoted(dir_.string()) + " && " + command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  pane.sendKeys({"f", "L", "i", "n", "e", " ", "4", "Enter"});
  ASSERT_EQ(waitForRow(pane, 1, "Line 4 "), "");
  pane.sendKeys({"Insert", "t", "t", "e", "s"});
  ASSERT_EQ(waitForRow(pane, 5, "ENTER: tes"), "");

  save(numbered(60, "Line") + "a line more\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // long settled by now
  EXPECT_EQ(waitForRow(pane, 5, "ENTER: tes"), "") << "the prompt stays open";
  pane.sendKeys({".", "t", "x", "t", "Enter"});
  EXPECT_EQ(waitForRow(pane, 1, "Line 4 "), "");
  EXPECT_TRUE(fs::exists(dir_ / "tes.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "es.txt"));

  // The search text, the file name and insert mode are still there.
  pane.sendKeys({"c"});
  EXPECT_EQ(waitForRow(pane, 1, "Line 40 "), "") << "C finds LINE 4 again";
  pane.sendKeys({"t"});
  EXPECT_EQ(waitForRow(pane, 5, "ENTER: tes.txt"), "");
  pane.sendKeys({"Home", "Escape"});
  ASSERT_EQ(waitForRow(pane, 1, "Line 40 "), "") << "the page is back";
  pane.sendKeys({"f"});
  EXPECT_EQ(waitForRow(pane, 24, "LINE 4"), "") << "F shows the search text kept";
  pane.sendKeys({"Escape"});
  ASSERT_EQ(waitForRow(pane, 24, "(Esc) to Exit"), "");
  quit(pane);
}

// A file written piece by piece, or cut short for a while, takes the page to what it can
// show; once the text has the reader's place again, the page is back there.
TEST_F(WatchTest, KeepsThePlaceTheReaderChoseWhileTheTextComesAndGoes) {
  save(numbered(60, "Line"));
  TmuxPane pane(80, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  pane.sendKeys({"n", "4", "1", "Enter"});
  ASSERT_EQ(waitForRow(pane, 24, "Row 0041"), "");

  save(numbered(10, "Short"));
  EXPECT_EQ(waitForRow(pane, 1, "Short 1 "), "");
  // Rewritten in place line by line, as >> does it, each piece a change of its own.
  std::ofstream(path_, std::ios::trunc).close();
  for (int n = 1; n <= 60; ++n) {
    std::ofstream(path_, std::ios::app) << "Again " << n << "\n";
  }
  EXPECT_EQ(waitForRow(pane, 1, "Again 41"), "");
  EXPECT_EQ(waitForRow(pane, 24, "Row 0041"), "");

  quit(pane);
}

// The directory removed and made again, and the file written there again, is followed.
TEST_F(WatchTest, FollowsTheFileWhenItsDirectoryIsMadeAgain) {
  fs::create_directory(dir_ / "sub");
  path_ = (dir_ / "sub" / "notes.txt").string();
  save(numbered(30, "Line"));
  TmuxPane pane(80, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  fs::remove_all(dir_ / "sub");
  fs::create_directory(dir_ / "sub");
  save(numbered(30, "Again"));
  EXPECT_EQ(waitForRow(pane, 1, "Again 1 "), "");
  save(numbered(30, "Later"));
  EXPECT_EQ(waitForRow(pane, 1, "Later 1 "), "");
  quit(pane);
}

// A watched document in the large layout, past 64 KiB, is shown anew at each change, where
// the reader was in it; one that shrinks into the standard layout for a while and grows out
// of it again comes back there.
TEST_F(WatchTest, ShowsALargeDocumentAnewWhereTheUserWas) {
  std::string large = numbered(5000, "Line");
  ASSERT_GT(large.size(), 0x20000u);
  save(large);
  TmuxPane pane(80, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  pane.sendKeys({"End"});
  EXPECT_EQ(waitForRow(pane, 23, "Line 5000 "), "") << "the last page";
  pane.sendKeys({"n", "4", "5", "0", "0", "Enter"});
  ASSERT_EQ(waitForRow(pane, 1, "Line 4500 "), "");

  save(numbered(5000, "Edited"));
  EXPECT_EQ(waitForRow(pane, 1, "Edited 4500 "), "") << "the new text, at the same line";
  EXPECT_EQ(waitForRow(pane, 24, "Row 4500 Col 001"), "");
  pane.sendKeys({"f", "e", "d", "i", "t", "e", "d", " ", "4", "9", "9", "9", "Enter"});
  EXPECT_EQ(waitForRow(pane, 1, "Edited 4999 "), "") << "a search far into the new text";
  pane.sendKeys({"n", "4", "5", "0", "0", "Enter"});
  ASSERT_EQ(waitForRow(pane, 1, "Edited 4500 "), "");

  save(numbered(10, "Short"));  // the standard layout now
  EXPECT_EQ(waitForRow(pane, 1, "Short 1 "), "");
  save(numbered(5000, "Again"));
  EXPECT_EQ(waitForRow(pane, 1, "Again 4500 "), "") << "back where the reader was";
  EXPECT_EQ(waitForRow(pane, 24, "Row 4500 Col 001"), "");
  quit(pane);
}

// A FIFO put where the file was is no document, and holds nothing up; --watch refuses a FIFO
// and an empty name from the start.
TEST_F(WatchTest, AFifoIsNoDocumentToWatch) {
  save(numbered(30, "Line"));
  TmuxPane pane(100, 25, command());
  ASSERT_EQ(waitForRow(pane, 1, "Line 1 "), "");
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::rename(fifo, path_);
  EXPECT_EQ(waitForRow(pane, 3, "not a regular file, which --watch needs"), "");
  quit(pane);

  for (std::string name : {path_, std::string()}) {
    TmuxPane refused(100, 25, commandFor(name));
    EXPECT_EQ(waitForRow(refused, 1, "status 1"), "") << name;
    EXPECT_EQ(waitForRow(refused, 0,
                         name.empty() ? "--watch needs the name of a file"
                                      : "not a regular file, which --watch needs"),
              "");
  }
}

}  // namespace

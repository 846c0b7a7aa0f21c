// The keys of `mervalo view` beyond the PC's own, in a tmux pane: Home and End from a terminal
// whose keys are not those of its TERM, less's keys, the mouse wheel, and opening at a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/keyboard.h"
#include "tests/support/bytes.h"
#include "tests/tmux/tmux_pane.h"
#include "tests/tmux/view_in_pane.h"

namespace {

// Under tmux, Home and End send ESC [ 1 ~ and ESC [ 4 ~, which xterm's entry does not list:
// they still go to the start and the end, and in a prompt they empty the field.
TEST(ViewKeysInTmux, HomeAndEndWorkUnderATermThatNamesOtherSequences) {
  ViewInPane view(PaneRun{kSample, {}, kColumns, kRows, "TERM=xterm-256color"});
  Look look;
  look.erasedCellsUnseen = true;
  ASSERT_EQ(view.showsHostScreen(look), "");
  for (const Key& key : {named("End", "End"), named("Home", "Home"), typed('n'), typed('1'),
                         typed('2'), named("End", "End"), typed('3'), named("Enter", "Enter"),
                         typed('n'), typed('4'), named("Home", "Home"), typed('5')}) {
    view.press(key);
    ASSERT_EQ(view.showsHostScreen(look), "") << "after " << key.tmux;
  }
}

// The PC's letter key `letter`, as the viewer reads it for one of less's keys.
Key letter(char letter) {
  return {std::string(1, letter), *keyForCharacter(letter)};
}

std::vector<Key> times(int count, const Key& key) {
  return std::vector<Key>(static_cast<size_t>(count), key);
}

// less's keys while the viewer waits for a command; inside a prompt every key is the PC's.
TEST(ViewKeysInTmux, LessKeysAreTheViewersCommandsOutsideItsPrompts) {
  ViewInPane view(kSample, {"--less-keys"});
  ASSERT_EQ(view.showsHostScreen(), "");
  const Key down = named("Down", "Down");
  const Key up = named("Up", "Up");
  const std::vector<std::pair<std::string, std::vector<Key>>> steps = {
      {"j", {down}},
      {"j", {down}},
      {"k", {up}},
      {"Space", {named("PgDn", "PgDn")}},
      {"b", {named("PgUp", "PgUp")}},
      {"G", {named("End", "End")}},
      {"g", {named("Home", "Home")}},
      {"1", {}},
      {"2", {}},
      {"g", {letter('N'), named("Home", "Home"), typed('1'), typed('2'), named("Enter", "Enter")}},
      {"3", {}},
      {"j", times(3, down)},
      {"T", {letter('T')}},
      {"k", {typed('k')}},
      {"e", {typed('e')}},
      {"y", {typed('y')}},
      {"Escape", {named("Esc", "Esc")}},
      {"f", {named("PgDn", "PgDn")}},
      {"C-n", {down}},
      {"Escape", {}},
      {"j", {}},
      {"C-p", {up}},
      {"q", {named("Esc", "Esc")}},
  };
  for (const auto& [tmux, keys] : steps) {
    view.pressAs(tmux, keys);
    if (tmux != "q" && !std::isdigit(static_cast<unsigned char>(tmux[0]))) {
      ASSERT_EQ(view.showsHostScreen(), "") << "after " << tmux;
    }
  }
  EXPECT_EQ(waitForRow(view.pane(), kRows - 1, "status 0"), "") << "q ended the viewer";
}

// With --mouse, the wheel's turns reach the viewer as tmux reports them from a terminal
// attached to it (a client in a pane of another tmux server, whose input takes xterm's
// mouse reports): each turn scrolls three lines.
TEST(ViewKeysInTmux, TheWheelScrollsThreeLinesATurn) {
  ViewInPane view(kSample, {"--mouse"});
  view.pane().setOption("mouse", "on");
  view.pane().setOption("status", "off");
  ASSERT_EQ(view.showsHostScreen(), "");
  TmuxPane terminal(kColumns, kRows, view.pane().attachCommand());
  ASSERT_EQ(waitForWords(terminal, "MERVALO"), "") << "the client is attached";
  const std::string wheelDown = "\033[<65;10;5M";
  const std::string wheelUp = "\033[<64;10;5M";
  for (const std::string& turn : {wheelDown, wheelDown, wheelUp}) {
    terminal.sendKeys({"-l", turn});
    view.expectKeys(
        times(3, named(turn == wheelUp ? "Up" : "Down", turn == wheelUp ? "Up" : "Down")));
    ASSERT_EQ(view.showsHostScreen(), "") << "after a turn " << (turn == wheelUp ? "up" : "down");
  }
}

// Without --mouse the mouse stays the terminal's, for selecting text, and the terminal is
// asked to send Up and Down for the wheel (xterm's alternate scroll mode) while the viewer
// runs; with it, the terminal reports the mouse until the viewer ends.
TEST(ViewKeysInTmux, TheMouseIsTheTerminalsUnlessAskedFor) {
  for (bool mouse : {false, true}) {
    Fixtures fixtures;
    std::string recorded = fixtures.write("output", "");
    std::vector<std::string> options;
    if (mouse) options.push_back("--mouse");
    TmuxPane pane(kColumns, kRows,
                  "sleep 0.3; TERM=xterm-256color " + shellQuoted(kMervalo) + " view " +
                      shellQuoted(kSample) + (mouse ? " --mouse" : "") +
                      "; printf 'status %s' $?; exec sleep 600");
    pane.recordOutput(recorded);
    ASSERT_EQ(waitForWords(pane, "MERVALO"), "");
    EXPECT_EQ(pane.format("#{mouse_any_flag}"), mouse ? "1" : "0") << "--mouse " << mouse;
    pane.sendKeys({"Escape"});
    ASSERT_EQ(waitForWords(pane, "status 0"), "");
    EXPECT_EQ(pane.format("#{mouse_any_flag}"), "0") << "at the end, --mouse " << mouse;
    std::string output = fileText(recorded);
    size_t on = output.find("\033[?1007h");
    if (mouse) {
      EXPECT_EQ(on, std::string::npos);
    } else {
      ASSERT_NE(on, std::string::npos) << "alternate scroll asked for";
      EXPECT_NE(output.find("\033[?1007l", on), std::string::npos) << "and given back";
    }
  }
}

// +LINE and --line open at the line as the viewer's own Go to line takes a reader there.
TEST(ViewKeysInTmux, OpensAtALineAsGoToLineTakesItThere) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"+30"}, {"--line", "30"}}) {
    ViewInPane view(kSample, options);
    view.expectKeys(
        {letter('N'), named("Home", "Home"), typed('3'), typed('0'), named("Enter", "Enter")});
    ASSERT_EQ(view.showsHostScreen(), "") << options.front();
    view.press(named("Down", "Down"));
    ASSERT_EQ(view.showsHostScreen(), "") << options.front() << ", then Down";
  }
}

}  // namespace

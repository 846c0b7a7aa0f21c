// The keys of `mervalo view` beyond the PC's own, in a tmux pane: Home and End from a terminal
// whose keys are not those of its TERM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace

// `mervalo view` and the terminal it runs on, in a tmux pane: what job control and signals from
// outside do to it, and what the terminal is left with when it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/tmux/tmux_pane.h"
#include "tests/tmux/view_in_pane.h"

namespace {

// The viewer's process, once the pane's shell has started it.
int viewerProcess(TmuxPane& pane) {
  std::optional<int> child;
  std::string problem = waitFor([&] {
    child = pane.childProcessId();
    return child ? "" : "the pane runs no command";
  });
  if (!child) throw std::runtime_error(problem);
  return *child;
}

// A stop from outside (kill -TSTP, as a shell's `kill %1` or a supervisor sends it) suspends
// the viewer as Ctrl+Z does; fg continues it, with the page as it was and the keys working.
TEST(ViewSessionInTmux, AStopFromOutsideSuspendsUntilFg) {
  ViewAsJob job;
  TmuxPane& pane = job.pane();
  ASSERT_EQ(job.start("; echo status $?"), "");
  ASSERT_EQ(job.shows(), "");
  ASSERT_EQ(kill(viewerProcess(pane), SIGTSTP), 0);
  ASSERT_EQ(waitForWords(pane, "Stopped"), "");
  EXPECT_FALSE(pane.alternateScreen());
  pane.sendKeys({"fg", "Enter"});
  ASSERT_EQ(job.shows(), "") << "the page after fg";
  job.press(named("Down", "Down"));
  ASSERT_EQ(job.shows(), "") << "the keys after fg";
  pane.sendKeys({"Escape"});
  EXPECT_EQ(waitFor([&] { return pane.childProcessId() ? "the viewer runs on" : ""; }), "");
  EXPECT_FALSE(pane.alternateScreen());
}

struct EndingSignal {
  std::string name;
  int number;
  friend std::ostream& operator<<(std::ostream& out, const EndingSignal& s) {
    return out << s.name;
  }
};

class EndingSignalInTmux : public ::testing::TestWithParam<EndingSignal> {};

// A signal that ends the viewer ends it as that signal (the shell sees 128 + its number),
// and leaves the terminal as it was before: the normal screen, the keypad and cursor keys in
// their normal modes, no scroll region, no mouse reporting, the line discipline's modes.
TEST_P(EndingSignalInTmux, LeavesTheTerminalAsItWas) {
  const EndingSignal& s = GetParam();
  Fixtures fixtures;
  std::string modes = fixtures.write("modes", "");
  TmuxPane pane(kColumns, kRows,
                "stty -g > " + shellQuoted(modes + ".before") + "; " + shellQuoted(kMervalo) +
                    " view " + shellQuoted(kSample) + "; printf 'status %s' $?; stty -g > " +
                    shellQuoted(modes + ".after") + "; exec sleep 600");
  ASSERT_EQ(waitForWords(pane, "MERVALO"), "");
  ASSERT_EQ(kill(viewerProcess(pane), s.number), 0);
  ASSERT_EQ(waitForWords(pane, "status " + std::to_string(128 + s.number)), "");
  EXPECT_FALSE(pane.alternateScreen());
  EXPECT_EQ(pane.format("#{keypad_flag}#{keypad_cursor_flag}#{mouse_any_flag}"), "000");
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"),
            "0 " + std::to_string(kRows - 1));
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "the cursor shows";
  std::string before;
  std::string after;
  ASSERT_EQ(waitFor([&] {
              std::ifstream(modes + ".after") >> after;
              return after.empty() ? "no modes after" : "";
            }),
            "");
  std::ifstream(modes + ".before") >> before;
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalInTmux,
                         ::testing::Values(EndingSignal{"HUP", SIGHUP},
                                           EndingSignal{"QUIT", SIGQUIT},
                                           EndingSignal{"USR1", SIGUSR1},
                                           EndingSignal{"ALRM", SIGALRM},
                                           EndingSignal{"TERM", SIGTERM}),
                         [](const auto& param) { return param.param.name; });

// On 24 rows the title goes to the window title while the viewer runs; the shell's own
// window title comes back when it ends.
TEST(ViewSessionInTmux, TheWindowTitleComesBackAtTheEnd) {
  TmuxPane pane(kColumns, kRows - 1,
                "printf '\\033]2;the shell\\007'; TERM=tmux-256color " + shellQuoted(kMervalo) +
                    " view " + shellQuoted(kSample) +
                    " --title 'A title'; printf 'status %s' $?; exec sleep 600");
  ASSERT_EQ(waitFor([&] { return pane.title() == "A title" ? "" : "title " + pane.title(); }), "");
  pane.sendKeys({"Escape"});
  ASSERT_EQ(waitForWords(pane, "status 0"), "");
  EXPECT_EQ(pane.title(), "the shell");
}

}  // namespace

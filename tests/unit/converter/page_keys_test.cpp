// The page takes from the browser only the keys the viewer answers: every other key does
// nothing in the viewer, at a command as in a prompt, so the browser may have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/page.h"
#include "platform/host/browser_keys.h"
#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/runs.h"

namespace {

bool pageTakes(const std::string& event) {
  std::vector<std::pair<std::string, uint16_t>> taken = pageKeyWords();
  return std::any_of(taken.begin(), taken.end(),
                     [&](const auto& key) { return key.first == event; });
}

TEST(PageKeys, BrowserKeysStayTheBrowsers) {
  const struct {
    const char* event;
    bool taken;
  } cases[] = {
      {"Tab", false},
      {"Shift+Tab", false},
      {"Ctrl+r", false},
      {"Ctrl+l", false},
      {"Ctrl+p", false},
      {"Ctrl+s", false},
      {"Ctrl+a", false},
      {"Alt+d", false},
      {"Ctrl+PageDown", false},
      {"Shift+F1", false},
      {"Ctrl+Enter", false},
      // Commands by their scan codes, whatever the modifier, and the field's own keys.
      {"Ctrl+c", true},
      {"Alt+t", true},
      {"Ctrl+h", true},
      {"Ctrl+[", true},
      {"Escape", true},
      {"Insert", true},
      {"F10", true},
      {"Num5", true},
      {"x", true},
  };
  for (const auto& key : cases) EXPECT_EQ(pageTakes(key.event), key.taken) << key.event;
}

// What the reader sees after `before`, a key, and an x typed to show a changed mode.
std::string seenAfter(const std::vector<uint8_t>& executable, const std::string& before,
                      const std::vector<uint16_t>& key) {
  std::vector<uint16_t> words = parseKeyScript(before);
  words.insert(words.end(), key.begin(), key.end());
  words.push_back(parseKeyScript("x").front());
  RunResult run = runOnHost(executable, words);
  return screenDump(run.screen(), true) + (run.waitingScreen ? "waiting" : "ended");
}

TEST(PageKeys, EveryKeyLeftToTheBrowserDoesNothingInTheViewer) {
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "line " + std::to_string(line) + " of 60\n";
  const std::vector<uint8_t> executable = executableFor(text);
  // A command where every movement moves and C finds the next line, and each prompt with
  // its cursor inside a text.
  const std::string states[] = {"F \"line 3\" Enter Down Right", "F \"abc\" Left", "N \"12\" Left",
                                "T \"ab\" Left"};
  std::vector<std::pair<std::string, uint16_t>> taken = pageKeyWords();
  size_t leftOut = 0;
  for (const auto& [event, word] : browserKeyWords()) {
    if (std::any_of(taken.begin(), taken.end(),
                    [&](const auto& key) { return key.second == word; }))
      continue;
    ++leftOut;
    for (const std::string& state : states) {
      EXPECT_EQ(seenAfter(executable, state, {word}), seenAfter(executable, state, {}))
          << event << " after " << state;
    }
  }
  EXPECT_GT(leftOut, 0u);
}

}  // namespace

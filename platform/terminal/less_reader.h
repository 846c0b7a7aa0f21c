// What less's keys show besides the viewer's own screen: the search prompt, the message row
// (a search without a hit, the = line, a write's outcome), the hits of the last search in
// reverse video, the summary of the keys. All of it lies over the cells the viewer drew,
// in the screen the terminal is shown, never in the viewer's own cells, so that the viewer's
// screen stays the PC's and goes on as if none of it were there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/cell_screen.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_view.h"

class LessReader {
 public:
  // `pattern`: a text searched for already, or "". `lineNumbers`: the margin shown.
  LessReader(LessDocument document, std::string pattern, bool lineNumbers)
      : document_(std::move(document)),
        pattern_(std::move(pattern)),
        highlight_(!pattern_.empty()),
        lineNumbers_(lineNumbers) {}

  // What a key came to.
  struct Taken {
    bool taken = false;           // the key was less's (or the prompt's, or closed what was shown)
    std::vector<uint16_t> words;  // key words for the viewer, typed ahead
    bool repaint = false;         // the whole terminal is to be drawn again
    std::optional<int> editAt;    // the line (from 1) to open the file at in the editor
    bool follow = false;          // the end is to be followed
  };

  // Takes `key`, typed while the viewer waits for a command (`waiting`) or not; a message
  // shown goes at any key.
  Taken take(const TerminalKey& key, bool waiting);

  // While the end is followed, the status row says so, and every key but Ctrl-C, which
  // ends it, is dropped.
  void setFollowing(bool following) { following_ = following; }
  bool following() const { return following_; }

  // Says `message` on the status row until the next key.
  void tell(std::string message) { message_ = std::move(message); }

  // The document's file, for the editor; empty when it has none (standard input).
  std::string path() const { return document_.path(); }

  // Whether anything lies over the viewer's cells, and it laid over `shown`.
  bool covers() const;
  void cover(CellScreen& shown) const;

  // The rows of the keys' summary.
  static const std::vector<std::string>& helpRows();

 private:
  Taken ask(const LessStep& step);
  std::optional<Taken> move(const LessStep& step);
  Taken switchFile(int step);
  Taken typeIntoPrompt(const TerminalKey& key);
  // The `times`th line holding `text` from the top line on, stepping by `step`.
  Taken search(const std::string& text, int step, int times = 1);
  Taken placed(int line);
  std::string positionLine() const;
  void coverHits(CellScreen& shown) const;
  void coverMargin(CellScreen& shown) const;
  void coverStatusRow(CellScreen& shown, const std::string& text, uint8_t attribute) const;

  LessDocument document_;
  LessKeys keys_;
  std::string message_;
  std::optional<std::string> prompt_;  // the prompt's text: "/" or "?", then what is typed
  std::string pattern_;                // the text searched for last
  bool highlight_ = false;             // its hits stand out
  bool help_ = false;
  bool lineNumbers_ = false;
  bool following_ = false;
  std::map<char32_t, int> marks_;
};

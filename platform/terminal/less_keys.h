// less's keys as the viewer's commands, for readers whose fingers know less. While the viewer
// waits for a command (never inside a prompt), a key of less's types the PC keys that do the
// same, or asks the front end for what no PC key does:
//   e j Enter Ctrl-E Ctrl-N Ctrl-J     Down     y k Ctrl-Y Ctrl-K Ctrl-P     Up
//   f Space Ctrl-F Ctrl-V z            PgDn     b Ctrl-B w Esc-v             PgUp
//   d Ctrl-D                           half a window down   u Ctrl-U         half up
//   g < Esc-<                          Home     G > Esc->                    End
//   Esc-) Esc-(                        Right, Left
//   q Q :q :Q ZZ                       Esc, which ends the viewer
//   / ?  a search forward, backward     n N  the search again, forward, backward (the Nth hit)
//   Esc-n Esc-N  the same               Esc-u  the hits no longer highlighted
//   p %  the start, or NUMBER percent in   m LETTER, ' LETTER  set a mark, go to it
//   ''   back to where the page was before the last jump (g G p % a search a mark :n :p)
//   = Ctrl-G  where the page stands      h H  the keys' summary   r R Ctrl-R  repaint
//   v  the file in $VISUAL or $EDITOR, at the top line      -N  line numbers, or none
//   F  the end, and the end again whenever the file has changed (under --watch), until Ctrl-C
//   :n :p  the next and the previous FILE
// As in less, a number typed first goes with g or G to that line (the viewer's N, the
// number, Enter), moves that many lines with a line or window key, and with z, w, d or u
// becomes that key's size from then on. Esc begins a two-key command and ends nothing; an
// Esc and a character that make no such command do nothing, and a key that types no
// character (an arrow, PgDn) is the PC's after an Esc as anywhere. Every other key is the
// PC's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/terminal/terminal_keys.h"
#include "viewer/facts.h"

// What a key of less's asks of the front end besides the key words it types.
enum class LessAsk : uint8_t {
  none,
  findForward,    // a prompt for a text, then the first line below the top line holding it
  findBackward,   // the same, above the top line
  againForward,   // the text found last, below the top line
  againBackward,  // and above it
  unhighlight,    // the hits shown no longer stand out
  percent,        // the line `count` percent into the document
  setMark,        // the top line kept under `mark`
  goToMark,       // back to the line kept under `mark`
  position,       // a line saying where the page stands in the document
  help,           // the summary of these keys
  repaint,        // the whole terminal drawn again
  edit,           // the document's file in the reader's editor, at the top line
  lineNumbers,    // the line numbers in the margin shown, or no longer
  follow,         // the end, and the end again each time the file grows, until Ctrl-C
  nextFile,       // the next FILE given, and the one before
  previousFile,
};

struct LessStep {
  std::vector<uint16_t> words;  // typed to the viewer, in order
  LessAsk ask = LessAsk::none;
  int count = 0;      // the number typed before, or 0: for percent, and the hits n and N skip
  char32_t mark = 0;  // for setMark and goToMark
  bool jump = false;  // a jump, after which '' goes back to where the page was
};

class LessKeys {
 public:
  // What `key`, typed while the viewer waits for a command, stands for: nothing when it is
  // no key of less's (then it is the PC's key, and a number being typed is dropped); a step
  // of no words and no ask while a number or a two-key command is being typed, or for an
  // Esc command that is none.
  std::optional<LessStep> translate(const TerminalKey& key);

  // The largest number taken: the last line Go to line reaches.
  static constexpr int kMaxCount = kLastTypedLine;
  // Half the text window, as less's d and u move until a number says otherwise.
  static constexpr int kHalfWindow = kWindowRows / 2;

 private:
  std::optional<LessStep> afterPrefix(char32_t prefix, char32_t typed);
  std::optional<LessStep> single(char32_t typed, std::optional<int> count);

  std::optional<int> count_;
  char32_t prefix_ = 0;        // Esc, m, ', :, Z or -, waiting for the key that completes it
  std::optional<int> window_;  // the window size z and w took
  int halfWindow_ = kHalfWindow;
};

// The words the viewer's Go to line takes for `line`: N, Home (which empties the field of
// the number typed before), its digits, Enter.
std::vector<uint16_t> goToLineWords(int line);

// The terminal's capabilities as terminfo describes them, and output built from them.
//
// The front end writes the terminal's output itself, from these strings, rather than through
// curses' refresh: it knows which window the viewer scrolls and which colour a scrolled-in
// row takes, which curses cannot. It reads the keys itself too (terminal_input.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_keys.h"

struct TerminalCapabilities {
  // Cursor motion. Absent strings are null.
  const char* cursorAddress = nullptr;  // cup
  const char* column = nullptr;         // hpa
  const char* row = nullptr;            // vpa
  const char* right = nullptr;          // cuf
  const char* left = nullptr;           // cub
  const char* up = nullptr;             // cuu
  const char* down = nullptr;           // cud
  const char* rightOne = nullptr;       // cuf1
  const char* leftOne = nullptr;        // cub1
  const char* upOne = nullptr;          // cuu1
  const char* downOne = nullptr;        // cud1
  const char* carriageReturn = nullptr;
  const char* home = nullptr;
  // Scrolling and erasing.
  const char* scrollRegion = nullptr;     // csr
  const char* scrollForward = nullptr;    // ind
  const char* scrollReverse = nullptr;    // ri
  const char* scrollForwardBy = nullptr;  // indn
  const char* scrollReverseBy = nullptr;  // rin
  const char* eraseLine = nullptr;        // el: to the end of the line
  const char* eraseCharacters = nullptr;  // ech
  const char* clearScreen = nullptr;
  const char* eraseBelow = nullptr;        // ed: to the end of the screen
  const char* deleteCharacters = nullptr;  // dch
  const char* insertCharacters = nullptr;  // ich
  // Renditions.
  const char* plain = nullptr;           // sgr0
  const char* foreground = nullptr;      // setaf
  const char* background = nullptr;      // setab
  const char* defaultColours = nullptr;  // op
  const char* bold = nullptr;
  const char* blink = nullptr;
  const char* reverse = nullptr;
  // The window title: tsl ... fsl, and dsl to take it away. A title set by xterm's
  // operating system command can be kept on xterm's title stack (push and pop, window
  // operations 22 and 23) and so be given back as it was.
  const char* titleStart = nullptr;
  const char* titleEnd = nullptr;
  const char* titleRemove = nullptr;
  const char* titlePush = nullptr;
  const char* titlePop = nullptr;

  bool eraseInColour = false;    // bce: erased cells take the current background
  bool autoMargins = false;      // am
  bool lateWrap = false;         // xenl: the cursor waits at the last column before wrapping
  bool moveInRendition = false;  // msgr: moving keeps the rendition
  int colours = 0;

  // From the terminal entry set up (setUpTerminalEntry).
  static TerminalCapabilities fromTerminfo();

  ColourDepth depth() const;
};

// What terminfo says of TERM for the terminal on `fd`. A known entry stays set up, for the
// calls above and below, until releaseTerminalEntry().
enum class TerminalEntry { unknown, cannotAddress, usable };
TerminalEntry setUpTerminalEntry(int fd);
void releaseTerminalEntry();

// The set-up entry's string capability `name` ("smcup"), or null where it has none.
const char* stringCapability(const char* name);

// What the terminal sends for its keys, by their terminfo names: every key string of its
// entry that begins with ESC (but the mouse's, which is read by its form), then those of
// ownKeySequences() under sequences the entry does not use.
std::vector<KeySequence> terminalKeySequences();

// Appends capabilities to a string, padding and parameters done by terminfo.
class TerminfoOutput {
 public:
  explicit TerminfoOutput(std::string& out) : out_(out) {}
  // Absent capabilities append nothing.
  void put(const char* capability);
  void put(const char* capability, int p1);
  void put(const char* capability, int p1, int p2);

  // What the same calls would append, without appending it.
  static std::string of(const char* capability);
  static std::string of(const char* capability, int p1);
  static std::string of(const char* capability, int p1, int p2);

 private:
  std::string& out_;
};

// Capabilities with their parameters as TerminfoOutput::of() expands them, each expanded
// once: the terminal screen prices and sends the same few many times an update.
class TerminfoStrings {
 public:
  static constexpr int kNoParameter = -1;
  const std::string& of(const char* capability, int p1 = kNoParameter, int p2 = kNoParameter);

  // `capability` `times` over.
  std::string repeated(const char* capability, int times);

  // `count` steps: the shorter of `one` repeated, where that takes few steps, and `many`
  // with the count; nothing where neither does.
  std::optional<std::string> steps(const char* one, const char* many, int count);

 private:
  struct Key {
    const char* capability;
    int p1;
    int p2;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  std::unordered_map<Key, std::string, KeyHash> strings_;
};

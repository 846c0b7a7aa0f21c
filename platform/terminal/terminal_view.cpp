#include "platform/terminal/terminal_view.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/keyboard.h"
#include "platform/host/waiting.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/shell_rows.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_restorer.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr int kEscDelayMs = 25;    // how long a lone Esc waits for the rest of a sequence
constexpr int kLastShellRow = 23;  // rows up to the text window's last stay above the prompt
constexpr char32_t kCtrlL = 0x0C;
constexpr char32_t kCtrlZ = 0x1A;
// xterm's private modes: the alternate scroll mode (1007), and the end of mouse reporting
// as curses begins it where the terminal's entry does not say how (1000).
constexpr const char* kAlternateScrollOn = "\033[?1007h";
constexpr const char* kAlternateScrollOff = "\033[?1007l";
constexpr const char* kMouseReportingOff = "\033[?1000l";

// The glyphs are sent as UTF-8 whatever the locale says: a locale without a UTF-8 character
// set would otherwise leave curses unable to read most of code page 437. Only the character
// set matters here, and setting only it is quicker.
void useUtf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The keyboard: standard input when it is the terminal, else the terminal itself, opened
// close-on-exec so that no print command inherits it.
FILE* keyboard() {
  if (isatty(STDIN_FILENO)) return stdin;
  FILE* tty = std::fopen("/dev/tty", "re");
  if (tty == nullptr) throw TerminalError("cannot read keys: standard input is not a terminal");
  return tty;
}

std::string terminalName() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? "" : term;
}

// Refuses, before curses changes anything, a terminal terminfo does not know or one that
// cannot put the cursor where the viewer draws.
void requireAddressableTerminal() {
  std::string term = terminalName();
  if (term.empty()) throw TerminalError("TERM is not set; cannot drive the terminal");
  switch (terminalEntry(STDOUT_FILENO)) {
    case TerminalEntry::unknown:
      throw TerminalError("the terminal type '" + term + "' is not known to terminfo");
    case TerminalEntry::cannotAddress:
      throw TerminalError("the terminal type '" + term +
                          "' cannot move the cursor; view needs a terminal that can");
    case TerminalEntry::usable:
      break;
  }
}

void send(const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal has gone; reading keys will end the view
    sent += static_cast<size_t>(written);
  }
}

volatile sig_atomic_t suspendAsked = 0;

void askToSuspend(int) {
  suspendAsked = 1;
}

// Curses from setup to restoring the terminal. Curses reads the keys and follows the
// terminal's size; the screen is written by TerminalScreen alone. Keys are read through a
// pad, which curses never refreshes, so that curses writes nothing between our updates.
class CursesSession {
 public:
  // `mouse`: the wheel through full mouse reporting rather than the alternate scroll mode.
  explicit CursesSession(bool mouse) {
    requireAddressableTerminal();
    input_ = keyboard();
    useUtf8();
    // A stop signal from outside is handled where keys are read, as Ctrl+Z is; with a
    // handler in place, curses installs none of its own.
    struct sigaction ask {};
    ask.sa_handler = askToSuspend;
    sigemptyset(&ask.sa_mask);
    sigaction(SIGTSTP, &ask, &oldStop_);
    // Before curses changes the terminal's modes, and so that curses installs no handlers
    // of its own for these.
    restorer_.emplace(STDOUT_FILENO);
    // The terminal's own size, not one LINES and COLUMNS in the environment would impose.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    screen_ = newterm(nullptr, stdout, input_);
    if (screen_ == nullptr) {
      restoreSignals();
      if (input_ != stdin) std::fclose(input_);
      throw TerminalError("the terminal type '" + terminalName() + "' is not known to terminfo");
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
    raw();  // Ctrl+C is a key here, as it is to the viewer under DOS
    noecho();
    nonl();
    keys_ = newpad(1, 1);
    keypad(keys_, TRUE);
    intrflush(keys_, FALSE);
    defineOwnKeySequences();
    useTheWheel(mouse);
    endingSequences();
  }
  ~CursesSession() {
    end();
    delwin(keys_);
    delscreen(screen_);
    restoreSignals();
    if (input_ != stdin) std::fclose(input_);
  }
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

  WINDOW* keys() const { return keys_; }
  int inputFd() const { return fileno(input_); }

  // The name a key code stands for: our own codes for keypad sequences first, then curses'.
  std::string_view capabilityOf(int code) const {
    auto own = ownCodes_.find(code);
    if (own != ownCodes_.end()) return own->second;
    const char* name = keyname(code);
    return name == nullptr ? "" : name;
  }

  void end() {
    if (!isendwin()) {
      send(wheelOff_);
      endwin();
    }
    restorer_->setLeaving("");
  }

  // What a signal that ends the process sends before it does: `screen`, what takes the
  // screen's own modes back, then what ends curses' modes, as endwin() would.
  void setLeaving(const std::string& screen) {
    restorer_->setLeaving(screen + wheelOff_ + TerminfoOutput::of(cursorAddress_, LINES - 1, 0) +
                          cursesLeaving_);
  }

  // Ends curses, stops the process as the shell's job control expects, and takes the
  // terminal back once the shell continues it.
  void suspend() {
    end();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ask {};
    sigaction(SIGTSTP, &stop, &ask);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &ask, nullptr);
    suspendAsked = 0;
    doupdate();  // program modes, the alternate screen and the keypad mode again
    send(wheelOn_);
  }

 private:
  void endingSequences() {
    auto capability = [](const char* name) {
      const char* value = tigetstr(name);
      return value == nullptr || value == reinterpret_cast<const char*>(-1) ? "" : value;
    };
    cursorAddress_ = capability("cup");
    cursesLeaving_ = std::string(capability("rmcup")) + "\r" + capability("rmkx");
  }

  // The terminal's mouse, where its entry says it reports one (kmous): with full mouse
  // reporting, only the wheel's buttons count, each turn at once (no clicks to wait for);
  // otherwise the alternate scroll mode has the terminal send Up and Down for the wheel in
  // the alternate screen, and selecting text works as it always does.
  void useTheWheel(bool mouse) {
    const char* reports = tigetstr("kmous");
    if (reports == nullptr || reports == reinterpret_cast<const char*>(-1)) return;
    if (mouse) {
      mouseinterval(0);
      mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
      const char* modes = tigetstr("XM");
      bool described = modes != nullptr && modes != reinterpret_cast<const char*>(-1);
      wheelOff_ = described ? TerminfoOutput::of(modes, 0) : kMouseReportingOff;
      return;  // curses turns the reporting on and off itself
    }
    wheelOn_ = kAlternateScrollOn;
    wheelOff_ = kAlternateScrollOff;
    send(wheelOn_);
  }

  void defineOwnKeySequences() {
    int code = KEY_MAX;
    for (const KeySequence& key : ownKeySequences()) {
      std::string sequence(key.sequence);
      if (key_defined(sequence.c_str()) != 0) continue;  // known to terminfo, or a prefix
      while (++code < KEY_MAX + kOwnCodeRange && isBound(code)) {
      }
      if (code >= KEY_MAX + kOwnCodeRange) return;
      if (define_key(sequence.c_str(), code) == OK) ownCodes_[code] = key.capability;
    }
  }

  static bool isBound(int code) {
    char* bound = keybound(code, 0);
    std::free(bound);
    return bound != nullptr;
  }

  void restoreSignals() {
    restorer_.reset();
    sigaction(SIGTSTP, &oldStop_, nullptr);
  }

  static constexpr int kOwnCodeRange = 4096;

  FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
  WINDOW* keys_ = nullptr;
  struct sigaction oldStop_ {};
  std::optional<TerminalRestorer> restorer_;
  const char* cursorAddress_ = nullptr;
  std::string wheelOn_;   // what turns the wheel's mode on, again after a suspend
  std::string wheelOff_;  // and off
  std::string cursesLeaving_;
  std::map<int, std::string_view> ownCodes_;
};

bool isResize(const CursesKey& key) {
  return key.kind == CursesKey::Kind::keyCode && key.value == KEY_RESIZE;
}

bool isCharacter(const CursesKey& key, char32_t c) {
  return key.kind == CursesKey::Kind::character && key.value == c;
}

// The keys that end the viewer: Esc, and q among less's keys.
bool isQuit(const CursesKey& key, bool lessKeys) {
  return isCharacter(key, 0x1B) || (lessKeys && isCharacter(key, 'q'));
}

// `text` in lines of at most `width` columns, broken between words where it can be, and no
// more than `height` lines.
std::vector<std::string> wrapped(const std::string& text, int width, int height) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    std::string word = text.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    while (static_cast<int>(line.size()) > width) {
      lines.push_back(line.substr(0, static_cast<size_t>(width)));
      line.erase(0, static_cast<size_t>(width));
    }
  }
  if (!line.empty()) lines.push_back(line);
  if (static_cast<int>(lines.size()) > height) lines.resize(static_cast<size_t>(height));
  return lines;
}

// The viewer's keyboard. Every read first presents the cell screen, so the terminal shows
// what the viewer drew just as the viewer starts to wait. While T waits for a write or a
// print command, the status row says so, and Esc gives up; other keys wait for the viewer.
class TerminalKeys : public KeySource, public WaitWatch {
 public:
  TerminalKeys(CellScreen& cells, CursesSession& session, TerminalScreen& screen,
               const TerminalViewOptions& options, const TerminalWake& wake)
      : cells_(cells),
        session_(session),
        screen_(screen),
        options_(options),
        wake_(wake),
        typedAhead_(options.openingKeys.begin(), options.openingKeys.end()) {
    followTheSize();
  }

  // Words typed ahead are given one after another, without showing the screen in between:
  // the opening keys, what one of less's keys or a wheel turn types, keys typed while T
  // waited.
  uint16_t readKey() override {
    for (;;) {
      if (quitting_) return quitKey();
      if (suspendAsked) suspend();
      if (!typedAhead_.empty()) {
        uint16_t word = typedAhead_.front();
        typedAhead_.pop_front();
        return word;
      }
      if (!fits() && !waitUntilItFits()) {
        quitting_ = true;
        continue;
      }
      send(screen_.present(cells_));
      session_.setLeaving(screen_.restoring());
      std::optional<CursesKey> key = waitForKey();
      if (!key) {
        if (!suspendAsked) quitting_ = true;  // the terminal has gone
      } else if (isResize(*key)) {
        followTheSize();
      } else if (isCharacter(*key, kCtrlZ)) {
        suspend();
      } else if (isCharacter(*key, kCtrlL)) {
        screen_.invalidate();
      } else if (std::optional<std::vector<uint16_t>> words = wordsFor(*key)) {
        typedAhead_.insert(typedAhead_.end(), words->begin(), words->end());
      } else if (std::optional<uint16_t> word = wordFor(*key)) {
        return *word;
      }
    }
  }

  int keyboardFd() const override { return session_.inputFd(); }

  // The message on the status row, over what the viewer drew there; the viewer draws the
  // row again once T is done.
  void showWaiting(const std::string& message) override {
    CursorPos cursor = cells_.cursor();
    for (uint8_t column = 0; column < CellScreen::kColumns; ++column) {
      char c = column < message.size() ? message[column] : ' ';
      cells_.setCursor(kScreenRows - 1, column);
      cells_.writeCharAttr(c >= 0x20 && c < 0x7F ? static_cast<uint8_t>(c) : '?', kWaitingAttribute,
                           1);
    }
    cells_.setCursor(cursor.row, cursor.column);
    if (fits()) send(screen_.present(cells_));
  }

  bool givesUp() override {
    while (std::optional<CursesKey> key = read(0)) {
      if (isResize(*key)) {
        followTheSize();
      } else if (isCharacter(*key, kCtrlZ)) {
        suspendAsked = 1;  // once the wait is over, as the viewer reads its next key
      } else if (isCharacter(*key, kCtrlL)) {
        screen_.invalidate();
      } else if (std::optional<uint16_t> word = wordFor(*key)) {
        if (*word == *keyForName("Esc")) return true;
        typedAhead_.push_back(*word);
      }
    }
    return false;
  }

  // Whether the user left without the document being shown (a terminal too small, or one
  // that went away).
  bool quit() const { return quitting_; }
  bool fits() const { return COLS >= CellScreen::kColumns && LINES >= neededRows(); }
  const ScreenLayout& layout() const { return layout_; }

 private:
  int neededRows() const { return options_.rows.value_or(CellScreen::kRows - 1); }

  // All 25 rows where they fit and the user asked for no fewer, else rows 1-24.
  void followTheSize() {
    std::optional<int> rows = options_.rows;
    bool allRows = rows ? *rows == CellScreen::kRows : LINES >= CellScreen::kRows;
    layout_ = allRows ? ScreenLayout{0, CellScreen::kRows} : ScreenLayout{1, CellScreen::kRows - 1};
    screen_.resize(LINES, COLS, layout_);
  }

  void suspend() {
    send(screen_.leave());
    session_.suspend();
    followTheSize();
  }

  // One read; nothing when no key came in time, the input has ended, or a stop was asked
  // for. `waitMs` < 0 waits as long as it takes, through other signals.
  std::optional<CursesKey> read(int waitMs) {
    WINDOW* window = session_.keys();
    wtimeout(window, waitMs);
    wint_t value = 0;
    int status;
    for (;;) {
      errno = 0;
      status = wget_wch(window, &value);
      if (status != ERR) break;
      bool interrupted = errno == EINTR;
      // Curses keeps the failure of a read a signal interrupted among the input it has read,
      // and gives it again at the next read: that one is no answer, and is read past.
      if (!interrupted && interruptedBefore_) {
        interruptedBefore_ = false;
        continue;
      }
      interruptedBefore_ = interrupted;
      if (!interrupted || waitMs >= 0 || suspendAsked) return std::nullopt;
    }
    if (status == KEY_CODE_YES) {
      int code = static_cast<int>(value);
      return CursesKey::keyCode(code, session_.capabilityOf(code));
    }
    return CursesKey::character(static_cast<char32_t>(value));
  }

  // The next key, as read(-1) gives it, while the wake descriptor is watched too. Curses may
  // hold keys it has read already, so it is asked before the descriptors are.
  std::optional<CursesKey> waitForKey() {
    if (wake_.fd < 0) return read(-1);
    bool inputReady = false;
    for (;;) {
      if (std::optional<CursesKey> key = read(0)) return key;
      if (inputReady) return read(-1);  // bytes that make no key yet, or the end of input
      pollfd fds[2] = {{session_.inputFd(), POLLIN, 0}, {wake_.fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (suspendAsked) return std::nullopt;
        continue;  // another signal: a resize, or a continued process
      }
      if (fds[1].revents != 0) wake_.ready();
      inputReady = fds[0].revents != 0;
    }
  }

  // Esc, until the viewer ends: it leaves any prompt first.
  uint16_t quitKey() {
    if (++quitKeysGiven_ > kMaxQuitKeys) throw TerminalError("the viewer did not end on Esc");
    return *keyForName("Esc");
  }

  // The words of a turn of the mouse wheel, or of one of less's keys while the viewer waits
  // for a command; nothing for other keys.
  std::optional<std::vector<uint16_t>> wordsFor(const CursesKey& key) {
    if (key.kind == CursesKey::Kind::keyCode && key.value == KEY_MOUSE) return wheelWords();
    if (!options_.lessKeys || !options_.waitsForCommand || !options_.waitsForCommand(cells_)) {
      return std::nullopt;
    }
    return lessKeys_.translate(key);
  }

  // A turn of the wheel scrolls kWheelLines lines; other mouse events type nothing.
  std::vector<uint16_t> wheelWords() {
    MEVENT event{};
    if (getmouse(&event) != OK) return {};
    const char* name = (event.bstate & BUTTON4_PRESSED) != 0   ? "Up"
                       : (event.bstate & BUTTON5_PRESSED) != 0 ? "Down"
                                                               : nullptr;
    if (name == nullptr) return {};
    return std::vector<uint16_t>(kWheelLines, *keyForName(name));
  }

  // An Esc is Alt held with the key that comes with it at once, if any does.
  std::optional<uint16_t> wordFor(const CursesKey& key) {
    if (key.kind != CursesKey::Kind::character || key.value != 0x1B) return biosKeyFor(key);
    std::optional<CursesKey> next = read(0);
    if (!next) return biosKeyFor(key);
    if (isResize(*next)) {
      followTheSize();
      return biosKeyFor(key);
    }
    return biosKeyForEscWith(*next);
  }

  // A message until the terminal is large enough (true) or the user quits (false).
  bool waitUntilItFits() {
    while (!fits()) {
      std::string text = "Terminal " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                         ", needs " + std::to_string(CellScreen::kColumns) + " x " +
                         std::to_string(neededRows()) + ": enlarge it, or press " +
                         (options_.lessKeys ? "q or Esc" : "Esc") + " to quit";
      send(screen_.message(wrapped(text, COLS, LINES)));
      std::optional<CursesKey> key = read(-1);
      if (!key && suspendAsked) {
        suspend();
      } else if (!key || isQuit(*key, options_.lessKeys)) {
        return false;
      } else if (isResize(*key)) {
        followTheSize();
      } else if (isCharacter(*key, kCtrlZ)) {
        suspend();
      }
    }
    screen_.invalidate();
    return true;
  }

  static constexpr int kMaxQuitKeys = 16;
  static constexpr uint8_t kWaitingAttribute = 0x0F;  // as the status row's
  static constexpr size_t kWheelLines = 3;

  CellScreen& cells_;
  CursesSession& session_;
  TerminalScreen& screen_;
  const TerminalViewOptions& options_;
  const TerminalWake& wake_;
  LessKeys lessKeys_;
  ScreenLayout layout_;
  bool quitting_ = false;
  bool interruptedBefore_ = false;  // the last read was interrupted by a signal
  int quitKeysGiven_ = 0;
  std::deque<uint16_t> typedAhead_;
};

// The terminal watches what the file sink waits for while the viewer runs.
class WatchedWaits {
 public:
  WatchedWaits(FileSink* files, WaitWatch& watch) : files_(files) {
    if (files_ != nullptr) files_->watchWaits(&watch);
  }
  ~WatchedWaits() {
    if (files_ != nullptr) files_->watchWaits(nullptr);
  }
  WatchedWaits(const WatchedWaits&) = delete;
  WatchedWaits& operator=(const WatchedWaits&) = delete;

 private:
  FileSink* files_;
};

}  // namespace

void viewInTerminal(HostMachine& machine, const TerminalViewOptions& options, void (*program)(),
                    const TerminalWake& wake) {
  CursesSession session(options.mouse);
  TerminalScreen screen(TerminalCapabilities::fromTerminfo(), options.highBit);
  TerminalKeys keys(machine.screen, session, screen, options, wake);
  screen.assumePlainRendition();
  machine.keys = &keys;
  {
    WatchedWaits watched(machine.files, keys);
    AttachedMachine attached(machine);
    program();
  }
  machine.keys = nullptr;
  int columns = COLS;
  bool leaveDocument = !keys.quit() && keys.fits();
  int firstRow = keys.layout().firstRow;
  send(screen.leave());
  session.end();
  if (!leaveDocument) return;
  std::string rows =
      shellRows(machine.screen, firstRow, kLastShellRow, screen.depth(), options.highBit, columns);
  std::fwrite(rows.data(), 1, rows.size(), stdout);
  std::fflush(stdout);
}

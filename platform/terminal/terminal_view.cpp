#include "platform/terminal/terminal_view.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/keyboard.h"
#include "platform/host/waiting.h"
#include "platform/terminal/editor_run.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/less_reader.h"
#include "platform/terminal/shell_rows.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_restorer.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminfo.h"
#include "viewer/facts.h"

namespace {

constexpr int kEscDelayMs = 25;  // how long a lone Esc waits for the rest of a sequence
constexpr int kLastShellRow = kWindowBottom;  // rows up to it stay above the prompt
constexpr char32_t kCtrlL = 0x0C;
constexpr char32_t kCtrlZ = 0x1A;
// xterm's private modes: the alternate scroll mode (1007), and mouse reporting (1000) in
// its extended form (1006).
constexpr const char* kAlternateScrollOn = "\033[?1007h";
constexpr const char* kAlternateScrollOff = "\033[?1007l";
constexpr const char* kMouseReportingOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseReportingOff = "\033[?1006l\033[?1000l";

// The keyboard: standard input when it is the terminal, else the terminal itself, opened
// close-on-exec so that no print command inherits it.
int keyboard() {
  if (isatty(STDIN_FILENO)) return STDIN_FILENO;
  int tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) throw TerminalError("cannot read keys: standard input is not a terminal");
  return tty;
}

std::string terminalName() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? "" : term;
}

// Refuses, before anything is changed, a terminal terminfo does not know or one that cannot
// put the cursor where the viewer draws; otherwise its entry stays set up.
void setUpAddressableTerminal() {
  std::string term = terminalName();
  if (term.empty()) throw TerminalError("TERM is not set; cannot drive the terminal");
  switch (setUpTerminalEntry(STDOUT_FILENO)) {
    case TerminalEntry::unknown:
      throw TerminalError("the terminal type '" + term + "' is not known to terminfo");
    case TerminalEntry::cannotAddress:
      releaseTerminalEntry();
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
volatile sig_atomic_t resized = 0;

void askToSuspend(int) {
  suspendAsked = 1;
}

void noteResize(int) {
  resized = 1;
}

// How long a sequence may take to come whole: ESCDELAY in milliseconds, as curses takes it,
// or kEscDelayMs.
int escDelay() {
  const char* asked = std::getenv("ESCDELAY");
  if (asked == nullptr) return kEscDelayMs;
  char* end = nullptr;
  long ms = std::strtol(asked, &end, 10);
  return end != asked && *end == '\0' && ms >= 0 && ms <= 10000 ? static_cast<int>(ms)
                                                                : kEscDelayMs;
}

// The terminal from setup to restoring it: its line discipline without echo, line editing
// or signal keys (Ctrl+C is a key here, as it is to the viewer under DOS); the alternate
// screen, where the terminal has one; its keypad in application mode; the wheel's mode. The
// screen is written by TerminalScreen alone.
class TerminalSession {
 public:
  // `mouse`: the wheel through full mouse reporting rather than the alternate scroll mode.
  explicit TerminalSession(bool mouse) {
    setUpAddressableTerminal();
    try {
      input_ = keyboard();
    } catch (...) {
      releaseTerminalEntry();
      throw;
    }
    decoder_.emplace(input_, terminalKeySequences(), escDelay());
    // A stop signal from outside is handled where keys are read, as Ctrl+Z is.
    struct sigaction ask {};
    ask.sa_handler = askToSuspend;
    sigemptyset(&ask.sa_mask);
    sigaction(SIGTSTP, &ask, &oldStop_);
    struct sigaction note {};
    note.sa_handler = noteResize;
    sigemptyset(&note.sa_mask);
    sigaction(SIGWINCH, &note, &oldResize_);
    restorer_.emplace(STDOUT_FILENO);  // keeps the modes as they are now
    useTheWheel(mouse);
    cursorAddress_ = stringCapability("cup");
    leavingModes_ = orEmpty(stringCapability("rmcup")) + "\r" + orEmpty(stringCapability("rmkx"));
    begin();
  }
  ~TerminalSession() {
    end();
    restorer_.reset();
    sigaction(SIGWINCH, &oldResize_, nullptr);
    sigaction(SIGTSTP, &oldStop_, nullptr);
    if (input_ != STDIN_FILENO) ::close(input_);
    releaseTerminalEntry();
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int inputFd() const { return input_; }
  KeyDecoder& keys() { return *decoder_; }
  int lines() const { return lines_; }
  int columns() const { return columns_; }

  // The terminal's own size, not one LINES and COLUMNS in the environment would impose.
  void measure() {
    resized = 0;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      lines_ = size.ws_row;
      columns_ = size.ws_col;
      return;
    }
    lines_ = std::max(tigetnum("lines"), 1);
    columns_ = std::max(tigetnum("cols"), 1);
  }

  // The terminal as the shell had it: the wheel's mode off, the cursor on the last line
  // (where a terminal without an alternate screen leaves it), the normal screen and keypad,
  // the line discipline's modes.
  void end() {
    if (!begun_) return;
    send(leaving());
    restorer_->putModesBack();
    restorer_->setLeaving("");
    begun_ = false;
  }

  // What a signal that ends the process sends before it does: `screen`, what takes the
  // screen's own modes back, then what end() sends.
  void setLeaving(const std::string& screen) { restorer_->setLeaving(screen + leaving()); }

  // Ends the session's modes while `run` runs another program on the terminal, and takes
  // the terminal back afterwards.
  void runOutside(const std::function<void()>& run) {
    end();
    run();
    begin();
  }

  // Ends the session's modes, stops the process as the shell's job control expects, and
  // takes the terminal back once the shell continues it.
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
    begin();
  }

 private:
  static std::string orEmpty(const char* text) { return text == nullptr ? "" : text; }

  // What turns the wheel's mode `on` or off: full mouse reporting, or the alternate scroll
  // mode.
  static const char* wheelMode(bool mouse, bool on) {
    if (mouse) return on ? kMouseReportingOn : kMouseReportingOff;
    return on ? kAlternateScrollOn : kAlternateScrollOff;
  }

  // The line discipline's modes for the viewer, the alternate screen, no insert mode left
  // over from another program, the rendition plain, the keypad in application mode.
  void begin() {
    termios modes{};
    if (::tcgetattr(STDOUT_FILENO, &modes) == 0) {
      modes.c_iflag &=
          ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
      modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      modes.c_cc[VMIN] = 1;
      modes.c_cc[VTIME] = 0;
      ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
    }
    std::string entering = orEmpty(stringCapability("smcup")) + orEmpty(stringCapability("rmir")) +
                           orEmpty(stringCapability("sgr0")) + orEmpty(stringCapability("smkx")) +
                           wheelOn_;
    send(entering);
    begun_ = true;
    measure();
  }

  std::string leaving() const {
    return wheelOff_ + TerminfoOutput::of(cursorAddress_, lines_ - 1, 0) + leavingModes_;
  }

  // The terminal's mouse, where its entry says it reports one (kmous): with full mouse
  // reporting, the wheel's turns come as reports; otherwise the alternate scroll mode has
  // the terminal send Up and Down for the wheel in the alternate screen, and selecting text
  // works as it always does.
  void useTheWheel(bool mouse) {
    if (stringCapability("kmous") == nullptr) return;
    wheelOn_ = wheelMode(mouse, true);
    wheelOff_ = wheelMode(mouse, false);
  }

  int input_ = -1;
  std::optional<KeyDecoder> decoder_;
  struct sigaction oldStop_ {};
  struct sigaction oldResize_ {};
  std::optional<TerminalRestorer> restorer_;
  std::string wheelOn_;   // what turns the wheel's mode on, again after a suspend
  std::string wheelOff_;  // and off
  const char* cursorAddress_ = nullptr;
  std::string leavingModes_;
  bool begun_ = false;
  int lines_ = CellScreen::kRows;
  int columns_ = CellScreen::kColumns;
};

bool isCharacter(const TerminalKey& key, char32_t c) {
  return key.kind == TerminalKey::Kind::character && key.character == c;
}

// The keys that end the viewer: Esc, and q among less's keys.
bool isQuit(const TerminalKey& key, bool lessKeys) {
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

// What one wait for the keyboard brought.
enum class Event : uint8_t {
  input,    // something the terminal sent
  resize,   // the terminal's size changed
  suspend,  // a stop was asked for
  gone,     // the terminal has gone
  nothing,  // nothing came in time
};

// The viewer's keyboard. Every read first presents the cell screen, so the terminal shows
// what the viewer drew just as the viewer starts to wait. While T waits for a write or a
// print command, the status row says so, and Esc gives up; other keys wait for the viewer.
class TerminalKeys : public KeySource, public WaitWatch {
 public:
  TerminalKeys(CellScreen& cells, TerminalSession& session, TerminalScreen& screen,
               const TerminalViewOptions& options, const TerminalWake& wake)
      : cells_(cells),
        session_(session),
        screen_(screen),
        options_(options),
        wake_(wake),
        typedAhead_(options.openingKeys.begin(), options.openingKeys.end()) {
    if (options.lessKeys)
      less_.emplace(options.lessDocument, options.lessPattern, options.lineNumbers);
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
      send(presentShown());
      session_.setLeaving(screen_.restoring());
      TerminalInput input;
      switch (waitForKey(input)) {
        case Event::gone:
          quitting_ = true;
          break;
        case Event::resize:
          followTheSize();
          break;
        case Event::suspend:
          suspend();
          break;
        case Event::nothing:
          break;
        case Event::input:
          if (std::optional<uint16_t> word = take(input)) return *word;
          break;
      }
    }
  }

  int keyboardFd() const override { return session_.inputFd(); }

  // What the terminal is to show: the viewer's cells, with what less's keys show over them.
  std::string presentShown() {
    if (!less_ || !less_->covers()) return screen_.present(cells_);
    CellScreen shown = cells_;
    cells_.takeScrolls();  // the copy replays them
    less_->cover(shown);
    return screen_.present(shown);
  }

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

  // Under less's keys, a write's outcome is said on the status row until the next key.
  void tellOutcome(const std::string& message) override {
    if (less_) less_->tell(message);
  }

  bool givesUp() override {
    for (;;) {
      TerminalInput input;
      Event got = read(0, input);
      if (got == Event::resize) {
        followTheSize();
        continue;
      }
      if (got != Event::input) return false;
      if (input.kind != TerminalInput::Kind::key) continue;
      if (isCharacter(input.key, kCtrlZ)) {
        suspendAsked = 1;  // once the wait is over, as the viewer reads its next key
      } else if (isCharacter(input.key, kCtrlL)) {
        screen_.invalidate();
      } else if (std::optional<uint16_t> word = wordFor(input.key)) {
        if (*word == *keyForName("Esc")) return true;
        typedAhead_.push_back(*word);
      }
    }
  }

  // Whether the user left without the document being shown (a terminal too small, or one
  // that went away).
  bool quit() const { return quitting_; }
  bool fits() const {
    return session_.columns() >= CellScreen::kColumns && session_.lines() >= neededRows();
  }
  // All 25 rows where they fit and the user asked for no fewer, else rows 1-24.
  ScreenLayout layout() const {
    std::optional<int> rows = options_.rows;
    bool allRows = rows ? *rows == CellScreen::kRows : session_.lines() >= CellScreen::kRows;
    return allRows ? ScreenLayout{0, CellScreen::kRows} : ScreenLayout{1, CellScreen::kRows - 1};
  }

 private:
  int neededRows() const { return options_.rows.value_or(CellScreen::kRows - 1); }

  void followTheSize() {
    session_.measure();
    screen_.resize(session_.lines(), session_.columns(), layout());
  }

  void suspend() {
    send(screen_.leave());
    session_.suspend();
    followTheSize();
  }

  // One read, within `waitMs` (< 0: as long as it takes); a stop asked for, or a resize,
  // comes before any input.
  Event read(int waitMs, TerminalInput& input) {
    for (;;) {
      if (suspendAsked) return Event::suspend;
      if (resized) return Event::resize;
      switch (session_.keys().read(waitMs, input)) {
        case KeyDecoder::Status::read:
          return Event::input;
        case KeyDecoder::Status::timedOut:
          return Event::nothing;
        case KeyDecoder::Status::ended:
          return Event::gone;
        case KeyDecoder::Status::interrupted:
          break;  // a signal: the flags above say which, if it matters
      }
    }
  }

  // The next input, as read(-1) gives it, while the wake descriptor is watched too; nothing
  // when the wake gives a word, which is typed ahead. The keyboard may hold bytes read
  // already, so it is asked before the descriptors are.
  Event waitForKey(TerminalInput& input) {
    if (wake_.fd < 0) return read(-1, input);
    for (;;) {
      Event got = read(0, input);
      if (got != Event::nothing) return got;
      pollfd fds[2] = {{session_.inputFd(), POLLIN, 0}, {wake_.fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;  // a signal: read() says which, if it matters
      if (fds[1].revents == 0) continue;
      if (std::optional<uint16_t> word = wake_.ready()) {
        typedAhead_.push_back(*word);
        // The text read afresh: a reader who follows its end goes there again.
        if (less_ && less_->following()) typedAhead_.push_back(*keyForName("End"));
        return Event::nothing;
      }
    }
  }

  // What an input does: a word for the viewer, or nothing (a redraw, a suspend, words
  // typed ahead, or no key at all).
  std::optional<uint16_t> take(const TerminalInput& input) {
    if (input.kind == TerminalInput::Kind::wheel) {
      const char* name = input.wheel < 0 ? "Up" : "Down";
      typedAhead_.insert(typedAhead_.end(), kWheelLines, *keyForName(name));
      return std::nullopt;
    }
    if (input.kind != TerminalInput::Kind::key) return std::nullopt;
    const TerminalKey& key = input.key;
    if (isCharacter(key, kCtrlZ)) {
      suspend();
    } else if (isCharacter(key, kCtrlL)) {
      screen_.invalidate();
    } else if (less_ && lessTakes(key)) {
      return std::nullopt;
    } else {
      return wordFor(key);
    }
    return std::nullopt;
  }

  // Esc, until the viewer ends: it leaves any prompt first.
  uint16_t quitKey() {
    if (++quitKeysGiven_ > kMaxQuitKeys) throw TerminalError("the viewer did not end on Esc");
    return *keyForName("Esc");
  }

  // Whether less's keys take `key`, typing their words ahead.
  bool lessTakes(const TerminalKey& key) {
    bool waiting = options_.waitsForCommand && options_.waitsForCommand();
    LessReader::Taken taken = less_->take(key, waiting);
    if (taken.repaint) screen_.invalidate();
    if (taken.editAt) edit(less_->path(), *taken.editAt);
    if (taken.follow && wake_.fd < 0) {
      less_->tell("F follows a file that is watched: give --watch");
    } else if (taken.follow) {
      less_->setFollowing(true);
      typedAhead_.push_back(*keyForName("End"));
    }
    typedAhead_.insert(typedAhead_.end(), taken.words.begin(), taken.words.end());
    return taken.taken;
  }

  // An Esc is Alt held with the key that comes with it at once, if any does.
  std::optional<uint16_t> wordFor(const TerminalKey& key) {
    if (!isCharacter(key, 0x1B)) return biosKeyFor(key);
    TerminalInput next;
    Event got = read(0, next);
    if (got == Event::resize) followTheSize();
    if (got != Event::input || next.kind != TerminalInput::Kind::key) return biosKeyFor(key);
    return biosKeyForEscWith(next.key);
  }

  // The reader's editor on the document's file; the view is drawn whole again afterwards
  // (and, under --watch, follows what was saved).
  void edit(const std::string& path, int line) {
    send(screen_.leave());
    session_.runOutside([&] { runEditor(path, line); });
    followTheSize();
  }

  // A message until the terminal is large enough (true) or the user quits (false).
  bool waitUntilItFits() {
    while (!fits()) {
      std::string text = "Terminal " + std::to_string(session_.columns()) + " x " +
                         std::to_string(session_.lines()) + ", needs " +
                         std::to_string(CellScreen::kColumns) + " x " +
                         std::to_string(neededRows()) + ": enlarge it, or press " +
                         (options_.lessKeys ? "q or Esc" : "Esc") + " to quit";
      send(screen_.message(wrapped(text, session_.columns(), session_.lines())));
      TerminalInput input;
      Event got = read(-1, input);
      if (got == Event::suspend) {
        suspend();
      } else if (got == Event::gone) {
        return false;
      } else if (got == Event::resize) {
        followTheSize();
      } else if (got == Event::input && input.kind == TerminalInput::Kind::key) {
        if (isQuit(input.key, options_.lessKeys)) return false;
        if (isCharacter(input.key, kCtrlZ)) suspend();
      }
    }
    screen_.invalidate();
    return true;
  }

  static constexpr int kMaxQuitKeys = 16;
  static constexpr uint8_t kWaitingAttribute = 0x0F;  // as the status row's
  static constexpr size_t kWheelLines = 3;

  CellScreen& cells_;
  TerminalSession& session_;
  TerminalScreen& screen_;
  const TerminalViewOptions& options_;
  const TerminalWake& wake_;
  std::optional<LessReader> less_;
  bool quitting_ = false;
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

void viewInTerminal(HostMachine& machine, const TerminalViewOptions& options,
                    const std::function<void()>& program, const TerminalWake& wake) {
  TerminalSession session(options.mouse);
  TerminalScreen screen(TerminalCapabilities::fromTerminfo(), options.highBit);
  TerminalKeys keys(machine.screen, session, screen, options, wake);
  screen.assumePlainRendition();  // the session began with sgr0
  {
    ScopedKeys keyboard(machine, keys);
    WatchedWaits watched(machine.files, keys);
    AttachedMachine attached(machine);
    program();
  }
  int columns = session.columns();
  bool leaveDocument = !keys.quit() && keys.fits();
  int firstRow = keys.layout().firstRow;
  send(screen.leave());
  session.end();
  if (!leaveDocument) return;
  std::string rows =
      shellRows(machine.screen, firstRow, kLastShellRow, screen.depth(), options.highBit, columns);
  // Sent as the screens were: stdio would copy the rows into its buffer a byte at a time
  // (standard output is a terminal, so line-buffered) before writing them.
  std::fflush(stdout);
  send(rows);
}

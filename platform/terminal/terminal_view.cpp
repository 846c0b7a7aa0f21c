#include "platform/terminal/terminal_view.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/keyboard.h"
#include "platform/terminal/curses_screen.h"
#include "platform/terminal/shell_rows.h"
#include "platform/terminal/terminal_keys.h"

namespace {

constexpr int kEscDelayMs = 25;        // how long a lone Esc waits for the rest of a sequence
constexpr int kRowsLeftOnScreen = 24;  // the title row and the text window; not the status row

// The glyphs are sent as UTF-8 whatever the locale says: a locale without a UTF-8 character
// set would otherwise leave curses unable to show most of code page 437. Only the character
// set matters here, and setting only it is quicker.
void useUtf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The keyboard: standard input when it is the terminal, else the terminal itself.
FILE* keyboard() {
  if (isatty(STDIN_FILENO)) return stdin;
  FILE* tty = std::fopen("/dev/tty", "r");
  if (tty == nullptr) throw TerminalError("cannot read keys: standard input is not a terminal");
  return tty;
}

std::string unusableTerminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set; cannot drive the terminal";
  return std::string("the terminal type '") + term + "' is not known to terminfo";
}

// Curses from setup to restoring the terminal.
class CursesSession {
 public:
  CursesSession() : input_(keyboard()) {
    useUtf8();
    // The terminal's own size, not one LINES and COLUMNS in the environment would impose.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    screen_ = newterm(nullptr, stdout, input_);
    if (screen_ == nullptr) {
      if (input_ != stdin) std::fclose(input_);
      throw TerminalError(unusableTerminal());
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
    raw();  // Ctrl+C and Ctrl+Z are keys here, as they are to the viewer under DOS
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    idlok(stdscr, TRUE);  // lets curses scroll the terminal instead of redrawing rows
  }
  ~CursesSession() {
    end();
    delscreen(screen_);
    if (input_ != stdin) std::fclose(input_);
  }
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

  int inputFd() const { return fileno(input_); }

  void end() {
    if (!isendwin()) endwin();
  }

 private:
  FILE* input_;
  SCREEN* screen_ = nullptr;
};

bool fitsTheScreen() {
  return LINES >= CellScreen::kRows && COLS >= CellScreen::kColumns;
}

bool isResize(const CursesKey& key) {
  return key.kind == CursesKey::Kind::keyCode && key.value == KEY_RESIZE;
}

bool isQuit(const CursesKey& key) {
  return key.kind == CursesKey::Kind::character &&
         (key.value == 'q' || key.value == 'Q' || key.value == 0x1B);
}

// One read; nothing when no key came in time or the input has ended. `waitMs` < 0 waits as
// long as it takes, through signals that interrupt it (a stopped and continued process).
std::optional<CursesKey> readCurses(int waitMs) {
  wtimeout(stdscr, waitMs);
  wint_t value = 0;
  int status;
  do {
    errno = 0;
    status = wget_wch(stdscr, &value);
  } while (status == ERR && waitMs < 0 && errno == EINTR);
  if (status == ERR) return std::nullopt;
  if (status == KEY_CODE_YES) {
    const char* name = keyname(static_cast<int>(value));
    return CursesKey::keyCode(static_cast<int>(value), name ? name : "");
  }
  return CursesKey::character(static_cast<char32_t>(value));
}

// The viewer's keyboard. Every read first presents the cell screen, so the terminal shows
// what the viewer drew just as the viewer starts to wait.
class TerminalKeys : public KeySource {
 public:
  TerminalKeys(CellScreen& cells, CursesScreen& screen, int inputFd, const TerminalWake& wake)
      : cells_(cells), screen_(screen), inputFd_(inputFd), wake_(wake) {}

  uint16_t readKey() override {
    for (;;) {
      if (quitting_) return quitKey();
      if (!fitsTheScreen() && !waitUntilItFits()) {
        quitting_ = true;
        continue;
      }
      screen_.present(cells_);
      std::optional<CursesKey> key = waitForKey();
      if (!key) {
        quitting_ = true;  // the terminal has gone
      } else if (isResize(*key)) {
        screen_.invalidate();
      } else if (std::optional<uint16_t> word = wordFor(*key)) {
        return *word;
      }
    }
  }

  // Whether the user left without the document being shown (a terminal too small, or one
  // that went away).
  bool quit() const { return quitting_; }

 private:
  // The next key, as readCurses(-1) gives it, while the wake descriptor is watched too.
  // Curses may hold keys it has read already, so it is asked before the descriptors are.
  std::optional<CursesKey> waitForKey() {
    if (wake_.fd < 0) return readCurses(-1);
    bool inputReady = false;
    for (;;) {
      if (std::optional<CursesKey> key = readCurses(0)) return key;
      if (inputReady) return readCurses(-1);  // bytes that make no key yet, or the end of input
      pollfd fds[2] = {{inputFd_, POLLIN, 0}, {wake_.fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;  // a signal: a resize, or a continued process
      if (fds[1].revents != 0) wake_.ready();
      inputReady = fds[0].revents != 0;
    }
  }

  // Esc, until the viewer ends: it leaves any prompt first.
  uint16_t quitKey() {
    if (++quitKeysGiven_ > kMaxQuitKeys) throw TerminalError("the viewer did not end on Esc");
    return *keyForName("Esc");
  }

  // An Esc is Alt held with the key that comes with it at once, if any does.
  std::optional<uint16_t> wordFor(const CursesKey& key) {
    if (key.kind != CursesKey::Kind::character || key.value != 0x1B) return biosKeyFor(key);
    std::optional<CursesKey> next = readCurses(0);
    if (!next) return biosKeyFor(key);
    if (isResize(*next)) {
      screen_.invalidate();
      return biosKeyFor(key);
    }
    return biosKeyForEscWith(*next);
  }

  // The message until the terminal is large enough (true) or the user quits (false).
  bool waitUntilItFits() {
    while (!fitsTheScreen()) {
      screen_.showTooSmall(LINES, COLS);
      std::optional<CursesKey> key = readCurses(-1);
      if (!key || isQuit(*key)) return false;
    }
    screen_.invalidate();
    return true;
  }

  static constexpr int kMaxQuitKeys = 16;

  CellScreen& cells_;
  CursesScreen& screen_;
  int inputFd_;
  const TerminalWake& wake_;
  bool quitting_ = false;
  int quitKeysGiven_ = 0;
};

}  // namespace

void viewInTerminal(HostMachine& machine, HighBit highBit, void (*program)(),
                    const TerminalWake& wake) {
  CursesSession session;
  CursesScreen screen(highBit);
  TerminalKeys keys(machine.screen, screen, session.inputFd(), wake);
  machine.keys = &keys;
  {
    AttachedMachine attached(machine);
    program();
  }
  machine.keys = nullptr;
  int columns = COLS;
  bool leaveDocument = !keys.quit() && fitsTheScreen();
  session.end();
  if (!leaveDocument) return;
  std::string rows = shellRows(machine.screen, kRowsLeftOnScreen, screen.depth(), highBit, columns);
  std::fwrite(rows.data(), 1, rows.size(), stdout);
  std::fflush(stdout);
}

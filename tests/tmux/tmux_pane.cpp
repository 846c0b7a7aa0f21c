/*
 * Runs tmux as a command line program and turns what it prints into values the tests can compare.
 * The pane's methods build their arguments and pass them through tmux() to run(), which throws
 * when a command fails. The constructor has to start the session first, since the later calls
 * address it as "view" on the object's own socket. Captured text goes through parseCapture, which
 * splits it into rows of cells. The wait functions poll such readings until they fit or time runs
 * out.
 */
#include "tests/tmux/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

struct Rendition {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// An empty parameter counts as 0 and an empty list becomes a single 0, so ESC [ m resets just as
// ESC [ 0 m does; "1;;31" gives 1, 0, 31.
std::vector<int> sgrParameters(const std::string& text) {
  std::vector<int> parameters;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ';')) parameters.push_back(part.empty() ? 0 : std::stoi(part));
  if (parameters.empty()) parameters.push_back(0);
  return parameters;
}

// A 38;5;N or 48;5;N colour: takes its parameters and returns N.
int extendedColour(const std::vector<int>& p, size_t& k) {
  // For 38;5;196 with k at the 38, k moves on to the 196, so the caller's loop does not read 5 and
  // 196 as codes of their own.
  if (k + 2 < p.size() && p[k + 1] == 5) {
    k += 2;
    return p[k];
  }
  throw std::runtime_error("an SGR colour form this harness does not read");
}

// Codes take effect from left to right, so "1;0" ends with bold off. Bright colours land on 8-15:
// 94 gives foreground 12. Codes not listed here change nothing.
void applySgr(Rendition& r, const std::vector<int>& p) {
  for (size_t k = 0; k < p.size(); ++k) {
    int n = p[k];
    if (n == 0)
      r = Rendition{};
    else if (n == 1)
      r.bold = true;
    else if (n == 5)
      r.blink = true;
    else if (n == 7)
      r.reverse = true;
    else if (n == 22)
      r.bold = false;
    else if (n == 25)
      r.blink = false;
    else if (n == 27)
      r.reverse = false;
    else if (n >= 30 && n <= 37)
      r.foreground = n - 30;
    else if (n == 38)
      r.foreground = extendedColour(p, k);
    else if (n == 39)
      r.foreground = -1;
    else if (n >= 40 && n <= 47)
      r.background = n - 40;
    else if (n == 48)
      r.background = extendedColour(p, k);
    else if (n == 49)
      r.background = -1;
    else if (n >= 90 && n <= 97)
      r.foreground = n - 90 + 8;
    else if (n >= 100 && n <= 107)
      r.background = n - 100 + 8;
  }
}

// Expects the first byte of a character: 0xE2 shifted right by 4 is 0xE, so that character takes 3
// bytes.
size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  return 4;
}

// Standard error is joined to the output so that the exception can quote what the command
// complained of. The pipe is read to its end before pclose, whose status is nonzero for a failing
// exit or a signal.
std::string run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  int status = pclose(pipe);
  if (status != 0) throw std::runtime_error(command + " failed: " + out);
  return out;
}

std::string uniqueSocket() {
  // The process id keeps test processes apart, the counter the panes within one process.
  static std::atomic<int> counter{0};
  return "mervalo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

PaneRows parseCapture(const std::string& captured) {
  PaneRows rows(1);
  // Kept outside the loop because a rendition outlasts the newline: in ESC [ 31 m A, newline, B,
  // both cells get foreground 1.
  Rendition r;
  for (size_t at = 0; at < captured.size();) {
    if (captured[at] == '\n') {
      rows.emplace_back();
      ++at;
    } else if (captured.compare(at, 2, "\x1b[") == 0) {
      // For ESC [ 1;31 m at offset 0 the m is at 6, so 4 characters are taken from offset 2:
      // "1;31".
      size_t end = captured.find('m', at);
      applySgr(r, sgrParameters(captured.substr(at + 2, end - at - 2)));
      at = end + 1;
    } else {
      size_t length = utf8Length(static_cast<unsigned char>(captured[at]));
      rows.back().push_back(PaneCell{captured.substr(at, length), r.foreground, r.background,
                                     r.bold, r.blink, r.reverse});
      at += length;
    }
  }
  // The newline after the last line has opened one row too many; a blank line before it still
  // counts as a row.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string paneText(const PaneRows& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (const PaneCell& cell : row) text += cell.glyph;
    text += '\n';
  }
  return text;
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TmuxPane::TmuxPane(int columns, int rows, const std::string& command) : socket_(uniqueSocket()) {
  // Quoted so that the shell started by run() hands the whole command to tmux as one argument.
  tmux("new-session -d -s view -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " " + shellQuoted(command));
  // Asked while the server is alive, because the destructor needs the path after the server has
  // gone.
  socketPath_ = tmux("display-message -p '#{socket_path}'");
  if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
}

TmuxPane::~TmuxPane() {
  try {
    // Throws if the server is gone already, and an exception leaving a destructor would end the
    // test program.
    tmux("kill-server");
  } catch (const std::exception&) {
    // the server may have ended with its last pane
  }
  // The server leaves its socket behind.
  std::error_code ignored;
  std::filesystem::remove(socketPath_, ignored);
}

std::string TmuxPane::tmux(const std::string& arguments) {
  // The empty configuration keeps the user's own tmux settings from changing what a test sees.
  return run("tmux -L " + socket_ + " -f /dev/null " + arguments);
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys -t view";
  // Each key is an argument of its own, so a caller can also put a flag first, such as "-l" for
  // literal text.
  for (const std::string& key : keys) arguments.append(" ").append(shellQuoted(key));
  tmux(arguments);
}

void TmuxPane::resize(int columns, int rows) {
  tmux("resize-window -t view -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

PaneRows TmuxPane::cells() {
  // parseCapture needs the SGR sequences that -e keeps, and -N keeps the blanks at the ends of
  // rows.
  return parseCapture(tmux("capture-pane -t view -p -e -N"));
}

PaneCursor TmuxPane::cursor() {
  std::istringstream in(tmux("display-message -t view -p '#{cursor_y} #{cursor_x}'"));
  PaneCursor cursor{};
  in >> cursor.row >> cursor.column;
  return cursor;
}

bool TmuxPane::alternateScreen() {
  // Looks at the first character only, so the newline tmux adds does not matter.
  return tmux("display-message -t view -p '#{alternate_on}'").rfind('1', 0) == 0;
}

std::string TmuxPane::title() {
  std::string title = tmux("display-message -t view -p '#{pane_title}'");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string TmuxPane::tty() {
  std::string tty = tmux("display-message -t view -p '#{pane_tty}'");
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

std::string TmuxPane::format(const std::string& format) {
  std::string value = tmux("display-message -t view -p " + shellQuoted(format));
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

int TmuxPane::processId() {
  // Throws if tmux answers with something that does not start as a number.
  return std::stoi(format("#{pane_pid}"));
}

std::optional<int> TmuxPane::childProcessId() {
  int pid = processId();
  // Linux lists the children of a thread here; the first one is taken, and an empty or unreadable
  // list gives no value.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  int child = 0;
  if (children >> child) return child;
  return std::nullopt;
}

void TmuxPane::setOption(const std::string& option, const std::string& value) {
  tmux("set-option -g " + shellQuoted(option) + " " + shellQuoted(value));
}

void TmuxPane::recordOutput(const std::string& path) {
  // Quoted twice: the inner quotes are for the shell that runs cat, the outer ones for the shell
  // that runs tmux.
  tmux("pipe-pane -O -t view " + shellQuoted("cat >> " + shellQuoted(path)));
}

std::string TmuxPane::attachCommand() const {
  return "tmux -L " + socket_ + " -f /dev/null attach-session -t view";
}

std::string waitFor(const std::function<std::string()>& check) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string problem;
  // The check runs at least once, and the clock is read only after a failed check, so a slow check
  // can pass the deadline but its success still counts.
  while (!(problem = check()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return problem;
}

std::string rowText(TmuxPane& pane, int row) {
  PaneRows rows = pane.cells();
  if (row >= static_cast<int>(rows.size())) return "";
  std::string text;
  for (const PaneCell& cell : rows[static_cast<size_t>(row)]) text += cell.glyph;
  // On a blank row nothing is found, and npos + 1 wraps to 0, which gives an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The text is built afresh on each poll, so a timeout reports the row as last seen.
std::string waitForRow(TmuxPane& pane, int row, const std::string& wanted) {
  return waitFor([&] {
    std::string text = rowText(pane, row);
    return text.find(wanted) != std::string::npos
               ? std::string()
               : "row " + std::to_string(row) + " is \"" + text + "\", not \"" + wanted + "\"";
  });
}

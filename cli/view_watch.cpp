#include "cli/view_watch.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "document/document.h"
#include "platform/host/machine.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "platform/terminal/terminal_view.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "viewer/viewer.h"

namespace {

using std::chrono::milliseconds;

// A change is read once the file has been quiet this long, so that a file written piece by
// piece is read whole, not at every piece; but never later than kSettleAtMost after the
// change that began a burst, so that a file written without pause is still followed.
constexpr milliseconds kSettle{100};
constexpr milliseconds kSettleAtMost{1000};
// How often a directory that has gone is looked for again.
constexpr milliseconds kRewatchEvery{500};

// Thrown from the key read when the file has changed, to run the viewer again on it.
struct FileChanged {};

std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::runtime_error notRegularFile(const std::string& path) {
  return std::runtime_error(path + ": not a regular file, which --watch needs");
}

// A timer as a descriptor that becomes readable when it expires.
class Timer {
 public:
  Timer() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0) throw systemError("timerfd_create");
  }
  ~Timer() { ::close(fd_); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int fd() const { return fd_; }
  // Expires once after `after`, and then every `every` if that is not zero.
  void start(milliseconds after, milliseconds every = milliseconds::zero()) {
    itimerspec times{asTimespec(every), asTimespec(after)};
    ::timerfd_settime(fd_, 0, &times, nullptr);
  }
  void stop() { start(milliseconds::zero()); }
  // Whether it has expired since this was last asked.
  bool expired() {
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == sizeof count && count > 0;
  }

 private:
  static timespec asTimespec(milliseconds time) {
    return {static_cast<time_t>(time.count() / 1000),
            static_cast<long>(time.count() % 1000) * 1000000};
  }
  int fd_;
};

// Changes to one file, seen through its directory, so that a file an editor replaces by
// renaming a new one over it is still followed; a directory removed and made again is
// watched again once it is back. The changes settle before they are told.
class ChangeWatch {
 public:
  explicit ChangeWatch(const std::string& path)
      : name_(std::filesystem::path(path).filename().string()),
        directory_(std::filesystem::path(path).parent_path()),
        inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        events_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (directory_.empty()) directory_ = std::filesystem::current_path();
    if (inotify_ < 0 || events_ < 0 || !watchDirectory()) {
      std::string reason = std::strerror(errno);
      closeAll();
      throw std::runtime_error(path + ": cannot watch for changes: " + reason);
    }
    for (int fd : {inotify_, settle_.fd(), rewatch_.fd()}) {
      epoll_event event{EPOLLIN, {.fd = fd}};
      ::epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event);
    }
  }
  ~ChangeWatch() { closeAll(); }
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Readable when there is something to look at: for the terminal's wake.
  int fd() const { return events_; }

  // Takes what has come; true when a change has settled and the file is to be read again.
  bool settled() {
    if (rewatch_.expired() && watchDirectory()) {
      rewatch_.stop();
      changed();  // the file may have come back with the directory
    }
    if (readEvents()) changed();
    if (!settle_.expired()) return false;
    burst_.reset();
    return true;
  }

 private:
  bool watchDirectory() {
    watch_ = ::inotify_add_watch(inotify_, directory_.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
    return watch_ >= 0;
  }

  // A change: it settles kSettle from now, or when the burst it belongs to has lasted long
  // enough.
  void changed() {
    auto now = std::chrono::steady_clock::now();
    if (!burst_) burst_ = now;
    auto left = std::chrono::duration_cast<milliseconds>(*burst_ + kSettleAtMost - now);
    settle_.start(std::max(milliseconds(1), std::min(kSettle, left)));
  }

  // Reads the events that are there; whether one was about the file. A directory that has
  // gone is looked for again from now on.
  bool readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool aboutFile = false;
    for (ssize_t length; (length = ::read(inotify_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < length;) {
        auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name_ == event->name) aboutFile = true;
        if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 &&
            event->wd == watch_) {
          ::inotify_rm_watch(inotify_, watch_);
          watch_ = -1;
          rewatch_.start(kRewatchEvery, kRewatchEvery);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return aboutFile;
  }

  void closeAll() {
    if (inotify_ >= 0) ::close(inotify_);
    if (events_ >= 0) ::close(events_);
  }

  std::string name_;
  std::filesystem::path directory_;
  int inotify_;
  int events_;
  int watch_ = -1;
  Timer settle_;
  Timer rewatch_;
  std::optional<std::chrono::steady_clock::time_point> burst_;
};

// The file's bytes, read without waiting: a FIFO or a device put where the file was is no
// document, and must not hold the viewer up until something writes into it.
std::vector<uint8_t> readWatchedFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw systemError(path);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw notRegularFile(path);
  }
  try {
    std::vector<uint8_t> bytes =
        readDescriptorLimited(fd, path, documentInputLimit(), "a document");
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

struct ViewPosition {
  int16_t topLine = 0;
  int16_t columnOffset = 0;
  bool operator==(const ViewPosition&) const = default;
};

// The code page 437 form of a UTF-8 message: "?" for what 437 cannot show, and for each byte
// that is not UTF-8.
std::vector<uint8_t> messageBytes(const std::string& message) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < message.size();) {
    char32_t c = 0;
    size_t length = decodeUtf8(message, at, c);
    at += length == 0 ? 1 : length;
    std::optional<uint8_t> byte = length == 0 || c < 0x20 ? std::nullopt : cp437FromUnicode(c);
    bytes.push_back(byte.value_or('?'));
  }
  return bytes;
}

class WatchedView {
 public:
  WatchedView(HostMachine& machine, std::string path, DocumentOptions options,
              std::function<bool()> waitsForCommand)
      : machine_(machine),
        path_(std::move(path)),
        options_(std::move(options)),
        waitsForCommand_(std::move(waitsForCommand)),
        changes_(path_) {
    load();
  }

  int wakeFd() const { return changes_.fd(); }

  // The terminal's wake: a change that has settled is read at once where the viewer waits
  // for a command (or shows the error), and otherwise as soon as it does again; a prompt that
  // is open is never taken from under the user.
  void woken() {
    if (changes_.settled()) due_ = true;
    if (due_ && atCommand()) throw FileChanged{};
  }

  // Until Esc: the viewer on the document, or the error in its place.
  void run() {
    for (;;) {
      try {
        if (error_) {
          showError();
        } else {
          showDocument();
        }
        return;
      } catch (const FileChanged&) {
        due_ = false;
        if (!error_ && started_) keepTheReadersMoves();
        load();
      }
    }
  }

 private:
  // Where the reader was not where the view was last put, the reader has moved it there:
  // that is where they want to be, in this text and the next ones.
  void keepTheReadersMoves() {
    ViewPosition now = currentPosition();
    if (!(now == shown_)) chosen_ = now;
  }

  bool atCommand() const { return error_ || !waitsForCommand_ || waitsForCommand_(); }

  void load() {
    auto fresh = std::make_unique<Segment>();
    try {
      Pos title = loadDocument(readWatchedFile(path_), path_, options_, *fresh);
      machine_.segment = *fresh;
      machine_.titleField = title;
      error_.reset();
      shown_ = fitted(chosen_);
      Pos words = machine_.titleField;
      machine_.segment.setWord(words + block::topLine, static_cast<uint16_t>(shown_.topLine));
      machine_.segment.setWord(words + block::columnOffset,
                               static_cast<uint16_t>(shown_.columnOffset));
    } catch (const std::exception& failure) {
      error_ = failure.what();
    }
  }

  ViewPosition currentPosition() const {
    const Segment& s = machine_.segment;
    return {static_cast<int16_t>(s.word(machine_.titleField + block::topLine)),
            static_cast<int16_t>(s.word(machine_.titleField + block::columnOffset))};
  }

  // The position kept where the new document still has it: the top line while that line is
  // there, else the last page; the column offset while some line is that long.
  ViewPosition fitted(ViewPosition position) const {
    const Segment& s = machine_.segment;
    Pos title = machine_.titleField;
    auto entries = static_cast<int16_t>(s.word(title + block::entryCount));
    Pos table = s.word(title + block::lineTablePos);
    if (position.topLine + 1 >= entries) {
      position.topLine = static_cast<int16_t>(std::max(0, entries - 1 - kWindowRows));
    }
    int longest = 0;
    for (int k = 0; k + 1 < entries; ++k) {
      longest = std::max(longest, s.word(table + 2 * (k + 1)) - s.word(table + 2 * k) - 2);
    }
    if (position.columnOffset >= longest) position.columnOffset = 0;
    return position;
  }

  // The viewer from its start the first time; after that, resumed on the text read afresh,
  // with all that was typed into its prompts.
  void showDocument() {
    KeySource& keys = *machine_.keys;
    DueChangeKeys due(keys, *this);
    machine_.keys = &due;
    try {
      if (started_) {
        resumeViewer();
      } else {
        started_ = true;
        runViewer();
      }
    } catch (...) {
      machine_.keys = &keys;
      throw;
    }
    machine_.keys = &keys;
  }

  // The viewer's keys, but a change that came while a prompt was open is read as the viewer
  // comes back to wait for a command.
  class DueChangeKeys : public KeySource {
   public:
    DueChangeKeys(KeySource& keys, WatchedView& view) : keys_(keys), view_(view) {}
    uint16_t readKey() override {
      if (view_.due_ && view_.atCommand()) throw FileChanged{};
      return keys_.readKey();
    }

   private:
    KeySource& keys_;
    WatchedView& view_;
  };

  void showError() {
    CellScreen& screen = machine_.screen;
    screen.scrollUp(0, kErrorAttribute, Window{1, 0, 23, kScreenColumns - 1});
    putText(1, 1, messageBytes(path_ + " does not build:"), kErrorAttribute);
    std::vector<uint8_t> message = messageBytes(*error_);
    uint8_t row = 3;
    for (size_t at = 0; at < message.size() && row < 23; at += kErrorWidth, ++row) {
      size_t count = std::min(kErrorWidth, message.size() - at);
      putText(row, 1, std::span(message).subspan(at, count), kErrorAttribute);
    }
    screen.scrollUp(0, kStatusAttribute, Window{24, 0, 24, kScreenColumns - 1});
    putText(24, 0, messageBytes("(Esc) to Exit     the page comes back when the file builds"),
            kStatusAttribute);
    screen.setCursor(24, kScreenColumns - 1);
    while (scanOf(readKey()) != kEscScan) {
    }
    screen.scrollUp(0, kExitAttribute, Window{24, 0, 24, kScreenColumns - 1});
  }

  void putText(uint8_t row, uint8_t column, std::span<const uint8_t> text, uint8_t attribute) {
    for (uint8_t byte : text) {
      if (column >= kScreenColumns) break;
      machine_.screen.setCursor(row, column++);
      machine_.screen.writeCharAttr(byte, attribute, 1);
    }
  }

  static constexpr uint8_t kErrorAttribute = 0x4F;  // white on red
  static constexpr size_t kErrorWidth = 78;

  HostMachine& machine_;
  std::string path_;
  DocumentOptions options_;
  std::function<bool()> waitsForCommand_;
  ChangeWatch changes_;
  std::optional<std::string> error_;
  bool started_ = false;  // the viewer has run, and is resumed from now on
  bool due_ = false;      // a change has settled and waits to be read
  ViewPosition chosen_;   // where the reader put the view
  ViewPosition shown_;    // where the view was put: the reader's place, as the text has it
};

WatchedView* watched = nullptr;  // the view that watchedProgram runs

void watchedProgram() {
  watched->run();
}

}  // namespace

void viewWatching(const std::string& path, const DocumentOptions& options,
                  const TerminalViewOptions& terminal, FileSink& files) {
  if (path.empty()) throw std::runtime_error("--watch needs the name of a file");
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw notRegularFile(path);
  }
  auto machine = std::make_unique<HostMachine>();
  machine->files = &files;
  WatchedView view(*machine, path, options, terminal.waitsForCommand);
  watched = &view;
  TerminalWake wake{view.wakeFd(), [&] { view.woken(); }};
  try {
    viewInTerminal(*machine, terminal, watchedProgram, wake);
  } catch (...) {
    watched = nullptr;
    throw;
  }
  watched = nullptr;
}

#include "cli/view_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Thrown from the key read when the file has changed, to run the viewer again on it.
struct FileChanged {};

// Changes to one file, seen through its directory, so that a file an editor replaces by
// renaming a new one over it is still followed.
class FileWatch {
 public:
  explicit FileWatch(const std::string& path)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        name_(std::filesystem::path(path).filename().string()) {
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    if (directory.empty()) directory = std::filesystem::current_path();
    if (fd_ < 0 || inotify_add_watch(fd_, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      std::string reason = std::strerror(errno);
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error(path + ": cannot watch for changes: " + reason);
    }
  }
  ~FileWatch() { ::close(fd_); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  int fd() const { return fd_; }

  // Reads the events that are there; whether one was about the file.
  bool changed() {
    alignas(inotify_event) char buffer[4096];
    bool aboutFile = false;
    for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < length;) {
        auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name_ == event->name) aboutFile = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return aboutFile;
  }

 private:
  int fd_;
  std::string name_;
};

struct ViewPosition {
  int16_t topLine = 0;
  int16_t columnOffset = 0;
};

// The viewer starts at the top of the document. To show the page where the user was, the
// first key it reads puts the view words back, 20 columns further right, and is Left: Left
// steps back by 20 and redraws the whole page there.
class PositionRestorer : public KeySource {
 public:
  PositionRestorer(KeySource& keys, HostMachine& machine, ViewPosition position)
      : keys_(keys), machine_(machine), position_(position) {}

  uint16_t readKey() override {
    if (!pending_) return keys_.readKey();
    pending_ = false;
    Pos title = machine_.titleField;
    machine_.segment.setWord(title + block::topLine, static_cast<uint16_t>(position_.topLine));
    machine_.segment.setWord(title + block::columnOffset,
                             static_cast<uint16_t>(position_.columnOffset + kLeftStep));
    return static_cast<uint16_t>(kLeftScan << 8);
  }

 private:
  static constexpr int16_t kLeftStep = 20;  // as far as one Left goes

  KeySource& keys_;
  HostMachine& machine_;
  ViewPosition position_;
  bool pending_ = position_.topLine != 0 || position_.columnOffset != 0;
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
  WatchedView(HostMachine& machine, std::string path, DocumentOptions options)
      : machine_(machine), path_(std::move(path)), options_(std::move(options)), watch_(path_) {
    load();
  }

  int watchFd() const { return watch_.fd(); }
  bool fileChanged() { return watch_.changed(); }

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
        if (!error_) position_ = currentPosition();
        load();
      }
    }
  }

 private:
  void load() {
    auto fresh = std::make_unique<Segment>();
    try {
      Pos title = loadDocumentFile(path_, options_, *fresh);
      machine_.segment = *fresh;
      machine_.titleField = title;
      error_.reset();
      position_ = fitted(position_);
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

  void showDocument() {
    KeySource& keys = *machine_.keys;
    PositionRestorer restorer(keys, machine_, position_);
    machine_.keys = &restorer;
    try {
      runViewer();
    } catch (...) {
      machine_.keys = &keys;
      throw;
    }
    machine_.keys = &keys;
  }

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
  FileWatch watch_;
  std::optional<std::string> error_;
  ViewPosition position_;
};

WatchedView* watched = nullptr;  // the view that watchedProgram runs

void watchedProgram() {
  watched->run();
}

}  // namespace

void viewWatching(const std::string& path, const DocumentOptions& options,
                  const TerminalViewOptions& terminal, FileSink& files) {
  auto machine = std::make_unique<HostMachine>();
  machine->files = &files;
  WatchedView view(*machine, path, options);
  watched = &view;
  TerminalWake wake{view.watchFd(), [&] {
                      if (view.fileChanged()) throw FileChanged{};
                    }};
  try {
    viewInTerminal(*machine, terminal, watchedProgram, wake);
  } catch (...) {
    watched = nullptr;
    throw;
  }
  watched = nullptr;
}

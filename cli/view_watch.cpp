#include "cli/view_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "document/document.h"
#include "platform/host/change_watch.h"
#include "platform/host/file_reading.h"
#include "platform/host/machine.h"
#include "platform/host/system_error.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "platform/terminal/terminal_view.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "viewer/viewer.h"

namespace {

std::runtime_error notRegularFile(const std::string& path) {
  return std::runtime_error(path + ": not a regular file, which --watch needs");
}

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
        readDescriptorLimited(fd, path, documentInputLimit(), documentInputWhat());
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

  // The viewer the file last opened with.
  ViewerKind viewer() const { return viewer_; }

  // The terminal's wake: a change that has settled is read at once where the viewer waits
  // for a command (or shows the error), and otherwise as soon as it does again; a prompt that
  // is open is never taken from under the user.
  std::optional<uint16_t> woken() {
    if (changes_.settled()) due_ = true;
    if (due_ && atCommand()) return kWakeKey;
    return std::nullopt;
  }

  // Until Esc: the viewer on the document, or the error in its place, and again on the text
  // read afresh each time the viewer is woken for a change.
  void run() {
    while (show() == ViewerEnd::woken) {
      due_ = false;
      if (!error_) keepTheReadersMoves();
      load();
    }
  }

 private:
  ViewerEnd show() { return error_ ? showError() : showDocument(); }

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
      OpenedDocument document = openDocument(readWatchedFile(path_), path_, options_);
      Pos title = loadDocument(document, *fresh);
      viewer_ = document.viewer;
      machine_.segment = *fresh;
      machine_.titleField = title;
      error_.reset();
    } catch (const std::exception& failure) {
      error_ = failure.what();
    }
  }

  static ViewPosition currentPosition() { return {topLine(), columnOffset()}; }

  // The viewer from its start the first time; after that, resumed on the text read afresh,
  // with all that was typed into its prompts, and the view at the reader's place as far as
  // the text has it.
  ViewerEnd showDocument() {
    DueChangeKeys due(*machine_.keys, *this);
    ScopedKeys keys(machine_, due);
    placeView(chosen_.topLine, chosen_.columnOffset);
    shown_ = currentPosition();
    ViewerStart start = started_ ? ViewerStart::resumed : ViewerStart::fresh;
    started_ = true;
    return runViewerUntilWoken(start);
  }

  // The viewer's keys, but a change that came while a prompt was open wakes the viewer as it
  // comes back to wait for a command.
  class DueChangeKeys : public KeySource {
   public:
    DueChangeKeys(KeySource& keys, WatchedView& view) : keys_(keys), view_(view) {}
    uint16_t readKey() override {
      if (view_.due_ && view_.atCommand()) return kWakeKey;
      return keys_.readKey();
    }

   private:
    KeySource& keys_;
    WatchedView& view_;
  };

  // The error over the text window, and a status row of its own, until Esc or a change.
  ViewerEnd showError() {
    CellScreen& screen = machine_.screen;
    screen.scrollUp(0, kErrorAttribute, kTextWindow);
    putText(kWindowTop, 1, messageBytes(path_ + " does not build:"), kErrorAttribute);
    std::vector<uint8_t> message = messageBytes(*error_);
    uint8_t row = kWindowTop + 2;
    for (size_t at = 0; at < message.size() && row < kWindowBottom; at += kErrorWidth, ++row) {
      size_t count = std::min(kErrorWidth, message.size() - at);
      putText(row, 1, std::span(message).subspan(at, count), kErrorAttribute);
    }
    screen.scrollUp(0, kStatusAttribute, kStatusWindow);
    putText(kStatusRow, 0,
            messageBytes("(Esc) to Exit     the page comes back when the file builds"),
            kStatusAttribute);
    screen.setCursor(kStatusRow, kScreenColumns - 1);
    for (;;) {
      uint16_t key = readKey();
      if (key == kWakeKey) return ViewerEnd::woken;
      if (scanOf(key) == kEscScan) break;
    }
    screen.scrollUp(0, kExitAttribute, kStatusWindow);
    return ViewerEnd::left;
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
  static constexpr Window kStatusWindow{kStatusRow, 0, kStatusRow, kScreenColumns - 1};

  HostMachine& machine_;
  std::string path_;
  DocumentOptions options_;
  std::function<bool()> waitsForCommand_;
  ChangeWatch changes_;
  std::optional<std::string> error_;
  ViewerKind viewer_ = ViewerKind::standard;
  bool started_ = false;  // the viewer has run, and is resumed from now on
  bool due_ = false;      // a change has settled and waits to be read
  ViewPosition chosen_;   // where the reader put the view
  ViewPosition shown_;    // where the view was put: the reader's place, as the text has it
};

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
  TerminalWake wake{view.wakeFd(), [&] { return view.woken(); }};
  // Bit 7 shows as the viewer the file opened with shows it, as `view` without --watch does.
  TerminalViewOptions shown = terminal;
  if (showsBrightBackgrounds(view.viewer())) shown.highBit = HighBit::brightBackground;
  viewInTerminal(
      *machine, shown, [&] { view.run(); }, wake);
}

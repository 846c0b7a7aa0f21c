#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/utf8.h"

namespace {

constexpr char kEsc = '\033';
constexpr size_t kLongestMouseReport = 32;

bool within(char c, char from, char to) {
  return c >= from && c <= to;
}

// The length of the UTF-8 sequence `lead` begins, or 0 for a byte that begins none.
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The mouse's button code as xterm reports it: bit 6 marks the wheel, the low bits its
// direction (0 up, 1 down).
TerminalInput wheelOrOther(int button) {
  TerminalInput input;
  if ((button & 64) != 0 && (button & 3) <= 1) {
    input.kind = TerminalInput::Kind::wheel;
    input.wheel = (button & 3) == 0 ? -1 : 1;
  }
  return input;
}

}  // namespace

KeyDecoder::KeyDecoder(int fd, std::vector<KeySequence> sequences, int escDelayMs)
    : fd_(fd), sequences_(std::move(sequences)), escDelayMs_(escDelayMs) {}

KeyDecoder::Status KeyDecoder::read(int waitMs, TerminalInput& input) {
  for (;;) {
    if (!buffer_.empty()) {
      if (decode(false, input) == Decoded::done) return Status::read;
      // A sequence begun: the rest comes at once, or never.
      Status more = fill(escDelayMs_);
      if (more == Status::interrupted) return more;
      if (more != Status::read) {
        decode(true, input);
        return Status::read;
      }
      continue;
    }
    Status got = fill(waitMs);
    if (got != Status::read) return got;
  }
}

KeyDecoder::Status KeyDecoder::fill(int waitMs) {
  pollfd ready{fd_, POLLIN, 0};
  int polled = ::poll(&ready, 1, waitMs);
  if (polled < 0) return errno == EINTR ? Status::interrupted : Status::ended;
  if (polled == 0) return Status::timedOut;
  if ((ready.revents & POLLIN) == 0) return Status::ended;  // hung up, or an error
  char bytes[256];
  ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got < 0 && errno == EINTR) return Status::interrupted;
  if (got < 0 && errno == EAGAIN) return Status::timedOut;
  if (got <= 0) return Status::ended;
  buffer_.append(bytes, static_cast<size_t>(got));
  return Status::read;
}

// `complete`: nothing more is coming soon, so a sequence cut short is taken as it stands.
KeyDecoder::Decoded KeyDecoder::decode(bool complete, TerminalInput& input) {
  if (buffer_.empty()) return Decoded::needMore;
  auto lead = static_cast<unsigned char>(buffer_[0]);
  if (lead == kEsc) return decodeEscape(complete, input);
  if (lead < 0x80) {
    input = {TerminalInput::Kind::key, TerminalKey::of(lead), 0};
    buffer_.erase(0, 1);
    return Decoded::done;
  }
  return decodeUtf8(complete, input);
}

KeyDecoder::Decoded KeyDecoder::decodeUtf8(bool complete, TerminalInput& input) {
  size_t length = utf8Length(static_cast<unsigned char>(buffer_[0]));
  if (length != 0 && buffer_.size() < length && !complete) return Decoded::needMore;
  char32_t c = 0;
  size_t decoded = length == 0 ? 0 : ::decodeUtf8(std::string_view(buffer_), 0, c);
  if (decoded == 0) {
    input = TerminalInput{};  // a byte that is no UTF-8 is dropped
    buffer_.erase(0, 1);
    return Decoded::done;
  }
  input = {TerminalInput::Kind::key, TerminalKey::of(c), 0};
  buffer_.erase(0, decoded);
  return Decoded::done;
}

// The key the longest sequence of the table names; then xterm's mouse reports; then, for a
// sequence of the terminal's that the table lacks, the whole of it is read and dropped (the
// forms of ECMA-48's control sequences and xterm's SS3 keys), so that no part of it is typed.
// ESC before anything else is Esc, and the byte behind it comes as the next key.
KeyDecoder::Decoded KeyDecoder::decodeEscape(bool complete, TerminalInput& input) {
  if (buffer_.starts_with("\033[<") || buffer_.starts_with("\033[M")) {
    return decodeMouse(complete, input);
  }
  const KeySequence* best = nullptr;
  bool longer = false;
  for (const KeySequence& known : sequences_) {
    if (buffer_.starts_with(known.sequence)) {
      if (best == nullptr || known.sequence.size() > best->sequence.size()) best = &known;
    } else if (known.sequence.starts_with(buffer_)) {
      longer = true;
    }
  }
  if (longer && !complete) return Decoded::needMore;
  if (best != nullptr) {
    input = {TerminalInput::Kind::key, TerminalKey::named(best->capability), 0};
    buffer_.erase(0, best->sequence.size());
    return Decoded::done;
  }
  size_t end = 0;  // the length of a whole control sequence, once found
  if (buffer_.size() >= 2 && buffer_[1] == '[') {
    size_t at = 2;
    while (at < buffer_.size() && within(buffer_[at], 0x30, 0x3F)) ++at;
    while (at < buffer_.size() && within(buffer_[at], 0x20, 0x2F)) ++at;
    if (at == buffer_.size() && !complete) return Decoded::needMore;
    if (at < buffer_.size() && within(buffer_[at], 0x40, 0x7E)) end = at + 1;
  } else if (buffer_.size() >= 2 && buffer_[1] == 'O') {
    if (buffer_.size() == 2 && !complete) return Decoded::needMore;
    if (buffer_.size() >= 3) end = 3;
  } else if (buffer_.size() == 1 && !complete) {
    return Decoded::needMore;
  }
  if (end != 0) {
    input = TerminalInput{};
    buffer_.erase(0, end);
    return Decoded::done;
  }
  input = {TerminalInput::Kind::key, TerminalKey::of(U'\033'), 0};
  buffer_.erase(0, 1);
  return Decoded::done;
}

// ESC [ < button ; column ; row M (or m, a release), and ESC [ M with three bytes, each
// the value plus 32.
KeyDecoder::Decoded KeyDecoder::decodeMouse(bool complete, TerminalInput& input) {
  if (buffer_[2] == 'M') {
    if (buffer_.size() < 6 && !complete) return Decoded::needMore;
    size_t length = std::min<size_t>(buffer_.size(), 6);
    input =
        length == 6 ? wheelOrOther(static_cast<unsigned char>(buffer_[3]) - 32) : TerminalInput{};
    buffer_.erase(0, length);
    return Decoded::done;
  }
  size_t end = buffer_.find_first_of("Mm", 3);
  if (end == std::string::npos) {
    if (!complete && buffer_.size() < kLongestMouseReport) return Decoded::needMore;
    input = TerminalInput{};
    buffer_.clear();
    return Decoded::done;
  }
  int button = 0;
  for (size_t at = 3; at < end && within(buffer_[at], '0', '9'); ++at) {
    button = button * 10 + (buffer_[at] - '0');
  }
  input = buffer_[end] == 'M' ? wheelOrOther(button) : TerminalInput{};
  buffer_.erase(0, end + 1);
  return Decoded::done;
}

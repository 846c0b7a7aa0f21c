/*
 * Answers a viewer's calls for memory, screen, keys and files from a HostMachine instead of a PC's
 * BIOS and DOS. An AttachedMachine must exist while the viewer runs: it sets the one shared
 * pointer that the free functions reach through machine(). Segment accesses in the first 64 KiB
 * are reported to the machine's watch before they happen. ScriptedKeys replays a fixed list of key
 * words, and MemoryFileSink keeps files and printer output in memory.
 */
#include "platform/host/machine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/key_codes.h"

namespace {

constexpr uint16_t kEscKey = kEscScan << 8 | kEscChar;

// Not owned: the HostMachine must outlive the AttachedMachine that put it here.
HostMachine* running = nullptr;

HostMachine& machine() {
  if (running == nullptr) throw std::logic_error("a viewer service was called outside a run");
  return *running;
}

// DOS keeps names in upper case.
std::string dosName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    // Only a to z change; bytes from 0x80 up stay as they are. The result is the key into files_
    // and createRefused_, so "a.txt" and "A.TXT" are one file.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A name in the current directory: no drive, no directory part.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

std::string zeroTerminated(const uint8_t* text) {
  std::string name;
  for (; *text != 0; ++text) name.push_back(static_cast<char>(*text));
  return name;
}

}  // namespace

ScriptedKeys::ScriptedKeys(std::vector<uint16_t> keys, std::function<void()> onExhausted)
    : keys_(std::move(keys)), onExhausted_(std::move(onExhausted)) {}

uint16_t ScriptedKeys::readKey() {
  if (next_ < keys_.size()) return keys_[next_++];
  // The counter is still 0 only before the first Esc, so the callback runs once. Later reads keep
  // giving Esc until the limit is passed, and the throw then ends a run that would otherwise go on
  // forever.
  if (escapesGiven_ == 0 && onExhausted_) onExhausted_();
  if (++escapesGiven_ > kMaxEscapesAfterScript) {
    throw std::runtime_error("the viewer kept reading keys after the script ended");
  }
  return kEscKey;
}

DosName takeDosName(std::string_view name) {
  return takeDosName(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

void MemoryFileSink::putFile(const std::string& name, std::vector<uint8_t> bytes) {
  files_[dosName(name)] = std::move(bytes);
}

void MemoryFileSink::refuseCreate(const std::string& name) {
  createRefused_.insert(dosName(name));
}

int16_t MemoryFileSink::handleFor(Handle handle) {
  handles_[nextHandle_] = std::move(handle);
  return nextHandle_++;
}

// Returns 0 for an ordinary file, with its upper-case name in `file`; a device gets its handle at
// once, and anything else gives -1. Callers take every non-zero result as final, so 0 must never
// be a real handle.
int16_t MemoryFileSink::deviceHandle(const std::string& name, std::string& file) {
  DosName taken = takeDosName(name);
  switch (taken.kind) {
    case DosNameKind::file:
      file = dosName(name.substr(0, taken.length));
      return 0;
    case DosNameKind::printer:
      return handleFor({"", taken.port});
    case DosNameKind::discard:
      return handleFor({""});
    default:
      return -1;
  }
}

int16_t MemoryFileSink::create(const std::string& name) {
  std::string file;
  if (int16_t device = deviceHandle(name, file); device != 0) return device;
  // Tested before files_[file], which would add the entry, or empty an existing one, even for a
  // refused name.
  if (!isPlainFileName(file) || createRefused_.count(file) != 0) return -1;
  files_[file].clear();
  return handleFor({file});
}

int16_t MemoryFileSink::open(const std::string& name) {
  std::string file;
  if (int16_t device = deviceHandle(name, file); device != 0) return device;
  if (files_.count(file) == 0) return -1;
  return handleFor({file});
}

void MemoryFileSink::write(int16_t handle, std::span<const uint8_t> bytes) {
  auto found = handles_.find(handle);
  if (found == handles_.end()) return;
  Handle& open = found->second;
  if (open.file.empty() && open.port == 0) return;  // NUL
  if (open.port != 0) {
    // Kept by port and not by handle, so output from successive handles to one printer runs
    // together.
    auto& printer = printed_["LPT" + std::to_string(open.port)];
    printer.insert(printer.end(), bytes.begin(), bytes.end());
    return;
  }
  std::vector<uint8_t>& file = files_[open.file];
  // As in DOS, writing no bytes cuts or extends the file to the current position.
  if (bytes.empty()) {
    file.resize(open.position);
    return;
  }
  // Grows the file but never shortens it: 5 bytes at position 8 of a 10-byte file make it 13 long,
  // while 3 bytes at position 2 leave it at 10.
  if (file.size() < open.position + bytes.size()) file.resize(open.position + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(open.position));
  open.position += bytes.size();
}

void MemoryFileSink::close(int16_t handle) {
  handles_.erase(handle);
}

AttachedMachine::AttachedMachine(HostMachine& host) {
  // A throw here means the destructor does not run, so the machine already attached stays
  // attached.
  if (running != nullptr) throw std::logic_error("one viewer runs at a time");
  running = &host;
}

AttachedMachine::~AttachedMachine() {
  running = nullptr;
}

// The services, answered from the running machine.

uint8_t segmentByte(Pos pos) {
  HostMachine& m = machine();
  m.watch.read(pos, 1);
  return m.segment.byte(pos);
}
uint16_t segmentWord(Pos pos) {
  HostMachine& m = machine();
  m.watch.read(pos, 2);
  return m.segment.word(pos);
}
void setSegmentWord(Pos pos, uint16_t value) {
  HostMachine& m = machine();
  m.watch.write(pos, 2);
  m.segment.setWord(pos, value);
}
Pos titleFieldPos() {
  return machine().titleField;
}
bool largeLayout() {
  return machine().segment.large;
}
// A standard layout's positions wrap at the segment's end, as on a PC.
uint8_t textByte(TextPos pos) {
  HostMachine& m = machine();
  if (!m.segment.large) return segmentByte(static_cast<Pos>(pos));
  // The watch takes 16-bit positions; 0x10005 would be reported as 5, so positions above the first
  // 64 KiB go unreported.
  if (pos < 0x10000) m.watch.read(static_cast<Pos>(pos), 1);
  return m.segment.farByte(pos);
}
TextPos nextCandidate(TextPos pos, const uint8_t* text, uint16_t) {
  auto wanted = static_cast<uint8_t>(text[0] | 0x20);
  for (;; ++pos) {
    // Setting bit 0x20 folds letter case and also turns a carriage return (0x0D) into 0x2D, so one
    // comparison stops at both that and '-'. Other characters can fold together too, so a hit is
    // only a candidate. Nothing bounds the loop: a stopping byte must lie ahead.
    auto byte = static_cast<uint8_t>(textByte(pos) | 0x20);
    if (byte == 0x2D || byte == wanted) return pos;
  }
}
uint32_t textLongWord(TextPos pos) {
  HostMachine& m = machine();
  if (pos < 0x10000) m.watch.read(static_cast<Pos>(pos), 4);
  return m.segment.farLongWord(pos);
}
uint8_t titleFieldByte(Pos distance) {
  // The sum is cut to 16 bits, so a field near the segment's end wraps to its start.
  return segmentByte(machine().titleField + distance);
}
uint16_t titleFieldWord(Pos distance) {
  return segmentWord(machine().titleField + distance);
}
void setTitleFieldWord(Pos distance, uint16_t value) {
  setSegmentWord(machine().titleField + distance, value);
}

void setCursor(uint8_t row, uint8_t column) {
  machine().screen.setCursor(row, column);
}
CursorPos readCursor() {
  return machine().screen.cursor();
}
void scrollWindowUp(uint8_t lines, uint8_t attribute, Window window) {
  machine().screen.scrollUp(lines, attribute, window);
}
void scrollWindowDown(uint8_t lines, uint8_t attribute, Window window) {
  machine().screen.scrollDown(lines, attribute, window);
}
void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  machine().screen.writeCharAttr(character, attribute, count);
}
void teletype(uint8_t character) {
  machine().screen.teletype(character);
}
uint16_t readKey() {
  return machine().keys->readKey();
}

void displayString(const uint8_t* text) {
  for (; *text != '$'; ++text) machine().screen.teletype(*text);
}

int16_t createFile(const uint8_t* name) {
  return machine().files->create(zeroTerminated(name));
}
int16_t openFile(const uint8_t* name) {
  return machine().files->open(zeroTerminated(name));
}

void writeFile(int16_t handle, TextPos from, uint16_t count) {
  std::vector<uint8_t> bytes(count);
  // Going through textByte keeps the watch informed and wraps a standard layout's positions. A
  // count of 0 still reaches the sink, where it sets the file's length.
  for (uint16_t k = 0; k < count; ++k) bytes[k] = textByte(from + k);
  machine().files->write(handle, bytes);
}

void closeFile(int16_t handle) {
  machine().files->close(handle);
}

#include "platform/host/machine.h"

#include <stdexcept>

#include "platform/key_codes.h"

namespace {

constexpr uint16_t kEscKey = kEscScan << 8 | kEscChar;

HostMachine* running = nullptr;

HostMachine& machine() {
  if (running == nullptr) throw std::logic_error("a viewer service was called outside a run");
  return *running;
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
  if (escapesGiven_ == 0 && onExhausted_) onExhausted_();
  if (++escapesGiven_ > kMaxEscapesAfterScript) {
    throw std::runtime_error("the viewer kept reading keys after the script ended");
  }
  return kEscKey;
}

int16_t MemoryFileSink::create(const std::string& name) {
  if (name.empty()) return -1;
  files_[name].clear();
  handles_[nextHandle_] = name;
  return nextHandle_++;
}

int16_t MemoryFileSink::open(const std::string& name) {
  if (files_.count(name) == 0) return -1;
  handles_[nextHandle_] = name;
  return nextHandle_++;
}

void MemoryFileSink::write(int16_t handle, std::span<const uint8_t> bytes) {
  auto found = handles_.find(handle);
  if (found == handles_.end()) return;
  auto& file = files_[found->second];
  file.insert(file.end(), bytes.begin(), bytes.end());
}

void MemoryFileSink::close(int16_t handle) {
  handles_.erase(handle);
}

AttachedMachine::AttachedMachine(HostMachine& host) {
  if (running != nullptr) throw std::logic_error("one viewer runs at a time");
  running = &host;
}

AttachedMachine::~AttachedMachine() {
  running = nullptr;
}

// The services, answered from the running machine.

uint8_t segmentByte(Pos pos) {
  return machine().segment.byte(pos);
}
uint16_t segmentWord(Pos pos) {
  return machine().segment.word(pos);
}
void setSegmentWord(Pos pos, uint16_t value) {
  machine().segment.setWord(pos, value);
}
Pos titleFieldPos() {
  return machine().titleField;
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

void writeFile(int16_t handle, Pos from, uint16_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint16_t k = 0; k < count; ++k) bytes[k] = machine().segment.byte(from + k);
  machine().files->write(handle, bytes);
}

void closeFile(int16_t handle) {
  machine().files->close(handle);
}

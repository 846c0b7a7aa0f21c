// The host stand-in for a PC running the viewer: the program's segment, the cell screen, a
// key source and a file sink. The host backend of the services answers from the machine the
// viewer runs on, so every run can start from a fresh machine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host/cell_screen.h"
#include "platform/host/host_segment.h"

class WaitWatch;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key is there; returns its BIOS key word.
  virtual uint16_t readKey() = 0;
};

// Key words from a list. When the list runs out, `onExhausted` runs once (to take a picture
// of the screen, say) and every further read gives Esc, which ends any prompt and then the
// viewer; a viewer that still reads on after that many is reported.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<uint16_t> keys, std::function<void()> onExhausted = {});
  uint16_t readKey() override;

  static constexpr int kMaxEscapesAfterScript = 16;

 private:
  std::vector<uint16_t> keys_;
  size_t next_ = 0;
  int escapesGiven_ = 0;
  std::function<void()> onExhausted_;
};

// The DOS file services: create, open for reading and writing, write, close. A handle is
// positive; a negative one says the call failed. A write of no bytes ends the file at the
// handle's position, as DOS takes it.
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual int16_t create(const std::string& name) = 0;
  virtual int16_t open(const std::string& name) = 0;
  virtual void write(int16_t handle, std::span<const uint8_t> bytes) = 0;
  virtual void close(int16_t handle) = 0;
  // A front end that can show a wait and let the user give it up (see waiting.h), while
  // it lives; nullptr when none can. Only sinks that may wait take note.
  virtual void watchWaits(WaitWatch* /*watch*/) {}
};

// How DOS takes `name` (see platform/dos_names.h).
DosName takeDosName(std::string_view name);

// One DOS drive in memory: files in its current directory by upper-case name, and what
// went to the printer ports. Names are taken as DOS takes them; subdirectories do not
// exist, so a name with a directory part fails as a missing directory does.
class MemoryFileSink : public FileSink {
 public:
  // A file that is there before the viewer runs.
  void putFile(const std::string& name, std::vector<uint8_t> bytes);
  // Makes create fail for `name` while open still succeeds, as on a drive that lets the
  // file be written but not created anew.
  void refuseCreate(const std::string& name);

  int16_t create(const std::string& name) override;
  int16_t open(const std::string& name) override;
  void write(int16_t handle, std::span<const uint8_t> bytes) override;
  void close(int16_t handle) override;

  // Every file on the drive, by upper-case name.
  const std::map<std::string, std::vector<uint8_t>>& files() const { return files_; }
  // Every byte sent to a printer port, by the port's name: "LPT1" or "LPT2".
  const std::map<std::string, std::vector<uint8_t>>& printed() const { return printed_; }

 private:
  struct Handle {
    std::string file;  // empty for a device
    int port = 0;      // the printer port; 0 for a file, or for NUL, which keeps nothing
    size_t position = 0;
  };
  int16_t handleFor(Handle handle);
  // A handle for the device `name` stands for, 0 when it is a file, -1 when DOS refuses it.
  int16_t deviceHandle(const std::string& name, std::string& file);

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, std::vector<uint8_t>> printed_;
  std::set<std::string> createRefused_;
  std::map<int16_t, Handle> handles_;
  int16_t nextHandle_ = 5;  // DOS hands out 5 first: 0-4 are the standard devices
};

// Where in the segment the viewer may read and write, [from, to): a test or a fuzzer narrows
// the ranges to catch a stray access, which is recorded, never stopped.
struct SegmentWatch {
  uint32_t readFrom = 0;
  uint32_t readTo = 0x10000;
  uint32_t writeFrom = 0;
  uint32_t writeTo = 0x10000;
  std::optional<Pos> strayRead;  // the first access outside its range
  std::optional<Pos> strayWrite;

  void read(Pos pos, int size) { check(pos, size, readFrom, readTo, strayRead); }
  void write(Pos pos, int size) { check(pos, size, writeFrom, writeTo, strayWrite); }

 private:
  static void check(Pos pos, int size, uint32_t from, uint32_t to, std::optional<Pos>& stray) {
    for (int k = 0; k < size; ++k) {
      auto at = static_cast<Pos>(pos + k);
      if ((at < from || at >= to) && !stray) stray = at;
    }
  }
};

struct HostMachine {
  HostMachine() = default;
  // A machine whose segment the loader fills next (Segment::unfilled).
  explicit HostMachine(Segment::Unfilled unfilled) : segment(unfilled) {}

  Segment segment;
  SegmentWatch watch;
  Pos titleField = 0;
  CellScreen screen;
  KeySource* keys = nullptr;
  FileSink* files = nullptr;
};

// Has `machine` read its keys from `keys` while the scope lives, and from the source it had
// before once the scope is left, whichever way it is left.
class ScopedKeys {
 public:
  ScopedKeys(HostMachine& machine, KeySource& keys) : machine_(machine), before_(machine.keys) {
    machine.keys = &keys;
  }
  ~ScopedKeys() { machine_.keys = before_; }
  ScopedKeys(const ScopedKeys&) = delete;
  ScopedKeys& operator=(const ScopedKeys&) = delete;

 private:
  HostMachine& machine_;
  KeySource* before_;
};

// Makes `machine` the one the services answer from while the scope lives; one machine at a
// time. The viewer's own state is the viewer's to reset.
class AttachedMachine {
 public:
  explicit AttachedMachine(HostMachine& machine);
  ~AttachedMachine();
  AttachedMachine(const AttachedMachine&) = delete;
  AttachedMachine& operator=(const AttachedMachine&) = delete;
};

// A machine holding a document, attached so that a test can call the viewer's functions
// directly and look at the cells they leave.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/machine.h"

class DocumentMachine {
 public:
  // `text` is converted as the converter converts a UTF-8 file; `keys` answer key reads.
  explicit DocumentMachine(const std::string& text, std::vector<uint16_t> keys = {});

  HostMachine& machine() { return *machine_; }
  const CellScreen& screen() const { return machine_->screen; }
  // The visible text of a row, trailing blanks removed, NUL cells as blanks.
  std::string rowText(int row) const;
  const MemoryFileSink& files() const { return files_; }

 private:
  std::unique_ptr<HostMachine> machine_ = std::make_unique<HostMachine>();
  ScriptedKeys keys_;
  MemoryFileSink files_;
  std::optional<AttachedMachine> attached_;
};

// "Line 1\n" through "Line <count>\n".
std::string numberedLines(int count);

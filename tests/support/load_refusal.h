// Damaged executables and what the loader says of them: a case names the damage, does it to
// a fixture of type `File` (its bytes in `file`), and holds a part of the reason the loader
// must give for refusing the result.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "converter/load_error.h"
#include "converter/loader.h"
#include "platform/segment.h"

template <typename File>
struct Damage {
  std::string name;
  std::function<void(File&)> apply;
  std::string message;  // a part of the reason given
  friend std::ostream& operator<<(std::ostream& out, const Damage& d) { return out << d.name; }
};

// A fresh `File`, damaged as the case says, must be refused with its reason.
template <typename File>
void expectRefusedWithReason(const Damage<File>& damage) {
  File damaged;
  damage.apply(damaged);
  Segment segment;
  try {
    loadExecutable(damaged.file, segment);
    FAIL() << "loaded";
  } catch (const LoadError& error) {
    EXPECT_NE(std::string(error.what()).find(damage.message), std::string::npos) << error.what();
  }
}

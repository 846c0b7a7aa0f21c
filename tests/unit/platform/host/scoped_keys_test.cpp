// A run's key source is the machine's only while the run lasts, however the run ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "cli/scripted_run.h"
#include "converter/loader.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"
#include "tests/support/runs.h"

namespace {

// A drive that fails as no DOS drive does: by throwing from under the viewer.
class ThrowingFileSink : public MemoryFileSink {
 public:
  void write(int16_t, std::span<const uint8_t>) override { throw std::runtime_error("gone"); }
};

TEST(ScopedKeys, AThrowFromUnderTheViewerLeavesTheMachineWithItsOwnKeys) {
  HostMachine machine;
  machine.titleField = loadExecutable(executableFor("Line 1\n"), machine.segment);
  ThrowingFileSink files;
  machine.files = &files;
  ScriptedKeys own({});
  machine.keys = &own;
  EXPECT_THROW(runScripted(machine, parseKeyScript("T \"OUT.TXT\" Enter")), std::runtime_error);
  EXPECT_EQ(machine.keys, &own);
}

}  // namespace

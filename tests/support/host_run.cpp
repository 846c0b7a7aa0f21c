#include "image/builder.h"
#include "image/loader.h"
#include "platform/host/machine.h"
#include "tests/support/runs.h"

RunResult runOnHost(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys) {
  HostMachine machine;
  machine.titleField = loadExecutable(executable, machine.segment);
  RunResult result;
  ScriptedKeys source(keys, [&] { result.waitingScreen = machine.screen; });
  MemoryFileSink files;
  machine.keys = &source;
  machine.files = &files;
  runHostViewer(machine);
  result.endScreen = machine.screen;
  result.files = files.files();
  result.ended = true;
  return result;
}

std::vector<uint8_t> executableFor(const std::string& text, const std::string& title) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return buildExecutable(convertDocument(bytes, InputEncoding::utf8), makeTitleField(title));
}

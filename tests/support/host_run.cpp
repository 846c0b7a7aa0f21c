/*
 * Runs the viewer in the host build on an executable's bytes: the loader fills a fresh machine's
 * segment, the key script drives the viewer, and the screens and the drive's contents are copied
 * into the result.
 */
#include "cli/scripted_run.h"
#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "platform/host/machine.h"
#include "tests/support/runs.h"

RunResult runOnHost(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys,
                    MemoryFileSink drive) {
  HostMachine machine;
  machine.titleField = loadExecutable(executable, machine.segment);
  // What the real executable's entry asks of the BIOS before the viewer starts.
  machine.screen.setBlink(
      !showsBrightBackgrounds(viewerKindOf(executable).value_or(ViewerKind::standard)));
  // The drive is this function's own copy, so the caller's sink stays unchanged and the files must
  // be copied out below.
  machine.files = &drive;
  ScriptedRun run = runScripted(machine, keys);
  RunResult result;
  result.waitingScreen = run.waitingScreen;
  result.endScreen = run.endScreen;
  result.files = drive.files();
  result.printed = drive.printed();
  result.ended = true;
  return result;
}

std::vector<uint8_t> executableFor(const std::string& text, const std::string& title) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return buildExecutable(convertDocument(bytes, {InputEncoding::utf8}), makeTitleField(title));
}

/*
 * Lends the machine scripted keys for one viewer run and keeps copies of its screen.
 */
#include "cli/scripted_run.h"

#include "viewer/viewer.h"

ScriptedRun runScripted(HostMachine& machine, std::vector<uint16_t> keys) {
  ScriptedRun run;
  ScriptedKeys source(std::move(keys), [&] { run.waitingScreen = machine.screen; });
  KeySource* before = machine.keys;
  machine.keys = &source;
  {
    AttachedMachine attached(machine);
    runViewer();
  }
  // `source` ends with this function, so the machine must not keep its address.
  machine.keys = before;
  run.endScreen = machine.screen;
  return run;
}

/*
 * Runs the viewer on scripted keys, copying the screen when the key source calls back and again
 * after the viewer returns.
 */
#include "cli/scripted_run.h"

#include "viewer/viewer.h"

ScriptedRun runScripted(HostMachine& machine, std::vector<uint16_t> keys) {
  ScriptedRun run;
  ScriptedKeys source(std::move(keys), [&] { run.waitingScreen = machine.screen; });
  {
    ScopedKeys scripted(machine, source);
    AttachedMachine attached(machine);
    runViewer();
  }
  run.endScreen = machine.screen;
  return run;
}

// The viewer run on the host with a key script, as `mervalo screen` and the tests run it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/cell_screen.h"
#include "platform/host/machine.h"

struct ScriptedRun {
  // The screen when the viewer first asked for a key beyond the script; none if it never did.
  std::optional<CellScreen> waitingScreen;
  // The screen when the viewer ended.
  CellScreen endScreen;
  // What the user saw last before the script ran out: the waiting screen, else the end.
  const CellScreen& lastSeen() const { return waitingScreen ? *waitingScreen : endScreen; }
};

// Runs the viewer once on `machine`, whose document is loaded and whose file sink is set,
// until it returns: the keys of the script, then Esc until the viewer ends.
ScriptedRun runScripted(HostMachine& machine, std::vector<uint16_t> keys);

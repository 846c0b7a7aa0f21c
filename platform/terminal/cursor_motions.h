// Cursor motions priced with terminfo's capabilities: of the ways a terminal offers to move
// its cursor from one cell to another (an address, a row and a column, relative steps, a
// carriage return and steps along the row), the shortest output. The same moves recur
// within an update (each plan for a row makes them again) and from one update to the next:
// each is priced once for the scroll region in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/terminal/terminfo.h"

// A cell of the terminal, from its top left.
struct TerminalPoint {
  int row;
  int column;
  bool operator==(const TerminalPoint&) const = default;
};

// The rows between a terminal's scroll margins, both included.
struct TerminalRegion {
  int top;
  int bottom;
  bool operator==(const TerminalRegion&) const = default;
};

class CursorMotions {
 public:
  explicit CursorMotions(const TerminalCapabilities& capabilities) : caps_(capabilities) {}

  // The shortest output that moves the cursor from `from` (not known: nullopt) to `to`
  // under the scroll region `region` (not known: nullopt); empty where the terminal has no
  // way to make the move.
  const std::string& motion(std::optional<TerminalPoint> from, TerminalPoint to,
                            std::optional<TerminalRegion> region);

 private:
  std::string cheapest(std::optional<TerminalPoint> from, TerminalPoint to);
  std::optional<std::string> horizontal(int from, int to);
  std::optional<std::string> vertical(int from, int to);

  TerminalCapabilities caps_;
  TerminfoStrings strings_;
  std::unordered_map<uint64_t, std::string> motions_;  // by cursor and target
  std::optional<TerminalRegion> region_;               // the region motions_ holds moves for
};

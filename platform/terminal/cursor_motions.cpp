#include "platform/terminal/cursor_motions.h"

#include <cstdlib>

namespace {

void keepShorter(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

}  // namespace

// Moves across rows depend on the region's margins: the moves priced under another region
// are forgotten.
const std::string& CursorMotions::motion(std::optional<TerminalPoint> from, TerminalPoint to,
                                         std::optional<TerminalRegion> region) {
  if (!(region_ == region)) {
    motions_.clear();
    region_ = region;
  }
  auto bits = [](int value, uint64_t mask) { return static_cast<uint64_t>(value) & mask; };
  uint64_t key = bits(to.row, 0xFFFF) << 16 | bits(to.column, 0xFFFF);
  if (from) {
    key |= uint64_t{1} << 63 | bits(from->row, 0x7FFF) << 48 | bits(from->column, 0xFFFF) << 32;
  }
  auto known = motions_.find(key);
  if (known != motions_.end()) return known->second;
  return motions_.emplace(key, cheapest(from, to)).first->second;
}

// A move along the row from a known cursor is never longer than hpa, so vpa and hpa
// together are priced only where the cursor is not known.
std::string CursorMotions::cheapest(std::optional<TerminalPoint> from, TerminalPoint to) {
  std::optional<std::string> best;
  // Each target's own cup is expanded where its move is priced, not kept: the move itself is
  // kept, and few targets are reached from more than one cursor.
  if (caps_.cursorAddress != nullptr) {
    keepShorter(best, TerminfoOutput::of(caps_.cursorAddress, to.row, to.column));
  }
  if (to == TerminalPoint{0, 0} && caps_.home != nullptr)
    keepShorter(best, strings_.of(caps_.home));
  std::optional<std::string> across;
  if (from) across = horizontal(from->column, to.column);
  if (across && from->row == to.row) {
    keepShorter(best, *across);
  } else if (across) {
    if (auto down = vertical(from->row, to.row)) keepShorter(best, *down + *across);
    if (caps_.row != nullptr) keepShorter(best, strings_.of(caps_.row, to.row) + *across);
  } else if (caps_.row != nullptr && caps_.column != nullptr) {
    keepShorter(best, strings_.of(caps_.row, to.row) + strings_.of(caps_.column, to.column));
  }
  return best.value_or("");
}

// A move along the row, or nothing where the terminal has no way to make it.
std::optional<std::string> CursorMotions::horizontal(int from, int to) {
  if (from == to) return "";
  std::optional<std::string> best;
  if (caps_.column != nullptr) keepShorter(best, strings_.of(caps_.column, to));
  bool right = to > from;
  if (auto stepped = strings_.steps(right ? caps_.rightOne : caps_.leftOne,
                                    right ? caps_.right : caps_.left, std::abs(to - from))) {
    keepShorter(best, *stepped);
  }
  if (caps_.carriageReturn != nullptr && to < from) {
    if (std::optional<std::string> along = horizontal(0, to)) {
      keepShorter(best, strings_.of(caps_.carriageReturn) + *along);
    }
  }
  return best;
}

// A relative move between rows, unless it would meet a margin of the scroll region, where
// terminals stop or scroll.
std::optional<std::string> CursorMotions::vertical(int from, int to) {
  if (!region_) return std::nullopt;
  bool down = to > from;
  if (down && from <= region_->bottom && to > region_->bottom) return std::nullopt;
  if (!down && from >= region_->top && to < region_->top) return std::nullopt;
  return strings_.steps(down ? caps_.downOne : caps_.upOne, down ? caps_.down : caps_.up,
                        std::abs(to - from));
}

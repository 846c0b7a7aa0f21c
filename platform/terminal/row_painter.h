// A row of the terminal brought up to date by the shortest of the plans the terminal
// offers: writing the cells that changed; writing those before the blanks that end the row
// and erasing the rest; erasing from the first change and writing what still differs; each
// tried as the row stands and, where its cells only moved sideways, after the terminal has
// moved them too.
#pragma once

#include <optional>

#include "platform/terminal/terminal_draft.h"

class RowPainter {
 public:
  explicit RowPainter(TerminalDraft& draft) : draft_(draft) {}

  // Brings `row` of the terminal to show `target`.
  void paint(int row, const TerminalRow& target);

 private:
  using RowState = TerminalDraft::RowState;

  RowState bestPlan(int row, const TerminalRow& target, const RowState& start, size_t mark);
  bool changes(int row, const TerminalRow& target, int column) const;
  bool blanksChange(int row, const TerminalRow& target) const;
  std::optional<int> sidewaysShift(int row, const TerminalRow& target) const;
  void paintCells(int row, const TerminalRow& target, int from, int to);
  void paintLastCell(int row, const TerminalRow& target);

  TerminalDraft& draft_;
};

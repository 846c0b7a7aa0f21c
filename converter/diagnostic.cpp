/*
 * Turns problem records into printed lines, puts them in the input's order and folds long repeats
 * of one kind into a single counting record. The functions share no state, but grouping takes
 * records in the order given: sorting first makes the counting record start at the lowest line it
 * stands for.
 */
#include "converter/diagnostic.h"

#include "converter/document_info.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
    case Severity::note:
      return "note";
  }
  return "error";
}

std::string formatDiagnostic(std::string_view file, const Diagnostic& diagnostic) {
  // Appended piece by piece: GCC 12 takes ":" + std::to_string(...) at -O3 for an
  // overlapping copy.
  std::string out(file);
  if (diagnostic.line > 0) {
    out += ':';
    out += std::to_string(diagnostic.line);
    out += ':';
    out += std::to_string(diagnostic.column);
  }
  out += ": ";
  out += severityName(diagnostic.severity);
  out += ": ";
  return out + diagnostic.message;
}

void sortByPlace(std::vector<Diagnostic>& diagnostics) {
  auto place = [](const Diagnostic& d) {
    return d.line == 0 ? std::pair(INT_MAX, 0) : std::pair(d.line, d.column);
  };
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [&](const auto& a, const auto& b) { return place(a) < place(b); });
}

namespace {

struct Group {
  size_t count = 0;
  size_t summary = 0;  // where its counting record stands in the result
  int firstLine = 0;
  int lastLine = 0;
};

std::string groupMessage(const std::string& kind, const Group& group) {
  std::string message =
      withCommas(group.count - kShownOfAKind) + " more of this kind (" + kind + ")";
  if (group.firstLine == 0) return message;
  if (group.firstLine == group.lastLine) return message + " in line " + withCommas(group.firstLine);
  return message + ", from line " + withCommas(group.firstLine) + " to line " +
         withCommas(group.lastLine);
}

}  // namespace

std::vector<Diagnostic> groupRepeated(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Diagnostic> shown;
  std::map<std::string, Group> groups;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.kind.empty()) {
      shown.push_back(diagnostic);
      continue;
    }
    Group& group = groups[diagnostic.kind];
    ++group.count;
    if (group.count <= kShownOfAKind) {
      shown.push_back(diagnostic);
      continue;
    }
    // Of eight records of a kind, five are kept, the sixth opens the counting record at its own
    // place, and the last two only update it: "3 more of this kind".
    if (group.count == kShownOfAKind + 1) {
      // Kept as an index because later push_back calls can move the vector's elements.
      group.summary = shown.size();
      group.firstLine = diagnostic.line;
      shown.push_back({diagnostic.line, diagnostic.column, diagnostic.severity, ""});
    }
    Diagnostic& summary = shown[group.summary];
    // The enumeration runs from error to note, so the smaller value is the graver one.
    if (diagnostic.severity < summary.severity) summary.severity = diagnostic.severity;
    group.lastLine = std::max(group.lastLine, diagnostic.line);
  }
  for (const auto& [kind, group] : groups) {
    if (group.count <= kShownOfAKind) continue;
    Diagnostic& summary = shown[group.summary];
    // The message waits until here because the count and last line are final only after the loop.
    summary.message = groupMessage(kind, group);
    summary.grouped = group.count - kShownOfAKind;
    summary.lastLine = group.lastLine;
  }
  return shown;
}

#include "converter/diagnostic.h"

#include <algorithm>
#include <climits>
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
  // Reached only by a value that is no enumerator; without a default case, compilers can warn when
  // a new severity is left out.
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

// A problem of an input, as compilers and linters report one: where it is, how grave it is,
// and what it is. The converter's errors, check's warnings and the notes beside them are all
// such records, and all are written in the one form that editors and CI jump to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class Severity { error, warning, note };

struct Diagnostic {
  int line = 0;    // from 1; 0 when it is about the input as a whole
  int column = 0;  // from 1, in characters of the input; 0 with line 0
  Severity severity = Severity::error;
  std::string message;
  bool operator==(const Diagnostic&) const = default;
};

// "error", "warning" or "note".
std::string_view severityName(Severity severity);

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE", or "FILE: SEVERITY: MESSAGE" for the input as a
// whole.
std::string formatDiagnostic(std::string_view file, const Diagnostic& diagnostic);

// In the order of the input, by line and then column, those about the whole input last;
// records at one place keep their order.
void sortByPlace(std::vector<Diagnostic>& diagnostics);

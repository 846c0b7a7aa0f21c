// A problem of an input, as compilers and linters report one: where it is, how grave it is,
// and what it is. The converter's errors, check's warnings and the notes beside them are all
// such records, and all are written in the one form that editors and CI jump to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class Severity { error, warning, note };

struct Diagnostic {
  int line = 0;    // from 1; 0 when it is about the input as a whole
  int column = 0;  // from 1, in characters of the input; 0 with line 0
  Severity severity = Severity::error;
  std::string message;
  // What the record is an instance of, in a few words ("a second bookmark for one key"), for
  // records a text can hold thousands of; "" for one that stands alone. Not part of what a
  // record says, so records compare by place, severity and message.
  std::string kind = {};
  // For a record that counts the rest of a kind: how many it stands for, and the last line
  // one of them is in (its own line is the first).
  size_t grouped = 0;
  int lastLine = 0;
  bool operator==(const Diagnostic& other) const {
    return line == other.line && column == other.column && severity == other.severity &&
           message == other.message;
  }
};

// "error", "warning" or "note".
std::string_view severityName(Severity severity);

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE", or "FILE: SEVERITY: MESSAGE" for the input as a
// whole.
std::string formatDiagnostic(std::string_view file, const Diagnostic& diagnostic);

// In the order of the input, by line and then column, those about the whole input last;
// records at one place keep their order.
void sortByPlace(std::vector<Diagnostic>& diagnostics);

// How many records of one kind are shown in full before the rest are told as one.
inline constexpr size_t kShownOfAKind = 5;

// The records as a person reads them: of each kind, the first kShownOfAKind in full, then one
// record at the next one's place that counts the rest and gives the first and last line they
// stand in, so that a text with one accident repeated on every line reads as a few lines.
std::vector<Diagnostic> groupRepeated(const std::vector<Diagnostic>& diagnostics);

// Diagnostics as gtest prints them in a failure: the line the user would see.
#pragma once

#include <ostream>

#include "converter/diagnostic.h"

inline void PrintTo(const Diagnostic& diagnostic, std::ostream* out) {
  *out << formatDiagnostic("FILE", diagnostic);
}

// What a fuzz target does when an invariant breaks: says which, and aborts, so that the
// fuzzer keeps the input that did it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void fuzzFailure(const std::string& what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
  std::abort();
}

inline void fuzzCheck(bool holds, const std::string& what) {
  if (!holds) fuzzFailure(what);
}

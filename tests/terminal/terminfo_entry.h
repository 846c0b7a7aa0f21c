// A terminfo entry set up by name, for the capabilities of a terminal type other than the
// one the tests run on.
#pragma once

#include <string>

struct term;

// curses' terminfo calls answer from the entry while the object lives.
class TerminfoEntry {
 public:
  explicit TerminfoEntry(const std::string& name);
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

 private:
  term* entry_;
};

/*
 * Loads a terminfo entry by name and holds the cur_term that setupterm leaves, so that the
 * destructor frees that same entry.
 */
#include "tests/terminal/terminfo_entry.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <stdexcept>

TerminfoEntry::TerminfoEntry(const std::string& name) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int error = 0;
  // Given a place for the error, setupterm returns a failure here instead of printing a message
  // and exiting.
  int status = setupterm(name.c_str(), fd, &error);
  ::close(fd);
  if (status != OK) throw std::runtime_error("terminfo does not know " + name);
  entry_ = cur_term;
}

TerminfoEntry::~TerminfoEntry() {
  del_curterm(entry_);
}

#include "platform/terminal/editor_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string editorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* editor = std::getenv(name);
    if (editor != nullptr && *editor != '\0') return editor;
  }
  return "vi";
}

}  // namespace

int runEditor(const std::string& path, int line) {
  // The path and the line go as the shell's own arguments, never into its command text.
  std::string command = editorCommand() + " \"$@\"";
  // Appended, not added to a literal: GCC 12 at -O3 takes "+" + std::string&& for an
  // overlapping copy.
  std::string at(1, '+');
  at += std::to_string(line);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", at.c_str(), path.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// mervalo: turns a text file into a self-displaying DOS executable, and shows such
// documents on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/verbs.h"

namespace {

constexpr const char* kUsage = R"(usage: mervalo <verb> [arguments]

Turns a plain text file into one small DOS executable that shows it full-screen in
80 x 25 text mode, and shows such documents here without DOS.

verbs:
  build INPUT -o OUTPUT [--title TEXT] [--cp437] [--transliterate]
        [--text]
        make the executable OUTPUT from the text file INPUT
  view FILE [--watch] [--bright-backgrounds] [--lpt1 COMMAND] [--lpt2 COMMAND]
       [--title TEXT] [--cp437] [--transliterate] [--text]
        read FILE in this terminal, with the viewer the executable carries;
        with --watch, again whenever FILE changes
  screen FILE [--keys SCRIPT] [--attrs] [--png OUT.png] [--html OUT.html]
         [--files DIR] [--lpt1 COMMAND] [--lpt2 COMMAND] [--title TEXT] [--cp437]
         [--transliterate] [--text]
        run the viewer on FILE without a terminal, type SCRIPT, and print the
        final screen, or draw it as a picture or a web page
  html FILE -o PAGE [--bright-backgrounds] [--title TEXT] [--cp437]
        write PAGE, one self-contained web page that shows FILE with the same
        viewer, compiled for WebAssembly
  extract FILE.EXE [-o OUTPUT] [--cp437]
        write the document an executable carries as a text file again
  info FILE [--json]
        the title, size, room left, bookmarks, colours and longest line
  check FILE.txt
        the document's problems, as FILE:LINE:COLUMN: warning: lines
  help  this text

FILE is an executable made by build, or a text file, converted exactly as build
converts it; - reads it from standard input. Run 'mervalo <verb> --help' for the details of a verb.
)";

}  // namespace

void reportError(const std::string& message) {
  // One "mervalo: " a line, so that every line of a list of problems says who speaks.
  std::string lines = "mervalo: ";
  for (char c : message) lines += c == '\n' ? std::string("\nmervalo: ") : std::string(1, c);
  lines += '\n';
  std::fwrite(lines.data(), 1, lines.size(), stderr);
}

namespace {

// What a verb printed must have reached standard output whole: a full disk or a closed pipe
// is a failure, not a success.
int flushedStandardOutput(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  if (flushed && !std::ferror(stdout)) return status;
  reportError(std::string("standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitFailure;
}

int runVerb(const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "help" || verb == "--help" || verb == "-h") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (verb == "build") return runBuild(args);
  if (verb == "check") return runCheck(args);
  if (verb == "extract") return runExtract(args);
  if (verb == "info") return runInfo(args);
  if (verb == "screen") return runScreen(args);
  if (verb == "html") return runHtml(args);
  if (verb == "view") return runView(args);
  reportError("unknown verb '" + verb + "' (try 'mervalo help')");
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::string verb = args.front();
  args.erase(args.begin());
  return flushedStandardOutput(runVerb(verb, args));
}

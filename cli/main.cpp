// mervalo: turns a text file into a self-displaying DOS executable, and shows such
// documents on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/option_table.h"
#include "cli/verbs.h"

namespace {

// What a verb printed must have reached standard output whole: a full disk or a closed pipe
// is a failure, not a success.
// Why a write of the help texts to standard output failed, kept for the end: a text longer
// than the stream's buffer fails in the write itself, and the flush at the end then finds
// only the stream's error flag.
int helpWriteError = 0;

void writeHelp(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) == EOF && helpWriteError == 0) helpWriteError = errno;
}

int flushedStandardOutput(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno != 0 ? errno : helpWriteError;
  if (flushed && !std::ferror(stdout)) return status;
  reportError(std::string("standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitFailure;
}

std::vector<std::string> verbNamesList() {
  std::vector<std::string> names = {"help"};
  for (const VerbRow& verb : verbTable()) names.emplace_back(verb.name);
  return names;
}

int unknownVerb(const std::string& verb) {
  std::string message = "unknown verb '" + verb + "'";
  if (std::optional<std::string> near = nearestName(verb, verbNamesList())) {
    message += " (did you mean '" + *near + "'?)";
  } else {
    message += " (try 'mervalo help')";
  }
  reportError(message);
  return kExitUsage;
}

int help(const std::vector<std::string>& args) {
  if (args.empty()) {
    writeHelp(commandHelp());
    return kExitOk;
  }
  const VerbRow* verb = findVerb(args.front());
  if (!verb || args.size() > 1) {
    if (!verb) return unknownVerb(args.front());
    reportError("help: give one VERB (see 'mervalo help')");
    return kExitUsage;
  }
  writeHelp(verbHelp(*verb));
  return kExitOk;
}

int runVerb(const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "help" || verb == kHelpOption || verb == kHelpAlias) return help(args);
  if (verb == "--version") {
    std::printf("mervalo %.*s\n", static_cast<int>(toolVersion().size()), toolVersion().data());
    return kExitOk;
  }
  const VerbRow* row = findVerb(verb);
  if (!row) return unknownVerb(verb);
  return reportingErrors(row->name, [&] {
    ParsedArguments arguments(*row, args);
    if (arguments.helpAsked()) {
      writeHelp(verbHelp(*row));
      return kExitOk;
    }
    return row->run(arguments);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(commandUsage().c_str(), stderr);
    return kExitUsage;
  }
  std::string verb = args.front();
  args.erase(args.begin());
  return flushedStandardOutput(runVerb(verb, args));
}

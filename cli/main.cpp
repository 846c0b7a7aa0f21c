// mervalo: turns a text file into a self-displaying DOS executable, and shows such
// documents on the host.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/option_table.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"

namespace {

// What a verb printed must have reached standard output whole: a full disk or a closed pipe
// is a failure, not a success, and said once, here or where the verb wrote.
int flushedStandardOutput(int status) {
  if (standardOutputFailed()) return kExitOutputFailed;
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  if (flushed && !std::ferror(stdout)) return status;
  reportError(std::string("standard output: ") +
              (error != 0 ? std::strerror(error) : "write error"));
  return kExitOutputFailed;
}

// Help and the version go out as every verb's output does.
int printed(const std::string& text) {
  try {
    writeStandardOutput(text);
  } catch (const OutputFailure& error) {
    reportError(error.what());
    return kExitOutputFailed;
  }
  return kExitOk;
}

// "help" is added by hand because runVerb handles it apart from the verb table; this lets a
// mistyped "hlep" find it.
std::vector<std::string> verbNamesList() {
  std::vector<std::string> names = {"help"};
  for (const VerbRow& verb : verbTable()) names.emplace_back(verb.name);
  return names;
}

// Whether `typed` is an option the way version is asked for elsewhere: -v, -V, --vers.
bool asksForVersion(const std::string& typed) {
  std::string bare = typed.substr(std::min(typed.find_first_not_of('-'), typed.size()));
  if (typed.empty() || typed[0] != '-' || bare.empty()) return false;
  std::string_view version = "version";
  for (size_t k = 0; k < bare.size(); ++k) {
    if (k >= version.size() || std::tolower(static_cast<unsigned char>(bare[k])) != version[k]) {
      return false;
    }
  }
  return true;
}

int unknownVerb(const std::string& verb) {
  if (asksForVersion(verb)) {
    reportError("unknown option '" + verb + "' (did you mean '--version'?)");
    return kExitUsage;
  }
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
  if (args.empty()) return printed(commandHelp());
  const VerbRow* verb = findVerb(args.front());
  if (!verb || args.size() > 1) {
    if (!verb) return unknownVerb(args.front());
    reportError("help: give one VERB (see 'mervalo help')");
    return kExitUsage;
  }
  return printed(verbHelp(*verb));
}

int runVerb(const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "help" || verb == kHelpOption || verb == kHelpAlias) return help(args);
  if (verb == "--version") {
    return printed("mervalo " + std::string(toolVersion()) + "\n");
  }
  const VerbRow* row = findVerb(verb);
  if (!row) return unknownVerb(verb);
  return reportingErrors(row->name, [&] {
    ParsedArguments arguments(*row, args);
    if (arguments.helpAsked()) {
      writeStandardOutput(verbHelp(*row));
      return kExitOk;
    }
    return row->run(arguments);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // A bare command is a usage error, so its text goes to standard error.
    std::fputs(commandUsage().c_str(), stderr);
    return kExitUsage;
  }
  std::string verb = args.front();
  args.erase(args.begin());
  // The flush comes after the verb is done, and its failure replaces the verb's own status.
  return flushedStandardOutput(runVerb(verb, args));
}

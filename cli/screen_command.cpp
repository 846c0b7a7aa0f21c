#include <cstdio>

#include "cli/arguments.h"
#include "cli/scripted_run.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"
#include "platform/host/screen_text.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo screen FILE [--keys SCRIPT] [--waiting] [--attrs] [--title TEXT]
                     [--cp437]

Runs the viewer on FILE with no terminal: types the keys of SCRIPT, then Esc
until the viewer ends, and prints the final screen as 25 lines of text.

  --keys SCRIPT   the keys to type; @PATH reads the script from a file
  --waiting       print the screen the viewer was waiting on when the script
                  ran out (a prompt with its field open, say), not the one the
                  Escs that end it leave
  --attrs         also print 25 lines of 80 two-digit hex attributes and a
                  last line with the cursor as ROW COL
  --title TEXT, --cp437
                  as for build, when FILE is a text file

A script names keys, separated by spaces:
  Down PgDn F3 Enter Esc Ctrl+C Shift+F1 Num8   keys by name
  "some text"                                   typed character by character
  N 3 ;                                         one character, typed
  0x3B00                                        a BIOS key word, in hex
  Right*51                                      repeated
  # a comment, to the end of the line
)";

std::string scriptText(const std::string& argument) {
  if (argument.empty() || argument[0] != '@') return argument;
  std::vector<uint8_t> bytes = readWholeFile(argument.substr(1));
  return std::string(bytes.begin(), bytes.end());
}

int screen(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"--keys", true},
                             {"--attrs", false},
                             {"--waiting", false},
                             {"--title", true},
                             {"--cp437", false},
                             {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE");
  const std::string& path = arguments.operands().front();
  std::vector<uint16_t> keys = parseKeyScript(scriptText(arguments.value("--keys").value_or("")));
  HostMachine machine;
  machine.titleField = loadDocumentFile(path, documentOptions(arguments), machine.segment);
  MemoryFileSink files;
  machine.files = &files;
  ScriptedRun run = runScripted(machine, std::move(keys));
  const CellScreen& shown = arguments.has("--waiting") ? run.lastSeen() : run.endScreen;
  std::fputs(screenDump(shown, arguments.has("--attrs")).c_str(), stdout);
  return kExitOk;
}

}  // namespace

int runScreen(const std::vector<std::string>& args) {
  return reportingErrors("screen", screen, args);
}

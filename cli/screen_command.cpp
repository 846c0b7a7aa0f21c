#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "cli/arguments.h"
#include "cli/output_file.h"
#include "cli/screen_picture.h"
#include "cli/scripted_run.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/disk_files.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"
#include "platform/host/screen_text.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo screen FILE [--keys SCRIPT] [--waiting] [--attrs] [--png OUT.png]
                     [--html OUT.html] [--bright-backgrounds] [--files DIR]
                     [--lpt1 COMMAND] [--lpt2 COMMAND] [--title TEXT] [--cp437]
                     [--transliterate] [--text]

Runs the viewer on FILE with no terminal: types the keys of SCRIPT, then Esc
until the viewer ends, and prints the final screen as 25 lines of text, or
draws it as a picture or a web page.

  --keys SCRIPT   the keys to type; @PATH reads the script from a file
  --waiting       print the screen the viewer was waiting on when the script
                  ran out (a prompt with its field open, say), not the one the
                  Escs that end it leave
  --attrs         also print 25 lines of 80 two-digit hex attributes and a
                  last line with the cursor as ROW COL
  --png OUT.png   draw the screen as the PC shows it instead: 640 x 400
                  pixels, 8 x 16 a cell, the 16 colours of its text mode, the
                  console font of Debian's console-data, and blinking text in
                  its "on" phase
  --html OUT.html write the screen as a web page instead: the same characters
                  and colours as text, with no scripts and nothing from
                  elsewhere
  --bright-backgrounds
                  show bit 7 of a colour as a bright background in the
                  picture or page (default: as blinking, as the PC starts)
  --files DIR     the directory that the names T writes to are relative to
                  (default: the current one)
  --lpt1 COMMAND, --lpt2 COMMAND
                  what T runs to print to LPT1 (or PRN) and to LPT2, the
                  document text on its standard input: a program and its
                  arguments, split at spaces and run without a shell
                  (default: lp)
  --title TEXT, --cp437, --transliterate, --text
                  as for build, when FILE is a text file

FILE - reads the document from standard input, titled "stdin" unless --title
says otherwise.

A script names keys, separated by spaces:
  Down PgDn F3 Enter Esc Ctrl+C Shift+F1 Num8   keys by name
  "some text"                                   typed character by character
  N 3 ;                                         one character, typed
  0x3B00                                        a BIOS key word, in hex
  Right*51                                      repeated
  # a comment, to the end of the line
A script types at most 65536 keys.

T writes files and prints as under 'mervalo view' (see 'mervalo view --help');
what it could not write is said on stderr.
)";

// The keys of --keys: the script itself, or @PATH for a script in a file. Errors in the
// script name where it came from.
std::vector<uint16_t> scriptKeys(const std::string& argument) {
  if (argument.empty() || argument[0] != '@') {
    try {
      return parseKeyScript(argument);
    } catch (const KeyScriptError& error) {
      throw KeyScriptError(std::string("--keys: ") + error.what());
    }
  }
  std::string path = argument.substr(1);
  if (path.empty()) throw UsageError("--keys @: name the file that holds the script after @");
  std::vector<uint8_t> bytes = readFileLimited(path, kMaxScriptBytes, "a key script");
  try {
    return parseKeyScript(std::string(bytes.begin(), bytes.end()));
  } catch (const KeyScriptError& error) {
    throw KeyScriptError("--keys @" + path + ": " + error.what());
  }
}

// The directory of --files, which must be one; empty for the current directory.
std::string filesDirectory(const Arguments& arguments) {
  std::optional<std::string> directory = arguments.value("--files");
  if (!directory) return "";
  struct stat status;
  if (::stat(directory->c_str(), &status) != 0) {
    throw std::runtime_error("--files " + *directory + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    throw std::runtime_error("--files " + *directory + ": not a directory");
  }
  return *directory;
}

void writePictures(const Arguments& arguments, const CellScreen& shown) {
  HighBit highBit =
      arguments.has("--bright-backgrounds") ? HighBit::brightBackground : HighBit::blink;
  if (std::optional<std::string> png = arguments.value("--png")) {
    writeFileAtomically(*png, screenPng(shown, loadConsoleFont(), highBit));
  }
  if (std::optional<std::string> html = arguments.value("--html")) {
    std::string page = screenHtml(shown, highBit);
    writeFileAtomically(*html, {reinterpret_cast<const uint8_t*>(page.data()), page.size()});
  }
}

int screen(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"--keys", true},
                             {"--attrs", false},
                             {"--waiting", false},
                             {"--files", true},
                             {"--lpt1", true},
                             {"--lpt2", true},
                             {"--png", true},
                             {"--html", true},
                             {"--bright-backgrounds", false},
                             {"--title", true},
                             {"--cp437", false},
                             {"--transliterate", false},
                             {"--text", false},
                             {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE");
  const std::string& path = arguments.operands().front();
  std::vector<uint16_t> keys = scriptKeys(arguments.value("--keys").value_or(""));
  HostMachine machine;
  loadDocumentOperand(path, documentOptions(arguments), machine);
  DiskFileSink files = hostFiles(arguments, filesDirectory(arguments));
  machine.files = &files;
  ScriptedRun run = runScripted(machine, std::move(keys));
  const CellScreen& shown = arguments.has("--waiting") ? run.lastSeen() : run.endScreen;
  if (arguments.has("--png") || arguments.has("--html")) {
    writePictures(arguments, shown);
  } else {
    writeStandardOutput(screenDump(shown, arguments.has("--attrs")));
  }
  reportWriteFailures("screen", files);
  return kExitOk;
}

}  // namespace

int runScreen(const std::vector<std::string>& args) {
  return reportingErrors("screen", screen, args);
}

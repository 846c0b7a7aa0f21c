#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/screen_picture.h"
#include "cli/scripted_run.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/open_document.h"
#include "platform/host/disk_files.h"
#include "platform/host/file_reading.h"
#include "platform/host/key_script.h"
#include "platform/host/machine.h"
#include "platform/host/screen_text.h"
#include "platform/host/system_error.h"

namespace {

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
std::string filesDirectory(const ParsedArguments& arguments) {
  std::optional<std::string> directory = arguments.value(Option::files);
  if (!directory) return "";
  struct stat status;
  if (::stat(directory->c_str(), &status) != 0) {
    throw systemError("--files " + *directory);
  }
  if (!S_ISDIR(status.st_mode)) {
    throw std::runtime_error("--files " + *directory + ": not a directory");
  }
  return *directory;
}

void writePictures(const ParsedArguments& arguments, const CellScreen& shown,
                   const DocumentInput& input, ViewerKind viewer) {
  HighBit highBit =
      viewer == ViewerKind::brightBackgrounds ? HighBit::brightBackground : HighBit::blink;
  if (std::optional<std::string> png = arguments.value(Option::png)) {
    writeOutput(*png, screenPng(shown, loadConsoleFont(), highBit), input);
  }
  if (std::optional<std::string> html = arguments.value(Option::html)) {
    writeOutput(*html, screenHtml(shown, highBit), input);
  }
}

}  // namespace

int runScreen(const ParsedArguments& arguments) {
  const std::string& path = arguments.operands().front();
  std::vector<uint16_t> keys = scriptKeys(arguments.value(Option::keys).value_or(""));
  HostMachine machine;
  DocumentOptions options = documentOptions(arguments);
  DocumentInput input = readDocumentOperand(path);
  OpenedDocument document = openDocument(input.bytes, input.name, options);
  machine.titleField = loadDocument(document, machine.segment);
  DiskFileSink files = hostFiles(arguments, filesDirectory(arguments));
  machine.files = &files;
  ScriptedRun run = runScripted(machine, std::move(keys));
  const CellScreen& shown = arguments.has(Option::waiting) ? run.lastSeen() : run.endScreen;
  if (arguments.has(Option::png) || arguments.has(Option::html)) {
    writePictures(arguments, shown, input, document.viewer);
  } else {
    writeStandardOutput(screenDump(shown, arguments.has(Option::attrs)));
  }
  reportWriteFailures("screen", files);
  return kExitOk;
}

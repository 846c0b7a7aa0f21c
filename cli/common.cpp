#include <exception>

#include "cli/arguments.h"
#include "cli/verbs.h"
#include "converter/document_file.h"
#include "platform/host/key_script.h"

DocumentOptions documentOptions(const Arguments& arguments) {
  DocumentOptions options;
  if (arguments.has("--cp437")) options.encoding = InputEncoding::cp437;
  options.title = arguments.value("--title");
  return options;
}

int reportingErrors(const char* verb, int (*body)(const std::vector<std::string>&),
                    const std::vector<std::string>& args) {
  try {
    return body(args);
  } catch (const UsageError& error) {
    reportError(std::string(verb) + ": " + error.what() + " (see 'mervalo " + verb + " --help')");
    return kExitUsage;
  } catch (const KeyScriptError& error) {
    reportError(std::string("--keys: ") + error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    reportError(error.what());
    return kExitFailure;
  }
}

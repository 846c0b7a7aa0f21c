#include "cli/verbs.h"

int runView(const std::vector<std::string>&) {
  reportError("view: the terminal viewer is not built yet; use 'mervalo screen'");
  return kExitFailure;
}

/*
 * Loads a converted text into a host machine and attaches it, so that a test can call viewer
 * functions without running the viewer.
 */
#include "tests/support/document_machine.h"

#include "converter/loader.h"
#include "platform/host/screen_text.h"
#include "tests/support/runs.h"
#include "viewer/state.h"

DocumentMachine::DocumentMachine(const std::string& text, std::vector<uint16_t> keys)
    : keys_(std::move(keys)) {
  machine_->titleField = loadExecutable(executableFor(text), machine_->segment);
  machine_->keys = &keys_;
  machine_->files = &files_;
  // resetViewer is given no machine, so the attachment has to be in place before it is called.
  attached_.emplace(*machine_);
  resetViewer();
}

std::string DocumentMachine::rowText(int row) const {
  std::string text = screenRowText(machine_->screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "Line " + std::to_string(n) + "\n";
  return text;
}

// `mervalo view --watch`: the viewer in the terminal, reading its text file again whenever
// it changes on disk.
#pragma once

#include <string>

#include "converter/document_file.h"
#include "platform/host/machine.h"
#include "platform/terminal/terminal_view.h"

// Shows `path` until Esc. After each change the document is loaded afresh and shown where
// the user was (the same top line and column offset, where the new text still has them);
// while it does not build, the error takes the page's place. Throws TerminalError, or
// std::runtime_error when the file's directory cannot be watched. T writes to `files`.
void viewWatching(const std::string& path, const DocumentOptions& options,
                  const TerminalViewOptions& terminal, FileSink& files);

// `mervalo view --watch`: the viewer in the terminal, reading its text file again whenever
// it changes on disk.
#pragma once

#include <string>

#include "converter/open_document.h"
#include "platform/host/machine.h"
#include "platform/terminal/terminal_view.h"

// Shows `path` until Esc. A change is read once it has settled (a file written piece by
// piece is read whole), and never while a prompt is open: then as soon as the viewer waits
// for a command again. The viewer goes on where it was, with what was typed into its
// prompts (the search text, the file name, the line number, insert mode), and shows the
// place the reader chose as far as the new text has it, coming back to it when the text
// grows back. While the file does not build, the error takes the page's place. Bit 7 of a
// colour shows as the viewer the file first opened with shows it. A FIFO or
// anything else that is no regular file is not read. Throws TerminalError, or
// std::runtime_error for an empty name, a name that is no regular file, or a file whose
// directory cannot be watched. T writes to `files`.
void viewWatching(const std::string& path, const DocumentOptions& options,
                  const TerminalViewOptions& terminal, FileSink& files);

// The print commands that stand in for the printer ports on the host.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/waiting.h"

// A program and its arguments, run without a shell.
using PrintCommand = std::vector<std::string>;

// The words of `text`, split at spaces and tabs: a print command as an option gives it.
PrintCommand splitCommand(const std::string& text);

// Runs `command` with `text` on its standard input and its output going nowhere, in a
// process group of its own, and waits for it to end. Nothing when it ran and succeeded;
// otherwise why not: it could not be run, or failed (with the first line it wrote to its
// standard error, of which no more is kept), or was ended because the user gave up waiting
// (Esc, where `watch` offers it) or a terminating signal came; the command and everything
// in its group are then ended too, so that nothing is left running behind the viewer.
std::optional<std::string> runPrintCommand(const PrintCommand& command,
                                           std::span<const uint8_t> text, const std::string& port,
                                           WaitWatch* watch);

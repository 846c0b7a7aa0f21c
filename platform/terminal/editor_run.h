// The reader's editor, run on a file from the viewer (less's v).
#pragma once

#include <string>

// Runs $VISUAL, else $EDITOR, else vi, through sh (so that an editor given with its
// options works), as `EDITOR +LINE PATH`, on the terminal as the shell would, and waits for
// it to end. Returns its exit status, or -1 when it could not be started.
int runEditor(const std::string& path, int line);

// Opening a path that must stay beneath a directory, for the host's stand-in for a DOS drive:
// every part of the path, the links in it and their ".." included, is resolved inside that
// directory, so that no name swapped for a link meanwhile can lead a write out of it.
#pragma once

#include <string>

// Opens `path`, relative to the directory open on `root`, with open's `flags` (O_CLOEXEC
// is added); an empty path is the directory itself. Symbolic links are followed as long as
// they stay beneath it. -1 with errno set where it cannot: EXDEV for a link or ".." that
// would lead out (every absolute link does), ELOOP past 40 links, otherwise as open says.
// The kernel resolves it (openat2's RESOLVE_BENEATH); where it cannot (Linux before 5.6, or
// a sandbox that forbids the call), walkBeneath does.
int openBeneath(int root, const std::string& path, int flags);

// The same, resolved here, one part at a time: each directory is opened from the one before
// it without following a link, and a link's text is read from the link itself and taken
// part by part in its place, ".." going back up the directories opened, never above `root`.
int walkBeneath(int root, const std::string& path, int flags);

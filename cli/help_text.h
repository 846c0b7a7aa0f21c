// What the mervalo command says of itself, made from the option table: the usage lines,
// `mervalo help`, every VERB --help, the man page and the bash completion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

// "usage: mervalo build FILE -o OUTPUT [--title TEXT] ...", wrapped at 80 columns.
std::string verbUsage(const VerbRow& verb);

// VERB --help: its usage, what it does, each option it takes, and its details.
std::string verbHelp(const VerbRow& verb);

// `mervalo help`: the command's usage, every verb with its usage and summary, and every
// option with the verbs that take it.
std::string commandHelp();

// The short form for a bare `mervalo`: the usage and the verbs.
std::string commandUsage();

// The words of `text`, split at spaces and line ends.
std::vector<std::string_view> words(std::string_view text);

// `text`, its paragraphs wrapped at `width` columns, every line after the first indented by
// `indent` spaces; the first begins at column `start`.
std::string wrapped(std::string_view text, size_t width, size_t indent, size_t start = 0);

// The documents installed beside the mervalo command, made from its option table like its
// --help: the man page and the bash completion.
#pragma once

#include <string>

// mervalo(1), in the man macros: every verb with its usage, description and options, every
// option with the verbs that take it, the keys, key scripts and the exit statuses.
std::string manPage();

// A bash completion script: the verbs, each verb's options, the words of an option that
// takes one of a few, directories where one is asked for, and files everywhere else.
std::string bashCompletion();

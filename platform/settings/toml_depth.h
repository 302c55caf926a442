// A look at a TOML text before the TOML library reads it: the library
// follows a dotted key, a table header and nested arrays and inline tables
// by recursion, so a key of tens of thousands of parts, or brackets nested
// as deep, would run it out of stack. No settings file needs more than a
// few parts to a key or a few levels of nesting; a text with more is
// refused here, at the place where the limit is passed.
#pragma once

#include <string>

// The most parts of a key ("a.b.c" has three, a table header's key too),
// and the most arrays and inline tables open inside one another.
constexpr int TOML_LONGEST_KEY = 32;
constexpr int TOML_DEEPEST_NESTING = 32;

struct TomlDepthProblem {
    int line = 0, column = 0;  // from 1; line 0: none
    std::string what;          // "a key of more than 32 parts", ...
};

// The first place where the text passes either limit; line 0 when it
// passes neither. Strings (basic, literal and their multi-line forms) and
// comments are read as TOML reads them, so that a dot or a bracket inside
// one counts for nothing. The look is no check of the rest of the grammar:
// what is not TOML for other reasons is left for the library to name.
TomlDepthProblem tomlDepthProblem(const std::string& text);

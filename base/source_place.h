// A place in the source: the file and line of a call. The two built-ins,
// given as default arguments, are evaluated where the call is written, so a
// function taking `SourcePlace where = SourcePlace::here()` learns its
// caller's place. Both compilers of the build know them.
#pragma once

struct SourcePlace {
    const char* file;
    unsigned line;
    static constexpr SourcePlace here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// The page's files, part of the program: the build turns platform/web/page/
// into a C++ source (cmake/embed_files.cmake), so the installed binary
// needs nothing beside it.
#pragma once

#include <cstddef>
#include <string>

struct WebAsset {
    const char* path;  // "/index.html"
    const char* type;  // its Content-Type
    const unsigned char* data;
    size_t size;
};

// The file served at `path`; nullptr for none.
const WebAsset* findWebAsset(const std::string& path);

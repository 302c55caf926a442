#pragma once

#include <string>

// A directory search for the name with the attribute mask 23h: normal,
// read-only, hidden and archive files are found; directories and system
// files are not.
bool FileExists(const std::string& name);

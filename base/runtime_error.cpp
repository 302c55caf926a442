#include "base/runtime_error.h"

#include <string_view>

RuntimeError::RuntimeError(int number_, uint32_t location_, int port_)
    : std::runtime_error("run-time error " + std::to_string(number_)),
      number(number_),
      location(location_),
      port(port_) {}

uint32_t errorLocation(const SourcePlace& where) {
    std::string_view file = where.file;
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    uint32_t hash = 2166136261u;
    for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return (hash % 9000u + 1000u) * 10000u + where.line % 10000u;
}

void raiseError(int number, const SourcePlace& where) { throw RuntimeError(number, errorLocation(where)); }

void raisePortError(int number, int port, const SourcePlace& where) {
    throw RuntimeError(number, errorLocation(where), port);
}

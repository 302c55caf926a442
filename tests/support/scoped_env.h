// Environment variables changed for the scope of a test: every variable set
// or unset through it is put back as it was before (its value, or unset)
// when it goes, so no test leaves its settings to the next one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    // Each name once, with what it held before the first change.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

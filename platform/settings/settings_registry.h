// The one table of korvel.conf's settings: each setting's section, key,
// kind, limits, environment variable and a line of help, with the field of
// KorvelConf it fills. Reading the file, the environment and --settings all
// go by it, so a setting exists in all three or in none.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/settings/korvel_conf.h"

enum class SettingKind {
    TEXT,    // a string, which `check` may refuse
    FLAG,    // true or false
    NUMBER,  // a whole number from `minimum` to `maximum`
    CHOICE,  // one of the strings in `choices`
};

using SettingValue = std::variant<std::string, bool, long long>;

struct SettingEntry {
    std::string section;
    std::string key;
    SettingKind kind = SettingKind::TEXT;
    std::string help;         // one line: what the setting does
    std::string environment;  // the variable that wins over the file; "" for none
    long long minimum = 0, maximum = 0;
    std::vector<std::string> choices;
    std::function<SettingValue(const KorvelConf&)> get;
    std::function<void(KorvelConf&, const SettingValue&)> set;
    // TEXT and CHOICE: why a value cannot be used, "" when it can.
    std::function<std::string(const std::string&)> check;

    std::string name() const { return "[" + section + "] " + key; }
};

// Every setting, in the order --settings and the documentation give them.
const std::vector<SettingEntry>& settingEntries();
// The entry of section and key; nullptr for none.
const SettingEntry* findSetting(const std::string& section, const std::string& key);
// A value as TOML writes it: a quoted string, true or false, a number.
std::string tomlValueText(const SettingValue& value);

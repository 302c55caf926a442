// What can be told of korvel.conf's settings without acting on them: the
// setting a mistyped key most likely meant, and what korvel --settings finds
// wrong with the settings in force by looking at the machine (a file that
// is not there, a command that is no program, a broker's host that holds a
// port). Nothing here opens a port, starts a command or connects.
#pragma once

#include <string>
#include <vector>

#include "platform/settings/korvel_conf.h"

// The key of the settings' table an unknown key most likely means, "" for
// none near enough: a key of its own section as "caller-id", one of another
// section as "[mqtt] host". Case, '_' for '-', a few letters typed wrong or
// a word left off the end ("password" for "password-file") are forgiven.
// `section` is "" for a key outside every section.
std::string likelySetting(const std::string& section, const std::string& key);
// The section an unknown one most likely means, as "[mqtt]"; "" for none.
std::string likelySection(const std::string& section);

// Each setting in force that the machine shows to be wrong, as one line:
// "korvel: WHERE: warning: [SECTION] KEY ...: what is wrong; the fix".
// Only settings that a file or the environment set are looked at; a
// relative name is looked for from the current directory, as the program
// looks for it. `environment` gives PATH, for a command named without a
// directory.
std::vector<std::string> settingsWarnings(const LoadedConf& loaded, Environment environment);

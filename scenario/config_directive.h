// A scenario's `config` directive: a configuration file named by the lines
// that differ from the defaults.
#pragma once

#include <string>
#include <vector>

// The 66 lines of the default configuration (scenario/default_config.h)
// with the block's lines put in, without line ends. In the block:
//   KEY=TEXT      the line whose key is KEY becomes this line, as written
//   HEADING       a heading of the file (FORWARD SCHEDULE/NUMBERS, ...): the
//                 rows after it are named by label
//   LABEL=TEXT    the row LABEL under the last heading becomes TEXT: Sun to
//                 Sat in a schedule, LL, SS and SL among the cadences
// Blank lines and lines starting with # are passed by. firstLine is where
// the block's first line stands in the scenario file; a bad line or a line
// of the file named twice is a ScenarioError there.
std::vector<std::string> configurationLines(const std::vector<std::string>& block, int firstLine);

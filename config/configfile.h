// The configuration file: 66 lines in a fixed order, read positionally.
#pragma once

#include <string>

void writeConfigFile(const std::string& fileName);
void readConfigFile(const std::string& fileName);

#include "config/config_record.h"

ConfigRecord configRecord;

// The names the program knows the members by.
Settings& settings = configRecord.settings;
StartupOptions& startupOptions = configRecord.startupOptions;

void resetConfigRecord() { configRecord = ConfigRecord{}; }

#include "config/settings.h"

void setDefaultSettings() { settings = Settings{}; }

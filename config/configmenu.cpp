#include "config/configmenu.h"

#include "shell/errors.h"

// The menu's items are not built yet: Configure comes straight back.
void configMenu() { ErrorContext = "configure"; }

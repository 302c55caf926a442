#include "setup/screen_colours.h"

#include "config/settings.h"
#include "ui/screen.h"

int screenAttribute() { return colourAttr(settings.foregroundColor, settings.backgroundColor); }
int reverseAttribute() { return colourAttr(settings.backgroundColor, settings.foregroundColor); }

// The attributes of the configured screen colours, read from the settings
// each time, so a colour changed in the configuration menu shows at once.
#pragma once

// The configured foreground on the configured background.
int screenAttribute();
// The reverse: fields being edited and the flash of a clicked item.
int reverseAttribute();

#include "monitor/command_result.h"

#include "config/settings.h"
#include "modem/caller_display.h"
#include "ui/screen.h"

void showCommandResult(const std::string& text) {
    constexpr int ROW = 23, COL = 4, WIDTH = 74;
    std::string shown = callerTextForScreen(text, WIDTH);
    shown.resize(WIDTH, ' ');
    printAt(ROW, COL, shown, colourAttr(settings.foregroundColor, settings.backgroundColor));
}

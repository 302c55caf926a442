#include "ui/ui_record.h"

UiRecord uiRecord;

// The names the screen code knows the members by.
ButtonTable& buttonTable = uiRecord.buttonTable;
bool& mousePresent = uiRecord.mousePresent;
WindowStack& windowStack = uiRecord.windowStack;
std::string (&titleLines)[MAX_TITLE_LINES + 1] = uiRecord.titleLines;

void resetUiRecord() { uiRecord = UiRecord{}; }

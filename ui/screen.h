// Screen primitives that write straight into video memory, and the titled
// windows with their window stack.
#pragma once

#include <string>

#include "platform/dos.h"

// foreground + 16 x background, and 112 more for foregrounds 16..31 (blink).
int colourAttr(int foreground, int background);

// The colours that clearing the screen and console output use: the
// foreground (16..31 blinks), the background 0..7 and the border.
void setTextColours(int foreground, int background, int border);
void setTextColours(int foreground, int background);  // border unchanged
int textAttribute();
// Blanks the whole screen in the text colours and homes the cursor.
void clearScreen();

// A saved rectangle of cells, row by row.
struct RectBuffer {
    int height = 0, width = 0;
    unsigned char bytes[4000];  // character, attribute, character, ...
};

void printAt(int row, int col, const std::string& text, int attribute);
void centreText(int row, int leftCol, int rightCol, const std::string& text, int attribute);
void fillRect(int row, int col, int height, int width, int ch, int attribute);
void recolourRect(int row, int col, int height, int width, int attribute);
void saveRect(int row, int col, int height, int width, RectBuffer& buffer);
void restoreRect(int row, int col, int height, int width, const RectBuffer& buffer);
// A raised box has its light edges at the top and left, a sunken one at
// the bottom and right.
enum class BoxStyle { SINGLE_RAISED, DOUBLE_RAISED, SINGLE_SUNKEN, DOUBLE_SUNKEN };
// What becomes of the cells inside the frame.
enum class BoxInterior { BLANKED, KEPT };
void drawBox(int row, int col, int height, int width, int attribute, BoxStyle style, BoxInterior interior);
void drawThinFrame(int row, int col, int height, int width, int attribute, bool brightEdges);

// Titled windows.
constexpr int MAX_WINDOWS = 10;
constexpr int MAX_TITLE_LINES = 20;
extern std::string (&titleLines)[MAX_TITLE_LINES + 1];  // in uiRecord; 1..20; the list ends at the first empty line
void openTitleWindow(int row, int col, int attribute, bool animate);
// How a window is revealed or concealed: a double line rolls across it,
// leaving the window (or blanks) behind.
enum class Roll { DOWNWARD, UPWARD, RIGHTWARD, LEFTWARD };
void revealWindow(int level, Roll roll);
void concealWindow(int level, Roll roll);
void setWindowText(int level);
void closeWindow(int level);
int windowLevel();
void resetWindows();  // empties the window stack (program start)

// One level of the window stack: the rectangle including its frame, and
// the text lines already padded to the inner width (width - 2).
struct WindowLevel {
    int topRow = 0, leftCol = 0, height = 0, width = 0;
    int attribute = 0;
    bool revealed = false;
    int lineCount = 0;
    std::string lines[MAX_TITLE_LINES + 1];  // 1..lineCount
};

struct WindowStack {
    int level = 0;                       // the current level, 0 when no window is open
    WindowLevel entry[MAX_WINDOWS + 1];  // 1..10
};

extern WindowStack& windowStack;  // in uiRecord (ui/ui_record.h)

// The reveal speed value: 6000 less the fine-counter time of 5000 empty
// loop passes (in microseconds) / 10, not below 0.
int animationCalibration();

// The DOS screen as the program found it: saved at start, put back on
// every orderly exit.
struct DosScreenSnapshot {
    dos::VideoCell cells[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    int cursorRow = 1, cursorCol = 1;
};
void saveDosScreen();
// Also shows the cursor and hands the terminal back.
void restoreDosScreen();

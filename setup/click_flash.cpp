#include "setup/click_flash.h"

#include "clock/clock.h"
#include "platform/dos.h"
#include "setup/screen_colours.h"
#include "ui/screen.h"

namespace {
constexpr double FLASH_SECONDS = 0.25;

bool isShown(int ch) { return ch > 32 && ch < 179; }  // neither blank, control nor frame
}  // namespace

void textSpan(int row, int& first, int& last) {
    while (first <= last && !isShown(dos::cell(row, first).ch)) ++first;
    while (last >= first && !isShown(dos::cell(row, last).ch)) --last;
    if (first > last) first = 78, last = 79;
}

void flashReverse(int row, int first, int last) {
    // The span is put back as it was: not every cell of it is in the screen
    // colours (the bright port-not-found line, the frame's light edges).
    RectBuffer span;
    saveRect(row, first, 1, last - first + 1, span);
    recolourRect(row, first, 1, last - first + 1, reverseAttribute());
    TickDelay(FLASH_SECONDS);
    restoreRect(row, first, 1, last - first + 1, span);
}

#include "platform/mouse_driver.h"

#include <algorithm>

void MouseDriver::reset(int x, int y) {
    *this = MouseDriver{};
    x_ = x;
    y_ = y;
}

void MouseDriver::show() {
    if (shown_ < 0) shown_++;
}

void MouseDriver::hide() { shown_--; }

void MouseDriver::moveToCell(int row, int col) {
    int x = std::clamp((col - 1) * 8, minX_, maxX_);
    int y = std::clamp((row - 1) * 8, minY_, maxY_);
    motionX_ += x - x_;
    motionY_ += y - y_;
    x_ = x;
    y_ = y;
}

void MouseDriver::press(int button) {
    if (button < 0 || button > 2) return;
    presses_[button]++;
    buttonsDown_ |= 1 << button;
}

void MouseDriver::release(int button) {
    if (button < 0 || button > 2)
        buttonsDown_ = 0;  // a release that names no button lets go of all
    else
        buttonsDown_ &= ~(1 << button);
}

void MouseDriver::state(int& x, int& y, int& buttons) const {
    x = x_;
    y = y_;
    buttons = buttonsDown_;
}

int MouseDriver::takePressCount(int button, int& x, int& y) {
    x = x_;
    y = y_;
    if (button < 0 || button > 2) return 0;
    int n = presses_[button];
    presses_[button] = 0;
    return n;
}

void MouseDriver::limitsX(int minX, int maxX) {
    minX_ = std::min(minX, maxX), maxX_ = std::max(minX, maxX);
    x_ = std::clamp(x_, minX_, maxX_);
}

void MouseDriver::limitsY(int minY, int maxY) {
    minY_ = std::min(minY, maxY), maxY_ = std::max(minY, maxY);
    y_ = std::clamp(y_, minY_, maxY_);
}

void MouseDriver::takeMotion(int& dx, int& dy) {
    dx = motionX_;
    dy = motionY_;
    motionX_ = motionY_ = 0;
}

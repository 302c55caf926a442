// The mouse driver's state, as interrupt 33h keeps it: the pointer in the
// driver's pixel coordinates (8 per text cell) kept within the limits, the
// press counts, the motion counters and the show/hide counter. Both backends
// feed it the pointer's events and answer the driver functions from it.
#pragma once

class MouseDriver {
public:
    void reset(int x, int y);  // function 0: default limits, counts cleared, pointer hidden at (x, y)
    void show();               // function 1: the counter goes up, but never above 0 (shown)
    void hide();               // function 2
    bool visible() const { return shown_ == 0; }

    // Events: the pointer moved to a text cell; a button went down or up
    // (0 left, 1 right, 2 middle).
    void moveToCell(int row, int col);
    void press(int button);
    void release(int button);

    void state(int& x, int& y, int& buttons) const;  // function 3
    int takePressCount(int button, int& x, int& y);  // function 5
    void limitsX(int minX, int maxX);                // function 7
    void limitsY(int minY, int maxY);                // function 8
    void takeMotion(int& dx, int& dy);               // function 0Bh

private:
    int x_ = 0, y_ = 0;
    int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
    int buttonsDown_ = 0;
    int presses_[3] = {0, 0, 0};
    int motionX_ = 0, motionY_ = 0;
    int shown_ = -1;
};

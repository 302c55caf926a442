// The speaker on Linux: the console's tone generator on a virtual
// console, else a square wave through ALSA (when built with it), else
// nothing. A missing sound device is never an error.
#pragma once

#include <memory>

class LinuxSpeaker {
public:
    // consoleFd: the terminal the program runs on, or -1.
    explicit LinuxSpeaker(int consoleFd);
    ~LinuxSpeaker();

    // Starts a tone of that many seconds and returns at once; the caller
    // waits out its length. False when no device can sound it.
    bool play(int frequencyHz, double seconds);
    // Whether any device sounds tones (asked once, then remembered).
    bool audible();

private:
    void probe();
    bool playAlsa(int frequencyHz, double seconds);

    int consoleFd_ = -1;
    bool probed_ = false;
    bool console_ = false;
    struct Alsa;
    std::unique_ptr<Alsa> alsa_;
};

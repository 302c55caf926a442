#include "line/sim_modem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {
// Timings of a Hayes modem on an analogue line, in seconds.
constexpr double DIAL_TONE_DETECT = 1.0;   // to hear a dial tone that is there
constexpr double NO_DIAL_TONE_WAIT = 5.0;  // before giving up on one that is not
constexpr double TONE_DIGIT = 0.1;
constexpr double PULSE = 0.1;      // 10 pulses a second
constexpr double PULSE_GAP = 0.7;  // between pulse digits
constexpr double FLASH_TIME = 0.5;
constexpr double QUIET_ANSWER = 5.0;      // the silence "@" waits for
constexpr double BUSY_DETECT = 2.0;       // a few cadences of busy tone
constexpr double RING_COUNT_RESET = 8.0;  // rings further apart belong to a new call
constexpr size_t MAX_COMMAND_LINE = 255;

long long micros(double seconds) { return std::llround(seconds * 1e6); }
int tenthsSince(long long from, long long to) { return static_cast<int>((to - from + 50000) / 100000); }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the number at text[i] (moving i past it); fallback when there is
// none, -1 when it is above 255.
int readNumber(const std::string& text, size_t& i, int fallback) {
    if (i >= text.size() || !isDigit(text[i])) return fallback;
    int n = 0;
    while (i < text.size() && isDigit(text[i])) {
        n = n * 10 + (text[i++] - '0');
        if (n > 255) n = 256;
    }
    return n > 255 ? -1 : n;
}
}  // namespace

SimModem::SimModem(LineClock& clock, SimLine& line, ModemSetup setup) : clock_(clock), line_(line), setup_(setup) {
    line_.onRingChange([this](bool on) { ringChanged(on); });
    line_.onCallerId([this](const SimCaller& caller) { callerId(caller); });
    reset();
}

// ---- the computer's side ------------------------------------------------------

void SimModem::raiseDtr() {
    dtr_ = true;
    rx_.clear();
}

void SimModem::lowerDtr() {
    flushEcho();
    // Dropping DTR hangs up and ends any call, as a modem set to &D2 does.
    ++generation_;
    calling_ = false;
    hookOn();
    dtr_ = false;
    typed_.clear();
    overflow_ = false;
    rx_.clear();
}

void SimModem::plugIn() {
    if (!unplugged_) return;
    unplugged_ = false;
    ++connection_;
    lowerDtr();
    reset();
}

void SimModem::receive(const std::string& bytes) {
    if (setup_.silent || !dtr_) return;
    for (char c : bytes) {
        if (calling_) {
            // Any character gives up the call; it is not taken as a command.
            abandon();
            continue;
        }
        if (echo_) echoByte(c);
        if (c == '\r') {
            std::string line = std::move(typed_);
            typed_.clear();
            flushEcho();
            execute(line);
        } else if (c == '\b') {
            if (!typed_.empty()) typed_.pop_back();
        } else if (c != '\n') {
            if (typed_.size() < MAX_COMMAND_LINE)
                typed_ += c;
            else
                overflow_ = true;
        }
    }
}

std::string SimModem::take() {
    std::string out;
    out.swap(rx_);
    return out;
}

int SimModem::status() const {
    bool ri = line_.ringIndicator() && !setup_.noRingIndicator;
    return ComPort::MODEM_CTS | ComPort::MODEM_DSR | (ri ? ComPort::MODEM_RI : 0);
}

void SimModem::emit(const std::string& bytes) {
    if (!dtr_) return;
    flushEcho();
    rx_ += bytes;
    if (rx_.size() > ComPort::RECEIVE_LIMIT) rx_.erase(0, rx_.size() - ComPort::RECEIVE_LIMIT);
    note("RX", "\"" + Transcript::escape(bytes) + "\"");
}

// ---- commands ---------------------------------------------------------------------

void SimModem::reset() {
    ++generation_;
    calling_ = false;
    hookOn();
    echo_ = true;
    quiet_ = false;
    x_ = 4;
    std::fill(std::begin(s_), std::end(s_), uint8_t{0});
    s_[2] = 43, s_[3] = 13, s_[4] = 10, s_[5] = 8;
    s_[6] = 2;   // seconds before blind dialling
    s_[7] = 30;  // seconds to wait for carrier
    s_[8] = 2;   // seconds of a comma
    s_[9] = 6, s_[10] = 14, s_[11] = 95, s_[12] = 50;
    lastMethod_ = 'T';
    ringCount_ = 0;
    callerIdMode_ = 0;
    ringReportMask_ = 0;
    ringTimings_ = false;
    ringOffAt_ = -1;
}

void SimModem::execute(const std::string& line) {
    // The modem looks for "AT" (or "at"); a line without it is not a command.
    size_t at = line.find("AT");
    size_t lower = line.find("at");
    if (lower < at) at = lower;
    if (at == std::string::npos) return;
    if (overflow_) {
        overflow_ = false;
        result("ERROR");
        return;
    }
    std::string cmd = line.substr(at + 2);
    size_t i = 0;
    // Commands run left to right; one that fails stops the line with ERROR,
    // and those before it keep their effect.
    while (i < cmd.size()) {
        char c = upper(cmd[i++]);
        int n = 0;
        switch (c) {
        case ' ': break;
        case 'A':  // the rest of the line is not read
            answer();
            return;
        case 'D': dial(cmd.substr(i)); return;
        case 'Z':
            readNumber(cmd, i, 0);
            reset();
            result("OK");
            return;
        case 'E':
        case 'Q':
        case 'H':
            n = readNumber(cmd, i, 0);
            if (n < 0 || n > 1) return result("ERROR");
            if (c == 'E')
                echo_ = n == 1;
            else if (c == 'Q')
                quiet_ = n == 1;
            else if (n == 0)
                hookOn();
            else
                hookOff();
            break;
        case 'X':
            n = readNumber(cmd, i, 0);
            if (n < 0 || n > 4) return result("ERROR");
            x_ = n;
            break;
        case 'V':  // only the verbal result words are modelled
            if (readNumber(cmd, i, 0) != 1) return result("ERROR");
            break;
        case 'L':
        case 'M':  // the speaker: no effect on the line
            n = readNumber(cmd, i, 0);
            if (n < 0 || n > 3) return result("ERROR");
            break;
        case '&':
            if (i >= cmd.size() || !std::isalpha(static_cast<unsigned char>(cmd[i]))) return result("ERROR");
            ++i;
            if (readNumber(cmd, i, 0) < 0) return result("ERROR");
            break;
        case 'S': {
            int reg = readNumber(cmd, i, -2);
            if (reg < 0 || i >= cmd.size()) return result("ERROR");
            if (cmd[i] == '=') {
                ++i;
                int value = readNumber(cmd, i, 0);
                if (value < 0) return result("ERROR");
                s_[reg] = static_cast<uint8_t>(value);
            } else if (cmd[i] == '?') {
                ++i;
                char buf[16];
                std::snprintf(buf, sizeof buf, "\r\n%03d\r\n", s_[reg]);
                send(buf);
            } else {
                return result("ERROR");
            }
            break;
        }
        case '+':
        case '#':
        case '-':
            if (!extended(cmd, --i)) return result("ERROR");
            break;
        default: return result("ERROR");
        }
    }
    result("OK");
}

// The extended commands of caller ID and of the cadence reports, at
// cmd[i] (moving i past it and past a ";" that ends it); false for any
// other, or a value out of range.
bool SimModem::extended(const std::string& cmd, size_t& i) {
    struct Form {
        const char* name;
        int most;  // the largest value
    };
    static constexpr Form FORMS[] = {{"+VCID=", 2}, {"#CID=", 2}, {"-SDR=", 7}, {"+VDR=", 1}};
    for (const auto& form : FORMS) {
        std::string name = form.name;
        std::string given = cmd.substr(i, name.size());
        std::transform(given.begin(), given.end(), given.begin(), upper);
        if (given != name) continue;
        i += name.size();
        int n = readNumber(cmd, i, -1);
        if (n < 0 || n > form.most) return false;
        if (name == "+VDR=") {
            // +VDR=1,n: the second value (the least pause reported, in tenths) is taken and not used.
            if (i < cmd.size() && cmd[i] == ',') {
                ++i;
                if (readNumber(cmd, i, -1) < 0) return false;
            }
            ringTimings_ = n == 1;
        } else if (name == "-SDR=") {
            ringReportMask_ = n;
        } else {
            callerIdMode_ = n;
        }
        if (i < cmd.size() && cmd[i] == ';') ++i;
        return true;
    }
    return false;
}

void SimModem::answer() {
    calling_ = true;
    long long generation = ++generation_;
    flushEcho();
    note("ANSWER");
    hookOff();
    // A voice caller sends no carrier.
    later(s_[7], generation, [this] { endCall("NO CARRIER"); });
}

void SimModem::dial(const std::string& dialString) {
    // What the modem makes of the dial string: the symbols it dials, with
    // the skipped characters ('-', blanks, anything unknown) left out.
    char method = lastMethod_;
    char initial = method;
    std::string steps;
    for (char raw : dialString) {
        char c = upper(raw);
        if (c == 'T' || c == 'P') {
            method = c;
            if (steps.empty())
                initial = c;
            else
                steps += c;
        } else if (isDigit(c) || c == ',' || c == 'W' || c == '@' || c == '!') {
            steps += c;
        } else if (c == '*' || c == '#' || (c >= 'A' && c <= 'D')) {
            if (method == 'T') steps += c;  // no pulses stand for the tone keys
        } else if (c == ';') {
            steps += c;
            break;
        }
    }
    lastMethod_ = method;
    dialText_ = std::string(1, initial) + steps;
    dialSteps_ = steps;
    dialIndex_ = 0;
    method_ = initial;
    calling_ = true;
    long long generation = ++generation_;
    if (offHook_) {  // already on the line: dial at once
        beginDialling(generation);
        return;
    }
    hookOff();
    if (x_ == 2 || x_ == 4) {
        if (line_.dialTone())
            later(DIAL_TONE_DETECT, generation, [this, generation] { beginDialling(generation); });
        else
            later(NO_DIAL_TONE_WAIT, generation, [this] { endCall("NO DIALTONE"); });
    } else {
        later(std::max<int>(s_[6], 2), generation, [this, generation] { beginDialling(generation); });
    }
}

void SimModem::beginDialling(long long generation) {
    flushEcho();
    note("DIAL", dialText_);
    dialStep(generation);
}

void SimModem::dialStep(long long generation) {
    if (generation != generation_) return;
    auto next = [this, generation] { dialStep(generation); };
    if (dialIndex_ >= dialSteps_.size()) {
        // The whole string is dialled: listen for busy, then wait for carrier.
        if (x_ >= 3 && line_.sound() == SimLine::Sound::BUSY)
            later(BUSY_DETECT, generation, [this] { endCall("BUSY"); });
        else
            later(s_[7], generation, [this] { endCall("NO CARRIER"); });
        return;
    }
    char c = dialSteps_[dialIndex_++];
    switch (c) {
    case 'T':
    case 'P':
        method_ = c;
        dialStep(generation);
        return;
    case ',':
        later(s_[8], generation, [this, next] {
            line_.dialled(',');
            next();
        });
        return;
    case 'W':
        if (line_.dialTone())
            later(DIAL_TONE_DETECT, generation, next);
        else
            later(NO_DIAL_TONE_WAIT, generation, [this] { endCall("NO DIALTONE"); });
        return;
    case '@':
        switch (line_.sound()) {
        case SimLine::Sound::QUIET: later(QUIET_ANSWER, generation, next); break;
        case SimLine::Sound::BUSY:
            if (x_ >= 3)
                later(BUSY_DETECT, generation, [this] { endCall("BUSY"); });
            else
                later(s_[7], generation, [this] { endCall("NO ANSWER"); });
            break;
        case SimLine::Sound::TONE: later(s_[7], generation, [this] { endCall("NO ANSWER"); }); break;
        }
        return;
    case '!':
        flushEcho();
        note("FLASH");
        line_.flash();
        later(FLASH_TIME, generation, next);
        return;
    case ';':  // back to command mode, still off hook
        calling_ = false;
        line_.dialEnded();
        result("OK");
        return;
    default: {
        double time = TONE_DIGIT;
        if (method_ == 'P') {
            int pulses = c == '0' ? 10 : c - '0';
            time = pulses * PULSE + PULSE_GAP;
        }
        later(time, generation, [this, c, next] {
            line_.dialled(c);
            next();
        });
        return;
    }
    }
}

void SimModem::endCall(const std::string& word) {
    ++generation_;
    calling_ = false;
    hookOn();
    result(word);
}

void SimModem::abandon() {
    ++generation_;
    calling_ = false;
    hookOn();
    result("NO CARRIER");
}

void SimModem::hookOff() {
    if (offHook_) return;
    flushEcho();
    offHook_ = true;
    note("HOOK", "off");
    line_.seize();
}

void SimModem::hookOn() {
    if (!offHook_) return;
    flushEcho();
    offHook_ = false;
    note("HOOK", "on");
    line_.release();
}

void SimModem::ringChanged(bool on) {
    if (setup_.silent || offHook_) return;
    long long now = clock_.now();
    if (!on) {
        if (dtr_ && ringTimings_ && ringCount_ > 0) result("DRON=" + std::to_string(tenthsSince(lastRing_, now)));
        ringOffAt_ = now;
        return;
    }
    bool newCall = now - lastRing_ > micros(RING_COUNT_RESET);
    if (newCall) ringCount_ = 0;
    lastRing_ = now;
    ++ringCount_;
    if (!dtr_) return;  // with DTR low the modem neither reports nor answers
    if (ringTimings_ && !newCall && ringOffAt_ >= 0) result("DROF=" + std::to_string(tenthsSince(ringOffAt_, now)));
    result(ringWord());
    if (s_[0] > 0 && ringCount_ >= s_[0] && !calling_) answer();
}

// What the modem says for a burst: RING, or the cadence it tells apart as
// S41 (RING A..D) or -SDR (RING 1..3, for the cadences of its mask) asks.
// The cadence is told by the bursts of one ring: one long (A, 1), two
// short (B, 2), a short and a long (C, 3), anything else (D, no digit).
std::string SimModem::ringWord() const {
    const std::vector<double>& onOff = line_.cadence();
    constexpr double SHORT_BURST = 1.0;
    int kind = 3;
    if (onOff.size() == 2)
        kind = 0;
    else if (onOff.size() == 4)
        kind = onOff[2] < SHORT_BURST ? 1 : 2;
    if (s_[41] != 0) return std::string("RING ") + "ABCD"[kind];
    if (kind < 3 && (ringReportMask_ & (1 << kind))) return "RING " + std::to_string(kind + 1);
    return "RING";
}

// The caller ID of a call, in the form enabled, as unsolicited words; a
// formatted report is given only of a message whose checksum is right.
void SimModem::callerId(const SimCaller& caller) {
    if (setup_.silent || !dtr_ || offHook_ || quiet_ || callerIdMode_ == 0) return;
    if (callerIdMode_ == 2) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        std::string hex;
        for (char c : callerIdMessage(caller)) {
            auto b = static_cast<unsigned char>(c);
            hex += HEX[b >> 4];
            hex += HEX[b & 15];
        }
        send("\r\n" + hex + "\r\n");
        return;
    }
    if (caller.garbled) return;
    const char* equals = setup_.compactCallerId ? "=" : " = ";
    std::string text = "\r\n";
    auto field = [&](const char* tag, const std::string& value) { text += tag + (equals + value) + "\r\n"; };
    field("DATE", caller.date);
    field("TIME", caller.time);
    if (caller.withheld != SimCaller::SHOWN)
        field("NMBR", std::string(1, withheldLetter(caller.withheld)));
    else
        field("NMBR", caller.number);
    if (!caller.name.empty()) field("NAME", caller.name);
    send(text + "\r\n");
}

void SimModem::later(double seconds, long long generation, std::function<void()> fn) {
    clock_.at(clock_.now() + micros(seconds), [this, generation, fn = std::move(fn)] {
        if (generation == generation_) fn();
    });
}

// ---- output -----------------------------------------------------------------------

void SimModem::result(const std::string& word) {
    if (!quiet_) send("\r\n" + word + "\r\n");
}

void SimModem::send(const std::string& text) {
    if (setup_.replyDelay <= 0) {
        deliver(text);
        return;
    }
    clock_.at(clock_.now() + micros(setup_.replyDelay), [this, text] { deliver(text); });
}

void SimModem::deliver(const std::string& text) {
    if (!dtr_) return;
    flushEcho();
    rx_ += text;
    if (rx_.size() > ComPort::RECEIVE_LIMIT) rx_.erase(0, rx_.size() - ComPort::RECEIVE_LIMIT);
    note("RX", "\"" + Transcript::escape(text) + "\"");
}

void SimModem::echoByte(char c) {
    rx_ += c;
    if (rx_.size() > ComPort::RECEIVE_LIMIT) rx_.erase(0, rx_.size() - ComPort::RECEIVE_LIMIT);
    if (echoText_.size() < ComPort::RECEIVE_LIMIT) echoText_ += c;
}

void SimModem::flushEcho() {
    if (echoText_.empty()) return;
    std::string text;
    text.swap(echoText_);
    note("RX", "\"" + Transcript::escape(text) + "\"");
}

void SimModem::note(const std::string& kind, const std::string& details) { clock_.note(kind, details); }

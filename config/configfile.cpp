#include "config/configfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "config/dial_text.h"
#include "config/settings.h"
#include "platform/device_retry.h"
#include "platform/dos.h"
#include "text/numbers.h"

namespace {

const char* const SCHEDULE_HEADINGS[5] = {"FORWARD SCHEDULE/NUMBERS", "NOTIFY SCHEDULE/NUMBERS",
                                          "ANSWER, BEEP, HANGUP SCHEDULE", "WAKE-UP SCHEDULE", "ABORT SCHEDULE"};

struct ScheduleSection {
    WeeklySchedule* schedule;
    bool withNumbers;
};

std::vector<ScheduleSection> scheduleSections() {
    Settings& s = settings;
    return {{&s.forwardSchedule, true},
            {&s.notifySchedule, true},
            {&s.abhSchedule, false},
            {&s.wakeUpSchedule, true},
            {&s.abortSchedule, false}};
}

// The scalar lines after the schedules, in file order.
struct ScalarLine {
    const char* key;
    int* integer;
    float* real;
    std::string* text;
    bool toModem = false;  // a text that becomes part of a modem command
};

std::vector<ScalarLine> leadingScalars() {
    Settings& s = settings;
    return {{"COMPORT=", &s.comPort, nullptr, nullptr},
            {"MODEM INIT STRING=", nullptr, nullptr, &s.modemInitString, true},
            {"ANSWERING MACHINE ANSWERS ON RING COUNT=", &s.machineRings, nullptr, nullptr},
            {"LOG ANSWERING MACHINE CALLS=", &s.logMachineCalls, nullptr, nullptr},
            {"LOG ALL CALLS=", &s.logAllCalls, nullptr, nullptr},
            {"LOG FILE NAME$=", nullptr, nullptr, &s.logFileName},
            {"RESET LOG FILE=", &s.logFileMode, nullptr, nullptr},
            {"FORWARDING=", &s.forwarding, nullptr, nullptr},
            {"NOTIFY=", &s.notify, nullptr, nullptr},
            {"ANSWER, BEEP, HANGUP=", &s.answerBeepHangup, nullptr, nullptr}};
}

std::vector<ScalarLine> middleScalars() {
    Settings& s = settings;
    return {{"WAKE UP=", &s.wakeUp, nullptr, nullptr},
            {"ABORT=", &s.configAbort, nullptr, nullptr},
            {"FOREGROUND COLOR=", &s.foregroundColor, nullptr, nullptr},
            {"BACKGROUND COLOR=", &s.backgroundColor, nullptr, nullptr},
            {"DELAY ADJUST=", nullptr, &s.delayAdjust, nullptr},
            {"PRIVATE FORWARDING=", &s.privateForwarding, nullptr, nullptr},
            {"NOTIFY MESSAGE=", nullptr, nullptr, &s.notifyMessage, true},
            {"RING CADENCE=", &s.ringCadence, nullptr, nullptr}};
}

const char* const CADENCE_HEADING = "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2";

std::vector<ScalarLine> trailingScalars() {
    Settings& s = settings;
    return {{"MAXIMUM NOTIFY ATTEMPTS=", &s.maxNotifyAttempts, nullptr, nullptr},
            {"MINIMUM NOTIFY ATTEMPTS=", &s.minNotifyAttempts, nullptr, nullptr},
            {"TYPE OF DIAL=", &s.dialType, nullptr, nullptr},
            {"FALLBACK=", &s.fallback, nullptr, nullptr}};
}

std::string scalarText(const ScalarLine& line) {
    std::string value = line.integer ? numberText(*line.integer) : line.real ? numberText(*line.real) : *line.text;
    return std::string(line.key) + value + "\r\n";
}

// A double quote inside a quoted item would end it early and shift every
// later item, so a number is written without any.
std::string withoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

std::string configText() {
    std::string out;
    for (const auto& line : leadingScalars()) out += scalarText(line);
    auto sections = scheduleSections();
    for (size_t i = 0; i < sections.size(); ++i) {
        out += std::string(SCHEDULE_HEADINGS[i]) + "\r\n";
        for (int d = 1; d <= 7; ++d) {
            const DayEntry& e = sections[i].schedule->day[d];
            out += numberText(e.onTime) + numberText(e.offTime);
            if (sections[i].withNumbers) out += "\"" + withoutQuotes(e.number) + "\"";
            out += "\r\n";
        }
    }
    for (const auto& line : middleScalars()) out += scalarText(line);
    out += std::string(CADENCE_HEADING) + "\r\n";
    for (int c = 1; c <= 3; ++c) {
        for (float v : settings.cadenceTable.row[c]) out += numberText(v);
        out += "\r\n";
    }
    for (const auto& line : trailingScalars()) out += scalarText(line);
    return out;
}

// Sequential input from a text file, with the item rules of the reader. A
// line ends at CR LF, at CR alone or at LF alone, so a file saved by any
// editor reads the same.
class ConfigReader {
public:
    explicit ConfigReader(const std::string& fileName) {
        retryDeviceIo([&] { handle_ = dos::fileOpen(fileName, dos::FileMode::Input); });
    }
    ~ConfigReader() {
        try {
            dos::fileClose(handle_);
        } catch (const RuntimeError&) {  // a read error is already on its way to the handler
        }
    }

    std::string line() {
        if (atEnd()) raiseError(ERR_INPUT_PAST_END);
        std::string s;
        while (!atEnd() && !atLineEnd()) s += take();
        endOfLine();
        return s;
    }

    // The line the next item begins on, from 1.
    int lineNumber() const { return linesEnded_ + 1; }

    double numberItem() {
        skipBlanks();
        if (atEnd()) raiseError(ERR_INPUT_PAST_END);
        std::string s;
        while (!atEnd() && !atLineEnd() && peek() != ' ' && peek() != ',') {
            char c = take();
            if (c != '\t') s += c;
        }
        endItem();
        return numericValue(s);
    }

    std::string stringItem() {
        skipBlanks();
        if (atEnd()) raiseError(ERR_INPUT_PAST_END);
        std::string s;
        if (peek() == '"') {
            // A quote left open ends with its line: the next line is the next
            // item, never part of this one.
            take();
            while (!atEnd() && !atLineEnd() && peek() != '"') s += take();
            if (!atEnd() && peek() == '"') take();
        } else {
            while (!atEnd() && !atLineEnd() && peek() != ',') s += take();
        }
        endItem();
        return s;
    }

private:
    bool atEnd() {
        fill();
        return pos_ >= buf_.size() || buf_[pos_] == 26;  // Ctrl+Z ends a DOS text file
    }
    bool atLineEnd() { return peek() == '\r' || peek() == '\n'; }
    char peek() { return buf_[pos_]; }
    // No line of a real file comes near the limit; one beyond it is a
    // damaged file, and reading on would only fill memory.
    char take() {
        char c = buf_[pos_++];
        if (c == '\r' || c == '\n')
            column_ = 0;
        else if (++column_ > MAX_LINE_BYTES)
            raiseError(ERR_LINE_BUFFER_OVERFLOW);
        return c;
    }
    void fill() {
        if (pos_ < buf_.size() || eof_) return;
        char chunk[512];
        size_t n = 0;
        retryDeviceIo([&] { n = dos::fileRead(handle_, chunk, sizeof chunk); });
        if (n == 0) eof_ = true;
        buf_.assign(chunk, n);
        pos_ = 0;
    }
    void skipBlanks() {
        while (!atEnd() && peek() == ' ') take();
    }
    void endOfLine() {
        if (atEnd()) return;
        ++linesEnded_;
        if (peek() == '\r') {
            take();
            if (!atEnd() && peek() == '\n') take();
        } else if (peek() == '\n') {
            take();
        }
    }
    void endItem() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t')) take();
        if (atEnd()) return;
        if (atLineEnd())
            endOfLine();
        else if (peek() == ',')
            take();
    }

    static constexpr size_t MAX_LINE_BYTES = 65536;
    int handle_ = -1;
    std::string buf_;
    size_t pos_ = 0;
    size_t column_ = 0;  // characters taken since the last line end
    int linesEnded_ = 0;
    bool eof_ = false;
};

// The delay adjustment lengthens every ring time-out and dialling wait;
// a hand-edited day or more would make monitoring deaf to its keys, so it
// stays within what the configuration menu can enter.
constexpr double DELAY_ADJUST_MAX = 999;

// A number beyond what a single-precision real holds is kept as the largest
// one of its sign, so that it stays a number the file can hold again.
float singleValue(double value) {
    constexpr double LARGEST = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -LARGEST, LARGEST));
}

float delayAdjustInRange(double seconds) { return static_cast<float>(std::clamp(seconds, 0.0, DELAY_ADJUST_MAX)); }

// The texts that go to the modem (the init string, the notify message, the
// schedules' telephone numbers) are parts of a command line: a control byte
// in one (a CR, an LF, an Esc, a tab, DEL) would end the command early or
// start another, so each is dropped as the file is read.
std::string withoutControlBytes(std::string text) {
    std::erase_if(text, [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
    return text;
}

void readScalar(ConfigReader& in, const ScalarLine& line) {
    std::string text = in.line();
    auto eq = text.find('=');
    std::string value = eq == std::string::npos ? text : text.substr(eq + 1);
    if (line.integer)
        *line.integer = roundToInt16(numericValue(value));
    else if (line.real)
        *line.real = delayAdjustInRange(numericValue(value));
    else if (line.toModem)
        *line.text = withoutControlBytes(value);
    else
        *line.text = value;
}

}  // namespace

void writeConfigFile(const std::string& fileName) {
    // The new content goes to a file beside the old one and replaces it only
    // once it is safely on the disk, so a failed save never leaves a
    // truncated configuration behind. A configuration reached through a
    // link is replaced where the link leads, and the link stays.
    std::string target = dos::trueName(fileName);
    // Only a regular file is replaced, or a name not yet taken: a device
    // node, pipe, socket or directory of that name is left as it is.
    int attributes = dos::getFileAttributes(target);
    if (attributes >= 0 && (attributes & (dos::ATTR_SYSTEM | dos::ATTR_DIRECTORY)) != 0)
        raiseError(ERR_PATH_FILE_ACCESS);
    // The temporary file is a new one of a name nobody uses, so that no
    // other file (a log of a like name, a link planted there) is ever
    // written through or removed.
    std::string temp;
    int handle = -1;
    retryDeviceIo([&] { handle = dos::fileCreateUnique(target, temp); });
    try {
        std::string text = configText();
        retryDeviceIo([&] { dos::fileWrite(handle, text); });
        retryDeviceIo([&] { dos::fileCommit(handle); });
        dos::fileClose(handle);
        handle = -1;
        retryDeviceIo([&] { dos::fileReplace(temp, target); });
    } catch (const RuntimeError&) {
        if (handle >= 0) dos::fileClose(handle);
        try {
            dos::fileDelete(temp);
        } catch (const RuntimeError&) {
        }
        throw;
    }
}

namespace {
// What each schedule's numbers are for, in file order (the schedules
// without numbers have none).
const char* const SCHEDULE_NUMBER_NAMES[5] = {"forwarding", "notify", "", "wake-up", ""};

// A text of the file that is not dialled, said once at the end with its line.
void noteUndiallable(const std::string& fileName, int line, const std::string& what, const std::string& outcome) {
    dos::noteAtEnd(dos::NoticeLevel::WARNING,
                   "korvel: " + fileName + ":" + std::to_string(line) + ": " + what + ": " + outcome);
}

// The menu keeps scheduled and Private Forwarding from both being on (each
// switched on switches the other off); a file edited by hand may have both,
// and then the Private panel would cover the forwarding panel while the
// schedule dialled unseen. Scheduled forwarding stays, as the menu's item
// for it would leave it.
void resolveBothForwardings(const std::string& fileName) {
    if (settings.forwarding == NO || settings.privateForwarding == NO) return;
    settings.privateForwarding = NO;
    dos::noteAtEnd(dos::NoticeLevel::WARNING, "korvel: " + fileName +
                                                  " has both FORWARDING and PRIVATE FORWARDING on: scheduled "
                                                  "forwarding is used, and Private Forwarding is off");
}
}  // namespace

void readConfigFile(const std::string& fileName) {
    ConfigReader in(fileName);
    for (const auto& line : leadingScalars()) readScalar(in, line);
    auto sections = scheduleSections();
    for (size_t i = 0; i < sections.size(); ++i) {
        in.line();
        for (int d = 1; d <= 7; ++d) {
            DayEntry& e = sections[i].schedule->day[d];
            e.onTime = roundToInt16(in.numberItem());
            e.offTime = roundToInt16(in.numberItem());
            if (!sections[i].withNumbers) continue;
            int line = in.lineNumber();
            e.number = withoutControlBytes(in.stringItem());
            if (std::string refused = refusedDialCharacter(e.number, NUMBER_CHARACTERS); !refused.empty())
                noteUndiallable(fileName, line,
                                std::string("the ") + SCHEDULE_NUMBER_NAMES[i] + " number " + noteText(e.number) +
                                    " holds " + refused + ", which the schedule editor never takes for a number",
                                "it is not dialled");
        }
    }
    for (const auto& line : middleScalars()) {
        int at = in.lineNumber();
        readScalar(in, line);
        if (line.text != &settings.notifyMessage) continue;
        if (std::string refused = refusedDialCharacter(settings.notifyMessage, NOTIFY_MESSAGE_CHARACTERS);
            !refused.empty())
            noteUndiallable(fileName, at,
                            "the notify message " + noteText(settings.notifyMessage) + " holds " + refused +
                                ", which the schedule editor never takes for the message",
                            "no notify call is dialled");
    }
    in.line();
    for (int c = 1; c <= 3; ++c)
        for (float& v : settings.cadenceTable.row[c]) v = singleValue(in.numberItem());
    for (const auto& line : trailingScalars()) readScalar(in, line);
    resolveBothForwardings(fileName);
}

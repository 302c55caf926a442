#include "modem/channel.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "clock/clock.h"
#include "config/settings.h"
#include "platform/device_retry.h"
#include "platform/dos.h"

std::string modemOpenText(int port) { return "COM" + std::to_string(port) + ":1200,n,8,1,DS,CS,CD"; }

namespace {
// A device I/O error on the channel is tried again a few times; one that
// persists means the device has gone, and is reported as a missing port so
// that the operation holding the channel goes on instead of hanging.
template <class Step>
void channelStep(Step&& step) {
    try {
        retryDeviceIo(std::forward<Step>(step), ERR_DEVICE_UNAVAILABLE);
    } catch (RuntimeError& error) {
        if (error.number == ERR_DEVICE_UNAVAILABLE && error.port == 0) error.port = modemChannelPort();
        throw;
    }
}

// Keeps text within `limit` bytes by dropping its oldest bytes.
void keepNewest(std::string& text, size_t limit) {
    if (text.size() > limit) text.erase(0, text.size() - limit);
}
// How long a modem on a port that came back has to answer AT.
constexpr double PORT_PROBE_SECONDS = 2;
}  // namespace

void OpenModemPort(int port) {
    // The settings of modemOpenText are the only ones the channel has: the
    // platform opens every COM port that way.
    dos::comOpen(port);
}

int modemChannelPort() { return dos::comPort(); }

void SendModemLine(const std::string& text) {
    std::string line = text + "\r";  // CR alone: no line feed ever follows
    channelStep([&] { dos::comWrite(line); });
}

std::string ReadModemInput() {
    std::string got;
    channelStep([&] { got = dos::comRead(); });
    keepNewest(got, dos::COM_RECEIVE_LIMIT);
    return got;
}

void FlushModemInput(const ModemBytesHeard& heard) {
    std::string got = ReadModemInput();
    if (heard && !got.empty()) heard(got);
}

std::string CollectModemReply(const std::string& marker, double limitSeconds, bool stopEarly,
                              const ModemBytesHeard& heard) {
    // The deadline is on the elapsed clock, so a wait across midnight or a
    // wall-clock step still ends after its limit.
    double deadline = ElapsedClock() + limitSeconds;
    std::string text;
    size_t found = std::string::npos;
    do {
        std::string got = ReadModemInput();
        if (got.empty()) continue;
        if (heard) heard(got);
        // Only the new bytes and the few before them can complete the
        // marker, so a marker split across reads is still found.
        size_t from = text.size() >= marker.size() ? text.size() - marker.size() + 1 : 0;
        text += got;
        if (found == std::string::npos) {
            size_t at = text.find(marker, from);
            if (at != std::string::npos) found = at;
        }
        if (found != std::string::npos && stopEarly) break;
        if (text.size() > REPLY_TEXT_BYTES) {
            if (found == std::string::npos) {
                keepNewest(text, REPLY_TEXT_BYTES);
            } else {
                // Over the bound with the marker found: the marker stays,
                // and the newest bytes beyond the bound go instead.
                size_t drop = std::min(found, text.size() - REPLY_TEXT_BYTES);
                text.erase(0, drop);
                found -= drop;
                if (text.size() > REPLY_TEXT_BYTES) text.resize(REPLY_TEXT_BYTES);
            }
        }
    } while (ElapsedClock() < deadline);
    return text;
}

std::string modemInitLine(const std::string& initString) {
    // The setting holds the commands after AT, but most users write the AT
    // too; a second one would reach the modem as A, the answer command.
    size_t start = initString.find_first_not_of(' ');
    if (start != std::string::npos && initString.size() - start >= 2 &&
        std::toupper(static_cast<unsigned char>(initString[start])) == 'A' &&
        std::toupper(static_cast<unsigned char>(initString[start + 1])) == 'T')
        return initString.substr(start);
    return "AT" + initString;
}

bool modemWordsWanted() { return dos::machineSettings().line.wordsWanted(); }

std::string quietCommand(const std::string& command) {
    if (!modemWordsWanted()) return command;
    std::string words = command;
    size_t at = words.find("Q1");
    if (at != std::string::npos) words.replace(at, 2, "Q0V1");
    return words;
}

bool ResetModem(const ModemBytesHeard& heard) {
    TickDelay(2);
    SendModemLine("ATZ");
    TickDelay(2);
    SendModemLine(modemInitLine(settings.modemInitString));
    if (modemWordsWanted()) {
        const dos::LineSettings& line = dos::machineSettings().line;
        // Each after the modem has had time to take the line before it.
        for (const std::string* command : {line.callerId ? &line.callerIdCommand : nullptr, &line.cadenceReportCommand})
            if (command && !command->empty()) {
                TickDelay(0.5);
                SendModemLine(modemInitLine(*command));
            }
    }
    // No reply is waited for; but a modem that is there has answered the
    // reset with OK during the pause, and what is flushed shows it.
    std::string got = ReadModemInput();
    if (heard && !got.empty()) heard(got);
    return got.find("OK") != std::string::npos;
}

bool modemAnswersOn(int port) {
    bool answered = false;
    try {
        OpenModemPort(port);
        SendModemLine("AT");
        answered = CollectModemReply("OK", PORT_PROBE_SECONDS, true).find("OK") != std::string::npos;
    } catch (const RuntimeError& error) {
        if (error.number != ERR_DEVICE_UNAVAILABLE && error.number != ERR_DEVICE_IO) throw;
    }
    CloseModemPort();
    return answered;
}

void ReadModemWords(ModemWordReader& reader, std::vector<ModemEvent>& events) {
    readModemBytes(reader, ReadModemInput(), events);
}

bool RingIndicator() {
    int status = 0;
    channelStep([&] { status = dos::comModemStatus(); });
    return (status & dos::MODEM_RI) != 0;
}

void QuietModemDelay(double seconds, double untilElapsed, unsigned watchFor) {
    channelStep([&] { dos::comQuietPause(TickDelayTicks(seconds), TickPastElapsed(untilElapsed), watchFor); });
}

namespace {
// With tickRead, the loop reads the tick count after each read of the
// status; with heard, it takes the modem's bytes with each read of it.
dos::RingWaitEnd waitRingChange(bool ringOn, uint64_t untilTick, uint64_t* tickRead, std::string* heard) {
    for (;;) {
        bool waited = false, changed = false, ended = false;
        dos::RingWaitEnd end = dos::RingWaitEnd::LIMIT;
        channelStep([&] {
            if (!waited) {
                waited = true;
                if (heard) {
                    end = dos::comWaitRingOrBytes(ringOn, untilTick, tickRead, *heard);
                    changed = end == dos::RingWaitEnd::CHANGED;
                } else {
                    changed = dos::comWaitRing(ringOn, untilTick, tickRead);
                }
                ended = true;
                return;
            }
            // The wait ended on a read that failed. That one read is tried
            // again, with the pauses and the number of tries of any read,
            // and a read that works gives the next wait a fresh budget.
            changed = ((dos::comModemStatus() & dos::MODEM_RI) != 0) != ringOn;
        });
        if (tickRead && !ended) *tickRead = dos::monotonicTicks();
        if (changed) return dos::RingWaitEnd::CHANGED;
        // A wait that ran to its end without the change ended on its limit
        // (or on the modem's bytes).
        if (ended) return heard ? end : dos::RingWaitEnd::LIMIT;
        if (tickRead && *tickRead >= untilTick) return dos::RingWaitEnd::LIMIT;
    }
}
}  // namespace

void WaitRingChange(bool ringOn) { waitRingChange(ringOn, dos::NO_DEADLINE, nullptr, nullptr); }

bool WaitRingChange(bool ringOn, uint64_t untilTick, uint64_t& tickRead) {
    return waitRingChange(ringOn, untilTick, &tickRead, nullptr) == dos::RingWaitEnd::CHANGED;
}

dos::RingWaitEnd WaitRingChange(bool ringOn, uint64_t untilTick, uint64_t* tickRead, std::string* heard) {
    return waitRingChange(ringOn, untilTick, tickRead, heard);
}

void CloseModemPort() { dos::comClose(); }

LostPort runHoldingChannel(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeError& error) {
        if (error.number != ERR_DEVICE_UNAVAILABLE) throw;
        return {true, error.port};
    }
    return {};
}

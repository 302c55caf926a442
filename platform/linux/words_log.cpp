#include "platform/linux/words_log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/host_file.h"

namespace {
std::string wallStamp() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, now.tv_nsec / 1000000);
    return text;
}

std::string shown(const std::string& line) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += '<';
            out += HEX[c >> 4];
            out += HEX[c & 15];
            out += '>';
        }
    }
    return out;
}

bool lineEnd(char c) { return c == '\r' || c == '\n'; }

class LoggedComPort : public ComPort {
public:
    LoggedComPort(std::unique_ptr<ComPort> port, std::shared_ptr<WordsLog> log, int number)
        : port_(std::move(port)), log_(std::move(log)), name_("COM" + std::to_string(number)) {
        log_->note(name_ + " opened");
    }
    ~LoggedComPort() override { finish(); }
    void write(const std::string& bytes) override {
        // Logged before it goes: a write that fails was still what was meant.
        log_->sent(bytes);
        port_->write(bytes);
    }
    std::string read() override {
        std::string got = port_->read();
        if (!got.empty()) log_->received(got);
        return got;
    }
    int modemStatus() override { return port_->modemStatus(); }
    // The log only looks on: what the device can tell of its changes is the
    // device's own, or every wait would look tick by tick while logging.
    bool reportsModemStatus() override { return port_->reportsModemStatus(); }
    Watch watchRing(bool ringOn) override { return port_->watchRing(ringOn); }
    void ringWatchTaken() override { port_->ringWatchTaken(); }
    Watch watchInput() override { return port_->watchInput(); }
    void close() override {
        port_->close();
        finish();
    }

private:
    void finish() {
        if (closed_) return;
        closed_ = true;
        log_->endReceived();
        log_->note(name_ + " closed");
    }

    std::unique_ptr<ComPort> port_;
    std::shared_ptr<WordsLog> log_;
    std::string name_;
    bool closed_ = false;
};
}  // namespace

WordsLog::WordsLog(std::string path, std::function<std::string()> stamp)
    : path_(std::move(path)), stamp_(stamp ? std::move(stamp) : wallStamp) {}

WordsLog::~WordsLog() {
    if (fd_ >= 0) ::close(fd_);
}

void WordsLog::write(char direction, const std::string& line) {
    if (!opened_) {
        opened_ = true;
        // Caller ID puts other people's numbers and names in the file: only
        // its owner reads it. A FIFO or a device of that name is no log.
        HostFileTrouble trouble;
        fd_ = openHostFile(path_, O_WRONLY | O_APPEND | O_CREAT, LinkRule::FOLLOW, trouble, 0600);
        if (fd_ < 0) failure_ = trouble.text();
    }
    if (fd_ < 0) return;
    std::string text = stamp_() + " " + direction + " " + line + "\n";
    // One write a line, added at the end as a whole.
    ssize_t n;
    do n = ::write(fd_, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size()) && failure_.empty()) failure_ = std::strerror(n < 0 ? errno : ENOSPC);
}

void WordsLog::sent(const std::string& bytes) {
    // Each write of the program is a command or a dial string of its own,
    // so what it sends is logged at once, split at its line ends.
    std::string line;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && !lineEnd(bytes[i])) {
            line += bytes[i];
            if (line.size() < LONGEST_LINE) continue;
        }
        if (!line.empty()) write('>', shown(line));
        line.clear();
    }
}

void WordsLog::received(const std::string& bytes) {
    for (char c : bytes) {
        if (lineEnd(c)) {
            endReceived();
            continue;
        }
        received_ += c;
        if (received_.size() >= LONGEST_LINE) endReceived();
    }
}

void WordsLog::endReceived() {
    if (!received_.empty()) write('<', shown(received_));
    received_.clear();
}

void WordsLog::note(const std::string& text) { write('=', text); }

std::string WordsLog::failureReport() const {
    if (failure_.empty()) return "";
    return "korvel: the words log " + path_ + " could not be written: " + failure_ + "\n";
}

std::unique_ptr<ComPort> loggedComPort(std::unique_ptr<ComPort> port, std::shared_ptr<WordsLog> log, int portNumber) {
    return std::make_unique<LoggedComPort>(std::move(port), std::move(log), portNumber);
}

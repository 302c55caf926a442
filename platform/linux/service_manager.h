// The service manager of the real machine (systemd): readiness when
// monitoring begins, a status line, the watchdog's pings, and the priority
// of each line on the error output when that output is the journal. Outside
// a service every call is harmless: there is no one to tell.
#pragma once

#include <string>

#include "platform/dos.h"

class ServiceManager {
public:
    // Reads the watchdog's interval and whether standard error is the journal.
    ServiceManager();
    void ready();
    void status(const std::string& line);
    // Pings the watchdog when half its interval has gone by since the last
    // ping (`now` in monotonic seconds).
    void alive(double now);
    // When the next ping is due (monotonic seconds), or -1 without a watchdog.
    double aliveDue() const;
    // The service is stopping: said once, however often it is called.
    void stopping();
    // The line as written on standard error: with the journal's priority
    // prefix when the error output is the journal.
    std::string errorLine(dos::NoticeLevel level, const std::string& line) const;
    bool watchdogAsked() const { return watchdogSeconds_ > 0; }

private:
    bool journal_ = false;
    double watchdogSeconds_ = 0;  // the watchdog's interval, 0 when not asked for
    double lastPing_ = -1;
    bool readySent_ = false;
    bool stoppingSent_ = false;
    std::string lastStatus_;
};

// Whether the stream `fd` is the one JOURNAL_STREAM ("DEVICE:INODE") names.
bool streamIsJournal(int fd, const char* journalStream);

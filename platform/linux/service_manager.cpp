#include "platform/linux/service_manager.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

bool streamIsJournal(int fd, const char* journalStream) {
    if (!journalStream || !*journalStream) return false;
    uintmax_t device = 0, inode = 0;
    if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX, &device, &inode) != 2) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    return static_cast<uintmax_t>(st.st_dev) == device && static_cast<uintmax_t>(st.st_ino) == inode;
}

ServiceManager::ServiceManager() {
    journal_ = streamIsJournal(STDERR_FILENO, std::getenv("JOURNAL_STREAM"));
    uint64_t micros = 0;
    if (sd_watchdog_enabled(0, &micros) > 0 && micros > 0) watchdogSeconds_ = static_cast<double>(micros) / 1e6;
}

void ServiceManager::ready() {
    if (readySent_) return;
    readySent_ = true;
    sd_notify(0, "READY=1");
}

void ServiceManager::status(const std::string& line) {
    if (line == lastStatus_) return;
    lastStatus_ = line;
    sd_notify(0, ("STATUS=" + line).c_str());
}

double ServiceManager::aliveDue() const {
    if (watchdogSeconds_ <= 0) return -1;
    return lastPing_ < 0 ? 0 : lastPing_ + watchdogSeconds_ / 2;
}

void ServiceManager::alive(double now) {
    if (watchdogSeconds_ <= 0) return;
    if (lastPing_ >= 0 && now - lastPing_ < watchdogSeconds_ / 2) return;
    lastPing_ = now;
    sd_notify(0, "WATCHDOG=1");
}

void ServiceManager::stopping() {
    if (stoppingSent_) return;
    stoppingSent_ = true;
    sd_notify(0, "STOPPING=1");
}

std::string ServiceManager::errorLine(dos::NoticeLevel level, const std::string& line) const {
    if (!journal_) return line + "\n";
    const char* prefix = SD_INFO;
    switch (level) {
    case dos::NoticeLevel::ERROR: prefix = SD_ERR; break;
    case dos::NoticeLevel::WARNING: prefix = SD_WARNING; break;
    case dos::NoticeLevel::NOTICE: prefix = SD_NOTICE; break;
    case dos::NoticeLevel::INFO: prefix = SD_INFO; break;
    }
    return prefix + line + "\n";
}

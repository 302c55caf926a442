// The service manager's side of the real machine: what reaches a notify
// socket (readiness once, a changed status only, watchdog pings at half
// their interval), and the journal's priority prefixes on standard error.
#include "platform/linux/service_manager.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"

namespace {

// Sets the variables for the test's length and puts the old values back.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

std::string deviceAndInode(int fd) {
    struct stat st;
    ::fstat(fd, &st);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

TEST(ServiceManager, TheJournalIsTheStreamItsVariableNames) {
    std::string dir = scratchDirectory("ServiceManager.Journal");
    int file = ::open((dir + "/stream").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    std::string other = deviceAndInode(STDIN_FILENO) == deviceAndInode(file) ? "0:0" : deviceAndInode(STDIN_FILENO);
    std::string same = deviceAndInode(file);
    for (const auto& [variable, journal] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"garbage", false}, {same, true}, {other, false}, {same.substr(0, same.find(':')), false}})
        EXPECT_EQ(streamIsJournal(file, variable.c_str()), journal) << variable;
    EXPECT_FALSE(streamIsJournal(file, nullptr));
    ::close(file);
}

TEST(ServiceManager, LinesOnTheJournalCarryTheirPriority) {
    Environment env;
    env.set("JOURNAL_STREAM", deviceAndInode(STDERR_FILENO));
    ServiceManager journal;
    EXPECT_EQ(journal.errorLine(dos::NoticeLevel::ERROR, "e"), "<3>e\n");
    EXPECT_EQ(journal.errorLine(dos::NoticeLevel::WARNING, "w"), "<4>w\n");
    EXPECT_EQ(journal.errorLine(dos::NoticeLevel::NOTICE, "n"), "<5>n\n");
    EXPECT_EQ(journal.errorLine(dos::NoticeLevel::INFO, "i"), "<6>i\n");
    env.set("JOURNAL_STREAM", "0:0");
    EXPECT_EQ(ServiceManager().errorLine(dos::NoticeLevel::ERROR, "e"), "e\n");
}

TEST(ServiceManager, TheNotifySocketGetsReadinessStatusPingsAndStoppingOnce) {
    std::string dir = scratchDirectory("ServiceManager.Notify");
    std::string path = dir + "/notify";
    int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    Environment env;
    env.set("NOTIFY_SOCKET", path);
    env.set("WATCHDOG_USEC", "2000000");
    env.set("WATCHDOG_PID", std::to_string(::getpid()));
    ServiceManager service;
    EXPECT_TRUE(service.watchdogAsked());
    service.status("monitoring COM1");
    service.ready();
    service.ready();
    service.status("monitoring COM1");
    EXPECT_EQ(service.aliveDue(), 0);  // never pinged: due at once
    service.alive(10.0);
    EXPECT_EQ(service.aliveDue(), 11.0);  // half the interval on: a sleeping loop wakes for it
    service.alive(10.9);                  // within half the interval: no ping
    service.status("monitoring COM1; notify pending");
    service.alive(11.0);
    // Stopping is said once: at the signal, and not again at the way out.
    service.stopping();
    service.stopping();

    std::vector<std::string> got;
    char buffer[512];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        got.emplace_back(buffer, static_cast<size_t>(n));
    ::close(socket);
    EXPECT_EQ(got, (std::vector<std::string>{"STATUS=monitoring COM1", "READY=1", "WATCHDOG=1",
                                             "STATUS=monitoring COM1; notify pending", "WATCHDOG=1", "STOPPING=1"}));
}

TEST(ServiceManager, NoWatchdogForAnotherProcess) {
    Environment env;
    env.set("WATCHDOG_USEC", "2000000");
    env.set("WATCHDOG_PID", std::to_string(::getpid() + 1));
    EXPECT_FALSE(ServiceManager().watchdogAsked());
    EXPECT_EQ(ServiceManager().aliveDue(), -1);
}

}  // namespace

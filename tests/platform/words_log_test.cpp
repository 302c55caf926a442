#include "platform/linux/words_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scripted_port.h"

namespace {
namespace fs = std::filesystem;

class WordsLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(KORVEL_BINARY_DIR) / "test-scratch" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "words.log").string();
    }
    // A log whose every line is stamped with the next of 00.001, 00.002, ...
    std::shared_ptr<WordsLog> log(const std::string& path) {
        return std::make_shared<WordsLog>(path, [this] {
            char text[40];
            std::snprintf(text, sizeof text, "2026-12-26 09:15:00.%03d", ++stamps_);
            return std::string(text);
        });
    }
    std::string written() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir_;
    std::string path_;
    int stamps_ = 0;
};

TEST_F(WordsLogTest, EveryLineEachWayWithItsTimeAndDirection) {
    auto script = std::make_shared<PortScript>();
    // A reply split over reads, a blank line, an echo, a result that ends only at the close.
    script->reads = {"ATZ\r\r\nO", "K\r\n", "", "\r\nRING\r\n\r\nNMBR = 5551234\r\n", "CONNECT 1200"};
    std::shared_ptr<WordsLog> words = log(path_);
    std::unique_ptr<ComPort> port = loggedComPort(std::make_unique<ScriptedPort>(script), words, 1);
    port->write("ATZ\r");
    for (int i = 0; i < 5; ++i) port->read();
    port->write("ATDT*72 555-0100;\r");
    port->close();
    EXPECT_EQ(script->written, "ATZ\rATDT*72 555-0100;\r");
    EXPECT_TRUE(script->closed);
    EXPECT_EQ(written(),
              "2026-12-26 09:15:00.001 = COM1 opened\n"
              "2026-12-26 09:15:00.002 > ATZ\n"
              "2026-12-26 09:15:00.003 < ATZ\n"
              "2026-12-26 09:15:00.004 < OK\n"
              "2026-12-26 09:15:00.005 < RING\n"
              "2026-12-26 09:15:00.006 < NMBR = 5551234\n"
              "2026-12-26 09:15:00.007 > ATDT*72 555-0100;\n"
              "2026-12-26 09:15:00.008 < CONNECT 1200\n"
              "2026-12-26 09:15:00.009 = COM1 closed\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WordsLogTest, BadBytesAndLongLinesKeepToOneLineALine) {
    std::shared_ptr<WordsLog> words = log(path_);
    words->received(std::string("NAME=M\xDCLLER\x00\x10X\r\n", 16));
    words->received(std::string(300, 'A') + "\n");
    words->sent("AT\x1b\r");
    words->endReceived();
    EXPECT_EQ(written(),
              "2026-12-26 09:15:00.001 < NAME=M<DC>LLER<00><10>X\n"
              "2026-12-26 09:15:00.002 < " +
                  std::string(WordsLog::LONGEST_LINE, 'A') + "\n" + "2026-12-26 09:15:00.003 < " +
                  std::string(300 - WordsLog::LONGEST_LINE, 'A') + "\n" + "2026-12-26 09:15:00.004 > AT<1B>\n");
}

TEST_F(WordsLogTest, AnEarlierLogIsAddedToAndOneThatCannotBeWrittenIsSaidOnceAtTheEnd) {
    std::ofstream(path_) << "earlier\n";
    log(path_)->note("COM2 opened");
    EXPECT_EQ(written(), "earlier\n2026-12-26 09:15:00.001 = COM2 opened\n");

    std::string nowhere = (dir_ / "no-such-directory" / "words.log").string();
    std::shared_ptr<WordsLog> words = log(nowhere);
    auto script = std::make_shared<PortScript>();
    script->reads = {"OK\r\n"};
    std::unique_ptr<ComPort> port = loggedComPort(std::make_unique<ScriptedPort>(script), words, 1);
    port->write("AT\r");
    EXPECT_EQ(port->read(), "OK\r\n");  // the port works on without its log
    port->close();
    EXPECT_EQ(script->written, "AT\r");
    EXPECT_EQ(words->failureReport(),
              "korvel: the words log " + nowhere + " could not be written: No such file or directory\n");
}

// A device that tells of its changes by descriptors, and has no
// modem-status lines.
class WatchedPort : public ComPort {
public:
    void write(const std::string&) override {}
    std::string read() override { return ""; }
    int modemStatus() override { return 0; }
    void close() override {}
    bool reportsModemStatus() override { return false; }
    Watch watchRing(bool ringOn) override { return {true, ringOn ? 11 : 12, -1}; }
    void ringWatchTaken() override { ++taken; }
    Watch watchInput() override { return {true, 13, 250}; }
    int taken = 0;
};

TEST_F(WordsLogTest, TheDeviceStillTellsItsWaitsOfItsChanges) {
    auto device = std::make_unique<WatchedPort>();
    WatchedPort* seen = device.get();
    std::unique_ptr<ComPort> port = loggedComPort(std::move(device), log(path_), 1);
    EXPECT_FALSE(port->reportsModemStatus());
    ComPort::Watch on = port->watchRing(true), off = port->watchRing(false), input = port->watchInput();
    EXPECT_TRUE(on.known && off.known && input.known);
    EXPECT_EQ(on.fd, 11);
    EXPECT_EQ(off.fd, 12);
    EXPECT_EQ(input.fd, 13);
    EXPECT_EQ(input.dueMicros, 250);
    port->ringWatchTaken();
    EXPECT_EQ(seen->taken, 1);
    port->close();
}

}  // namespace

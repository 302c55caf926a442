// The terminal backend drawing on a pseudo-terminal: what bytes reach it.
#include "platform/linux/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/linux/emergency.h"
#include "tests/support/scoped_env.h"

namespace {

class PtyTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        int slave = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        slave_ = fdopen(slave, "r+");
        resize(25, 80);
        for (auto& c : cells_) c = {' ', 0x07};
    }
    void TearDown() override {
        terminal_.stop();
        if (slave_) std::fclose(slave_);
        if (master_ >= 0) ::close(master_);
    }
    void resize(int rows, int cols) {
        struct winsize size {};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        ioctl(fileno(slave_), TIOCSWINSZ, &size);
    }
    // Everything the terminal has been sent since the last call.
    std::string sent() {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
        return s;
    }
    void start(const char* type) {
        ASSERT_TRUE(terminal_.start(slave_, slave_, type));
        sent();
    }
    dos::VideoCell& at(int row, int col) { return cells_[(row - 1) * 80 + col - 1]; }

    int master_ = -1;
    FILE* slave_ = nullptr;
    Terminal terminal_;
    dos::VideoCell cells_[2000];
    CursorLook cursor_;
};

// The output with the terminal library's own control sequences taken out.
std::string withoutControlSequences(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b != 0x1b) {
            out += static_cast<char>(b);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) < 0x40 || static_cast<unsigned char>(s[i]) > 0x7e))
                ++i;
        } else if (i + 1 < s.size() && (s[i + 1] == '(' || s[i + 1] == ')')) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return out;
}

// Whether some SGR sequence in the output sets parameter n.
bool setsAttribute(const std::string& out, int n) {
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || out[end] != 'm') continue;
        std::string params = ";" + out.substr(at + 2, end - at - 2) + ";";
        if (params.find(";" + std::to_string(n) + ";") != std::string::npos) return true;
    }
    return false;
}

TEST_F(PtyTerminal, EveryCodeShowsAsItsGlyphAndNoDataByteIsAControl) {
    start("xterm-256color");
    for (int i = 0; i < 2000; ++i) cells_[i] = {static_cast<uint8_t>(i % 256), 0x07};
    terminal_.show(cells_, cursor_);
    std::string out = sent();
    for (int code = 1; code < 255; ++code) {
        if (code == 32) continue;
        EXPECT_NE(out.find(cp437Glyph(static_cast<unsigned char>(code))), std::string::npos) << code;
    }
    std::string text = withoutControlSequences(out);
    for (unsigned char b : text) {
        bool motion = b == '\r' || b == '\n' || b == '\b' || b == '\t';
        EXPECT_FALSE(!motion && (b < 0x20 || b == 0x7f)) << "control byte " << static_cast<int>(b);
    }
    EXPECT_EQ(text.find("\xc2\x80"), std::string::npos);  // no C1 control either
}

TEST_F(PtyTerminal, OnlyChangedCellsAreSent) {
    start("xterm-256color");
    for (int c = 1; c <= 80; ++c) at(1, c) = {static_cast<uint8_t>('a' + c % 26), 0x1e};
    terminal_.show(cells_, cursor_);
    EXPECT_GT(sent().size(), 80u);
    terminal_.show(cells_, cursor_);
    EXPECT_EQ(sent(), "");  // a poll with nothing new costs nothing
    at(1, 75).ch = '9';     // a clock digit
    terminal_.show(cells_, cursor_);
    std::string out = sent();
    EXPECT_NE(out.find('9'), std::string::npos);
    EXPECT_LT(out.size(), 60u) << out;  // a handful of bytes, not a repaint
}

TEST_F(PtyTerminal, BrightColoursOrBoldAndBlink) {
    const struct {
        const char* type;
        int yellowOnBlue;  // colour 14 on 1
    } cases[] = {{"xterm-256color", 93}, {"xterm", 33}};
    for (auto c : cases) {
        SCOPED_TRACE(c.type);
        start(c.type);
        at(3, 3) = {'Y', 0x1e};
        at(3, 5) = {'B', 0x9e};
        terminal_.show(cells_, cursor_);
        std::string out = sent();
        EXPECT_TRUE(setsAttribute(out, c.yellowOnBlue)) << out;
        EXPECT_TRUE(setsAttribute(out, 44));
        EXPECT_TRUE(setsAttribute(out, 5));                      // bit 7 blinks
        EXPECT_EQ(setsAttribute(out, 1), c.yellowOnBlue == 33);  // bold for bright on eight colours
        terminal_.stop();
        sent();
        at(3, 3) = at(3, 5) = {' ', 0x07};
    }
}

TEST_F(PtyTerminal, CursorPositionAndShape) {
    start("xterm-256color");
    cursor_ = {10, 20, true, 1};  // lines 1..7: a block
    terminal_.show(cells_, cursor_);
    std::string out = sent();
    EXPECT_NE(out.find("\x1b[1 q"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[10;20H"), std::string::npos) << out;
    cursor_.startLine = 5;  // lines 5..7: an underline
    terminal_.show(cells_, cursor_);
    EXPECT_NE(sent().find("\x1b[3 q"), std::string::npos);
    cursor_.visible = false;
    terminal_.show(cells_, cursor_);
    EXPECT_NE(sent().find("\x1b[?25l"), std::string::npos);
}

TEST_F(PtyTerminal, ASmallWindowGetsTheRequestUntilItGrows) {
    resize(20, 60);
    start("xterm-256color");
    at(1, 1) = {1, 0x07};
    terminal_.show(cells_, cursor_);
    std::string out = sent();
    EXPECT_NE(out.find("Please enlarge the window to 80 x 25 (it is 60 x 20)"), std::string::npos) << out;
    EXPECT_EQ(out.find("☺"), std::string::npos);
    terminal_.show(cells_, cursor_);
    EXPECT_EQ(sent(), "");

    resize(25, 80);
    terminalResized = 1;
    terminal_.show(cells_, cursor_);
    EXPECT_NE(sent().find("☺"), std::string::npos);
}

TEST_F(PtyTerminal, StopLeavesTheAlternateScreen) {
    start("xterm-256color");
    terminal_.show(cells_, cursor_);
    sent();
    terminal_.stop();
    std::string out = sent();
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[2 q"), std::string::npos);  // the cursor's shape put back
}

TEST_F(PtyTerminal, ATerminalThatCannotPlaceTheCursorOrIsUnknownIsRefusedInOneLine) {
    const struct {
        const char* type;  // nullptr: the type TERM names, here none
        const char* says;
    } cases[] = {
        {"dumb", "the terminal type \"dumb\" cannot place the cursor"},
        {"no-such-terminal-type", "the terminal type \"no-such-terminal-type\" has no description here"},
        {nullptr, "TERM is not set"},
    };
    ScopedEnv env;
    env.unset("TERM");
    for (auto c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_FALSE(terminal_.start(slave_, slave_, c.type));
        EXPECT_FALSE(terminal_.active());
        EXPECT_EQ(terminal_.failure().rfind(c.says, 0), 0u) << terminal_.failure();
        EXPECT_EQ(terminal_.failure().find('\n'), std::string::npos);
        EXPECT_EQ(sent().find('\x1b'), std::string::npos);  // nothing drawn
    }
    // A usable type afterwards starts as ever.
    start("xterm-256color");
    EXPECT_EQ(terminal_.failure(), "");
}

}  // namespace

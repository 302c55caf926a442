#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

void PrintTo(const InputEvent& e, std::ostream* out) {
    *out << "{kind " << e.kind << " code " << e.code << " button " << e.button << " at " << e.row << "," << e.col
         << "}";
}

namespace {

InputEvent key(int code) { return {InputEvent::KEY, code}; }
InputEvent press(int button, int row, int col) { return {InputEvent::MOUSE_PRESS, 0, button, row, col}; }
InputEvent release(int button, int row, int col) { return {InputEvent::MOUSE_RELEASE, 0, button, row, col}; }
InputEvent moved(int row, int col) { return {InputEvent::MOUSE_MOVE, 0, 0, row, col}; }

std::string x10(int b, int col, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
           static_cast<char>(32 + row);
}

struct Chunk {
    std::string bytes;
    double at;  // seconds
};

// Feeds each chunk at its time, then looks again at `lookAt`.
std::vector<InputEvent> decode(const std::vector<Chunk>& chunks, double lookAt, double escDelay = DEFAULT_ESC_DELAY) {
    KeyDecoder d(escDelay);
    std::vector<InputEvent> out;
    for (const auto& c : chunks)
        for (unsigned char b : c.bytes) d.feed(b, c.at, out);
    d.expire(lookAt, out);
    return out;
}

struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<InputEvent> want;
};

void run(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto got = decode(c.chunks, c.chunks.back().at + 1);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
    using namespace keys;
    run({
        {"letters", {{"aZ", 0}}, {key('a'), key('Z')}},
        {"Enter", {{"\r", 0}}, {key(ENTER)}},
        {"Tab", {{"\t", 0}}, {key(TAB)}},
        {"Backspace as DEL", {{"\x7f", 0}}, {key(BACKSPACE)}},
        {"Backspace as Ctrl+H", {{"\x08", 0}}, {key(BACKSPACE)}},
        {"Shift+Tab", {{"\x1b[Z", 0}}, {key(SHIFT_TAB)}},
        {"Ctrl+A and Ctrl+Z", {{"\x01\x1a", 0}}, {key(1), key(26)}},
        {"Ctrl+@", {{std::string(1, '\0'), 0}}, {key(256 + 3)}},
        {"UTF-8 letters in code page 437", {{"\xc3\xa9\xc3\xb1\xe2\x96\x91", 0}}, {key(130), key(164), key(176)}},
        {"a character code page 437 lacks",
         {{"\xe2\x82\xac"
           "x",
           0}},
         {key('x')}},
    });
}

TEST(KeyDecoder, ExtendedKeysInEachTerminalsForm) {
    using namespace keys;
    run({
        {"arrows, CSI", {{"\x1b[A\x1b[B\x1b[D\x1b[C", 0}}, {key(UP), key(DOWN), key(LEFT), key(RIGHT)}},
        {"arrows, SS3", {{"\x1bOA\x1bOB\x1bOD\x1bOC", 0}}, {key(UP), key(DOWN), key(LEFT), key(RIGHT)}},
        {"Home and End, three forms",
         {{"\x1b[H\x1b[1~\x1bOH\x1b[F\x1b[4~\x1b[8~", 0}},
         {key(HOME), key(HOME), key(HOME), key(END), key(END), key(END)}},
        {"PgUp PgDn Ins Del", {{"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", 0}}, {key(PGUP), key(PGDN), key(INS), key(DEL)}},
        {"Ctrl+arrows and Ctrl+Home/End, xterm",
         {{"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[1;5H", 0}},
         {key(CTRL_LEFT), key(CTRL_RIGHT), key(CTRL_END), key(CTRL_HOME)}},
        {"Ctrl+arrows and Ctrl+Home/End, rxvt",
         {{"\x1bOd\x1bOc\x1b[8^\x1b[7^", 0}},
         {key(CTRL_LEFT), key(CTRL_RIGHT), key(CTRL_END), key(CTRL_HOME)}},
        {"Ctrl+Del as CSI 3;5~", {{"\x1b[3;5~", 0}}, {key(256 + 0x93)}},
        {"Shift+Up is Up", {{"\x1b[1;2A", 0}}, {key(UP)}},
        {"F1..F4, SS3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS", 0}}, {key(315), key(316), key(317), key(318)}},
        {"F1..F5, Linux console", {{"\x1b[[A\x1b[[E", 0}}, {key(315), key(319)}},
        {"F1, F5..F10, VT220",
         {{"\x1b[11~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", 0}},
         {key(315), key(319), key(320), key(321), key(322), key(323), key(324)}},
        {"Shift+F1 and Alt+F10", {{"\x1b[1;2P\x1b[21;3~", 0}}, {key(256 + 84), key(256 + 113)}},
    });
}

TEST(KeyDecoder, AltAsEscPrefixOrMetaBitAndTheLoneEsc) {
    using namespace keys;
    run({
        {"Alt+letters as Esc prefix",
         {{"\x1bq\x1bw\x1bp\x1b"
           "a\x1b"
           "f\x1bh\x1bn\x1bm",
           0}},
         {key(272), key(273), key(281), key(286), key(289), key(291), key(305), key(306)}},
        {"Alt+capital letter", {{"\x1bQ", 0}}, {key(272)}},
        {"Alt+digit",
         {{"\x1b"
           "1\x1b"
           "0",
           0}},
         {key(256 + 0x78), key(256 + 0x81)}},
        {"Esc then a letter within the delay is Alt", {{"\x1b", 0}, {"q", 0.010}}, {key(272)}},
        {"Esc then a letter 50 ms later, as over a remote link, is Alt", {{"\x1b", 0}, {"q", 0.050}}, {key(272)}},
        {"Esc then a letter after the delay is two keys", {{"\x1b", 0}, {"q", 0.150}}, {key(ESC), key('q')}},
        {"a lone Esc after the delay", {{"\x1b", 0}}, {key(ESC)}},
        {"two Escs", {{"\x1b\x1b", 0}}, {key(ESC), key(ESC)}},
        {"Esc O alone is Alt+O", {{"\x1bO", 0}}, {key(keys::alt('O'))}},
        {"meta bit alone", {{"\xf1", 0}}, {key(272)}},
        {"meta bit on a two-byte lead", {{"\xcd", 0}}, {key(306)}},
        {"meta bit followed by a key at once", {{"\xe8q", 0}}, {key(291), key('q')}},
        {"meta bit on bytes that start nothing", {{"\x80\x8d", 0}}, {key(256 + 3), key(256 + 0x1C)}},
        {"a sequence split across reads", {{"\x1b[", 0}, {"A", 0.005}}, {key(UP)}},
        {"a sequence broken by a long gap", {{"\x1b[", 0}, {"A", 0.150}}, {key(ESC), key('['), key('A')}},
    });
}

TEST(KeyDecoder, EscWaitsForTheDelayWithoutAClock) {
    for (double delay : {DEFAULT_ESC_DELAY, 0.3, 0.001}) {
        KeyDecoder d(delay);
        std::vector<InputEvent> out;
        d.feed(0x1b, 5.000, out);
        d.expire(5.000 + delay * 0.9, out);
        EXPECT_TRUE(out.empty()) << delay;
        EXPECT_TRUE(d.pending());
        EXPECT_DOUBLE_EQ(d.deadline(), 5.000 + delay);
        d.expire(5.000 + delay * 1.01, out);
        EXPECT_EQ(out, std::vector<InputEvent>{key(keys::ESC)}) << delay;
        EXPECT_FALSE(d.pending());
    }
}

TEST(KeyDecoder, TheEscDelayComesFromEscDelayInMilliseconds) {
    const std::pair<const char*, double> cases[] = {
        {nullptr, 0.1}, {"", 0.1},    {"100", 0.1}, {"50", 0.05},   {"300", 0.3},  {"0", 0.001},
        {"-5", 0.1},    {"abc", 0.1}, {"12x", 0.1}, {" 25", 0.025}, {"99999", 10}, {"99999999999999999999", 0.1},
    };
    for (auto [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(escDelayFromEnvironment(text), seconds) << (text ? text : "unset");
}

TEST(KeyDecoder, ALongerEscDelayJoinsEscAndALetterFartherApart) {
    using namespace keys;
    const double delay = escDelayFromEnvironment("300");
    EXPECT_EQ(decode({{"\x1b", 0}, {"q", 0.250}}, 2, delay), std::vector<InputEvent>{key(272)});
    EXPECT_EQ(decode({{"\x1b", 0}, {"q", 0.350}}, 2, delay), (std::vector<InputEvent>{key(ESC), key('q')}));
    // A sequence split across reads, the way a slow link delivers it.
    EXPECT_EQ(decode({{"\x1b[", 0}, {"1;5", 0.120}, {"C", 0.240}}, 2, delay), std::vector<InputEvent>{key(CTRL_RIGHT)});
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    run({
        {"unknown CSI", {{"\x1b[99;99~x", 0}}, {key('x')}},
        {"focus in and out", {{"\x1b[I\x1b[Oy", 0}}, {key('y')}},
        {"unknown SS3", {{"\x1bOxz", 0}}, {key('z')}},
        {"a broken SGR report", {{"\x1b[<0;1;zq", 0}}, {key('q')}},
    });
}

TEST(KeyDecoder, MouseReports) {
    run({
        {"X10 left press and release", {{x10(0, 10, 5) + x10(3, 10, 5), 0}}, {press(0, 5, 10), release(-1, 5, 10)}},
        {"X10 right and middle", {{x10(2, 1, 1) + x10(1, 80, 25), 0}}, {press(1, 1, 1), press(2, 25, 80)}},
        {"X10 motion and wheel", {{x10(32, 7, 8) + x10(64, 7, 8), 0}}, {moved(8, 7)}},
        {"SGR press and release", {{"\x1b[<0;10;5M\x1b[<0;10;5m", 0}}, {press(0, 5, 10), release(0, 5, 10)}},
        {"SGR right button", {{"\x1b[<2;3;4M", 0}}, {press(1, 4, 3)}},
        {"SGR motion and wheel", {{"\x1b[<35;20;7M\x1b[<64;1;1M", 0}}, {moved(7, 20)}},
        {"a report split across reads", {{"\x1b[<0;1", 0}, {"2;3M", 0.004}}, {press(0, 3, 12)}},
        {"SGR reports naming no cell are dropped", {{"\x1b[<;432;M\x1b[<0;0;5M\x1b[<0;3;0m\x1b[<0;;M", 0}}, {}},
        {"X10 reports naming no cell are dropped",
         {{x10(0, 0, 5) + x10(0, 3, -32) + x10(0, 2, 2), 0}},
         {press(0, 2, 2)}},
    });
}

TEST(KeyDecoder, EveryTableSequenceDecodesToItsOwnCode) {
    // Sequences that are prefixes of others wait for the delay; all still come out right.
    for (const auto& s : keySequenceTable()) {
        auto got = decode({{s.bytes, 0}}, 1);
        ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
        EXPECT_EQ(got[0], key(s.code));
    }
}

}  // namespace

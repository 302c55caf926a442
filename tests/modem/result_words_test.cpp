#include "modem/result_words.h"

#include <gtest/gtest.h>

#include "modem/caller_display.h"

namespace {

// Each event in a few words, so that a case's whole outcome is one line:
// "RING A", "BURST 12", "NUMBER 5551234", "NAME private", "RESULT CONNECT
// 33600", "UNKNOWN text", "BAD"; "+packet" and "+cut" follow when they apply.
std::string brief(const ModemEvent& e) {
    static const char* const FIELDS[] = {"DATE", "TIME", "NUMBER", "NAME", "MESSAGE"};
    std::string s;
    switch (e.kind) {
    case ModemEvent::RING: s = e.report ? std::string("RING ") + e.report : "RING"; break;
    case ModemEvent::BURST_TENTHS: s = "BURST " + std::to_string(e.tenths); break;
    case ModemEvent::PAUSE_TENTHS: s = "PAUSE " + std::to_string(e.tenths); break;
    case ModemEvent::CALLER:
        s = std::string(FIELDS[static_cast<int>(e.field)]) + " " +
            (e.privacy != CallerPrivacy::NONE ? privacyText(e.privacy) : e.text);
        if (e.fromPacket) s += " +packet";
        break;
    case ModemEvent::RESULT:
        s = std::string("RESULT ") + resultWordText(e.word) +
            (e.text != resultWordText(e.word) ? " [" + e.text + "]" : "");
        break;
    case ModemEvent::BAD_PACKET: s = "BAD"; break;
    case ModemEvent::UNKNOWN: s = "UNKNOWN " + e.text; break;
    }
    if (e.cut) s += " +cut";
    return s;
}

std::string read(const std::string& bytes, ModemWordReader* kept = nullptr) {
    ModemWordReader reader;
    std::vector<ModemEvent> events;
    readModemBytes(reader, bytes, events);
    endModemBytes(reader, events);
    if (kept) *kept = reader;
    std::string out;
    for (const auto& e : events) out += (out.empty() ? "" : " | ") + brief(e);
    return out;
}

// The lines modems send, in the shapes found on real lines, each with what it must give.
TEST(ModemWords, RealWorldLineShapes) {
    const std::pair<const char*, const char*> cases[] = {
        {"\r\nRING\r\n", "RING"},
        {"RING A\r\nRING B\r\nRING C\r\nRING D\r\n", "RING A | RING B | RING C | RING D"},
        {"RING 1\r\nRING 2\r\nRING 3\r\n", "RING 1 | RING 2 | RING 3"},
        {"RING1\rRING2\nRING3", "RING 1 | RING 2 | RING 3"},
        {"RING E\r\n", "UNKNOWN RING E"},
        {"RINGING\r\n", "RESULT RINGING"},
        {"DRON=5\r\nDROF=40\r\n", "BURST 5 | PAUSE 40"},
        {"DRON = 12\r\n", "BURST 12"},
        {"DRON=x\r\n", "UNKNOWN DRON=x"},
        // The North American form, with blanks around "=" and without.
        {"\r\nDATE = 0106\r\nTIME = 1415\r\nNMBR = 5551234\r\nNAME = SMITH JOHN\r\n\r\nRING\r\n",
         "DATE 0106 | TIME 1415 | NUMBER 5551234 | NAME SMITH JOHN | RING"},
        {"DATE=0106\r\nTIME=1415\r\nNMBR=5551234\r\nNAME=SMITH JOHN\r\n",
         "DATE 0106 | TIME 1415 | NUMBER 5551234 | NAME SMITH JOHN"},
        {"MESG = 060342\r\n", "MESSAGE 060342"},
        {"DDN_NMBR= 5551234\r\nDDN=5550000\r\nNBR = 5559999\r\n", "NUMBER 5551234 | NUMBER 5550000 | NUMBER 5559999"},
        {"NMBR = P\r\nNAME = O\r\nNMBR=A\r\n", "NUMBER private | NAME out of area | NUMBER anonymous"},
        {"NAME = PRIVATE\r\nNMBR = OUT-OF-AREA\r\n", "NAME private | NUMBER out of area"},
        {"NMBR =\r\nNAME = \r\n", "NUMBER  | NAME "},
        // A value that holds a tag word, or an "=", stays whole.
        {"NAME = TIME WARNER COM\r\n", "NAME TIME WARNER COM"},
        {"NAME = A=B\r\n", "NAME A=B"},
        {"DATE TIME=01/06 14:15\r\n", "DATE 01/06 | TIME 14:15"},
        {"nmbr = 5551234\r\n", "NUMBER 5551234"},
        {"OK\r\nERROR\r\nNO CARRIER\r\nBUSY\r\nNO DIALTONE\r\nNO DIAL TONE\r\nNO ANSWER\r\n",
         "RESULT OK | RESULT ERROR | RESULT NO CARRIER | RESULT BUSY | RESULT NO DIALTONE | "
         "RESULT NO DIALTONE [NO DIAL TONE] | RESULT NO ANSWER"},
        {"CONNECT\r\nCONNECT 33600/ARQ\r\nCONNECTED\r\n",
         "RESULT CONNECT | RESULT CONNECT [CONNECT 33600/ARQ] | UNKNOWN CONNECTED"},
        {"ATZ\r\n+VCID=1\r\nCALLER NUMBER: 5551234\r\n",
         "UNKNOWN ATZ | UNKNOWN +VCID=1 | UNKNOWN CALLER NUMBER: 5551234"},
        // Unformatted: the packet in hex, single and multiple data.
        {"040F303130363134313535353531323334F2\r\n", "DATE 0106 +packet | TIME 1415 +packet | NUMBER 5551234 +packet"},
        {"040930313036313431355011\r\n", "DATE 0106 +packet | TIME 1415 +packet | NUMBER private +packet"},
        {"801F01083031303631343135020735353531323334070A534D495448204A4F484E6F\r\n",
         "DATE 0106 +packet | TIME 1415 +packet | NUMBER 5551234 +packet | NAME SMITH JOHN +packet"},
        {"80100108303130363134313504015008015027\r\n",
         "DATE 0106 +packet | TIME 1415 +packet | NUMBER private +packet | NAME private +packet"},
        {"80100108303130363134313504014f08014f29\r\n",
         "DATE 0106 +packet | TIME 1415 +packet | NUMBER out of area +packet | NAME out of area +packet"},
        {"1234ABCD\r\n", "UNKNOWN 1234ABCD"},
    };
    for (auto [bytes, want] : cases) EXPECT_EQ(read(bytes), want) << bytes;
}

// A packet is used whole or not at all: a wrong checksum or length drops it and counts it.
TEST(ModemWords, PacketChecksumAndLength) {
    const std::pair<const char*, const char*> cases[] = {
        {"040F303130363134313535353531323334F2", "good"},
        {"040F303130363134313535353531323334F3", "checksum one off"},
        {"040F303130363134313535353531323335F2", "a digit of the number changed"},
        {"040F303130363134313535353531323334", "checksum missing"},
        {"0410303130363134313535353531323334F1", "length one too many"},
        {"040F303130363134313535353531323334F200", "a byte after the checksum"},
        {"0405303130363134FF", "single data shorter than its date and time"},
        {"801001083031303631343135040150080A5027", "a parameter running past the end"},
        {"040F30313036313431353535353132333", "an odd number of digits"},
    };
    for (auto [hex, what] : cases) {
        ModemWordReader reader;
        std::string got = read(std::string(hex) + "\r\n", &reader);
        bool good = std::string(what) == "good";
        bool odd = std::string(what) == "an odd number of digits";
        if (good)
            EXPECT_EQ(got.find("BAD"), std::string::npos) << what;
        else if (odd)
            EXPECT_EQ(got.rfind("UNKNOWN", 0), 0u) << what;
        else
            EXPECT_EQ(got, "BAD") << what;
        EXPECT_EQ(reader.badPackets, good || odd ? 0 : 1) << what;
    }
}

// Bytes that are no part of any word never break a line, and a long line is cut, flagged, and its rest dropped.
TEST(ModemWords, BadBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("RI\0NG\r\n", 7), "RING"},
        {"\x10RING\x10\r\n", "RING"},
        {"NMBR\t=\t555\x1b"
         "1234\r\n",
         "NUMBER 5551234"},
        {"NAME = M\xc3\xbcLLER\r\n", "NAME M\xc3\xbcLLER"},
        {"NAME = M\xfcLLER\r\n", "NAME M\xfcLLER"},
        {"\n\r\n\r\r\r", ""},
        {std::string(300, 'X') + "\r\nRING\r\n", "UNKNOWN " + std::string(256, 'X') + " +cut | RING"},
        {"NAME = " + std::string(300, 'Y') + "\r\n", "NAME " + std::string(249, 'Y') + " +cut"},
        {"\xff\xfe\x80\r\n", "UNKNOWN \xff\xfe\x80"},
    };
    for (const auto& [bytes, want] : cases) EXPECT_EQ(read(bytes), want) << bytes;
}

// Bytes arrive in pieces of any size: a line is read when its end has come, whatever the split.
TEST(ModemWords, SplitAnywhere) {
    std::string bytes = "\r\nNMBR = 5551234\r\n\r\nRING\r\n";
    std::string whole = read(bytes);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ModemWordReader reader;
        std::vector<ModemEvent> events;
        readModemBytes(reader, bytes.substr(0, cut), events);
        readModemBytes(reader, bytes.substr(cut), events);
        ASSERT_EQ(events.size(), 2u) << cut;
        EXPECT_EQ(brief(events[0]) + " | " + brief(events[1]), whole) << cut;
    }
}

TEST(ModemWords, FirstNumberOfACallWins) {
    CallerId caller;
    std::vector<ModemEvent> events;
    readModemLine("DDN_NMBR = 5551234", false, events);
    readModemLine("NMBR = 5559999", false, events);
    readModemLine("NAME = SMITH JOHN", false, events);
    for (const auto& e : events) noteCaller(caller, e);
    EXPECT_TRUE(caller.any);
    EXPECT_EQ(caller.number, "5551234");
    EXPECT_EQ(caller.name, "SMITH JOHN");

    CallerId withheld;
    events.clear();
    readModemLine("NMBR = P", false, events);
    readModemLine("NMBR = 5551234", false, events);
    for (const auto& e : events) noteCaller(withheld, e);
    EXPECT_EQ(withheld.numberPrivacy, CallerPrivacy::PRIVATE);
    EXPECT_EQ(withheld.number, "");
}

// A bare "NMBR =" (or an empty name) tells nothing: the real number of the
// same call that follows it is the call's.
TEST(ModemWords, AnEmptyNumberIsNoNumber) {
    const struct {
        const char* lines;
        const char* number;
        bool numberGiven, nameGiven;
    } cases[] = {
        {"NMBR =\nNMBR = 5551234\nNAME = SMITH JOHN", "5551234", true, true},
        {"NMBR=\nDDN_NMBR = 5551234\nNMBR = 5559999", "5551234", true, false},
        {"NMBR =\nNAME =", "", false, false},
        {"NAME =\nNAME = SMITH JOHN", "", false, true},
    };
    for (const auto& c : cases) {
        std::vector<ModemEvent> events;
        ModemWordReader reader;
        readModemBytes(reader, std::string(c.lines) + "\n", events);
        CallerId caller;
        for (const auto& e : events) noteCaller(caller, e);
        EXPECT_EQ(caller.number, c.number) << c.lines;
        EXPECT_EQ(caller.numberGiven, c.numberGiven) << c.lines;
        EXPECT_EQ(caller.nameGiven, c.nameGiven) << c.lines;
    }
}

// Names shown on the screen: UTF-8 or Latin-1 in, code-page characters out, never a control code.
TEST(CallerDisplay, SafeInTheCodePage) {
    const struct {
        std::string bytes;
        size_t cells;
        std::string screen;
    } cases[] = {
        {"SMITH JOHN", 20, "SMITH JOHN"},
        {"M\xc3\xbcLLER", 20, "M\x81LLER"},   // UTF-8 u-umlaut
        {"M\xfcLLER", 20, "M\x81LLER"},       // the same in Latin-1
        {"caf\xc3\xa9\x01", 20, "caf\x82?"},  // a control byte
        {"\x1b[2J", 20, "?[2J"},              // an escape sequence shows as text
        {"\xe2\x82\xac"
         "5",
         20, "?5"},              // a character the code page lacks
        {"\xc0\xaf", 20, "??"},  // overlong UTF-8 is Latin-1, whose two have no form
        {"ABCDEFGH", 4, "ABCD"},
    };
    for (const auto& c : cases) {
        std::string got = callerTextForScreen(c.bytes, c.cells);
        EXPECT_EQ(got, c.screen) << c.bytes;
        for (char ch : got) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.bytes;
    }
    EXPECT_EQ(callerTextForTerminal("M\xfcLLER", 20), "M\xc3\xbcLLER");
}

// What the machine passes on (a command's environment, a message): the text
// as it came, in UTF-8 and uncut, never a control byte.
TEST(CallerDisplay, AsItCameInUtf8) {
    const std::string longName(200, 'N');
    const struct {
        const char* what;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ASCII", "SMITH JOHN", "SMITH JOHN"},
        {"valid UTF-8 past the code page", "\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87",
         "\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87"},  // Łukasz Żółć
        {"four-byte UTF-8", "\xf0\x9f\x93\x9e 5551234", "\xf0\x9f\x93\x9e 5551234"},
        {"Latin-1", "M\xfcller Jos\xe9", "M\xc3\xbcller Jos\xc3\xa9"},
        {"Windows-1252 quotes and euro",
         "O\x92"
         "Brien \x80",
         "O\xe2\x80\x99"
         "Brien \xe2\x82\xac"},
        {"a byte Windows-1252 has no character for",
         "A\x81"
         "B",
         "A?B"},
        {"overlong UTF-8 read byte by byte", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"a lone continuation byte", "caf\xa9", "caf\xc2\xa9"},
        {"control bytes",
         "A\rB\x07"
         "C\x7f",
         "A?B?C?"},
        {"an escape sequence", "\x1b[2J\x1b]0;x\x07", "?[2J?]0;x?"},
        {"a C1 control in UTF-8 (CSI)",
         "\xc2\x9b"
         "31m",
         "?31m"},
        {"a long name, uncut", longName, longName},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        std::string got = callerTextAsUtf8(c.bytes);
        EXPECT_EQ(got, c.utf8) << c.what;
        for (char ch : got) {
            auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b >= 0x20 && b != 0x7f) << c.what;
        }
    }
}

}  // namespace

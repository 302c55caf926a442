// A telephone number and the notify message reach a dial command only with
// the characters their editor takes: a file edited by hand whose number
// holds ";" (which ends the dial and starts a command on many modems) or a
// byte beyond ASCII dials nothing, in every action that dials, and the run
// says once which line of the file holds it. What the editor takes dials
// exactly as written.
#include <gtest/gtest.h>

#include <functional>

#include "config/configfile.h"
#include "config/settings.h"
#include "line/line_script.h"
#include "line/transcript.h"
#include "monitor/actions.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class DialCharacters : public LineTest {
protected:
    // Runs monitoring from 9:00:40 on a Monday for five minutes, with the
    // line's calls, after `configure` has set up the configuration file;
    // the run's transcript.
    std::string run(const std::string& calls, const std::string& tail, const std::function<void()>& configure) {
        const size_t from = transcriptText().size();
        ScriptFile script = readScript("cadence LL 2.0 4.0\n" + calls);
        startLine(lineSetup(script.line), 9, 0, 40);
        scheduleLineEvents(script.line, *clock, *ports);
        setDefaultSettings();
        const float learned[4] = {2, 4, 2, 4};
        for (int i = 0; i < 4; ++i) settings.cadenceTable.row[1][i] = learned[i];
        configure();
        writeConfigFile("TOLVERN.CFG");
        atSeconds(300, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(330, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain(tail), 0);
        return transcriptText().substr(from);
    }
    bool noted(int line) const {
        for (const std::string& note : sim->service().notesAtEnd)
            if (note.rfind("korvel: TOLVERN.CFG:" + std::to_string(line) + ": ", 0) == 0) return true;
        return false;
    }
};

// Each action that dials: what it sets up, the line's calls, the command
// tail, the dial command it sends for a number (and the notify message
// ",,42#"), and the line of the file that holds the number.
struct DialPath {
    const char* what;
    std::function<void(const std::string&)> configure;
    std::string calls;
    std::string tail;
    std::function<std::string(const std::string&)> command;
    std::string commandStart;  // what every such command begins with, for one that must not go out
    int line;
};

const DialPath PATHS[] = {
    {"forwarding",
     [](const std::string& number) {
         settings.forwarding = YES;
         settings.forwardSchedule.day[2] = {541, 542, number};  // Monday 9:01 to 9:02
     },
     "", "/G:M", [](const std::string& n) { return "ATDT72#" + n; }, "ATDT72#", 13},
    {"Private Forwarding",
     [](const std::string& number) {
         settings.privateForwarding = YES;
         settings.forwardSchedule.day[2] = {0, 1439, number};
     },
     "at +60 call LL 1\n", "/G:M", [](const std::string& n) { return "ATDT72#" + n; }, "ATDT72#", 13},
    {"three-way forwarding",
     [](const std::string& number) {
         settings.forwardSchedule.day[2] = {0, 1439, number};
     },
     "at +60 call LL 5\n", "/G:M /3W:3", [](const std::string& n) { return "ATX3DT@!," + n + ",!;"; }, "ATX3D", 13},
    {"notify",
     [](const std::string& number) {
         settings.notify = YES;
         settings.notifySchedule.day[2] = {0, 1439, number};
         settings.notifyMessage = ",,42#";
     },
     "at +60 call LL 4\n", "/G:M", [](const std::string& n) { return "ATQDT" + n + ",,42#"; }, "ATQD", 21},
    {"wake-up",
     [](const std::string& number) {
         settings.wakeUp = YES;
         settings.wakeUpSchedule.day[2] = {541, 545, number};
     },
     "", "/G:M", [](const std::string& n) { return "ATE1Q0S8=2DT" + n + WAKE_UP_TONES; }, "ATE1Q0S8=2D", 37},
};

TEST_F(DialCharacters, ANumberDialsOnlyWithTheCharactersItsEditorTakes) {
    const std::pair<std::string, bool> numbers[] = {
        {"555-0100", true},
        {"555 0100-12", true},
        {"0123456789", true},
        {"555-0100;ATZ", false},
        {"555;ATZ;H", false},
        {"555\xff"
         "0100",
         false},
        {"555\xfe", false},
        {"\x9b"
         "555",
         false},
        {"555,0100", false},
        {"555W0100", false},
        {"5A5", false},
        {"555@", false},
    };
    for (const DialPath& path : PATHS) {
        for (const auto& [number, dialled] : numbers) {
            SCOPED_TRACE(std::string(path.what) + " to " + Transcript::escape(number));
            const std::string transcript = run(path.calls, path.tail, [&] { path.configure(number); });
            if (dialled) {
                EXPECT_NE(transcript.find("TX \"" + path.command(number) + "<CR>\""), std::string::npos) << transcript;
            } else {
                EXPECT_EQ(transcript.find("TX \"" + path.commandStart), std::string::npos) << transcript;
            }
            EXPECT_EQ(noted(path.line), !dialled);
            TearDown();
            SetUp();
        }
    }
}

TEST_F(DialCharacters, TheNotifyMessageDialsOnlyWithTheCharactersItsEditorTakes) {
    const std::pair<std::string, bool> messages[] = {
        {",,42#", true},     {"0123456789,-*#!W@", true}, {"w,,9", true},  {"", true},
        {",,42;ATZ", false}, {",,\xff", false},           {"\x9b", false}, {",,A", false},
    };
    for (const auto& [message, dialled] : messages) {
        SCOPED_TRACE(Transcript::escape(message));
        const std::string transcript = run("at +60 call LL 4\n", "/G:M", [&] {
            settings.notify = YES;
            settings.notifySchedule.day[2] = {0, 1439, "555-0142"};
            settings.notifyMessage = message;
        });
        if (dialled) {
            EXPECT_NE(transcript.find("TX \"ATQDT555-0142" + message + "<CR>\""), std::string::npos) << transcript;
        } else {
            EXPECT_EQ(transcript.find("TX \"ATQD"), std::string::npos) << transcript;
        }
        EXPECT_EQ(noted(57), !dialled);
        TearDown();
        SetUp();
    }
}

// The note names the line, the text and the character, once however often
// the file is read.
TEST_F(DialCharacters, TheNoteSaysWhichLineAndWhy) {
    startLine(modemsOn({1}), 9, 0, 40);
    setDefaultSettings();
    settings.forwardSchedule.day[2] = {0, 1439, "555-0100;ATZ"};
    settings.wakeUpSchedule.day[4] = {0, 1439, "555\xff"};
    settings.notifyMessage = ",,42;H";
    writeConfigFile("TOLVERN.CFG");
    for (int read = 0; read < 2; ++read) readConfigFile("TOLVERN.CFG");
    EXPECT_EQ(settings.forwardSchedule.day[2].number, "555-0100;ATZ");  // kept as it is: a save loses nothing
    EXPECT_EQ(sim->service().notesAtEnd,
              (std::vector<std::string>{
                  "korvel: TOLVERN.CFG:13: the forwarding number \"555-0100;ATZ\" holds \";\", which the schedule "
                  "editor never takes for a number: it is not dialled",
                  "korvel: TOLVERN.CFG:39: the wake-up number \"555<FF>\" holds the byte 0xFF, which the schedule "
                  "editor never takes for a number: it is not dialled",
                  "korvel: TOLVERN.CFG:57: the notify message \",,42;H\" holds \";\", which the schedule editor never "
                  "takes for the message: no notify call is dialled"}));
}

}  // namespace

#include "shell/startup.h"

#include <cmath>
#include <string_view>

#include "clock/clock.h"
#include "config/configfile.h"
#include "config/fileexists.h"
#include "config/settings.h"
#include "shell/errors.h"
#include "shell/intro.h"
#include "shell/mainmenu.h"
#include "shell/shell_record.h"
#include "text/numbers.h"
#include "ui/screen.h"

namespace {

std::string upperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The first word that begins with the switch text, or nullptr.
const std::string* wordBeginningWith(const std::string& keyword) {
    for (int i = 1; i <= startupOptions.tailWordCount; ++i)
        if (startupOptions.tailWords[static_cast<size_t>(i)].rfind(keyword, 0) == 0)
            return &startupOptions.tailWords[static_cast<size_t>(i)];
    return nullptr;
}

void appendSwitchAbort(int rings, int cadence) {
    int& count = startupOptions.switchAbortCount;
    if (count >= MAX_SWITCH_ABORTS) return;
    startupOptions.switchAbortTable[count++] = {rings, cadence};
}

void cadenceCountSwitch(const std::string& tail) {
    if (tail.find(CADENCE_COUNT_SWITCH) == std::string::npos) return;
    const std::string* word = wordBeginningWith(CADENCE_COUNT_SWITCH);
    if (!word) return;
    std::string entries = word->substr(std::string(CADENCE_COUNT_SWITCH).size());
    int count = roundToInt16(static_cast<double>(entries.size()) / 3.0);
    if (count > 5) count = 5;
    startupOptions.switchAbortCount = 0;
    constexpr std::string_view labels = "  LL SS SL";
    for (int i = 0; i < count; ++i) {
        std::string entry = entries.substr(static_cast<size_t>(3 * i), 3);
        int rings = roundToInt16(numericValue(entry.substr(0, 1)));
        std::string letters = entry.size() > 1 ? entry.substr(1, 2) : "";
        // An entry cut short has no letters, and an empty text stands at the
        // very start of the labels: position 1, which is no cadence.
        size_t found = letters.empty() ? 0 : labels.find(letters);
        int position = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
        int cadence = roundToInt16(position / 3.0);
        if (rings >= 1 && rings <= 3 && cadence >= 1) appendSwitchAbort(rings, cadence);
    }
}

void autoAbortSwitch(const std::string& tail) {
    if (tail.find("/AA:") == std::string::npos) return;
    const std::string* word = wordBeginningWith("/AA:");
    if (!word) return;
    std::string codes = word->substr(4, 6);
    for (size_t i = 0; i + 1 < codes.size(); i += 2) {
        std::string code = codes.substr(i, 2);
        int index = code == "LL" ? 1 : code == "SS" ? 2 : code == "SL" ? 3 : 0;
        if (index) startupOptions.autoAbortSet[index] = startupOptions.autoAbortSet[0] = true;
    }
}

void switchAbortSwitch(const std::string& tail) {
    if (tail.find("/S:") == std::string::npos) return;
    const std::string* word = wordBeginningWith("/S:");
    if (!word) return;
    startupOptions.switchAbortCount = 0;
    for (char c : word->substr(3, 3)) {
        if (c >= '1' && c <= '3')
            appendSwitchAbort(c - '0', 1);
        else if (c >= '4' && c <= '6')
            appendSwitchAbort(c - '3', 2);
    }
}

void threeWaySwitch(const std::string& tail) {
    if (tail.find(THREE_WAY_SWITCH) == std::string::npos) return;
    const std::string* word = wordBeginningWith(THREE_WAY_SWITCH);
    if (!word) return;
    startupOptions.threeWayMode = true;
    int minutes = roundToInt16(numericValue(word->substr(std::string(THREE_WAY_SWITCH).size())));
    startupOptions.threeWayMinutes = std::clamp(minutes, 1, 9);
}

void configFileSwitch(const std::string& tail, const std::string& defaultName) {
    startupOptions.configFileName = defaultName;
    auto at = tail.find("/C:");
    if (at == std::string::npos) return;
    std::string name = tail.substr(at + 3);
    name = name.substr(0, name.find(' '));
    if (!name.empty()) startupOptions.configFileName = name;
}

// A start without its configuration file runs on the defaults, which is
// seldom what a service meant: said once, where it can be read afterwards.
void noteMissingConfigFile(const std::string& name) {
    std::string full = dos::trueName(name);
    size_t slash = full.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "." : full.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? name : full.substr(slash + 1);
    dos::noteAtEnd(dos::NoticeLevel::WARNING, "korvel: no " + base + " in " + dir + ": the defaults were used");
}

void printHelp() {
    setTextColours(1, 7);
    clearScreen();
    for (const auto& line : helpLines()) dos::consoleWrite(line + "\n", textAttribute());
}

}  // namespace

#ifndef KORVEL_VERSION
#error "KORVEL_VERSION (the project's version) must be defined by the build"
#endif

std::string versionText() { return KORVEL_VERSION; }

std::string creditsLine() { return "An unattended assistant for one telephone line"; }

std::vector<std::string> helpLines() {
    return {"KORVEL (Ringwarden) v" + versionText(),
            creditsLine(),
            "[Command Line Options]",
            "/INTRO - run intro screen before entering Ringwarden",
            "/HELP or /? or ? - show this Command Line Options help screen",
            "/G:M - go directly to Monitoring Mode",
            "/C:filename.ext - use alternate configuration file named `filename.ext'",
            "/S:n[nn] - sets ring Switch abort on 1, 2, and/or 3 normal rings ",
            "   n[nn]=1, 2 and/or 3 - Ringwarden monitors for normal U.S. ring cadence",
            "   n[nn]=4, 5 and/or 6 - Ringwarden monitors for U.K. ring cadence",
            "   when aborted sets errorlevels of 11,12 and/or 13 respectively.",
            "/AA:aa[bb[cc]] - sets Auto Abort on indicated ring cadences where",
            "   aa,bb and/or cc=LL, SS, or SL in any order",
            "   when aborted sets errorlevels of 251, 252, or 253 respectively"};
}

void splitTailWords(const std::string& tail) {
    auto& words = startupOptions.tailWords;
    words.assign(1, "");
    startupOptions.tailWordCount = 0;
    if (tail.empty()) return;
    size_t first = tail.find_first_not_of(' ');
    std::string s = first == std::string::npos ? "" : tail.substr(first, tail.find_last_not_of(' ') - first + 1);
    s += ' ';
    int count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == ' ') ++count;
    for (int i = 0; i < count; ++i) {
        size_t at = s.size() > 1 ? s.find_first_of(" -/", 1) : std::string::npos;
        if (at == std::string::npos) {
            words.push_back(s);
            s.clear();
        } else {
            words.push_back(s.substr(0, at));
            s = s.substr(at + 1);
        }
    }
    startupOptions.tailWordCount = count;
}

bool helpRequested(const std::string& tail) {
    return tail.find("/HELP") != std::string::npos || tail.find("/?") != std::string::npos ||
           tail.find('?') != std::string::npos;
}

void parseCommandTail(const std::string& tail, const std::string& defaultConfigFile) {
    splitTailWords(tail);
    if (tail.find(WAKE_ALARM_SWITCH) != std::string::npos) startupOptions.localWakeAlarm = true;
    cadenceCountSwitch(tail);
    autoAbortSwitch(tail);
    switchAbortSwitch(tail);
    threeWaySwitch(tail);
    if (tail.find("/G:M") != std::string::npos) startupOptions.directMonitoring = true;
    configFileSwitch(tail, defaultConfigFile);
}

std::string readOwnPath() { return dos::ownPath(); }

bool firstRunTest() {
    std::string path = readOwnPath();
    int attributes = dos::getFileAttributes(path);
    if (attributes == 0) return false;
    // A run is the first only when it can be remembered: where the mark
    // cannot be kept, every start would otherwise show the introduction
    // (the machine says why it could not be kept).
    return dos::setFileAttributes(path, 0) == 0;
}

namespace {
// A configuration name that stands for something other than a file (a
// device, a pipe, a directory) is not read: the defaults stay, and the
// program says so when it ends, below the shell's screen.
void readConfiguration() {
    const std::string& name = startupOptions.configFileName;
    if (FileExists(name)) {
        readConfigFile(name);
        return;
    }
    int attributes = dos::getFileAttributes(name);
    shellRecord.configurationNotRegular =
        attributes >= 0 && (attributes & (dos::ATTR_SYSTEM | dos::ATTR_DIRECTORY)) != 0;
    if (!shellRecord.configurationNotRegular) noteMissingConfigFile(name);
}

void noteConfigurationNotRead() {
    if (!shellRecord.configurationNotRegular) return;
    dos::endDisplay();
    dos::errorWrite("korvel: " + startupOptions.configFileName + " is not a regular file; it was not read\n");
}
}  // namespace

int programMain(const std::string& commandTail) {
    resetProgramState();
    int code = runUnderErrorHandler([&] {
        saveDosScreen();
        setTextColours(7, 0);
        clearScreen();
        dos::closeAllFiles();
        setDefaultSettings();
        size_t first = commandTail.find_first_not_of(' ');
        std::string tail = upperCase(first == std::string::npos ? "" : commandTail.substr(first));
        if (helpRequested(tail)) {
            splitTailWords(tail);
            printHelp();
            dos::exitProgram(EXIT_OK);
        }
        // The machine may name another file (korvel.conf's [files]), so that a
        // service need not depend on its working directory; /C: still wins.
        parseCommandTail(tail, dos::machineSettings().files.configuration);
        takeTodayFromDate();
        readConfiguration();
        dos::beginDisplay();
        setTextColours(settings.foregroundColor, settings.backgroundColor, settings.backgroundColor);
        clearScreen();
        bool introRequested = tail.find("/INTRO") != std::string::npos;
        if (startupOptions.directMonitoring) {
            // Monitoring begun by /G:M may have nobody at the keyboard: the
            // first-run show is left for a start at the menu (the first run
            // is not used up), and /INTRO's last page goes on by itself.
            if (introRequested) showIntroduction(IntroEnding::BY_ITSELF);
        } else if (firstRunTest() || introRequested) {
            showIntroduction();
        }
        setTextColours(settings.foregroundColor, settings.backgroundColor, settings.backgroundColor);
        clearScreen();
        runMainMenu();
    });
    noteConfigurationNotRead();
    return code;
}

#include "shell/linux_options.h"

#include <cctype>
#include <cstdio>

#include "shell/startup.h"

namespace {
constexpr const char* HELP_OPTION = "--help";
constexpr const char* SHORT_HELP_OPTION = "-h";
constexpr const char* VERSION_OPTION = "--version";
constexpr const char* HEADLESS_OPTION = "--headless";

// The switches are listed in the same order and words as korvel(1); a test keeps the two in step.
constexpr const char* USAGE =
    "Usage: korvel [--headless] [SWITCH]...\n"
    "       korvel --help | --version\n"
    "       korvel --ports [--probe]\n"
    "       korvel --listen [SECONDS]\n"
    "       korvel --settings\n"
    "       korvel --calls [FILTER]... [--format text|csv|json]\n"
    "       korvel --calls --import FILE...\n"
    "       korvel --block NUMBER [REASON] | --allow NUMBER [NAME]\n"
    "       korvel --unlist NUMBER | --lists\n"
    "\n"
    "Ringwarden keeps watch on one telephone line through a Hayes-compatible\n"
    "modem: it tells the distinctive-ring cadences LL, SS and SL apart, logs\n"
    "calls, switches call forwarding on a weekly schedule, notifies, answers,\n"
    "beeps and hangs up, places wake-up calls, and ends with an exit code a\n"
    "script can act on. It needs a terminal of at least 80x25.\n"
    "\n"
    "Switches (case-insensitive, anywhere on the line; other words are ignored):\n"
    "  /HELP, /?, ?      print the command-line help screen and end\n"
    "  /INTRO            show the introduction before the main menu\n"
    "  /G:M              go straight into monitoring\n"
    "  /C:FILE           use FILE as the configuration instead of TOLVERN.CFG\n"
    "  /S:n[nn]          end on 1, 2 or 3 normal rings (digits 1-3, exit code 11-13)\n"
    "                    or U.K. double rings (digits 4-6, exit code 21-23)\n"
    "  /AA:aa[bb[cc]]    end on a call of cadence LL, SS or SL (exit code 251-253)\n"
    "  /R:nCC[nCC...]    end on n (1-3) rings of cadence CC (LL, SS or SL),\n"
    "                    exit code 10 x cadence + n; at most five entries\n"
    "  /3W:MINUTES       three-way forwarding: a call of the line's own cadence is\n"
    "                    conferenced to today's forwarding number for 1-9 minutes\n"
    "  /BEEP             wake-up calls sound the alarm here instead of dialling\n"
    "\n"
    "Options (all but --help, --version and --headless only as the first argument):\n"
    "  -h, --help        print this text and exit\n"
    "  --version         print the name and version and exit\n"
    "  --ports [--probe]\n"
    "                    list COM1..COM4: the device of each and why, whether it\n"
    "                    exists, may be opened and is locked; with --probe,\n"
    "                    whether a modem answers AT with OK; exit 0 when the\n"
    "                    configured port (TOLVERN.CFG here, else COM1) is usable\n"
    "  --listen [SECONDS]\n"
    "                    check the line: reset the configured port's modem, try\n"
    "                    the caller-ID and cadence-report commands, then show\n"
    "                    every RI change and every line the modem sends until a\n"
    "                    call has ended or SECONDS (120) have passed, and say\n"
    "                    which settings suit it; exit 0 when a call was heard\n"
    "  --settings        print every setting of korvel.conf with its value and\n"
    "                    where it came from, as TOML that reads back as the file\n"
    "  --block NUMBER [REASON]\n"
    "                    add NUMBER (a prefix when it ends in *) to the block\n"
    "                    list, with REASON and the date; safe while korvel runs\n"
    "  --allow NUMBER [NAME]\n"
    "                    add NUMBER to the allow list, NAME naming the caller\n"
    "  --unlist NUMBER   take NUMBER off both lists\n"
    "  --lists           print both screening lists as they are read, with what\n"
    "                    each entry matches and each line that is left out\n"
    "  --calls [FILTER]... [--format text|csv|json]\n"
    "                    print the calls of the call history, newest first, as a\n"
    "                    table, CSV or JSON; korvel may be running meanwhile. The\n"
    "                    filters: --since DATE, --until DATE (YYYY-MM-DD or\n"
    "                    YYYY-MM-DDTHH:MM, local time), --number PATTERN (a number,\n"
    "                    or a pattern with * and ?), --cadence LL|SS|SL, --limit N\n"
    "  --calls --import FILE...\n"
    "                    read call logs (TOLVERN.LOG and its archives) into the\n"
    "                    call history; a line already in it is not added again\n"
    "  --headless        monitor as a service, with no terminal at all (implies\n"
    "                    /G:M): nothing is drawn and no key is read; what the\n"
    "                    screen would say that matters goes to standard error;\n"
    "                    it tells systemd when monitoring begins (Type=notify)\n"
    "                    and what the panels show, and pings its watchdog\n"
    "\n"
    "Exit status:\n"
    "  0                 Return to DOS, or a help text; --ports: the configured\n"
    "                    port is usable; --listen: a call was heard; --calls:\n"
    "                    the calls were printed, or every line imported\n"
    "  1                 a run-time error (the \"Error #\" line is on standard error),\n"
    "                    a terminal that cannot be used, or a korvel.conf that\n"
    "                    cannot be used; --ports: the configured port is not\n"
    "                    usable; --listen: no call; a list option: a list that\n"
    "                    cannot be read or changed; --calls: the history could\n"
    "                    not be read, or an import left lines out\n"
    "  2                 an argument beginning with - that is no option, --ports\n"
    "                    with a word other than --probe, --listen with anything\n"
    "                    but a number of seconds (1-3600), --settings or --lists\n"
    "                    with any word after it, a list option without a\n"
    "                    number it takes (at most 32 of digits, +, *, blanks, -),\n"
    "                    or --calls with a word it does not take or a bad value\n"
    "  11-13, 21-23      the /S: abort on 1-3 normal or U.K. double rings\n"
    "  11-33             the /R: abort: 10 x cadence (LL 1, SS 2, SL 3) + rings\n"
    "  251-253           the /AA: abort on an LL, SS or SL call\n"
    "  255               the configured abort time was reached (or had passed, /G:M)\n"
    "\n"
    "Environment (the variables win over korvel.conf):\n"
    "  KORVEL_CONF       the settings file to read instead of the first found of\n"
    "                    ./korvel.conf, ~/.config/korvel/korvel.conf and\n"
    "                    /etc/korvel/korvel.conf\n"
    "  KORVEL_COM1 .. KORVEL_COM4\n"
    "                    the device of COMn, or sim:FILE for a simulated line;\n"
    "                    without it COMn is the n-th serial port (ttyS*, ttyACM*,\n"
    "                    ttyUSB*)\n"
    "  KORVEL_LINE_LOG   a file to which a simulated line adds its events\n"
    "  KORVEL_ON_CALL    a program started in the background for every call, with\n"
    "                    the call in KORVEL_CALL_KIND, KORVEL_CALL_CADENCE,\n"
    "                    KORVEL_CALL_RINGS and KORVEL_CALL_TIME\n"
    "  TERM              the terminal type; it must be able to place the cursor\n"
    "  ESCDELAY          milliseconds within which Esc and a letter are one Alt key\n"
    "                    (100)\n"
    "  XDG_STATE_HOME    where the first-run record and the call history are\n"
    "                    kept (~/.local/state)\n"
    "\n"
    "Files (in the current directory unless a path is given):\n"
    "  TOLVERN.CFG       the configuration, or the /C: file\n"
    "  TOLVERN.LOG       the call log, or the name the configuration gives\n"
    "  korvel.conf       the Linux settings: ports, call command, modem words,\n"
    "                    screening, service, MQTT, call history (also in\n"
    "                    ~/.config/korvel, /etc/korvel)\n"
    "  blocked.txt, allowed.txt\n"
    "                    the screening lists, beside korvel.conf (or in\n"
    "                    ~/.config/korvel when there is none)\n"
    "  ~/.local/state/korvel/calls.sqlite\n"
    "                    the call history (SQLite), unless korvel.conf moves it\n"
    "\n"
    "Manual pages: korvel(1), korvel-sim(1), tolvern.cfg(5), korvel.conf(5),\n"
    "installed in share/man (\"man korvel\"); in a build tree,\n"
    "\"MANPATH=build/man man korvel\".\n";
}  // namespace

bool isLinuxOption(const std::string& argument) {
    return argument == HELP_OPTION || argument == SHORT_HELP_OPTION || argument == VERSION_OPTION;
}

ProgramArguments readProgramArguments(const std::vector<std::string>& arguments) {
    ProgramArguments read;
    for (const std::string& argument : arguments) {
        if (argument == HEADLESS_OPTION) {
            read.headless = true;
            continue;
        }
        if (isLinuxOption(argument)) {
            if (read.linuxOption.empty()) read.linuxOption = argument;
            continue;
        }
        // The DOS switches begin with "/"; a word with "-" in front is meant
        // as an option, and one that is none is a mistake worth saying, not
        // a word to ignore.
        if (!argument.empty() && argument[0] == '-') {
            if (read.problem.empty())
                read.problem = argument == "--ports" || argument == "--probe" || argument == "--listen" ||
                                       argument == "--settings" || argument == "--block" || argument == "--allow" ||
                                       argument == "--unlist" || argument == "--lists" || argument == "--calls"
                                   ? "\"" + argument + "\" is taken only as the first argument"
                                   : "unknown option \"" + argument + "\"";
            continue;
        }
        read.tail += (read.tail.empty() ? "" : " ") + argument;
    }
    if (read.headless) read.tail = headlessTail(read.tail);
    return read;
}

std::string headlessTail(const std::string& tail) {
    // Without a terminal there is no menu to choose from: monitoring it is.
    std::string upper = tail;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("/G:M") != std::string::npos) return tail;
    return tail + (tail.empty() ? "" : " ") + "/G:M";
}

std::string usageText() { return USAGE; }

std::string versionBanner(const std::string& program) {
    return program + " (Ringwarden) " + versionText() +
           "\n"
           "Copyright (c) 2026 the Ringwarden authors\n"
           "Free software under the MIT licence: there is NO WARRANTY.\n";
}

std::string linuxOptionText(const std::string& option) {
    if (option == HELP_OPTION || option == SHORT_HELP_OPTION) return usageText();
    if (option == VERSION_OPTION) return versionBanner();
    return "";
}

int printLinuxOption(const std::string& option) {
    std::string text = linuxOptionText(option);
    bool written = std::fputs(text.c_str(), stdout) >= 0;
    written = std::fflush(stdout) == 0 && written;
    if (written) return 0;
    std::perror("korvel: standard output");
    return 1;
}

#include "scenario/cadence_survey.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "clock/clock.h"
#include "config/settings.h"
#include "line/sim_comports.h"
#include "modem/channel.h"
#include "monitor/cadence.h"
#include "monitor/monitor.h"
#include "platform/backend.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/virtual_line_clock.h"
#include "setup/ringconfig.h"
#include "shell/errors.h"
#include "shell/shell_record.h"
#include "shell/startup.h"

const std::vector<RingPattern>& surveyPatterns() {
    static const std::vector<RingPattern> patterns = {
        {"standard ring", {2.0, 4.0}},
        {"distinctive 2", {0.8, 0.4, 0.8, 4.0}},
        {"distinctive 3", {0.4, 0.2, 0.4, 0.2, 0.8, 4.0}},
        {"distinctive 4", {0.3, 0.2, 1.0, 0.2, 0.3, 4.0}},
        {"U.K. double ring", {0.4, 0.2, 0.4, 2.0}},
    };
    return patterns;
}

namespace {

constexpr long long MICROS = 1000000;
constexpr int RINGS_A_CALL = 2;           // two rings: even a one-burst pattern shows its pause
constexpr double LEARNING_RING_AT = 9.0;  // after the modem set-up of the ring configuration
constexpr double BETWEEN_CALLS = 1.0;     // silence between two calls, and up to this much more
constexpr double MONITOR_PASS = 0.09;     // the monitor's pause between two looks at the line

// Draws from a seeded Mersenne twister, mapped by hand so that every
// standard library gives the same numbers.
class Draws {
public:
    explicit Draws(uint32_t seed) : generator_(seed) {}
    double uniform() { return generator_() / 4294967296.0; }  // [0, 1)
private:
    std::mt19937 generator_;
};

// A simulated machine with a modem on COM1, installed as the platform for
// the run's length.
class SurveyMachine {
public:
    SurveyMachine() : sim_(config()), clock_(sim_), ports_(clock_, modemOnCom1()) {
        sim_.setComFactory([this](int port) { return ports_.open(port); });
        installPlatform(&sim_);
    }
    ~SurveyMachine() {
        dos::comClose();
        installPlatform(nullptr);
    }
    SurveyMachine(const SurveyMachine&) = delete;
    SurveyMachine& operator=(const SurveyMachine&) = delete;

    double now() const { return static_cast<double>(sim_.now()) / MICROS; }
    void waitUntil(double seconds) {
        if (seconds > now()) sim_.advanceTo(std::llround(seconds * MICROS));
    }
    // A call of these on and off seconds, starting at that time.
    void callAt(double seconds, const std::vector<double>& onOff) {
        sim_.at(std::llround(seconds * MICROS), [this, onOff] { ports_.line().ring(onOff, 1); });
    }

private:
    static SimPlatform::Config config() {
        SimPlatform::Config c;
        c.untilMicros = 1000LL * 24 * 3600 * MICROS;
        return c;
    }
    static LineSetup modemOnCom1() {
        LineSetup setup;
        setup.modems[1] = ModemSetup{};
        return setup;
    }

    SimPlatform sim_;
    VirtualLineClock clock_;
    SimComPorts ports_;
};

std::vector<double> ringsOf(const RingPattern& p, int rings) {
    std::vector<double> onOff;
    for (int r = 0; r < rings; ++r) onOff.insert(onOff.end(), p.onOff.begin(), p.onOff.end());
    return onOff;
}

double lengthOf(const std::vector<double>& onOff) {
    double sum = 0;
    for (double s : onOff) sum += s;
    return sum;
}

void learn(SurveyMachine& m, int code, const RingPattern& p) {
    // Rings enough for the three bursts the ring configuration times.
    m.callAt(m.now() + LEARNING_RING_AT, ringsOf(p, 4));
    learnCadence(code);
    m.waitUntil(m.now() + lengthOf(ringsOf(p, 4)));
}

// One call as the monitor meets it: seen at one of its passes, timed by the
// burst measurement, classified.
int classifyOneCall(SurveyMachine& m, const std::vector<double>& onOff, Draws& draws) {
    double start = m.now() + BETWEEN_CALLS + BETWEEN_CALLS * draws.uniform();
    m.callAt(start, onOff);
    while (!RingIndicator()) TickDelay(MONITOR_PASS);
    int code = measureCall().cadence;
    // A call whose pause outlasts the wait for a further burst rings on as
    // a new call for the monitor; here only its first measurement counts.
    m.waitUntil(start + lengthOf(onOff));
    return code;
}

}  // namespace

SurveyChoice surveyChoice(int ll, int ss, int sl, const SurveySettings& how) {
    const auto& patterns = surveyPatterns();
    SurveyChoice result;
    result.pattern[1] = ll, result.pattern[2] = ss, result.pattern[3] = sl;
    SurveyMachine machine;
    resetProgramState();
    setDefaultSettings();
    for (int code = 1; code <= 3; ++code) learn(machine, code, patterns[static_cast<size_t>(result.pattern[code])]);
    for (int code = 1; code <= 3; ++code)
        for (int v = 0; v < 4; ++v) result.learned[code][v] = settings.cadenceTable.row[code][v];

    OpenModemPort(1);
    ResetModem();
    SendModemLine("ATX4S0=0E0Q1");
    FlushModemInput();
    monitorState = MonitorState{};
    monitorState.maxPause = computeMaxPause();
    Draws draws(how.seed);
    // The calls of the three cadences take turns, as on a shared line.
    for (int k = 0; k < 3 * how.callsEach; ++k) {
        int code = 1 + k % 3;
        std::vector<double> onOff = ringsOf(patterns[static_cast<size_t>(result.pattern[code])], RINGS_A_CALL);
        for (double& s : onOff) s += (2 * draws.uniform() - 1) * how.jitter;
        int got = classifyOneCall(machine, onOff, draws);
        result.classified[code][got >= 1 && got <= 3 ? got : 0]++;
    }
    CloseModemPort();
    return result;
}

namespace {

std::string letter(int index) { return std::string(1, static_cast<char>('A' + index)); }

std::string counts(const SurveyChoice& c, int code) {
    std::ostringstream s;
    s << c.classified[code][1] << " / " << c.classified[code][2] << " / " << c.classified[code][3];
    if (c.classified[code][0]) s << " (" << c.classified[code][0] << " none)";
    return s.str();
}

std::string seconds(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The row the ring configuration stored for a pattern, the first time it was learned.
std::string learnedRow(const std::vector<SurveyChoice>& choices, int pattern) {
    for (const SurveyChoice& c : choices)
        for (int code = 1; code <= 3; ++code)
            if (c.pattern[code] == pattern)
                return seconds(c.learned[code][RING1]) + ", " + seconds(c.learned[code][PAUSE1]) + ", " +
                       seconds(c.learned[code][RING2]) + ", " + seconds(c.learned[code][PAUSE2]);
    return "";
}

}  // namespace

std::string surveyReport(const SurveySettings& how) {
    const auto& patterns = surveyPatterns();
    int n = static_cast<int>(patterns.size());
    std::vector<SurveyChoice> choices;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) choices.push_back(surveyChoice(a, b, c, how));

    std::ostringstream out;
    out << "| | pattern | on / off seconds | learned RING1, PAUSE1, RING2, PAUSE2 |\n|---|---|---|---|\n";
    for (int p = 0; p < n; ++p) {
        out << "| " << letter(p) << " | " << patterns[static_cast<size_t>(p)].name << " | ";
        for (size_t i = 0; i < patterns[static_cast<size_t>(p)].onOff.size(); ++i)
            out << (i ? " / " : "") << patterns[static_cast<size_t>(p)].onOff[i];
        out << " | " << learnedRow(choices, p) << " |\n";
    }
    out << "\n| LL | SS | SL | LL calls as LL / SS / SL | SS calls as LL / SS / SL | SL calls as LL / SS / SL | told "
           "apart |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const SurveyChoice& c : choices) {
        bool apart = true;
        for (int code = 1; code <= 3; ++code) apart = apart && c.classified[code][code] == how.callsEach;
        out << "| " << letter(c.pattern[1]) << " | " << letter(c.pattern[2]) << " | " << letter(c.pattern[3]) << " | "
            << counts(c, 1) << " | " << counts(c, 2) << " | " << counts(c, 3) << " | " << (apart ? "yes" : "no")
            << " |\n";
    }
    return out.str();
}

// The call service's reports, in the orders monitoring tells them, as the
// lines NCID clients get: the caller while the call rings, the rings, the
// screening's hang-up.
#include "platform/ncid/ncid_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ncid_client.h"

namespace {

// The minute stays at 09:15, so a call line's TIME comes out as 0915 whatever second a step names.
// Nothing checks s here; the steps below keep it between 0 and 40.
NcidTime second(int s) { return {2026, 12, 26, 9, 15, s}; }

dos::CallerReport smith() { return {"5551234", "SMITH JOHN", ""}; }

// With no arguments the report brings neither a number nor a reason, so a caller's line must come
// from the earlier steps. The rings stay 3 even where a sequence rings once or twice, and no
// expected line there takes its count from this.
dos::CallReport endedCall(const std::string& number = "", const std::string& privacy = "") {
    dos::CallReport call;
    call.kind = "incoming";
    call.rings = 3;
    call.number = number;
    call.privacy = privacy;
    return call;
}

// The verdict alone does not make a hang-up: "blocked" is expected to give HUP with logOnly false,
// but CID with logOnly true.
dos::ScreeningReport decided(const std::string& verdict, bool logOnly = false) {
    dos::ScreeningReport s;
    s.verdict = verdict;
    s.logOnly = logOnly;
    return s;
}

// What came out, a line each, shortened to its type and the fields that tell it apart.
std::string shortened(const std::string& line) {
    // The colon stays part of the type, as in "CIDINFO:", which is why the comparison below has it
    // too. A line with no space would be kept whole, since substr takes npos as the rest.
    std::string type = line.substr(0, line.find(' '));
    // Ring lines lose their time here, so the sequences check their count and place only; call
    // lines keep type, number and minute, as in "HUP: 5551234 0915".
    if (type == "CIDINFO:") return "RING " + ncidField(line, "RING");
    return type + " " + ncidField(line, "NMBR") + " " + ncidField(line, "TIME");
}

using Step = std::function<NcidCallLines::Lines(NcidCallLines&)>;

// The expected lines are one flat list over all steps, because a step may give no line, one or
// several. The text in what also becomes the test's name, so it has to stay unique once its
// punctuation is replaced.
struct Sequence {
    const char* what;
    NcidCallLines::Options options;
    std::vector<Step> steps;
    std::vector<std::string> lines;
};

// A step runs long after this function has returned, so its arguments must be captured by value.
Step ringing(bool on, int s) {
    return [=](NcidCallLines& n) { return n.ringing(on, second(s)); };
}
Step ring(int count, int s) {
    return [=](NcidCallLines& n) { return n.ring(count, second(s)); };
}
// Capturing c by value copies the report behind the reference; the callers pass temporaries such
// as smith(), which are gone by the time the step runs.
Step caller(const dos::CallerReport& c, int s) {
    return [=](NcidCallLines& n) { return n.caller(c, second(s)); };
}
Step screening(const dos::ScreeningReport& r, int s) {
    return [=](NcidCallLines& n) { return n.screening(r, second(s)); };
}
Step ended(const dos::CallReport& c, int s) {
    return [=](NcidCallLines& n) { return n.call(c, second(s)); };
}

const NcidCallLines::Options CALLER_ID{"-", true, false};
// With the third option on, a caller's line is held until the screening decides or the next ring
// comes.
const NcidCallLines::Options SCREENING{"-", true, true};
// With the second option off, the call's line is not held back for a caller report but follows the
// first ring at once.
const NcidCallLines::Options NO_CALLER_ID{"-", false, false};

class CallSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(CallSequences, GiveTheirLinesAsTheyHappen) {
    const Sequence& c = GetParam();
    // One object takes the whole sequence, so whatever it remembers of a first call is still there
    // when the second begins; the two-call sequences depend on that.
    NcidCallLines calls(c.options);
    std::vector<std::string> got;
    for (const Step& step : c.steps)
        for (const std::string& line : step(calls)) {
            // The shortened form would hide a malformed field, so the full line is checked before
            // it is cut down.
            EXPECT_EQ(ncidLineProblem(line), "") << line;
            got.push_back(shortened(line));
        }
    // Comparing the whole list also catches a line too many, one told twice and a wrong order.
    EXPECT_EQ(got, c.lines);
}

// With SCREENING, the caller at second 3 gives no line by itself: "blocked" turns it into HUP,
// "allowed" into CID, and with no decision ring 2 lets the CID out just ahead of RING 2. A call
// hung up on closes with RING 0 and then RING -4; other calls close with RING 0. In the two-call
// sequence the second caller reported during one call, at second 32, adds nothing, as that call
// already has its line.
INSTANTIATE_TEST_SUITE_P(
    Ncid, CallSequences,
    ::testing::Values(
        Sequence{"the caller while it rings, before its end",
                 CALLER_ID,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 3), ring(2, 6), ring(3, 12), ringing(false, 20),
                  ended(endedCall("5551234"), 20)},
                 {"RING 1", "CID: 5551234 0915", "RING 2", "RING 3", "RING 0"}},
        Sequence{"a caller known only after the last ring",
                 CALLER_ID,
                 {ringing(true, 0), ring(1, 0), ringing(false, 8), caller(smith(), 8), ended(endedCall(), 8)},
                 {"RING 1", "RING 0", "CID: 5551234 0915"}},
        Sequence{"caller ID that told nothing: the call once it has ended",
                 CALLER_ID,
                 {ringing(true, 0), ring(1, 0), ring(2, 6), ringing(false, 12), ended(endedCall("", "private"), 12)},
                 {"RING 1", "RING 2", "RING 0", "CID: PRIVATE 0915"}},
        Sequence{"caller ID off: the call at its first ring",
                 NO_CALLER_ID,
                 {ringing(true, 0), ring(1, 0), ring(2, 6), ringing(false, 12), ended(endedCall(), 12)},
                 {"RING 1", "CID: NO-NUMBER 0915", "RING 2", "RING 0"}},
        Sequence{"a caller hung up on is HUP, not CID",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 3), screening(decided("blocked"), 3), ringing(false, 4),
                  ended(endedCall("5551234"), 4)},
                 {"RING 1", "HUP: 5551234 0915", "RING 0", "RING -4"}},
        Sequence{"a caller let through waits for the decision only",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 3), screening(decided("allowed"), 3), ring(2, 6),
                  ringing(false, 8), ended(endedCall("5551234"), 8)},
                 {"RING 1", "CID: 5551234 0915", "RING 2", "RING 0"}},
        Sequence{"log-only blocks nobody",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 3), screening(decided("blocked", true), 3),
                  ringing(false, 8), ended(endedCall("5551234"), 8)},
                 {"RING 1", "CID: 5551234 0915", "RING 0"}},
        Sequence{"a decision that does not come is not waited for past the next ring",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 3), ring(2, 6), ringing(false, 8),
                  ended(endedCall("5551234"), 8)},
                 {"RING 1", "CID: 5551234 0915", "RING 2", "RING 0"}},
        Sequence{"blocked with no caller ID at all",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), ring(2, 6), screening(decided("blocked"), 7), ringing(false, 8),
                  ended(endedCall(), 8)},
                 {"RING 1", "RING 2", "HUP: NO-NUMBER 0915", "RING 0", "RING -4"}},
        Sequence{"two calls, each told of once",
                 CALLER_ID,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 1), ringing(false, 5), ended(endedCall("5551234"), 5),
                  ringing(true, 30), ring(1, 30), caller({"5550000", "DOE JANE", ""}, 31), caller(smith(), 32),
                  ringing(false, 40), ended(endedCall("5550000"), 40)},
                 {"RING 1", "CID: 5551234 0915", "RING 0", "RING 1", "CID: 5550000 0915", "RING 0"}},
        Sequence{"caller ID with no call is a caller of its own, not the next call's",
                 SCREENING,
                 {caller({"5550000", "DOE JANE", "", true}, 0), ringing(true, 30), ring(1, 30), caller(smith(), 31),
                  screening(decided("blocked"), 31), ringing(false, 32), ended(endedCall("5551234"), 32)},
                 {"CID: 5550000 0915", "RING 1", "HUP: 5551234 0915", "RING 0", "RING -4"}},
        Sequence{"a hang-up is the call's own",
                 SCREENING,
                 {ringing(true, 0), ring(1, 0), caller(smith(), 1), screening(decided("blocked"), 1), ringing(false, 2),
                  ended(endedCall("5551234"), 2), ringing(true, 30), ring(1, 30), caller(smith(), 31),
                  screening(decided("none"), 31), ringing(false, 40), ended(endedCall("5551234"), 40)},
                 {"RING 1", "HUP: 5551234 0915", "RING 0", "RING -4", "RING 1", "CID: 5551234 0915", "RING 0"}}),
    [](const auto& p) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "log-only
        // blocks nobody" becomes log_only_blocks_nobody. The cast is needed because isalnum is
        // undefined for negative char values.
        for (char c : std::string(p.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(NcidCalls, AHangUpIsToldAsOfTheDecisionAndACallerLetThroughAsOfWhenItWasKnown) {
    NcidCallLines blocked(SCREENING);
    blocked.caller(smith(), second(0));
    // The decision comes a full minute after the caller, since TIME carries no seconds and a
    // shorter gap would not show which of the two moments was written.
    NcidCallLines::Lines hup = blocked.screening(decided("blocked"), {2026, 12, 26, 9, 16, 0});
    ASSERT_EQ(hup.size(), 1u);
    EXPECT_EQ(ncidField(hup[0], "TIME"), "0916");

    NcidCallLines allowed(SCREENING);
    allowed.caller(smith(), second(0));
    NcidCallLines::Lines cid = allowed.screening(decided("allowed"), {2026, 12, 26, 9, 16, 0});
    ASSERT_EQ(cid.size(), 1u);
    // Here the line went out at 09:16 as well, yet it bears the minute at which the caller was
    // reported.
    EXPECT_EQ(ncidField(cid[0], "TIME"), "0915");
}

}  // namespace

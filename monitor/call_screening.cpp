/*
 * Makes one decision for each call from the block and allow lists and passes it on to the call's
 * timing, the log line, the report and the day's count. screenCall stores the verdict in the Call,
 * and the functions that word or report it read it from there without consulting the lists again.
 * The lists, the last number and the count are shared through callScreening. verdictFor judges by
 * the lists as they stand in memory, so lookAtLists has to run before it.
 */
#include "monitor/call_screening.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/caller_display.h"
#include "monitor/call.h"
#include "monitor/caller_text.h"
#include "monitor/command_result.h"
#include "monitor/monitor_record.h"
#include "platform/dos.h"
#include "screening/list_edit.h"
#include "screening/verdict.h"
#include "ui/screen.h"

namespace {
const dos::ScreeningSettings& screeningSettings() { return dos::machineSettings().screening; }

int normalAttribute() { return colourAttr(settings.foregroundColor, settings.backgroundColor); }

// Changes only an ASCII a to z in first place; empty text and any other first byte come back as
// they were.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// What there is to say of the lists: on the screen's free last row (the
// latest of it), and once for the error output (at once where no screen
// shows).
void sayOfLists(const std::vector<std::string>& said) {
    for (const std::string& line : said) {
        centreText(25, 1, 80, callerTextForScreen(capitalised(line), 78), normalAttribute());
        dos::noteAtEnd(dos::NoticeLevel::WARNING, "korvel: " + line);
    }
}

// The lists as their files are now: read again where one has changed.
void lookAtLists() {
    CallScreening& s = callScreening;
    // The settings are turned into lists on the first look only; later looks refresh those same
    // lists.
    if (!s.listsSet) {
        s.lists = screeningListsFor(screeningSettings());
        s.listsSet = true;
    }
    sayOfLists(refreshScreeningLists(s.lists));
}

// The caller is matched as callerReport words it, in UTF-8, not as the text cut to fit the screen.
Screening verdictFor(const CallerId& caller) {
    const ScreeningLists& lists = callScreening.lists;
    return screenCaller(lists.block.list, lists.allow.list, screeningSettings().mode, callerReport(caller));
}

// Takes the line: not in log-only mode, and not with screening off.
bool screeningTakesTheLine() {
    dos::ScreeningMode mode = screeningSettings().mode;
    return screeningOn() && mode != dos::ScreeningMode::LOG_ONLY;
}
}  // namespace

bool screeningOn() {
    return screeningSettings().mode != dos::ScreeningMode::OFF && dos::machineSettings().line.callerId;
}

void startScreening() {
    if (screeningSettings().mode == dos::ScreeningMode::OFF) return;
    if (!dos::machineSettings().line.callerId) {
        sayOfLists({"call screening is set, but caller ID is off: no call is screened"});
        return;
    }
    lookAtLists();
}

void screenCall(Call& call) {
    if (call.screened || !screeningOn()) return;
    // Set before the decision, as the caller is followed many times during one call and each pass
    // may lead here again; later passes return above.
    call.screened = true;
    lookAtLists();
    call.screening = verdictFor(call.caller);
    dos::reportScreening(screeningReport(call.screening));
    // At most one of the two flags is set, and either makes timingEnds true. An unlisted caller
    // ends the timing only if answer-beep-hangup was waiting; otherwise the call rings on.
    if (call.screening.verdict == ScreeningVerdict::BLOCKED && !call.screening.logOnly)
        call.screenedOut = true;
    else if (call.abhAwaitsScreening && call.screening.verdict != ScreeningVerdict::ALLOWED)
        call.abhAnswersNow = true;
}

// Tries the verdict on the number alone and stores nothing; screenCall still makes the decision
// that counts.
bool numberDecides(const Call& call) {
    const CallerId& c = call.caller;
    if (!screeningOn() || !c.numberGiven || c.nameGiven || call.screened) return false;
    lookAtLists();
    // With a name on the allow list, the name still to come could turn a blocked number into an
    // allowed one, so the number cannot settle it yet.
    if (!callScreening.lists.allow.list.names.empty()) return false;
    ScreeningVerdict verdict = verdictFor(c).verdict;
    return verdict == ScreeningVerdict::BLOCKED || (call.abhAwaitsScreening && verdict != ScreeningVerdict::ALLOWED);
}

// With no entry on the allow list no caller could be let through by it, so there is nothing to
// wait for.
bool abhAwaitsScreening() {
    if (!screeningTakesTheLine()) return false;
    lookAtLists();
    return !callScreening.lists.allow.list.entries.empty();
}

// Needs the stored decision: before screenCall has run, this and callWouldBeBlocked are both
// false. After it, logOnly decides which of them can be true.
bool callBlocked(const Call& call) {
    return call.screened && call.screening.verdict == ScreeningVerdict::BLOCKED && !call.screening.logOnly;
}

bool callWouldBeBlocked(const Call& call) {
    return call.screened && call.screening.verdict == ScreeningVerdict::BLOCKED && call.screening.logOnly;
}

std::string listedName(const Call& call) {
    if (!call.screened || call.screening.verdict != ScreeningVerdict::ALLOWED) return "";
    return call.screening.text;
}

std::string screeningLogText(const Call& call) {
    std::string text;
    if (callBlocked(call))
        text = " blocked";
    else if (callWouldBeBlocked(call))
        text = " would have been blocked";
    else
        return "";
    // The reason is cut to the cells a caller's name gets; an empty one leaves out the brackets.
    std::string reason = callerTextForScreen(call.screening.text, CALLER_NAME_CELLS);
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

void addScreening(dos::CallReport& report, const Call& call) {
    const Screening& s = call.screening;
    // A call not yet decided is reported with the word for NONE, and its list fields stay
    // unfilled.
    report.screening = verdictWord(call.screened ? s.verdict : ScreeningVerdict::NONE);
    report.screeningLogOnly = s.logOnly;
    if (call.screened && s.listed) {
        report.screeningList = s.list == ScreeningListKind::ALLOW ? "allow" : "block";
        report.screeningEntry = s.entry;
        report.screeningText = s.text;
        report.screeningLine = s.line;
    }
    report.listedName = listedName(call);
}

void noteScreenedCall(const Call& call) {
    CallScreening& s = callScreening;
    // Overwritten by each call noted, so one without a number leaves "" here rather than an
    // earlier caller's number.
    s.lastNumber = call.caller.number;
    if (!callBlocked(call)) return;
    // Called for its effect: it resets the count if the day has changed. After 3 blocked
    // yesterday, today's first makes 1, not 4.
    callsBlockedToday();
    s.blockedToday++;
}

int callsBlockedToday() {
    CallScreening& s = callScreening;
    std::string today = SystemDateText();
    // The reset happens when the count is next asked for or added to, not at midnight.
    if (s.countedDate != today) {
        s.countedDate = today;
        s.blockedToday = 0;
    }
    return s.blockedToday;
}

void blockCommand(const std::string& number, const std::string& reason) {
    const dos::ScreeningSettings& lists = screeningSettings();
    const bool last = number.empty();
    ListEdit edit = last ? blockLastCaller(lists, callScreening.lastNumber, reason)
                         : listNumber(lists, ScreeningListKind::BLOCK, number, reason);
    for (const std::string& line : edit.said) dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + line);
    std::string shown = edit.said.empty() ? "" : capitalised(edit.said.front());
    const std::string& added = last ? callScreening.lastNumber : number;
    // rfind from position 0 matches only at the very start, so this is a prefix test on the first
    // line said. Any other outcome shows that line itself, capitalised.
    if (edit.done && !edit.said.empty() && edit.said.front().rfind("added to", 0) == 0)
        shown = "Blocked " + added + ": added to the block list";
    showCommandResult(shown);
}

#include "platform/history/history_import.h"

#include <map>
#include <regex>

#include "base/host_file.h"
#include "platform/cp437.h"
#include "platform/history/history_time.h"

namespace {
// Each form of line the call log writes, up to its caller: the kind of the
// call, and whether the line has a ring count.
struct LineForm {
    const char* begins;  // the words it begins with, looked at before the pattern
    std::regex pattern;
    const char* entry;
    const char* kind;
};

// A log line is at most a hundred and some bytes (its caller's number and
// name are cut to 20 and 50 characters): a longer one is no line of a log.
constexpr size_t LONGEST_LINE = 512;
// A log of decades of calls is a few tens of MiB: a larger file is refused
// rather than read whole into memory.
constexpr size_t LARGEST_LOG = 64u << 20;
// The most of a line that is not understood that its message shows.
constexpr size_t SHOWN_BYTES = 100;

// The date and time every line has: " on mm-dd-yyyy at hh:mm".
#define WHEN " on (\\d\\d)-(\\d\\d)-(\\d\\d\\d\\d) at (\\d\\d):(\\d\\d)"

const std::vector<LineForm>& lineForms() {
    static const std::vector<LineForm> forms = {
        {"A-B-H Call ", std::regex("^A-B-H Call (LL|SS|SL|)()" WHEN "(.*)$"), ENTRY_CALL, "answer-beep-hangup"},
        {"Incoming Call ", std::regex("^Incoming Call (LL|SS|SL|) (\\d{1,6}) rings" WHEN "(.*)$"), ENTRY_CALL,
         "incoming"},
        {"Answering Machine Call ", std::regex("^Answering Machine Call (LL|SS|SL|) (\\d{1,6}) rings" WHEN "(.*)$"),
         ENTRY_CALL, "answering-machine"},
        {"Caller ID without a call ", std::regex("^Caller ID without a call()()" WHEN "( from .*)$"), ENTRY_CALLER_ID,
         ""},
    };
    return forms;
}
#undef WHEN

// The log's bytes are the screen's code page.
std::string utf8(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += cp437Glyph(static_cast<unsigned char>(c));
    return out;
}

// " from 5551234 (SMITH JOHN)", " from private", " from unknown number
// (NAME)": the caller as the log line ends with it; false for a tail of
// another form.
bool readCaller(const std::string& tail, HistoryRow& row) {
    if (tail.empty()) return true;
    const std::string from = " from ";
    if (tail.rfind(from, 0) != 0 || tail.size() == from.size()) return false;
    std::string who = tail.substr(from.size());
    if (size_t open = who.find(" ("); open != std::string::npos && who.back() == ')') {
        row.name = utf8(who.substr(open + 2, who.size() - open - 3));
        who.erase(open);
    }
    static const std::pair<const char*, const char*> privacies[] = {
        {"private", "private"}, {"out of area", "out-of-area"}, {"anonymous", "anonymous"}};
    bool missing = who == "unknown number";
    for (const auto& [text, word] : privacies)
        if (who == text) {
            row.privacy = word;
            missing = true;
        }
    if (!missing) row.number = utf8(who);
    row.callerIdOn = true;
    return true;
}

// Whether the tail is a caller as readCaller takes it: a name in
// parentheses comes last.
bool wholeCaller(const std::string& tail) {
    size_t open = tail.find(" (", 1);
    return open == std::string::npos || tail.back() == ')';
}

// " blocked" or " would have been blocked", each with " (REASON)" when the
// list's entry has one: what call screening made of the call, written after
// the caller. A name may hold those words too, so the suffix is the first
// place where they end the line and leave a whole caller before them.
// Takes it off the tail into the row.
void readScreening(std::string& tail, HistoryRow& row) {
    static const std::pair<const char*, bool> marks[] = {{" blocked", false}, {" would have been blocked", true}};
    size_t best = std::string::npos;
    const char* mark = nullptr;
    bool logOnly = false;
    for (const auto& [text, would] : marks) {
        const std::string m = text;
        for (size_t at = tail.find(m); at != std::string::npos && at < best; at = tail.find(m, at + 1)) {
            std::string rest = tail.substr(at + m.size());
            bool reason = rest.size() > 3 && rest.rfind(" (", 0) == 0 && rest.back() == ')';
            if ((rest.empty() || reason) && wholeCaller(tail.substr(0, at))) {
                best = at;
                mark = text;
                logOnly = would;
                break;
            }
        }
    }
    if (!mark) return;
    std::string rest = tail.substr(best + std::string(mark).size());
    row.screening = "blocked";
    row.screeningLogOnly = logOnly;
    if (!rest.empty()) row.screeningText = utf8(rest.substr(2, rest.size() - 3));
    tail.erase(best);
}

int number(const std::string& digits) { return digits.empty() ? 0 : std::stoi(digits); }

// The line's text for a message: its characters, with no control
// character, and of a long line its start.
std::string shown(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size() && i < SHOWN_BYTES; ++i) {
        auto code = static_cast<unsigned char>(line[i]);
        out += code < 0x20 || code == 0x7F ? "?" : cp437Glyph(code);
    }
    return line.size() > SHOWN_BYTES ? out + "..." : out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool blank(const std::string& line) {
    // A DOS end-of-file mark counts as nothing.
    return line.find_first_not_of(" \t\x1A") == std::string::npos;
}
}  // namespace

std::optional<HistoryRow> readCallLogLine(const std::string& line) {
    if (line.size() > LONGEST_LINE) return std::nullopt;
    for (const LineForm& form : lineForms()) {
        std::smatch m;
        if (line.rfind(form.begins, 0) != 0 || !std::regex_match(line, m, form.pattern)) continue;
        HistoryRow row;
        row.source = SOURCE_IMPORT;
        row.entry = form.entry;
        row.kind = form.kind;
        row.cadence = m[1];
        DateTimeFields when;
        when.month = number(m[3]);
        when.day = number(m[4]);
        when.year = number(m[5]);
        when.hour = number(m[6]);
        when.minute = number(m[7]);
        if (!validDateTime(when)) return std::nullopt;
        row.timeLocal = localText(when);
        LocalMoment moment = localMoment(when);
        row.timeUtc = utcText(moment.utcSeconds);
        row.utcOffset = moment.utcOffsetSeconds;
        std::string tail = m[8];
        readScreening(tail, row);
        if (!readCaller(tail, row)) return std::nullopt;
        if (row.entry == std::string(ENTRY_CALL)) {
            // An answered call is one burst, which its line does not count.
            row.rings = row.kind == std::string("answer-beep-hangup") ? 1 : number(m[2]);
            row.done.emplace_back("logged");
            if (row.kind == std::string("answer-beep-hangup")) row.done.emplace_back("answer-beep-hangup");
            if (row.screening == "blocked" && !row.screeningLogOnly) row.done.emplace_back("blocked");
        }
        row.importKey = utf8(line);
        return row;
    }
    return std::nullopt;
}

ImportReport importCallLog(HistoryDatabase& db, const std::string& file) {
    ImportReport report;
    report.file = file;
    std::string bytes;
    HostFileTrouble trouble;
    if (!readHostFile(file, LARGEST_LOG, LinkRule::FOLLOW, bytes, trouble)) {
        report.problem = trouble.text();
        return report;
    }
    std::vector<std::string> lines = splitLines(bytes);
    // Which of the file's lines of the same text each is: two calls of the
    // same minute, cadence and rings are two lines alike.
    std::map<std::string, int> seen;
    db.begin();
    try {
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (blank(line)) continue;
            std::optional<HistoryRow> row = readCallLogLine(line);
            if (!row) {
                report.notUnderstood.emplace_back(static_cast<int>(i + 1), shown(line));
                continue;
            }
            (row->entry == std::string(ENTRY_CALL) ? report.calls : report.callerIds)++;
            int occurrence = ++seen[line];
            row->importKey += "#" + std::to_string(occurrence);
            if (db.importRow(*row, occurrence) == ImportOutcome::ADDED)
                ++report.added;
            else
                ++report.alreadyThere;
        }
        db.commit();
    } catch (const HistoryError&) {
        db.rollback();
        throw;
    }
    return report;
}

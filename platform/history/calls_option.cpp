/*
 * Turns the words of the calls option into a request, then runs it against the history database.
 * Parsing opens no database: it fills the request or gives an error text, and a request is fit to
 * run only when parsing returned true. Running either imports call logs or prints the rows a query
 * finds, with results on one stream and complaints on the other, and returns 0 or 1 as its status.
 */
#include "platform/history/calls_option.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/history/history_import.h"
#include "platform/history/history_time.h"

namespace {
// The words of a value as a message quotes them: no control character.
std::string quoted(const std::string& word) {
    // The cast matters where char is signed: a byte of a UTF-8 letter would be negative, count as
    // below 0x20 and turn into a question mark.
    std::string out = "\"";
    for (char c : word) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out + "\"";
}

bool digitsAt(const std::string& text, size_t at, size_t count) {
    // The bounds are checked here, so callers may ask about a position past the end of a short
    // text and simply get false.
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::optional<long long> wholeNumber(const std::string& text) {
    // Twelve digits at most, leading zeros included, keep the sum far from overflowing a long
    // long. A sign or a blank is refused as well.
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// True means only that the stream took the bytes; a failure to write out its buffer may not show
// until the flush.
bool write(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// What an import of one file said: its counts on `out`, what was left out on `err`.
bool reportImport(const ImportReport& r, std::FILE* out, std::FILE* err) {
    if (!r.problem.empty()) {
        std::fprintf(err, "korvel: %s: cannot be read: %s\n", r.file.c_str(), r.problem.c_str());
        return false;
    }
    std::string line = r.file + ": " + plural(r.calls, "call", "calls");
    if (r.callerIds > 0) line += " and " + plural(r.callerIds, "caller ID without a call", "caller IDs without a call");
    line += ", " + std::to_string(r.added) + " added";
    if (r.alreadyThere > 0) line += ", " + std::to_string(r.alreadyThere) + " already in the history";
    write(out, line + "\n");
    constexpr size_t SHOWN = 10;
    // With 13 such lines, ten are shown one by one and the message below counts the other 3.
    for (size_t i = 0; i < r.notUnderstood.size() && i < SHOWN; ++i)
        std::fprintf(err, "korvel: %s:%d: not a line of a call log, left out: %s\n", r.file.c_str(),
                     r.notUnderstood[i].first, r.notUnderstood[i].second.c_str());
    if (r.notUnderstood.size() > SHOWN)
        std::fprintf(err, "korvel: %s: %zu more lines not of a call log, left out\n", r.file.c_str(),
                     r.notUnderstood.size() - SHOWN);
    // One line left out makes the result false, even though the counts of the calls that were read
    // have been printed.
    return r.notUnderstood.empty();
}
}  // namespace

bool isCallsOption(const std::string& firstArgument) { return firstArgument == CALLS_OPTION; }

// Gives back the full form YYYY-MM-DDTHH:MM:SS, or an empty string for a refused value. With
// endOfIt the missing part is filled with its last second, so the limit takes in the whole day or
// minute named: 2024-03-05 becomes 2024-03-05T23:59:59, and 2024-03-05 14:30 becomes
// 2024-03-05T14:30:59.
std::string callsDate(const std::string& text, bool endOfIt) {
    // YYYY-MM-DD, then T (or a blank) and HH:MM, then :SS.
    if (!digitsAt(text, 0, 4) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2) || text[7] != '-' ||
        !digitsAt(text, 8, 2))
        return "";
    std::string full = text.substr(0, 10);
    std::string rest = text.substr(10);
    if (rest.empty()) {
        full += endOfIt ? "T23:59:59" : "T00:00:00";
    } else if ((rest[0] == 'T' || rest[0] == ' ') && rest.size() == 6 && digitsAt(rest, 1, 2) && rest[3] == ':' &&
               digitsAt(rest, 4, 2)) {
        full += "T" + rest.substr(1) + (endOfIt ? ":59" : ":00");
    } else if ((rest[0] == 'T' || rest[0] == ' ') && rest.size() == 9 && digitsAt(rest, 1, 2) && rest[3] == ':' &&
               digitsAt(rest, 4, 2) && rest[6] == ':' && digitsAt(rest, 7, 2)) {
        full += "T" + rest.substr(1);
    } else {
        return "";
    }
    // The tests above check only the shape, so readLocalText has the last word on the values.
    return readLocalText(full) ? full : "";
}

bool parseCallsWords(const std::vector<std::string>& words, CallsRequest& request, std::string& error) {
    // Starts from the defaults, so nothing of an earlier request stays. After a false return the
    // request may be partly filled.
    request = CallsRequest{};
    std::vector<std::string> given;
    // Compares names after any =value has been cut off, so --limit=5 followed by --limit 6 counts
    // as given twice.
    auto once = [&](const std::string& option) {
        for (const std::string& g : given)
            if (g == option) {
                error = option + " is given twice";
                return false;
            }
        given.push_back(option);
        return true;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (word == "--import") {
            if (!given.empty()) {
                error = "--import reads call logs and takes no other option (" + given.front() + ")";
                return false;
            }
            request.import = true;
            // Every word after --import is a file name, even one that looks like an option:
            // --import a.log --limit 5 names three files.
            request.files.assign(words.begin() + static_cast<long>(i) + 1, words.end());
            if (request.files.empty()) {
                error = "--import wants the call logs to read";
                return false;
            }
            return true;
        }
        // --since=DATE is --since DATE.
        std::string value;
        bool inline_ = false;
        // Only the first equals sign splits, so --number=a=b has the value a=b. The cut is made in
        // a copy; words[i] stays whole for the error message.
        if (size_t equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = word.substr(equals + 1);
            word.erase(equals);
            inline_ = true;
        }
        static const char* const OPTIONS[] = {"--since", "--until", "--number", "--cadence", "--limit", "--format"};
        bool known = false;
        for (const char* option : OPTIONS) known = known || word == option;
        if (!known) {
            error = "--calls takes no " + quoted(words[i]) + " (see korvel --help)";
            return false;
        }
        if (!inline_) {
            if (i + 1 >= words.size()) {
                error = word + " wants a value";
                return false;
            }
            // The next word is the value whatever it looks like, and advancing i keeps the loop
            // from reading it as an option. In --since --until the second word is taken as a date
            // and refused.
            value = words[++i];
        }
        if (!once(word)) return false;
        if (word == "--since" || word == "--until") {
            // The same day given to both options covers all of it, from 00:00:00 to 23:59:59.
            std::string date = callsDate(value, word == "--until");
            if (date.empty()) {
                error = word + " takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not " + quoted(value);
                return false;
            }
            (word == "--since" ? request.query.since : request.query.until) = date;
        } else if (word == "--number") {
            bool control = false;
            for (char c : value) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            if (value.empty() || control) {
                error = "--number takes a number or a pattern with * and ?, not " + quoted(value);
                return false;
            }
            request.query.number = value;
        } else if (word == "--cadence") {
            // Small letters are accepted, but the query gets capitals: sl is stored as SL.
            std::string upper = value;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper != "LL" && upper != "SS" && upper != "SL") {
                error = "--cadence takes LL, SS or SL, not " + quoted(value);
                return false;
            }
            request.query.cadence = upper;
        } else if (word == "--limit") {
            std::optional<long long> n = wholeNumber(value);
            if (!n || *n < 1) {
                error = "--limit takes a whole number from 1 up, not " + quoted(value);
                return false;
            }
            request.query.limit = *n;
        } else {
            if (value == "text")
                request.format = HistoryFormat::TEXT;
            else if (value == "csv")
                request.format = HistoryFormat::CSV;
            else if (value == "json")
                request.format = HistoryFormat::JSON;
            else {
                error = "--format takes text, csv or json, not " + quoted(value);
                return false;
            }
        }
    }
    const HistoryQuery& q = request.query;
    // Both texts have the fixed-width form callsDate gives, largest unit first, so comparing them
    // as strings compares the times. Equal limits pass.
    if (!q.since.empty() && !q.until.empty() && q.since > q.until) {
        error = "--since is later than --until";
        return false;
    }
    return true;
}

int runCalls(const CallsRequest& request, const std::string& databasePath, std::FILE* out, std::FILE* err) {
    if (databasePath.empty()) {
        std::fprintf(err, "korvel: the call history is off: korvel.conf's [history] database is \"\"\n");
        return 1;
    }
    try {
        if (request.import) {
            // Only an import opens the database for writing; a query below opens it read-only.
            HistoryDatabase db(databasePath, HistoryDatabase::Mode::READ_WRITE);
            bool whole = true;
            // The report stands left of && so that each file is imported even after an earlier one
            // had trouble. The other way round, the first failure would skip the rest.
            for (const std::string& file : request.files)
                whole = reportImport(importCallLog(db, file), out, err) && whole;
            if (std::fflush(out) != 0) {
                std::fprintf(err, "korvel: standard output: %s\n", std::strerror(errno));
                return 1;
            }
            return whole ? 0 : 1;
        }
        HistoryDatabase db(databasePath, HistoryDatabase::Mode::READ_ONLY);
        std::vector<HistoryRow> rows = db.query(request.query);
        std::string text = formatCalls(rows, request.format);
        // Only the text format gets this sentence; a program reading CSV or JSON would take it for
        // data.
        if (rows.empty() && request.format == HistoryFormat::TEXT) text = "no calls\n";
        bool written = write(out, text);
        // The flush comes first so that buffered bytes are tried too, and a short write is
        // remembered separately because a later flush can still succeed.
        if (std::fflush(out) != 0 || !written) {
            std::fprintf(err, "korvel: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    } catch (const HistoryError& e) {
        // A HistoryError from opening, importing or querying ends the whole run, so the import
        // files after the failing one are not read.
        std::fprintf(err, "korvel: %s\n", e.message.c_str());
        return 1;
    }
}

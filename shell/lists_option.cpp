#include "shell/lists_option.h"

#include "platform/dos.h"
#include "screening/entry_text.h"
#include "screening/list_edit.h"
#include "screening/list_files.h"
#include "screening/numbers.h"

namespace {
const char* modeText(dos::ScreeningMode mode) {
    switch (mode) {
    case dos::ScreeningMode::BLOCK_LISTED: return "block-listed";
    case dos::ScreeningMode::ALLOW_LISTED_ONLY: return "allow-listed-only";
    case dos::ScreeningMode::LOG_ONLY: return "log-only";
    case dos::ScreeningMode::OFF: break;
    }
    return "off";
}

// What an entry's pattern stands for, in the form it is compared in.
std::string meaning(const ListEntry& entry) {
    switch (entry.kind) {
    case PatternKind::NUMBER: return "the number " + (entry.key.empty() ? std::string("(no digits)") : entry.key);
    case PatternKind::PREFIX:
        return entry.key.empty() ? "every number" : "the numbers beginning " + printableText(entry.key);
    case PatternKind::NAME: return "a name holding \"" + printableText(entry.key) + "\"";
    case PatternKind::WORD:
        if (entry.key == "no-caller-id") return "a call with no caller ID";
        if (entry.key == "out-of-area") return "a number missing as out of area";
        return "a number withheld as " + entry.key;
    }
    return "";
}

// A text as a JSON string: the lists' texts are printable already, and
// any byte beyond ASCII is passed on as the UTF-8 it is.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char* const HEX = "0123456789abcdef";
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* stateText(ListFile::State state) {
    switch (state) {
    case ListFile::ABSENT: return "absent";
    case ListFile::REFUSED: return "refused";
    default: break;
    }
    return "read";
}

// One list as JSON: its kind, file, state, entries and warnings. An entry
// whose pattern is a number or a prefix can be taken off by --unlist.
std::string listJson(ListFile& file, const std::string& country, bool& refused) {
    std::vector<std::string> said = refreshListFile(file, country);
    std::string out = "{\"kind\":" + jsonString(file.kind == ScreeningListKind::BLOCK ? "block" : "allow") +
                      ",\"file\":" + jsonString(printableText(file.name)) +
                      ",\"state\":" + jsonString(stateText(file.state)) + ",\"entries\":[";
    bool first = true;
    for (const ListEntry& entry : file.list.entries) {
        bool removable = entry.kind == PatternKind::NUMBER || entry.kind == PatternKind::PREFIX;
        out += std::string(first ? "" : ",") + "{\"line\":" + std::to_string(entry.line) +
               ",\"pattern\":" + jsonString(printableText(entry.pattern)) +
               ",\"meaning\":" + jsonString(meaning(entry)) + ",\"text\":" + jsonString(printableText(entry.text)) +
               ",\"removable\":" + (removable ? "true" : "false") + "}";
        first = false;
    }
    out += "],\"warnings\":[";
    first = true;
    for (const std::string& s : said) {
        out += std::string(first ? "" : ",") + jsonString(printableText(s));
        first = false;
    }
    if (file.state == ListFile::REFUSED) refused = true;
    return out + "]}";
}

void listReport(ListsOutcome& outcome, ListFile& file, const std::string& country) {
    std::vector<std::string> said = refreshListFile(file, country);
    std::string heading = std::string(listKindText(file.kind)) + " " + printableText(file.name);
    size_t count = file.list.entries.size();
    if (file.state == ListFile::ABSENT)
        heading += ": not there, so no caller is on it";
    else if (file.state == ListFile::REFUSED)
        heading += ": cannot be read";
    else
        heading += ": " + std::to_string(count) + (count == 1 ? " entry" : " entries");
    outcome.out.push_back(heading);
    for (const ListEntry& entry : file.list.entries) {
        std::string line =
            "  line " + std::to_string(entry.line) + ": " + printableText(entry.pattern) + "  (" + meaning(entry) + ")";
        if (!entry.text.empty()) line += "  " + printableText(entry.text);
        outcome.out.push_back(line);
    }
    for (const std::string& s : said) {
        // The warnings of bad lines name their file already; absence and refusal are said in the heading.
        if (file.state == ListFile::READ)
            outcome.out.push_back("  warning: " + s);
        else if (file.state == ListFile::REFUSED)
            outcome.out.push_back("  " + s);
    }
    if (file.state == ListFile::REFUSED) outcome.code = 1;
}
}  // namespace

bool isListsOption(const std::string& firstArgument) {
    return firstArgument == BLOCK_OPTION || firstArgument == ALLOW_OPTION || firstArgument == UNLIST_OPTION ||
           firstArgument == LISTS_OPTION;
}

bool parseListsWords(const std::string& option, const std::vector<std::string>& words, ListsCommand& command,
                     std::string& error) {
    command = ListsCommand{};
    command.option = option;
    if (option == LISTS_OPTION) {
        if (words.empty()) return true;
        if (words.size() == 2 && words[0] == "--format" && (words[1] == "json" || words[1] == "text")) {
            command.json = words[1] == "json";
            return true;
        }
        error = std::string(LISTS_OPTION) + " takes only --format text or --format json";
        return false;
    }
    if (words.empty()) {
        error = option + " wants a NUMBER" +
                (option == BLOCK_OPTION   ? " [REASON]"
                 : option == ALLOW_OPTION ? " [NAME]"
                                          : "");
        return false;
    }
    if (option == UNLIST_OPTION && words.size() > 1) {
        error = std::string(UNLIST_OPTION) + " takes one NUMBER (in quotes when it has blanks)";
        return false;
    }
    command.number = words[0];
    if (!plausibleNumber(command.number)) {
        error = "\"" + printableText(command.number) +
                "\" is not a number to list: at most 32 characters of digits, +, blanks and -, with a * at the "
                "end for a prefix";
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) command.text += (i > 1 ? " " : "") + words[i];
    return true;
}

ListsOutcome runListsCommand(const ListsCommand& command) {
    const dos::ScreeningSettings& settings = dos::machineSettings().screening;
    ListsOutcome outcome;
    if (command.option == LISTS_OPTION && command.json) {
        ScreeningLists lists = screeningListsFor(settings);
        bool refused = false;
        std::string out = "{\"mode\":" + jsonString(modeText(settings.mode)) +
                          ",\"country\":" + jsonString(settings.country) + ",\"lists\":[" +
                          listJson(lists.block, settings.country, refused) + "," +
                          listJson(lists.allow, settings.country, refused) + "]}";
        outcome.out.push_back(out);
        outcome.code = refused ? 1 : 0;
        return outcome;
    }
    if (command.option == LISTS_OPTION) {
        ScreeningLists lists = screeningListsFor(settings);
        outcome.out.push_back(
            std::string("screening: mode \"") + modeText(settings.mode) + "\", country " +
            (settings.country.empty() ? "none (numbers compared digit by digit)" : "\"" + settings.country + "\""));
        listReport(outcome, lists.block, settings.country);
        listReport(outcome, lists.allow, settings.country);
        return outcome;
    }
    ListEdit edit;
    if (command.option == BLOCK_OPTION)
        edit = listNumber(settings, ScreeningListKind::BLOCK, command.number, command.text);
    else if (command.option == ALLOW_OPTION)
        edit = listNumber(settings, ScreeningListKind::ALLOW, command.number, command.text);
    else
        edit = unlistNumber(settings, command.number);
    for (const std::string& line : edit.said) (edit.done ? outcome.out : outcome.err).push_back(line);
    outcome.code = edit.done ? 0 : 1;
    return outcome;
}

// korvel --block NUMBER [REASON], --allow NUMBER [NAME], --unlist NUMBER and
// --lists: the screening lists from a shell, taken only as the first
// argument. The lists are the files korvel.conf's [screening] names, read
// and changed through the DOS-model file services as monitoring reads them.
#pragma once

#include <string>
#include <vector>

constexpr const char* BLOCK_OPTION = "--block";
constexpr const char* ALLOW_OPTION = "--allow";
constexpr const char* UNLIST_OPTION = "--unlist";
constexpr const char* LISTS_OPTION = "--lists";

bool isListsOption(const std::string& firstArgument);

struct ListsCommand {
    std::string option;  // one of the four
    std::string number;  // --block, --allow, --unlist
    std::string text;    // --block's reason, --allow's name: the words after the number, one blank apart
    bool json = false;   // --lists --format json: the lists as one JSON object, for a program
};
// The option and the words after it. False for words it does not take, or
// a number that is not plausible, with the message for standard error in
// `error`.
bool parseListsWords(const std::string& option, const std::vector<std::string>& words, ListsCommand& command,
                     std::string& error);

// What a command printed and how it ended.
struct ListsOutcome {
    std::vector<std::string> out;  // lines for standard output
    std::vector<std::string> err;  // lines for standard error
    int code = 0;                  // 0 done; 1 a list that could not be read or changed
};
// Carries the command out on the machine's screening settings. Needs the
// platform installed.
ListsOutcome runListsCommand(const ListsCommand& command);

#include "shell/listen_option.h"

bool isListenOption(const std::string& firstArgument) { return firstArgument == LISTEN_OPTION; }

bool parseListenWords(const std::vector<std::string>& words, int& seconds, std::string& error) {
    seconds = LINE_CHECK_DEFAULT;
    if (words.empty()) return true;
    const std::string& word = words[0];
    bool digits = words.size() == 1 && !word.empty() && word.size() <= 4;
    for (char c : word) digits = digits && c >= '0' && c <= '9';
    int n = digits ? std::stoi(word) : 0;
    if (n >= 1 && n <= LINE_CHECK_LONGEST) {
        seconds = n;
        return true;
    }
    error = std::string(LISTEN_OPTION) + " takes one number of seconds from 1 to " +
            std::to_string(LINE_CHECK_LONGEST) + ", not \"";
    for (size_t i = 0; i < words.size(); ++i) error += (i ? " " : "") + words[i];
    error += "\"";
    return false;
}

LineCheckCommands lineCheckCommandsFor(const std::string& configuredCallerId,
                                       const std::string& configuredCadenceReport) {
    LineCheckCommands commands = commonLineCheckCommands();
    if (!configuredCallerId.empty()) commands.callerId = {configuredCallerId};
    if (!configuredCadenceReport.empty()) commands.cadenceReport = {configuredCadenceReport};
    return commands;
}

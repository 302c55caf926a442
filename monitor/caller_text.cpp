#include "monitor/caller_text.h"

#include "modem/caller_display.h"

std::string callerPrivacyWord(const CallerId& caller) {
    if (!caller.number.empty()) return "";
    switch (caller.numberPrivacy != CallerPrivacy::NONE ? caller.numberPrivacy : caller.namePrivacy) {
    case CallerPrivacy::PRIVATE: return "private";
    case CallerPrivacy::OUT_OF_AREA: return "out-of-area";
    case CallerPrivacy::ANONYMOUS: return "anonymous";
    case CallerPrivacy::NONE: break;
    }
    return "";
}

std::string callerLogText(const CallerId& caller, const std::string& listedName) {
    if (!caller.any) return "";
    std::string number = callerTextForScreen(caller.number, CALLER_NUMBER_CELLS);
    std::string name = callerTextForScreen(listedName.empty() ? caller.name : listedName, CALLER_NAME_CELLS);
    std::string text;
    if (!number.empty()) {
        text = " from " + number;
    } else {
        CallerPrivacy why = caller.numberPrivacy != CallerPrivacy::NONE ? caller.numberPrivacy : caller.namePrivacy;
        if (why == CallerPrivacy::NONE && name.empty()) return "";  // only a date and time came
        text = std::string(" from ") + (why == CallerPrivacy::NONE ? "unknown number" : privacyText(why));
    }
    if (!name.empty()) text += " (" + name + ")";
    return text;
}

dos::CallerReport callerReport(const CallerId& caller) {
    dos::CallerReport report;
    report.number = callerTextAsUtf8(caller.number);
    report.name = callerTextAsUtf8(caller.name);
    report.privacy = callerPrivacyWord(caller);
    return report;
}

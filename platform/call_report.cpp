#include "platform/dos.h"

namespace dos {

CallVariables callVariables(const CallReport& call) {
    CallVariables variables = {
        {"KORVEL_CALL_KIND", call.kind},
        {"KORVEL_CALL_CADENCE", call.cadence},
        {"KORVEL_CALL_RINGS", std::to_string(call.rings)},
        {"KORVEL_CALL_TIME", call.time},
    };
    // With caller ID on, the command always gets its three variables, each
    // empty when the call brought none; with it off, none of them, so an
    // installation without caller ID starts its command as it always has.
    if (call.callerIdOn)
        for (const auto& [name, value] :
             {std::pair{"KORVEL_CALL_NUMBER", &call.number}, std::pair{"KORVEL_CALL_NAME", &call.name},
              std::pair{"KORVEL_CALL_PRIVACY", &call.privacy}})
            variables.emplace_back(name, *value);
    // Likewise for call screening: with it off, none of its variables.
    if (!call.screening.empty()) {
        variables.emplace_back("KORVEL_CALL_SCREENING", call.screening);
        variables.emplace_back("KORVEL_CALL_LISTED_NAME", call.listedName);
    }
    return variables;
}

}  // namespace dos

#include "platform/dos.h"

namespace dos {

CallVariables callVariables(const CallReport& call) {
    CallVariables variables = {
        {"KORVEL_CALL_KIND", call.kind},
        {"KORVEL_CALL_CADENCE", call.cadence},
        {"KORVEL_CALL_RINGS", std::to_string(call.rings)},
        {"KORVEL_CALL_TIME", call.time},
    };
    // Left out when caller ID gave nothing, so a call without caller ID
    // brings the command no variables it would have to look into.
    for (const auto& [name, value] :
         {std::pair{"KORVEL_CALL_NUMBER", &call.number}, std::pair{"KORVEL_CALL_NAME", &call.name},
          std::pair{"KORVEL_CALL_PRIVACY", &call.privacy}})
        if (!value->empty()) variables.emplace_back(name, *value);
    return variables;
}

}  // namespace dos

// What of the configuration may reach a dial command. A telephone number
// and the notify message hold only the characters their editor lets be
// typed, so a file the program wrote dials as it always has, and no text
// of a file edited by hand becomes a command of its own: many modems end
// the dial at ";" and run what follows it, and a byte beyond ASCII is no
// dial character on any.
#pragma once

#include <string>

// The characters the schedule editor takes for a telephone number and for
// the notify message, each without regard to case as the field takes them.
constexpr const char* NUMBER_CHARACTERS = "0123456789- ";
constexpr const char* NOTIFY_MESSAGE_CHARACTERS = "0123456789,-*#!W@";

bool diallableNumber(const std::string& number);
bool diallableNotifyMessage(const std::string& message);

// The first character of `text` that the editor would not have taken, as a
// note shows it ("\";\"", "the byte 0xFF"); "" when it would take them all.
std::string refusedDialCharacter(const std::string& text, const char* allowed);
// The text as a note shows it: in quotes, with every byte that is not
// printable ASCII as <XX>.
std::string noteText(const std::string& text);

#include "platform/call_command/call_command_transcript.h"

#include <utility>

CallCommandTranscript::CallCommandTranscript(std::string command, Transcript* transcript)
    : command_(std::move(command)), transcript_(transcript) {}

void CallCommandTranscript::take(const FeedEvent& event) {
    const auto* ended = std::get_if<CallEvent>(&event);
    if (!ended || !transcript_) return;
    std::string details = "\"" + Transcript::escape(command_) + "\"";
    for (const auto& [name, value] : dos::callVariables(ended->call))
        details += " " + name + "=\"" + Transcript::escape(value) + "\"";
    transcript_->line("RUN", details);
}

std::shared_ptr<Outlet> callCommandTranscript(const std::string& command, Transcript* transcript) {
    if (command.empty()) return nullptr;
    return std::make_shared<CallCommandTranscript>(command, transcript);
}

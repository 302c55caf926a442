// The call command on the simulated machine: nothing is started; each call
// that has ended is written into the transcript as a RUN line, with the
// command and what its environment would get.
#pragma once

#include <memory>
#include <string>

#include "line/transcript.h"
#include "platform/feed/outlet.h"

class CallCommandTranscript : public Outlet {
public:
    // `transcript` may be nullptr: then nothing is written.
    CallCommandTranscript(std::string command, Transcript* transcript);
    void take(const FeedEvent& event) override;

private:
    std::string command_;
    Transcript* transcript_;
};

// The outlet for the command the scenario's settings name; nullptr for none.
std::shared_ptr<Outlet> callCommandTranscript(const std::string& command, Transcript* transcript);

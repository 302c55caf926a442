// The NCID server as an outlet of a call: every event the feed hands it is
// made the protocol's lines on the program's thread (platform/ncid/ncid_calls.h)
// and handed to the server (platform/ncid/ncid_server.h), whose own thread
// sends them; nothing here waits for a client.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/feed/outlet.h"
#include "platform/ncid/ncid_calls.h"
#include "platform/ncid/ncid_server.h"

struct KorvelConf;

class NcidOutlet : public Outlet {
public:
    NcidOutlet(std::unique_ptr<NcidServer> server, const NcidCallLines::Options& calls);

    void take(const FeedEvent& event) override;
    // The clients' connections close; what each is owed goes out as far as
    // its socket takes it at once.
    void beginFinish() override;
    std::string endReport() const override;

    NcidServer& server() { return *server_; }

private:
    std::unique_ptr<NcidServer> server_;
    NcidCallLines calls_;
};

// The local date and time of an event.
NcidTime ncidTimeOf(const FeedTime& at);

// What the server's start-up says of the machine's settings: the hang-up
// that screening does, when it does one.
std::vector<std::string> ncidStartupOptions(const KorvelConf& conf);

// The outlet korvel.conf's [ncid] asks for, listening already, with the
// call history a client that asks is sent; nullptr when it names no
// address, and for an address it cannot listen on an outlet that says so.
std::shared_ptr<Outlet> ncidOutlet(const KorvelConf& conf, NcidServer::History history = {});

/*
 * Connects the program's event feed to the NCID server. ncidOutlet turns the settings into a
 * listening server and the options for the call lines; from then on take gives each event its
 * local time, lets the line maker turn it into lines and passes them to the server. The line maker
 * remembers the current call between events, so they must come in the order they happened.
 */
#include "platform/ncid/ncid_outlet.h"

#include <ctime>
#include <utility>

#include "platform/settings/korvel_conf.h"
#include "platform/settings/listen_address.h"

NcidOutlet::NcidOutlet(std::unique_ptr<NcidServer> server, const NcidCallLines::Options& calls)
    : server_(std::move(server)), calls_(calls) {}

NcidTime ncidTimeOf(const FeedTime& at) {
    // The offset goes in first, so gmtime_r below yields local fields without consulting the
    // process's time zone.
    int64_t micros = at.wallMicros + static_cast<int64_t>(at.utcOffsetSeconds) * 1000000;
    // Division truncates towards zero, so a negative remainder takes one second more: -1
    // microsecond becomes second -1, not 0.
    int64_t seconds = micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0);
    auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void NcidOutlet::take(const FeedEvent& event) {
    NcidTime at = ncidTimeOf(timeOf(event));
    NcidCallLines::Lines lines;
    // An event holds one alternative, so at most one of these tests matches; for other kinds the
    // lines stay empty and send returns at once.
    if (const auto* e = std::get_if<RingingEvent>(&event)) lines = calls_.ringing(e->ringing, at);
    if (const auto* e = std::get_if<RingEvent>(&event)) lines = calls_.ring(e->ring, at);
    if (const auto* e = std::get_if<CallerEvent>(&event)) lines = calls_.caller(e->caller, at);
    if (const auto* e = std::get_if<ScreeningEvent>(&event)) lines = calls_.screening(e->screening, at);
    if (const auto* e = std::get_if<CallEvent>(&event)) lines = calls_.call(e->call, at);
    server_->send(lines);
}

// Waits for the server's thread to end; lines sent afterwards are discarded.
void NcidOutlet::beginFinish() { server_->finish(); }

std::string NcidOutlet::endReport() const { return server_->endReport(); }

std::vector<std::string> ncidStartupOptions(const KorvelConf& conf) {
    const dos::ScreeningSettings& s = conf.machine.screening;
    // The same two modes set screeningActs in ncidOutlet; keep both in step, or clients are told
    // of a hang-up the call lines do not expect.
    if (s.mode != dos::ScreeningMode::BLOCK_LISTED && s.mode != dos::ScreeningMode::ALLOW_LISTED_ONLY) return {};
    // The protocol's hang-up modes: 1 takes the line and puts it back, 2
    // sends a tone before.
    return {s.action == dos::ScreeningAction::ANSWER_TONE ? "hangup-2" : "hangup-1"};
}

std::shared_ptr<Outlet> ncidOutlet(const KorvelConf& conf, NcidServer::History history) {
    // Null means not asked for, while the failures below return an outlet that carries the reason.
    if (conf.ncid.listen.empty()) return nullptr;
    ListenAddress address;
    std::string why;
    if (!parseListenAddress(conf.ncid.listen, address, why))
        return std::make_shared<UnusableOutlet>("korvel: NCID: [ncid] listen " + why);
    NcidServer::Options options;
    options.host = address.host;
    options.port = std::to_string(address.port);
    options.startupOptions = ncidStartupOptions(conf);
    options.history = std::move(history);
    std::string problem;
    // The history has to be in the options by now, since the server copies them and starts its
    // thread here.
    std::unique_ptr<NcidServer> server = NcidServer::start(options, problem);
    if (!server) {
        while (!problem.empty() && problem.back() == '\n') problem.pop_back();
        return std::make_shared<UnusableOutlet>(problem);
    }
    NcidCallLines::Options calls;
    calls.callerIdOn = conf.machine.line.callerId;
    const dos::ScreeningMode mode = conf.machine.screening.mode;
    calls.screeningActs = mode == dos::ScreeningMode::BLOCK_LISTED || mode == dos::ScreeningMode::ALLOW_LISTED_ONLY;
    return std::make_shared<NcidOutlet>(std::move(server), calls);
}

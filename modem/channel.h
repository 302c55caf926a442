// The COM-port channel to the modem, modem commands and replies, the reset
// sequence and the ring indicator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modem/result_words.h"
#include "platform/dos.h"

// The most a collected reply holds; replies are matched at its end.
constexpr size_t REPLY_TEXT_BYTES = 4096;

// The channel holds at most one open port at a time; it is the platform's
// COM channel, so its state (closed, or open on a port) is kept there.
int modemChannelPort();  // the port it is open on, 0 while closed

// "COM" + port + ":1200,n,8,1,DS,CS,CD"
std::string modemOpenText(int port);

// Device I/O errors (57) are tried again a few times; one that persists is
// raised as device unavailable (68) for the port.
void OpenModemPort(int port);                 // raises 68 when the port does not exist
void SendModemLine(const std::string& text);  // text + CR
std::string ReadModemInput();                 // what is waiting now, possibly ""
// Every byte that the program's own waits read from the modem (the reply
// they wait for, a flush), in the order it came, for whoever reads the
// modem's words: caller ID and rings that come during such a wait are then
// heard too. An empty one hears nothing.
using ModemBytesHeard = std::function<void(const std::string&)>;
void FlushModemInput(const ModemBytesHeard& heard = {});
// Collects replies until the limit has passed, or (stopEarly) as soon as the
// marker occurs anywhere in the text collected so far.
std::string CollectModemReply(const std::string& marker, double limitSeconds, bool stopEarly,
                              const ModemBytesHeard& heard = {});
// "AT" + the init string, or the init string alone when it already begins
// with AT (in any case, after blanks).
std::string modemInitLine(const std::string& initString);
// ATZ, then AT and the init string, with their pauses; nothing waits for a
// reply. When the machine's settings want the modem's words, the caller-ID
// command (with caller ID on) and the cadence-report command (when one is
// set) follow: a modem forgets them at ATZ. True when the modem answered OK
// meanwhile (a silent modem, or none, is not told apart from a working one
// otherwise).
bool ResetModem(const ModemBytesHeard& heard = {});
// Whether monitoring hears the modem's words (caller ID, rings in words):
// the machine's settings say so.
bool modemWordsWanted();
// A command that sets the modem quiet (Q1) as it is sent while monitoring:
// as it stands, or with result words on (Q0V1 for its Q1) when the modem's
// words are wanted, so that the caller ID and rings it passes on reach the
// program.
std::string quietCommand(const std::string& command);
// What the modem has sent since the last look, read into events. A poll: it
// never waits for a line, and a line not yet ended stays in the reader.
void ReadModemWords(ModemWordReader& reader, std::vector<ModemEvent>& events);
// The ring indicator of the port the channel is open on.
bool RingIndicator();
// Waits until the ring indicator is no longer `ringOn`. It ends where a
// loop of RingIndicator reads would, at the same poll, with each read that
// fails tried again as that read would be; in between the machine sleeps
// until the line can have changed.
void WaitRingChange(bool ringOn);
// The same for a loop that reads RingIndicator and then the tick count
// (monotonicTicks) each pass, until the change or until that reading
// reaches untilTick: true for the change, with tickRead the last reading.
bool WaitRingChange(bool ringOn, uint64_t untilTick, uint64_t& tickRead);
// Both waits in one: with tickRead, the second; without, the first, which
// then also ends once the tick count has reached untilTick (looked at with
// no poll of its own). With heard, the loop also takes what the modem has
// sent with each read of the status: the wait ends after a pass that
// brought bytes too, which are added to `heard` (BYTES when nothing else
// ended it; the loop goes on where it was with another wait, which ends
// where this one would have).
dos::RingWaitEnd WaitRingChange(bool ringOn, uint64_t untilTick, uint64_t* tickRead, std::string* heard);
// A loop's pause of TickDelay(seconds) while only the modem (its words, its
// ring indicator: what watchFor names, dos::QUIET_FOR_*), a key or the
// mouse can bring news: the loop's next pass comes at the tick it would
// after such a pause, and the one after it, and so on, once one of them has
// news or the elapsed clock is past untilElapsed; the machine need not wake
// for the passes in between, which would find nothing. A read of the status
// that fails on the way is tried again as any read of it is.
void QuietModemDelay(double seconds, double untilElapsed, unsigned watchFor);
void CloseModemPort();
// Whether a modem on the port answers AT with OK within 2 s; the port is
// opened for the look and let go again, so nothing of it is held after it.
// A port that came back is taken for the modem only then: a different
// device that took the same name is sent nothing more.
bool modemAnswersOn(int port);

// How an operation that held the channel ended: `lost` when its port was
// missing or went away (device unavailable), with that port (0 when not
// known). The caller, which owns the screen, says so and decides what
// comes next.
struct LostPort {
    bool lost = false;
    int port = 0;
};
// Runs an operation that holds the channel. A missing or vanished port ends
// it and comes back as the value; every other error goes on up.
LostPort runHoldingChannel(const std::function<void()>& operation);

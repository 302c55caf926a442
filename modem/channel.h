// The COM-port channel to the modem, modem commands and replies, the reset
// sequence, the ring indicator, and the port-not-found banner.
#pragma once

#include <cstddef>
#include <string>

// The most a collected reply holds; replies are matched at its end.
constexpr size_t REPLY_TEXT_BYTES = 4096;

// The channel holds at most one open port at a time; it is the platform's
// COM channel, so its state (closed, or open on a port) is kept there.
int modemChannelPort();  // the port it is open on, 0 while closed

// "COM" + port + ":1200,n,8,1,DS,CS,CD"
std::string modemOpenText(int port);

// Device I/O errors (57) are tried again a few times; one that persists is
// raised as device unavailable (68) for the port.
void OpenModemPort(int port);              // raises 68 when the port does not exist
void SendModemLine(const std::string& text);  // text + CR
std::string ReadModemInput();              // what is waiting now, possibly ""
void FlushModemInput();
// Collects replies until the limit has passed, or (stopEarly) as soon as the
// marker occurs anywhere in the text collected so far.
std::string CollectModemReply(const std::string& marker, double limitSeconds, bool stopEarly);
// "AT" + the init string, or the init string alone when it already begins
// with AT (in any case, after blanks).
std::string modemInitLine(const std::string& initString);
void ResetModem();
// The ring indicator of the port the channel is open on.
bool RingIndicator();
void CloseModemPort();

// Row 24: "COMn not found - [KEY] (Hint:Run Configuration #1)" between runs
// of "*", blinking for 1.5 s, then steady; then waits for a key and returns
// false. With watchPort it also looks for the port every two seconds of that
// wait, and returns true as soon as the port can be had again (the key, if
// one comes first, still wins). The channel must be closed beforehand.
bool PortNotFoundBanner(int port, bool watchPort = false);
std::string portNotFoundLine(int port);

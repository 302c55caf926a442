// What monitoring hears in the modem's words, when the machine's settings
// want them (caller ID on, or rings heard in words): the caller ID the
// modem passes on, the rings it names and the cadences it reports. The
// words are read by polls that never wait for a line; the monitoring pass
// reads them once a pass, the timing of a call as they come while it
// rings, and the program's own waits (a reply, a flush) with what they read.
#pragma once

#include <string>
#include <vector>

#include "modem/channel.h"
#include "modem/result_words.h"

// Caller ID not yet given to a call waits this long for one to ring.
constexpr double CALLER_WAITS_FOR_A_CALL = 5.0;
// The time of caller ID that a wait of the ring indicator took while a call
// rang (the call's, then), until the next read of the words stamps it.
constexpr double CALLER_NOT_STAMPED = -1;

struct LineWords {
    ModemWordReader reader;
    CallerId caller;                // caller ID not yet given to a call
    double callerAt = 0;            // when its first field came (ElapsedClock), or CALLER_NOT_STAMPED
    std::vector<ModemEvent> rings;  // ring words read and not yet taken: RING, DRON, DROF
    bool wordsTookACall = false;    // "auto" has taken a call from the words while RI stayed off
    bool lengthsReported = false;   // the modem has reported a burst's length (DRON)
};

extern LineWords& lineWords;  // in monitorRecord (monitor/monitor_record.h)

// Whether calls are heard by their ring words alone (ring-source "words"),
// and whether the ring indicator is looked at for them at all.
bool ringsFromWordsOnly();
bool ringsFromWords();  // "words", or "auto"
// Reads what the modem has said, when its words are wanted: caller ID goes
// to the caller waiting for a call, ring words into lineWords.rings. A poll.
void hearWords();
// The same for bytes that a wait of the ring indicator took from the modem
// while a call rang; no poll (the time caller ID came is read at the next
// hearWords).
void hearBytes(const std::string& bytes);
// What the program's own waits read (ResetModem, FlushModemInput,
// CollectModemReply, DialToneCheck) goes to the words as hearWords reads
// them, when they are wanted; nothing when they are not.
ModemBytesHeard wordsOfWaits();
// Ring words from a call the ring indicator timed are that call's: dropped.
void dropRingWords();
// Caller ID that no call took within 5 s: written to the call log as a line
// of its own, and forgotten. Each pass of the loop.
void strayCallerPass();

// The dial-tone check while monitoring. With the modem's words on, what
// they hold is read first: an OK that an earlier command left waiting would
// otherwise be taken for the dial tone's, and caller ID in them is kept.
bool lineFreeForDialling();

// Monitoring's pass, no call ringing: reads the words, and true when a ring
// word starts a call to be timed from the words ("words", or "auto" while
// RI stays off). Ring words are dropped otherwise: the indicator times them.
bool ringWordStartsACall();
// The caller ID of a call just timed whose first burst came at t0 (nothing
// when the words are not wanted): what came from 5 s before t0 on, read
// after it. With waitAfterLastBurst (a call the ring indicator timed, which
// ended a pause after its last burst) and caller ID on, none having come,
// the words are read up to ringing-ends-after seconds after that burst.
CallerId callerForCall(double t0, bool waitAfterLastBurst);

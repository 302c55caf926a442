// The DOS-model platform API: the only way the program reaches the machine.
// It mirrors the services a DOS program of this kind used (text video memory,
// BIOS keyboard and timer tick, mouse driver, speaker, DOS files, COM ports),
// and forwards each call to the backend chosen at start (platform/backend.h).
//
// Every poll (keyboard, mouse, clock, modem status) and every wait goes
// through here, so the simulated backend can advance virtual time and the
// real one can sleep instead of spinning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dos {

// ---- Video memory: 80 x 25 cells of character and attribute ----------------
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

struct VideoCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

// Row-major, cell (row, col) 1-based is videoMemory()[(row-1)*80 + col-1].
VideoCell* videoMemory();
inline VideoCell& cell(int row, int col) { return videoMemory()[(row - 1) * SCREEN_COLS + (col - 1)]; }
int videoColumns();  // BIOS video service 0Fh: columns per row

void setCursor(int row, int col);
int cursorRow();
int cursorCol();
void setCursorVisible(bool visible);
bool cursorVisible();
void setCursorShape(int startLine, int endLine);  // scan lines of an 8-line cell
void setBorder(int colour);

// The full-screen display. The real backend shows video memory only between
// beginDisplay and endDisplay; endDisplay puts the user's shell screen back.
void beginDisplay();
void endDisplay();

// Teletype output on the ordinary console (help screen, error report).
void consoleWrite(const std::string& text, int attribute);
void errorWrite(const std::string& text);

// ---- BIOS keyboard buffer ----------------------------------------------------
bool keyWaiting();     // a poll
int readKey();         // waits; character code, or 256 + scan code
void flushKeyboard();  // DOS function 0Ch: drop the type-ahead

// ---- Commands from outside ---------------------------------------------------
// A command the machine passes on from outside the program (a message on a
// broker's command topic): the code the program acts on, as it acts on that
// key of the keyboard (platform/keys.h), with what it names ("" for
// nothing) and where it came from ("MQTT"). Commands wait for the program
// in order, as keys in the type-ahead do, up to a few; none arrives while
// the program runs, only in its polls and waits.
struct Command {
    int code = 0;
    std::string argument;
    std::string from;
    bool operator==(const Command&) const = default;
};
// The command codes that are no key's, above every key code: call
// forwarding switched on ("ON") or off ("OFF") from outside.
constexpr int COMMAND_FORWARDING = 0x10000;
// Whether a command waits; no poll of its own (the polls and waits take
// them in as they take keys).
bool commandWaiting();
// The oldest command waiting; one must wait.
Command readCommand();

// ---- Mouse driver (interrupt 33h); positions in driver pixels, 8 per cell ----
bool mouseReset();                                // function 0
void mouseShow();                                 // function 1
void mouseHide();                                 // function 2
void mouseState(int& x, int& y, int& buttons);    // function 3
int mousePressCount(int button, int& x, int& y);  // function 5, resets the count
void mouseLimitsX(int minX, int maxX);            // function 7
void mouseLimitsY(int minY, int maxY);            // function 8
void mouseMotion(int& dx, int& dy);               // function 0Bh, resets the counters

// ---- Speaker -------------------------------------------------------------------
// One tone; returns when it has sounded for that many timer ticks.
void tone(int frequencyHz, double ticks);
// The audible fallback where no tone can be produced (a terminal bell).
void bell();

// ---- Timer tick and clock --------------------------------------------------------
constexpr double TICKS_PER_SECOND = 18.2065;
uint32_t biosTicks();       // ticks since local midnight, as at 0040:006Ch (a poll)
uint64_t monotonicTicks();  // ticks since start; never jumps with the wall clock (a poll)
void waitTick();            // returns when monotonicTicks has changed
// Returns when monotonicTicks has changed n times, the first change after
// what is left of the current tick; n <= 0 does not wait. However long, it
// is one wait, to the n-th boundary.
void waitTicks(long n);
double fineSeconds();  // the fine counter: monotonic seconds with sub-tick resolution

// A loop that waits for input gives the rest of its time slice back between
// its polls (the idle call, interrupt 2Fh function 1680h). It returns once a
// key or a pointer event may have come, a pending lone Esc has become a key,
// or monotonicTicks has reached untilTick (NO_DEADLINE: never), whichever is
// first; it may return sooner, so the loop polls again either way. A screen
// that shows something changing by itself (a clock) passes the tick of its
// next change.
constexpr uint64_t NO_DEADLINE = UINT64_MAX;
void idleUntil(uint64_t untilTick);

struct DosDate {
    int year, month, day;
    int dayOfWeek;  // 0 = Sunday .. 6 = Saturday (function 2Ah)
};
struct DosTime {
    int hour, minute, second, hundredths;
};
DosDate getDate();
DosTime getTime();

// ---- DOS file services -----------------------------------------------------------
// Names are resolved case-insensitively against their directory; a new file
// gets the name as given. Every failure raises a RuntimeError.
enum class FileMode { Input, Output, Append, Binary };

constexpr int ATTR_READ_ONLY = 0x01;
constexpr int ATTR_HIDDEN = 0x02;
constexpr int ATTR_SYSTEM = 0x04;
constexpr int ATTR_DIRECTORY = 0x10;
constexpr int ATTR_ARCHIVE = 0x20;

struct FindData {
    std::string name;
    int attributes = 0;
    uint16_t date = 0, time = 0;  // packed DOS date and time
    uint32_t size = 0;
};

// Find-first: true when an entry of that name matches the attribute mask
// (normal files always match; hidden, system and directory entries only
// when their bit is in the mask).
bool findFirst(const std::string& name, int attributeMask, FindData& found);

int fileOpen(const std::string& name, FileMode mode);  // returns a handle
// Function 5Ah: creates a new file for output beside the file `beside`
// names, under a name no file has yet and that no name the program or the
// user gives can be ("BESIDE.EXT.1A2B3C4D.$$$"); the name goes to `created`.
// An existing file is never opened, truncated or followed.
int fileCreateUnique(const std::string& beside, std::string& created);
size_t fileRead(int handle, char* buffer, size_t count);  // 0 at the end of the file
void fileWrite(int handle, const std::string& bytes);
void fileCommit(int handle);  // to the disk now (function 68h)
void fileClose(int handle);
void closeAllFiles();
void fileDateTime(int handle, uint16_t& date, uint16_t& time);  // function 57h
void fileRename(const std::string& from, const std::string& to);
void fileReplace(const std::string& from, const std::string& to);  // rename over an existing file
void fileDelete(const std::string& name);
// Function 60h: the full name of the file a name stands for, with every
// symbolic link on the way followed, so that two names of one file give one
// true name. A file that does not exist yet gets the name it would have.
std::string trueName(const std::string& name);
// Whether two names lead to one existing file: by any spelling, symbolic
// link or hard link (the file itself, not its name, is compared).
bool sameFile(const std::string& a, const std::string& b);
// What tells one state of a file from another: the file itself (its device
// and inode), its size to the byte and its last write to the nanosecond, and
// its attributes as findFirst gives them (a directory, or ATTR_SYSTEM for a
// device, a pipe or a socket). A file written again, or replaced by another
// under its name, has another identity.
struct FileIdentity {
    int attributes = 0;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a name stands for, symbolic links followed,
// without opening it, so that a pipe or a device is never waited on: false
// when nothing is there by that name; any other failure raises its error.
bool fileIdentity(const std::string& name, FileIdentity& identity);
int getFileAttributes(const std::string& path);                  // function 4300h; -1 on error
int setFileAttributes(const std::string& path, int attributes);  // function 4301h; -1 on error
std::string ownPath();                                           // the running program's full path, "" when unknown

// ---- COM ports -------------------------------------------------------------------
// The program's one COM channel. Opening a port that does not exist raises
// device unavailable (68).

// The modem's signals in the modem-status byte (the UART's layout): clear to
// send, data set ready, ring indicator, data carrier detect. The same values
// as the devices' (ComPort), which the platform checks.
constexpr int MODEM_CTS = 0x10, MODEM_DSR = 0x20, MODEM_RI = 0x40, MODEM_DCD = 0x80;
// Bytes received and not yet read are kept up to this many; older ones are
// dropped, so a device that babbles costs no memory.
constexpr size_t COM_RECEIVE_LIMIT = 4096;

void comOpen(int port);
void comWrite(const std::string& bytes);
std::string comRead();  // every byte waiting now, possibly none (a poll)
// The modem-status byte of the channel's own port, as BIOS interrupt 14h
// function 3 reads it (a poll); 0 while the channel is closed. It takes no
// port: a read of any other port would only ever answer "no signals".
int comModemStatus();
// Waits until the channel's ring indicator is no longer `ringOn`, or until
// monotonicTicks reaches untilTick: true for the change. It is the polls of
// a loop that reads the modem status, once a poll, until one sees the change
// or the tick has come, and ends where that loop would; but the real machine
// sleeps in between, woken by the device where it tells of a change (the
// UART's modem-status interrupt), else reading the status once a tick. Keys
// and pointer events that come meanwhile are taken as they come. A closed
// channel reads as no ring, which never changes.
// With clockRead, the loop is one that reads the status and then
// monotonicTicks each pass, and looks at that reading for the limit: the
// wait ends after it, as that loop would, and stores it there.
bool comWaitRing(bool ringOn, uint64_t untilTick, uint64_t* clockRead = nullptr);
// What ended a wait of the ring indicator that takes the modem's bytes too.
enum class RingWaitEnd { CHANGED, LIMIT, BYTES };
// comWaitRing for a loop that also takes what the modem has sent at each
// read of the status, as the UART's status tells that a byte is there (no
// poll of its own): the wait also ends after the pass in which bytes came,
// with them added to `received` (as comRead gives them). CHANGED and LIMIT
// are comWaitRing's change and limit, with the bytes of their last pass;
// BYTES is a pass that brought only bytes, after which the loop goes on
// where it was: a wait begun then ends where this one would have.
RingWaitEnd comWaitRingOrBytes(bool ringOn, uint64_t untilTick, uint64_t* clockRead, std::string& received);
// What a quiet pause watches the channel's modem for.
enum QuietWatch : unsigned {
    QUIET_FOR_BYTES = 1,  // a byte from the modem
    QUIET_FOR_RING = 2,   // the ring indicator coming on
};
// A pause of `step` ticks, as waitTicks(step), that the real machine
// lengthens while nothing happens: it goes on in further pauses of `step`
// ticks for as long as no key and no pointer event came, nothing that
// `watchFor` names happened on the channel's modem, and the pause's end is
// before untilTick. It ends at the end of the pause in which something
// came, or at the first pause's end at or past untilTick, so a loop that
// polls for those after each pause sees each at the tick it would have
// anyway, without waking in between. Where the device cannot tell of what
// is watched, or the ring indicator is on already, it pauses once.
void comQuietPause(long step, uint64_t untilTick, unsigned watchFor);
void comClose();
// Why COMn, there, could not be had when it was last opened (held by
// another program, not readable, ...), in one line; "" when it simply was
// not there, or the machine cannot tell.
std::string comTrouble(int port);
// Why COMn could not be had at its last opening, or went away while it was
// open, in one line that names its device and the machine's reason, a
// device that is simply not there too ("COM1 is /dev/ttyACM0: No such file
// or directory"); "" when nothing is noted or the machine cannot tell.
std::string comFailure(int port);
// What the machine has behind COMn, as its settings name it, for the lines
// that tell of the port ("/dev/ttyACM0"); "" when the machine does not say.
std::string comDevice(int port);
int comPort();  // the port the channel is open on, 0 when closed
// Whether COMn can be had now (a poll): true for the channel's own port;
// any other port is opened and closed again at once, so the check holds
// nothing of it afterwards (no lock, no raised DTR).
bool comPresent(int port);

// ---- The call service ------------------------------------------------------------
// What the program tells the machine of its calls and of the line: the
// machine passes it on as it can (its call command, a message broker), or
// does nothing with it. None of these waits for anything outside.

// One call, when it has ended. The machine's call command, when it has one,
// is started in the background with callVariables(call) added to its
// environment and never waited for; a command that cannot be started
// changes nothing for the program.
struct CallReport {
    std::string kind;     // "incoming", "answering-machine" or "answer-beep-hangup"
    std::string cadence;  // "LL", "SS", "SL"...; "" when it is not known
    int rings = 0;
    std::string time;  // the local date and time it was taken note of, "2026-12-26T09:15:02"
    // What caller ID told of it, UTF-8 as the exchange sent it, uncut, with
    // no control byte; each "" when caller ID is off or none came.
    std::string number, name, privacy;
    bool callerIdOn = false;  // caller ID was asked of the modem for this call
    // What the call history keeps of it beside the log line's words:
    int port = 0;               // the COM port it came on, 1 to 4; 0 when not known
    bool heardByWords = false;  // heard by the modem's ring words rather than the ring indicator
    // The first burst, the pause after it and the second burst, in seconds;
    // -1 for what was not timed (a call of one burst has no pause).
    double burst1 = -1, pause1 = -1, burst2 = -1;
    // What was done with it, in order: "logged" (a line in the call log),
    // "blocked" (call screening took the line for it), "answer-beep-hangup",
    // "private-forwarding" (it switched Private Forwarding on), "notify" (it
    // made a notify call pending).
    std::vector<std::string> done;
    // What call screening decided, when it is on: "blocked", "allowed" or
    // "none"; "" with screening off, and then the rest is empty too. In
    // log-only mode it is what the lists would have done.
    std::string screening;
    bool screeningLogOnly = false;
    // The list entry that decided: its list ("block", "allow"), its pattern
    // as the list writes it, its text (a block reason, a listed name) and
    // its line; each empty (0) when no entry did.
    std::string screeningList, screeningEntry, screeningText;
    int screeningLine = 0;
    std::string listedName;  // the allow list's name for the caller; "" for none
};
void reportCall(const CallReport& call);

// The line rings: true at the first burst of a call, false when it has ended.
void reportRinging(bool ringing);
// A burst of the call now ringing has begun: its `ring`th, from 1 (told as
// it begins, before it is timed).
void reportRing(int ring);

// The caller of the call now ringing, told once, as soon as caller ID has
// told all of it (while the call may still ring). Each field is UTF-8 as the
// exchange sent it, uncut, with no control byte; "" when it did not come.
// Caller ID that no call came with is told too, once monitoring has stopped
// waiting for its call, with withoutCall set.
struct CallerReport {
    std::string number, name, privacy;
    bool withoutCall = false;
    bool operator==(const CallerReport&) const = default;
};
void reportCaller(const CallerReport& caller);

// What call screening decided for the call now ringing, told once, before
// anything is done on the line for it.
struct ScreeningReport {
    std::string verdict;   // "blocked", "allowed" or "none"
    std::string entry;     // the list entry that matched, as the list writes it; "" for none
    std::string text;      // that entry's text: a block reason or a listed name
    bool logOnly = false;  // only noted: nothing is done on the line
    bool operator==(const ScreeningReport&) const = default;
};
void reportScreening(const ScreeningReport& screening);

// One action of the status screen: whether it is on, and what its panel shows.
struct ActionState {
    bool on = false;
    std::string shows;  // the panel's status lines, "" when no panel is shown
    bool operator==(const ActionState&) const = default;
};
enum class ForwardingKind { SCHEDULED, PRIVATE, THREE_WAY, COMMAND };
struct ForwardingState {
    bool on = false;
    std::string number;  // the number the line is forwarded to; "" when off
    ForwardingKind kind = ForwardingKind::SCHEDULED;
    std::string shows;  // the forwarding panel's status lines, "" when no panel is shown
    bool operator==(const ForwardingState&) const = default;
};
// The line's state as monitoring sees it, told whenever any part of it may
// have changed (telling the same state again changes nothing).
struct LineState {
    bool monitoring = false;
    ForwardingState forwarding;
    ActionState notify, answerBeepHangup, wakeUp;
    bool screening = false;  // call screening acts on the calls
    int blockedToday = 0;    // with screening on: the calls it blocked today
    bool operator==(const LineState&) const = default;
};
void reportLineState(const LineState& state);
// Whether anything hears the line's state (a broker is set), so that
// monitoring need not put it together on every pass for nobody.
bool lineStateWanted();

// The call command's environment for a call: KORVEL_CALL_KIND,
// KORVEL_CALL_CADENCE, KORVEL_CALL_RINGS and KORVEL_CALL_TIME, in that order,
// then KORVEL_CALL_NUMBER, KORVEL_CALL_NAME and KORVEL_CALL_PRIVACY with
// caller ID on, and KORVEL_CALL_SCREENING and KORVEL_CALL_LISTED_NAME with
// call screening on.
using CallVariables = std::vector<std::pair<std::string, std::string>>;
CallVariables callVariables(const CallReport& call);

// ---- The service manager and the error output ---------------------------------
// What the machine's keeper is told: whoever reads the error output when the
// program ends, and the service manager of a machine that runs the program as
// a service. A machine with neither keeps what it need not say.
enum class NoticeLevel { ERROR, WARNING, NOTICE, INFO };
// A line for the error output when the program ends, said once however often
// it is noted (at once where no screen shows, as nothing is spoilt then).
void noteAtEnd(NoticeLevel level, const std::string& line);
// What the screen says that matters (a missing port, why the program ends):
// a line on the error output each time where no screen shows; nothing where
// one does, as the screen says it.
void screenNotice(NoticeLevel level, const std::string& line);
// Monitoring has begun: the service is ready.
void serviceReady();
// What the monitoring screen's panels show, in one line; the same line
// again is not sent again.
void serviceStatus(const std::string& line);
// The monitoring loop is alive, for a service manager that watches it.
void serviceAlive();

// ---- The machine's settings --------------------------------------------------
// What the machine's own settings give the program: how monitoring hears the
// line and the modem's words, and where the program's files are. A machine
// without settings gives every default, and with every default the program
// works the line as it always has.

// How a call is heard: by the ring-indicator line; by the modem's RING words;
// or by the ring indicator where the device reports it and by words otherwise.
enum class RingSource { INDICATOR, WORDS, AUTO };

// A distinctive ring the modem names itself after RING ("RING A", "RING 2"),
// and the cadence it stands for ("LL", "SS" or "SL").
struct CadenceReport {
    std::string report;
    std::string cadence;
};

struct LineSettings {
    RingSource ringSource = RingSource::INDICATOR;
    bool callerId = false;
    std::string callerIdCommand = "AT+VCID=1";
    std::string cadenceReportCommand;  // "" sends none
    int ringingEndsAfter = 8;          // seconds without a ring word after which a call has ended
    std::vector<CadenceReport> cadenceReports = {{"A", "LL"}, {"B", "SS"}, {"C", "SL"},
                                                 {"1", "LL"}, {"2", "SS"}, {"3", "SL"}};
    // Monitoring needs the modem's result words on: for caller ID, or to hear rings in words.
    bool wordsWanted() const { return callerId || ringSource != RingSource::INDICATOR; }
};

struct FileSettings {
    std::string configuration = "TOLVERN.CFG";  // the configuration when no /C: switch names one
    std::string callLogDirectory;               // where the call log is written; "" for the current directory
};

// What call screening does with a caller on the lists: nothing (off); hang
// up on a caller on the block list; hang up on everyone not on the allow
// list; or only say what it would have done.
enum class ScreeningMode { OFF, BLOCK_LISTED, ALLOW_LISTED_ONLY, LOG_ONLY };
// How a screened-out call is ended: by taking the line and putting it back,
// or by answering with the modem's answer tone first.
enum class ScreeningAction { HANG_UP, ANSWER_TONE };

struct ScreeningSettings {
    ScreeningMode mode = ScreeningMode::OFF;
    // The lists' files. A machine with a settings file puts them beside it
    // unless its settings name them.
    std::string blockList = "blocked.txt";
    std::string allowList = "allowed.txt";
    // The settings name the list themselves, so that its absence is worth saying.
    bool blockListNamed = false, allowListNamed = false;
    std::string country;  // the country calling code ("1", "44"); "" compares numbers digit by digit
    ScreeningAction action = ScreeningAction::HANG_UP;
};

struct ServiceSettings {
    bool headless = false;  // monitoring with no terminal: the screen is kept in memory only
};

struct MachineSettings {
    LineSettings line;
    ScreeningSettings screening;
    FileSettings files;
    ServiceSettings service;
};

// The settings in force for this run; they do not change while it runs.
const MachineSettings& machineSettings();

// ---- Program exit ------------------------------------------------------------------
[[noreturn]] void exitProgram(int code);
// The line for the error output should a signal end the program, prepared
// now because nothing can be built then; "" for none.
void setSignalExitNote(const std::string& text);

}  // namespace dos

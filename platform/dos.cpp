#include "platform/dos.h"

#include "base/comport.h"
#include "base/runtime_error.h"
#include "platform/backend.h"

// The DOS model shows the program the devices' own modem-status bits and
// receive limit, unchanged.
static_assert(dos::MODEM_CTS == ComPort::MODEM_CTS && dos::MODEM_DSR == ComPort::MODEM_DSR &&
              dos::MODEM_RI == ComPort::MODEM_RI && dos::MODEM_DCD == ComPort::MODEM_DCD);
static_assert(dos::COM_RECEIVE_LIMIT == ComPort::RECEIVE_LIMIT);

namespace {
// What the shared layer keeps; installing a backend gives it a fresh value.
struct PlatformState {
    PlatformBackend* backend = nullptr;
    // The COM channel: at most one port open at a time; opening another
    // closes the one before.
    std::unique_ptr<ComPort> channel;
    int channelPort = 0;  // 0 while closed
};
PlatformState platformState;
std::unique_ptr<ComPort>& channel = platformState.channel;
int& channelPort = platformState.channelPort;

DosMachine& machine() { return platform().machine(); }

// The cursor, for a change of it: the screen is to be shown again.
CursorState& setCursorState() {
    DosMachine& m = machine();
    m.screenTouched = true;
    return m.cursor;
}

// One poll of the program: the backend lets time pass.
void poll() { platform().pollWait(); }

// The running program's own file, whose archive bit the backend keeps.
bool isOwnProgram(const std::string& path) { return !path.empty() && path == platform().ownPath(); }

// Where the driver puts the pointer on a reset: the middle of the screen.
constexpr int MOUSE_HOME_X = 320, MOUSE_HOME_Y = 96;
}  // namespace

void installPlatform(PlatformBackend* backend) {
    platformState = PlatformState{};
    platformState.backend = backend;
}

PlatformBackend& platform() {
    if (!platformState.backend) raiseError(ERR_ILLEGAL_FUNCTION);
    return *platformState.backend;
}

namespace dos {

VideoCell* videoMemory() {
    DosMachine& m = machine();
    m.screenTouched = true;  // the cells may be written through the pointer
    return m.video;
}
int videoColumns() { return SCREEN_COLS; }
void setCursor(int row, int col) { setCursorState().row = row, setCursorState().col = col; }
int cursorRow() { return machine().cursor.row; }
int cursorCol() { return machine().cursor.col; }
void setCursorVisible(bool visible) { setCursorState().visible = visible; }
bool cursorVisible() { return machine().cursor.visible; }
void setCursorShape(int startLine, int endLine) {
    setCursorState().startLine = startLine, setCursorState().endLine = endLine;
}
void setBorder(int colour) { machine().border = colour; }
void beginDisplay() { platform().beginDisplay(); }
void endDisplay() { platform().endDisplay(); }
void consoleWrite(const std::string& text, int attribute) { platform().consoleWrite(text, attribute); }
void errorWrite(const std::string& text) { platform().errorWrite(text); }

bool keyWaiting() {
    poll();
    return !machine().typeAhead.empty();
}

int readKey() {
    while (machine().typeAhead.empty()) platform().waitForInput();
    return machine().typeAhead.take();
}

bool commandWaiting() { return !machine().commands.empty(); }

Command readCommand() { return machine().commands.take(); }

void flushKeyboard() {
    platform().flushInput();
    machine().typeAhead.clear();
}

bool mouseReset() {
    poll();
    DosMachine& m = machine();
    m.mouseInstalled = platform().mouseAvailable();
    m.mouse.reset(MOUSE_HOME_X, MOUSE_HOME_Y);
    return m.mouseInstalled;
}

void mouseShow() { machine().mouse.show(); }
void mouseHide() { machine().mouse.hide(); }

void mouseState(int& x, int& y, int& buttons) {
    poll();
    machine().mouse.state(x, y, buttons);
}

int mousePressCount(int button, int& x, int& y) {
    poll();
    int n = machine().mouse.takePressCount(button, x, y);
    return machine().mouseInstalled ? n : 0;
}

void mouseLimitsX(int minX, int maxX) { machine().mouse.limitsX(minX, maxX); }
void mouseLimitsY(int minY, int maxY) { machine().mouse.limitsY(minY, maxY); }

void mouseMotion(int& dx, int& dy) {
    poll();
    machine().mouse.takeMotion(dx, dy);
}

void tone(int frequencyHz, double ticks) { platform().tone(frequencyHz, ticks); }
void bell() { platform().bell(); }

uint32_t biosTicks() {
    poll();
    return platform().biosTicks();
}

uint64_t monotonicTicks() {
    poll();
    return platform().monotonicTicks();
}

void waitTick() { waitTicks(1); }

void idleUntil(uint64_t untilTick) { platform().idleUntil(untilTick); }

void waitTicks(long n) {
    if (n <= 0) return;
    PlatformBackend& backend = platform();
    backend.waitUntilTick(backend.monotonicTicks() + static_cast<uint64_t>(n));
}
double fineSeconds() { return platform().fineSeconds(); }

DosDate getDate() {
    poll();
    return platform().getDate();
}

DosTime getTime() {
    poll();
    return platform().getTime();
}

bool findFirst(const std::string& name, int attributeMask, FindData& found) {
    return platform().files().findFirst(name, attributeMask, found);
}
int fileOpen(const std::string& name, FileMode mode) { return platform().files().openFile(name, mode); }
int fileCreateUnique(const std::string& beside, std::string& created) {
    return platform().files().createUnique(beside, created);
}
size_t fileRead(int handle, char* buffer, size_t count) { return platform().files().readFile(handle, buffer, count); }
void fileWrite(int handle, const std::string& bytes) { platform().files().writeFile(handle, bytes); }
void fileCommit(int handle) { platform().files().commit(handle); }
void fileClose(int handle) { platform().files().closeFile(handle); }
void fileDateTime(int handle, uint16_t& date, uint16_t& time) { platform().files().dateTime(handle, date, time); }
void fileRename(const std::string& from, const std::string& to) { platform().files().rename(from, to, false); }
void fileReplace(const std::string& from, const std::string& to) { platform().files().rename(from, to, true); }
void fileDelete(const std::string& name) { platform().files().remove(name); }
std::string trueName(const std::string& name) { return platform().files().trueName(name); }
bool sameFile(const std::string& a, const std::string& b) { return platform().files().sameFile(a, b); }
bool fileIdentity(const std::string& name, FileIdentity& identity) {
    return platform().files().identity(name, identity);
}
std::string ownPath() { return platform().ownPath(); }

int getFileAttributes(const std::string& path) {
    if (!isOwnProgram(path)) return platform().files().attributes(path);
    int bit = platform().programArchiveBit();
    return bit < 0 ? -1 : bit ? ATTR_ARCHIVE : 0;
}

int setFileAttributes(const std::string& path, int attributes) {
    // Only the program's own archive bit is kept; any other file keeps what it has.
    if (!isOwnProgram(path)) return platform().files().attributes(path);
    return platform().keepProgramArchiveBit((attributes & ATTR_ARCHIVE) != 0) ? attributes : -1;
}

void closeAllFiles() {
    platform().files().closeAll();
    comClose();
}

void comOpen(int port) {
    comClose();
    channel = platform().openComPort(port);
    if (!channel) raisePortError(ERR_DEVICE_UNAVAILABLE, port);
    channelPort = port;
}

void comWrite(const std::string& bytes) {
    if (!channel) raiseError(ERR_BAD_FILE_NUMBER);
    channel->write(bytes);
}

std::string comRead() {
    if (!channel) raiseError(ERR_BAD_FILE_NUMBER);
    poll();
    return channel->read();
}

int comModemStatus() {
    poll();
    if (!channel) return 0;
    return channel->modemStatus();
}

bool comWaitRing(bool ringOn, uint64_t untilTick, uint64_t* clockRead) {
    if (channel) return platform().waitRing(*channel, ringOn, untilTick, clockRead);
    // A closed channel: its status reads 0, and never changes.
    poll();
    if (!ringOn) platform().waitUntilTick(untilTick);
    if (clockRead) *clockRead = monotonicTicks();
    return ringOn;
}

RingWaitEnd comWaitRingOrBytes(bool ringOn, uint64_t untilTick, uint64_t* clockRead, std::string& received) {
    if (!channel) return comWaitRing(ringOn, untilTick, clockRead) ? RingWaitEnd::CHANGED : RingWaitEnd::LIMIT;
    size_t before = received.size();
    if (platform().waitRing(*channel, ringOn, untilTick, clockRead, &received)) return RingWaitEnd::CHANGED;
    // The limit is looked at as the wait looked at it, with no poll of its own.
    uint64_t tick = clockRead ? *clockRead : platform().monotonicTicks();
    return tick >= untilTick || received.size() == before ? RingWaitEnd::LIMIT : RingWaitEnd::BYTES;
}

void comQuietPause(long step, uint64_t untilTick, unsigned watchFor) {
    if (step <= 0) return;
    platform().quietPause(channel.get(), step, untilTick, watchFor);
}

void comClose() {
    if (!channel) return;
    auto port = std::move(channel);
    channelPort = 0;
    port->close();
}

int comPort() { return channelPort; }

std::string comTrouble(int port) { return platform().comTrouble(port); }

std::string comFailure(int port) { return platform().comFailure(port); }

std::string comDevice(int port) { return platform().comDevice(port); }

bool comPresent(int port) {
    poll();
    if (channel && port == channelPort) return true;
    std::unique_ptr<ComPort> probe = platform().openComPort(port);
    if (!probe) return false;
    probe->close();
    return true;
}

void reportCall(const CallReport& call) { platform().reportCall(call); }

void reportRinging(bool ringing) { platform().reportRinging(ringing); }

void reportRing(int ring) { platform().reportRing(ring); }

void reportCaller(const CallerReport& caller) { platform().reportCaller(caller); }

void reportScreening(const ScreeningReport& screening) { platform().reportScreening(screening); }

void reportLineState(const LineState& state) { platform().reportLineState(state); }

bool lineStateWanted() { return platform().lineStateWanted(); }

void noteAtEnd(NoticeLevel level, const std::string& line) { platform().noteAtEnd(level, line); }
void screenNotice(NoticeLevel level, const std::string& line) { platform().screenNotice(level, line); }
void serviceReady() { platform().serviceReady(); }
void serviceStatus(const std::string& line) { platform().serviceStatus(line); }
void serviceAlive() { platform().serviceAlive(); }
const MachineSettings& machineSettings() { return platform().machineSettings(); }

void exitProgram(int code) { throw ProgramExit{code}; }

void setSignalExitNote(const std::string& text) { platform().setSignalExitNote(text); }

}  // namespace dos

#include "platform/dos.h"

#include "platform/backend.h"
#include "platform/runtime_error.h"

namespace {
PlatformBackend* current = nullptr;

// The COM channel: one port open at a time, like the program's file number 1.
std::unique_ptr<ComPort> channel;
int channelPort = 0;
}  // namespace

void installPlatform(PlatformBackend* backend) {
    current = backend;
    channel.reset();
    channelPort = 0;
}

PlatformBackend& platform() {
    if (!current) raiseError(ERR_ILLEGAL_FUNCTION);
    return *current;
}

namespace dos {

VideoCell* videoMemory() { return platform().video(); }
int videoColumns() { return SCREEN_COLS; }
void setCursor(int row, int col) { platform().setCursor(row, col); }
int cursorRow() { return platform().cursorRow(); }
int cursorCol() { return platform().cursorCol(); }
void setCursorVisible(bool visible) { platform().setCursorVisible(visible); }
bool cursorVisible() { return platform().cursorVisible(); }
void setCursorShape(int startLine, int endLine) { platform().setCursorShape(startLine, endLine); }
void setBorder(int colour) { platform().setBorder(colour); }
void beginDisplay() { platform().beginDisplay(); }
void endDisplay() { platform().endDisplay(); }
void consoleWrite(const std::string& text, int attribute) { platform().consoleWrite(text, attribute); }
void errorWrite(const std::string& text) { platform().errorWrite(text); }

bool keyWaiting() { return platform().keyWaiting(); }
int readKey() { return platform().readKey(); }
void flushKeyboard() { platform().flushKeyboard(); }

bool mouseReset() { return platform().mouseReset(); }
void mouseShow() { platform().mouseShow(); }
void mouseHide() { platform().mouseHide(); }
void mouseState(int& x, int& y, int& buttons) { platform().mouseState(x, y, buttons); }
int mousePressCount(int button, int& x, int& y) { return platform().mousePressCount(button, x, y); }
void mouseLimitsX(int minX, int maxX) { platform().mouseLimitsX(minX, maxX); }
void mouseLimitsY(int minY, int maxY) { platform().mouseLimitsY(minY, maxY); }
void mouseMotion(int& dx, int& dy) { platform().mouseMotion(dx, dy); }

void tone(int frequencyHz, double ticks) { platform().tone(frequencyHz, ticks); }
void bell() { platform().bell(); }

uint32_t biosTicks() { return platform().biosTicks(); }
uint64_t monotonicTicks() { return platform().monotonicTicks(); }
void waitTick() { platform().waitTick(); }
double fineSeconds() { return platform().fineSeconds(); }
DosDate getDate() { return platform().getDate(); }
DosTime getTime() { return platform().getTime(); }

bool findFirst(const std::string& name, int attributeMask, FindData& found) {
    return platform().files().findFirst(name, attributeMask, found);
}
int fileOpen(const std::string& name, FileMode mode) { return platform().files().open(name, mode); }
size_t fileRead(int handle, char* buffer, size_t count) { return platform().files().read(handle, buffer, count); }
void fileWrite(int handle, const std::string& bytes) { platform().files().write(handle, bytes); }
void fileCommit(int handle) { platform().files().commit(handle); }
void fileClose(int handle) { platform().files().close(handle); }
void fileDateTime(int handle, uint16_t& date, uint16_t& time) { platform().files().dateTime(handle, date, time); }
void fileRename(const std::string& from, const std::string& to) { platform().files().rename(from, to, false); }
void fileReplace(const std::string& from, const std::string& to) { platform().files().rename(from, to, true); }
void fileDelete(const std::string& name) { platform().files().remove(name); }
std::string trueName(const std::string& name) { return platform().files().trueName(name); }
int getFileAttributes(const std::string& path) { return platform().fileAttributes(path); }
int setFileAttributes(const std::string& path, int attributes) { return platform().setFileAttributes(path, attributes); }
std::string ownPath() { return platform().ownPath(); }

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
    return channel->read();
}

int comModemStatus(int port) {
    if (!channel || port != channelPort) {
        platform().biosTicks();  // still a poll: let time pass
        return 0;
    }
    return channel->modemStatus();
}

void comClose() {
    if (!channel) return;
    auto port = std::move(channel);
    channelPort = 0;
    port->close();
}

bool comIsOpen() { return channel != nullptr; }

void exitProgram(int code) { throw ProgramExit{code}; }

void setSignalExitNote(const std::string& text) { platform().setSignalExitNote(text); }

}  // namespace dos

// The interface a platform backend implements. platform/dos.cpp forwards the
// DOS-model calls: what every machine does alike (video memory, the cursor,
// the keyboard buffer, the mouse driver, the program file's attributes, the
// COM channel) it does itself on the backend's DosMachine, and only what
// differs comes here. The real Linux backend and the simulated one are the
// two implementations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/comport.h"
#include "platform/dos.h"
#include "platform/dos_machine.h"
#include "platform/files.h"

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    DosMachine& machine() { return machine_; }
    const DosMachine& machine() const { return machine_; }

    // ---- Display -------------------------------------------------------------
    // A backend that shows the screen draws video memory and the cursor
    // whenever the program polls or waits.
    virtual void beginDisplay() {}
    virtual void endDisplay() {}
    virtual void consoleWrite(const std::string& text, int attribute) = 0;
    virtual void errorWrite(const std::string& text) = 0;

    // ---- Polls and waits -------------------------------------------------------
    // Called once for every poll of the program (a key waiting, the mouse, a
    // clock read, the modem's status or input): here time passes, so that a
    // loop of polls moves on. The accessors below never let time pass.
    virtual void pollWait() = 0;
    // The keyboard buffer is empty and the program waits for a key: returns
    // once input may have come (a key, a pointer event, a pending Esc due).
    virtual void waitForInput() = 0;
    // A loop waiting for input has found none: blocks until input may have
    // come (a key, a pointer event, a pending Esc due) or the monotonic tick
    // count reaches `tick` (dos::NO_DEADLINE: no limit). Returning early is
    // allowed; the program polls again.
    virtual void idleUntil(uint64_t tick) = 0;
    // dos::comWaitRing on the open port. With received, each pass takes the
    // port's bytes too, and the wait ends (false) after a pass that brought
    // some, with them added there.
    virtual bool waitRing(ComPort& port, bool ringOn, uint64_t untilTick, uint64_t* clockRead,
                          std::string* received = nullptr) = 0;
    // dos::comQuietPause on the open port (nullptr: the channel is closed).
    // Pausing once is always right; only a backend that can sleep through
    // the pauses in which nothing happens does more.
    virtual void quietPause(ComPort* port, long step, uint64_t untilTick, unsigned watchFor) {
        (void)port;
        (void)untilTick;
        (void)watchFor;
        waitUntilTick(monotonicTicks() + static_cast<uint64_t>(step));
    }
    // Input received but not yet decoded into keys is dropped with the buffer.
    virtual void flushInput() {}

    // ---- Mouse -------------------------------------------------------------------
    // Whether a pointing device answers the driver's reset.
    virtual bool mouseAvailable() = 0;

    // ---- Speaker -----------------------------------------------------------------
    virtual void tone(int frequencyHz, double ticks) = 0;
    virtual void bell() = 0;

    // ---- Time ----------------------------------------------------------------------
    virtual uint32_t biosTicks() = 0;
    virtual uint64_t monotonicTicks() = 0;
    // Blocks once, until the monotonic tick count reaches `tick` (at once
    // when it has). A key or a pointer event that comes meanwhile is taken
    // into the keyboard buffer and the mouse driver as it comes, and the
    // wait goes on to the boundary.
    virtual void waitUntilTick(uint64_t tick) = 0;
    virtual double fineSeconds() = 0;
    virtual dos::DosDate getDate() = 0;
    virtual dos::DosTime getTime() = 0;

    // ---- Files -----------------------------------------------------------------------
    virtual DosFiles& files() = 0;
    virtual std::string ownPath() = 0;
    // Where the program file's archive bit is kept (the first-run test):
    // 1 set, 0 clear, -1 when it cannot be read; keeping it false on failure.
    virtual int programArchiveBit() = 0;
    virtual bool keepProgramArchiveBit(bool set) = 0;

    // ---- COM ports -------------------------------------------------------------------
    // The port, or nullptr when COMn does not exist.
    virtual std::unique_ptr<ComPort> openComPort(int port) = 0;
    // Why the port, there, could not be had when last opened; "" for none.
    virtual std::string comTrouble(int /*port*/) { return ""; }
    // Why it could not be had or went away, a missing device too; "" when
    // the machine cannot tell.
    virtual std::string comFailure(int /*port*/) { return ""; }
    // The device behind the port, as its settings name it; "" for none.
    virtual std::string comDevice(int /*port*/) { return ""; }

    // ---- The call service -------------------------------------------------------
    // Each passes on what it is told without waiting for anything outside:
    // the call command, if the machine has one, is started and left to run.
    virtual void reportCall(const dos::CallReport& call) = 0;
    virtual void reportRinging(bool ringing) = 0;
    virtual void reportRing(int /*ring*/) {}
    virtual void reportCaller(const dos::CallerReport& /*caller*/) {}
    virtual void reportScreening(const dos::ScreeningReport& /*screening*/) {}
    virtual void reportLineState(const dos::LineState& state) = 0;
    // Whether anything hears the line's state; the program skips putting
    // it together when nothing does.
    virtual bool lineStateWanted() = 0;

    // ---- The service manager and the error output ------------------------------
    virtual void noteAtEnd(dos::NoticeLevel level, const std::string& line) = 0;
    virtual void screenNotice(dos::NoticeLevel level, const std::string& line) = 0;
    virtual void serviceReady() = 0;
    virtual void serviceStatus(const std::string& line) = 0;
    virtual void serviceAlive() = 0;

    // ---- The machine's settings ----------------------------------------------------
    virtual const dos::MachineSettings& machineSettings() = 0;

    // Called on every way out of the program (exit, error, signal), before
    // the process or the simulated run ends.
    virtual void shutdown() {}
    // Kept for a signal's way out, which cannot build text.
    virtual void setSignalExitNote(const std::string& text) = 0;

private:
    DosMachine machine_;
};

// Installs the backend every dos:: call goes to, with no COM port open. The
// caller keeps ownership.
void installPlatform(PlatformBackend* backend);
PlatformBackend& platform();

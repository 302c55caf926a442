#include "shell/program_state.h"

ProgramState programState;

// The names the modules know their records by.
Settings& settings = programState.settings;
StartupOptions& startupOptions = programState.startupOptions;
std::string& ErrorContext = programState.errorContext;
ButtonTable& buttonTable = programState.buttonTable;
bool& mousePresent = programState.mousePresent;
WindowStack& windowStack = programState.windowStack;
std::string (&titleLines)[MAX_TITLE_LINES + 1] = programState.titleLines;
int& lastCadence = programState.lastCadence;
MonitorState& monitorState = programState.monitorState;
StatusPanels& statusPanels = programState.statusPanels;
WakeUpCall& wakeUpCall = programState.wakeUpCall;
Notification& notification = programState.notification;
AnswerBeepHangup& answerBeepHangup = programState.answerBeepHangup;
ScheduledForwarding& scheduledForwarding = programState.scheduledForwarding;
PrivateForwarding& privateForwarding = programState.privateForwarding;
ThreeWayForwarding& threeWayForwarding = programState.threeWayForwarding;
ExchangeForwarding& exchangeForwarding = programState.exchangeForwarding;

void resetProgramState() { programState = ProgramState{}; }

// The search for the modem on COM1..COM4.
#pragma once

// Stores the first port that answers "OK" as the COM port setting; with no
// answer the setting keeps its value.
void FindModem();

// The configuration file that the program's default settings give: the
// text that a scenario's `config` directive starts from.
#pragma once

// The 66 lines, each ended by CR LF, as a save with nothing changed writes
// them.
inline constexpr const char DEFAULT_CONFIGURATION[] =
    "COMPORT= 1 \r\nMODEM INIT STRING=\r\nANSWERING MACHINE ANSWERS ON RING COUNT= 4 \r\n"
    "LOG ANSWERING MACHINE CALLS= 0 \r\nLOG ALL CALLS= 0 \r\nLOG FILE NAME$=TOLVERN.LOG\r\nRESET LOG FILE= 1 \r\n"
    "FORWARDING= 0 \r\nNOTIFY= 0 \r\nANSWER, BEEP, HANGUP= 0 \r\n"
    "FORWARD SCHEDULE/NUMBERS\r\n"
    " 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n"
    "NOTIFY SCHEDULE/NUMBERS\r\n"
    " 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n"
    "ANSWER, BEEP, HANGUP SCHEDULE\r\n"
    " 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n"
    "WAKE-UP SCHEDULE\r\n"
    " 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n 0  0 \"\"\r\n"
    "ABORT SCHEDULE\r\n"
    " 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n 0  0 \r\n"
    "WAKE UP= 0 \r\nABORT= 0 \r\nFOREGROUND COLOR= 1 \r\nBACKGROUND COLOR= 7 \r\nDELAY ADJUST= 0 \r\n"
    "PRIVATE FORWARDING= 0 \r\nNOTIFY MESSAGE=\r\nRING CADENCE= 1 \r\n"
    "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2\r\n"
    " 86399  86399  86399  86399 \r\n 86399  86399  86399  86399 \r\n 86399  86399  86399  86399 \r\n"
    "MAXIMUM NOTIFY ATTEMPTS= 3 \r\nMINIMUM NOTIFY ATTEMPTS= 3 \r\nTYPE OF DIAL= 1 \r\nFALLBACK= 1 \r\n";

#include "tests/support/config_text.h"

const char* const DEFAULT_FILE =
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

std::string withLine(int n, const std::string& text) {
    std::string s = DEFAULT_FILE;
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = s.find("\r\n", start) + 2;
    size_t end = s.find("\r\n", start);
    return s.substr(0, start) + text + s.substr(end);
}

std::string firstLines(int n) {
    std::string s = DEFAULT_FILE;
    size_t end = 0;
    for (int i = 0; i < n; ++i) end = s.find("\r\n", end) + 2;
    return s.substr(0, end);
}

std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            out += lineEnd;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

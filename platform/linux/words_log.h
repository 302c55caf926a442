// The words log: every line the program sends to the modem and every line
// the modem sends, each with the date, the time to the millisecond and its
// direction, added to a file as it passes. It is what a user of a real modem
// looks at when a call slipped through or forwarding did not take:
//
//     2026-12-26 09:15:02.120 > ATZ
//     2026-12-26 09:15:02.245 < OK
//     2026-12-26 09:15:02.300 = COM1 closed
//
// A byte that is not printable ASCII is written as <XX> in hex, so the file
// stays one line a line whatever the modem sends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/comport.h"

class WordsLog {
public:
    // The file is opened for adding when the first line comes. stamp gives
    // "YYYY-MM-DD HH:MM:SS.mmm" (the local wall clock unless a test gives its own).
    explicit WordsLog(std::string path, std::function<std::string()> stamp = {});
    ~WordsLog();
    WordsLog(const WordsLog&) = delete;
    WordsLog& operator=(const WordsLog&) = delete;

    void sent(const std::string& bytes);
    void received(const std::string& bytes);
    // A line of its own about the port ("COM1 opened").
    void note(const std::string& text);
    // What was received and not yet ended by CR or LF is written out.
    void endReceived();
    // "korvel: ...\n" when the file could not be opened or written, for the end of the program; "" otherwise.
    std::string failureReport() const;

    // Lines longer than this are cut (and the rest of the line goes on a line of its own).
    static constexpr size_t LONGEST_LINE = 256;

private:
    void write(char direction, const std::string& line);

    std::string path_;
    std::function<std::string()> stamp_;
    int fd_ = -1;
    bool opened_ = false;
    std::string failure_;  // the first failure, in words
    std::string received_;
};

// A COM port whose lines pass through the words log on their way.
std::unique_ptr<ComPort> loggedComPort(std::unique_ptr<ComPort> port, std::shared_ptr<WordsLog> log, int portNumber);

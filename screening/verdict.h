// What call screening decides for a caller: the lists and the mode in, a
// verdict out, with what the call log and the call's reports need of it.
// Pure: nothing is looked up but the lists' own index.
#pragma once

#include <string>

#include "platform/dos.h"
#include "screening/screening_list.h"

enum class ScreeningVerdict { NONE, BLOCKED, ALLOWED };

struct Screening {
    ScreeningVerdict verdict = ScreeningVerdict::NONE;
    // An entry decided it; false for no entry, and for a caller blocked for
    // not being on the allow list.
    bool listed = false;
    ScreeningListKind list = ScreeningListKind::BLOCK;  // the list that decided
    std::string entry;                                  // the entry's pattern as the list writes it; "" for none
    std::string text;                                   // its text: the block reason or the caller's listed name
    int line = 0;                                       // the entry's line in its file; 0 for none
    bool logOnly = false;                               // only to be noted: nothing is done on the line
};

// The entry of the list that the caller matches, -1 for none. The most
// telling entry wins: the caller's number itself, then the longest prefix
// of it, then the first name in the list that is a part of the caller's
// name, then the word that says why the number is missing (private,
// out-of-area, anonymous) or that no caller ID came (no-caller-id: no
// number, no name, no reason).
long matchingEntry(const ScreeningList& list, const dos::CallerReport& caller);

// The verdict for a caller under the mode. Off decides nothing. A caller
// on the allow list is allowed, whatever the block list holds; otherwise a
// caller on the block list is blocked; in allow-listed-only mode every
// caller who is not allowed is blocked (withheld and missing caller ID
// too). Log-only decides as block-listed does, to be noted only.
Screening screenCaller(const ScreeningList& block, const ScreeningList& allow, dos::ScreeningMode mode,
                       const dos::CallerReport& caller);

// "blocked", "allowed", "none".
const char* verdictWord(ScreeningVerdict verdict);
// The decision as the call service tells it.
dos::ScreeningReport screeningReport(const Screening& screening);

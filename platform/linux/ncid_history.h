// The call history as NCID clients are sent it at connect: the calls of
// korvel's history file, read on the NCID server's thread when a client
// asks for them, so that neither the program nor the history's writer
// waits for the reading.
#pragma once

#include <cstddef>

#include "platform/ncid/ncid_server.h"

struct HistorySettings;

// The newest `most` calls of the history, oldest first, as CIDLOG: lines
// (HUPLOG: for a caller screening hung up on). No history at all (the
// settings keep none): an empty function, which the server answers as
// having no call log; a file that cannot be read (another program's, not a
// database, too new): nothing, the same; a file not made yet: a history of
// no call.
NcidServer::History ncidHistory(const HistorySettings& settings, size_t most = 1000);

#include "platform/history/history_transcript.h"

#include <optional>
#include <string>

#include "platform/history/history_format.h"

HistoryTranscript::HistoryTranscript(Transcript* transcript) : transcript_(transcript) {}

void HistoryTranscript::take(const FeedEvent& event) {
    std::optional<HistoryRow> row = assembly_.take(event);
    if (!row) return;
    row->id = ++rows_;
    if (!transcript_) return;
    // The object's quotes as they are, every other byte the transcript
    // escapes still escaped.
    const std::string escaped = Transcript::escape(formatRow(*row));
    std::string text;
    for (size_t i = 0; i < escaped.size();) {
        if (escaped.compare(i, 4, "<22>") == 0) {
            text += '"';
            i += 4;
        } else {
            text += escaped[i++];
        }
    }
    transcript_->line("HISTORY", text);
}

std::shared_ptr<Outlet> historyTranscript(const HistorySettings& settings, Transcript* transcript) {
    if (settings.database.empty()) return nullptr;
    return std::make_shared<HistoryTranscript>(transcript);
}

#include "platform/linux/ncid_history.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/history/history_database.h"
#include "platform/ncid/ncid_lines.h"
#include "platform/settings/korvel_conf.h"

namespace {
// A client waits for its start-up while the file is read: another
// program's lock is waited for this long at most.
constexpr int BUSY_MILLIS = 250;
}  // namespace

NcidServer::History ncidHistory(const HistorySettings& settings, size_t most) {
    if (settings.database.empty()) return {};
    return [path = settings.database, most]() -> std::optional<std::vector<std::string>> {
        std::vector<HistoryRow> rows;
        try {
            HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY, {BUSY_MILLIS, 0, nullptr});
            HistoryQuery query;
            query.limit = static_cast<long long>(most);
            rows = db.query(query);
        } catch (const HistoryError& e) {
            if (e.kind == HistoryError::MISSING) return std::vector<std::string>{};
            return std::nullopt;
        }
        // Newest first from the file; the log goes oldest first.
        std::reverse(rows.begin(), rows.end());
        std::vector<NcidLoggedCall> calls;
        calls.reserve(rows.size());
        for (const HistoryRow& row : rows) {
            bool hungUp = std::find(row.done.begin(), row.done.end(), "blocked") != row.done.end();
            calls.push_back({row.timeLocal, {row.number, row.name, row.privacy}, hungUp});
        }
        return ncidCallLog(calls, "-");
    };
}

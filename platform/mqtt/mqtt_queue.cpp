#include "platform/mqtt/mqtt_queue.h"

#include <algorithm>

void MqttQueue::push(const MqttMessage& message, Retained keep) {
    Entry entry{next_++, message};
    if (message.retain) {
        if (keep == Retained::LATEST)
            std::erase_if(standing_, [&](const Entry& e) { return e.message.topic == message.topic; });
        standing_.push_back(std::move(entry));
        return;
    }
    if (events_.size() >= CALL_LIMIT) {
        events_.pop_front();
        ++callsDropped_;
    }
    events_.push_back(std::move(entry));
}

void MqttQueue::push(const MqttMessages& messages, Retained keep) {
    for (const MqttMessage& m : messages) push(m, keep);
}

void MqttQueue::connected(const MqttMessages& greeting) {
    // A call put back still goes before the calls after it; what was
    // retained is told again by the greeting.
    std::deque<MqttMessage> first(greeting.begin(), greeting.end());
    for (MqttMessage& m : first_)
        if (!m.retain) first.push_back(std::move(m));
    first_ = std::move(first);
    standing_.clear();
}

MqttMessage MqttQueue::take() {
    if (!first_.empty()) {
        MqttMessage first = std::move(first_.front());
        first_.pop_front();
        return first;
    }
    // The oldest retained message against the oldest call.
    if (!standing_.empty() && (events_.empty() || standing_.front().order < events_.front().order)) {
        MqttMessage next = std::move(standing_.front().message);
        standing_.erase(standing_.begin());
        return next;
    }
    MqttMessage next = std::move(events_.front().message);
    events_.pop_front();
    return next;
}

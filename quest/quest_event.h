// SQuestEvent and CEventManager: the quest's three queues of string events.
//
// Queue 0 holds the openers (handled when control returns to the quest and at the end of its
// load), queue 1 the closers (saved and restored, never drained), queue 2 the per-frame events
// (handled on every frame of the quest, never saved). Events are handed to the owner's handler
// one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TWindow;
class TXmlNode;

struct SQuestEvent {
    SQuestEvent() = default;
    explicit SQuestEvent(std::string eventType) : type(std::move(eventType)) {}
    void CopyFrom(const SQuestEvent& other) {
        type = other.type;
        params = other.params;
    }

    std::string type;
    std::vector<std::string> params;
};

class CEventManager {
public:
    using THandler = std::function<void(const SQuestEvent&)>;
    static constexpr int kQueueCount = 3;

    // Three empty queues; the owner is the window that handles the events.
    explicit CEventManager(TWindow* owner) : owner_(owner) {}

    TWindow* GetOwner() const { return owner_; }
    void SetHandler(THandler handler) { handler_ = std::move(handler); }

    // Appends a copy of the event to queue 0, 1 or 2; any other number drops it.
    void Post(const SQuestEvent& event, int queue);
    // Removes the first event of that type from the queue; nothing when none matches.
    void Remove(const std::string& type, int queue);
    // Hands the events of the queue to the handler, front first, each taken off the queue before
    // its handler runs. Only the events that were waiting when the drain began are handled: an
    // event that a handler posts into the same queue waits for the next drain, so a handler that
    // re-posts its own event (held back while a dialog is on top) cannot keep the drain running.
    void Drain(int queue);

    // Adds OPENERS (queue 0) and CLOSERS (queue 1) under the node, one EVENT per event with its
    // "type" and a PARAM child with "value" per parameter.
    void Save(TXmlNode& node) const;
    // Appends the EVENT children of the node's OPENERS and CLOSERS children to queues 0 and 1;
    // other children are skipped and the queues are not emptied first.
    void Load(TXmlNode& node);

    // The events waiting in a queue, front first; an empty list for a number that names no queue.
    std::vector<SQuestEvent> GetEvents(int queue) const;
    std::size_t GetCount(int queue) const;

private:
    struct SEntry {
        SQuestEvent event;
        std::uint64_t serial;
    };
    static bool IsQueue(int queue) { return queue >= 0 && queue < kQueueCount; }
    static void SaveQueue(TXmlNode& parent, const char* name, const std::deque<SEntry>& queue);
    void LoadQueue(TXmlNode& element, int queue);

    TWindow* owner_;
    THandler handler_;
    std::array<std::deque<SEntry>, kQueueCount> queues_;
    std::uint64_t nextSerial_ = 0;
};

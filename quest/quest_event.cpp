/*
 * Keeps quest events in first-in, first-out queues and passes them to one handler. Post stamps
 * each entry from a counter shared by all the queues, and Drain uses those stamps to tell events
 * already waiting from ones added while it runs. Loading goes through Post too, so restored events
 * are stamped like new ones.
 */
#include "quest/quest_event.h"

#include <algorithm>

#include "foundation/xml_node.h"

void CEventManager::Post(const SQuestEvent& event, int queue) {
    if (!IsQueue(queue)) return;
    // Entries join only at the back with a rising serial, so each queue stays sorted by serial,
    // with gaps where other queues took numbers. Drain relies on this order.
    queues_[queue].push_back(SEntry{event, nextSerial_++});
}

void CEventManager::Remove(const std::string& type, int queue) {
    if (!IsQueue(queue)) return;
    auto& events = queues_[queue];
    const auto found =
        std::find_if(events.begin(), events.end(), [&type](const SEntry& entry) { return entry.event.type == type; });
    if (found != events.end()) events.erase(found);
}

void CEventManager::Drain(int queue) {
    if (!IsQueue(queue)) return;
    // Every event posted from here on has a serial at or past the boundary. The queue itself is
    // read again after every handler, so a handler that removes or saves waiting events sees
    // the queue as it is.
    const std::uint64_t boundary = nextSerial_;
    auto& events = queues_[queue];
    // With serials 4 and 6 waiting and a boundary of 7, an event posted by a handler gets 7 and
    // ends the loop.
    while (!events.empty() && events.front().serial < boundary) {
        SQuestEvent event;
        // The copy must come before the pop, which destroys the entry.
        event.CopyFrom(events.front().event);
        events.pop_front();
        // With no handler set, the drained events are simply discarded.
        if (handler_) handler_(event);
    }
}

void CEventManager::SaveQueue(TXmlNode& parent, const char* name, const std::deque<SEntry>& queue) {
    TXmlNode* list = parent.AddChild(name);
    if (list == nullptr) return;
    for (const SEntry& entry : queue) {
        TXmlNode* element = list->AddChild("EVENT");
        if (element == nullptr) return;
        element->SetAttribute("type", entry.event.type);
        for (const std::string& param : entry.event.params) {
            TXmlNode* child = element->AddChild("PARAM");
            if (child != nullptr) child->SetAttribute("value", param);
        }
    }
}

void CEventManager::Save(TXmlNode& node) const {
    // Serials are not written; only the order of the elements carries over.
    SaveQueue(node, "OPENERS", queues_[0]);
    SaveQueue(node, "CLOSERS", queues_[1]);
}

void CEventManager::LoadQueue(TXmlNode& element, int queue) {
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (!child->IsName("EVENT")) continue;
        SQuestEvent event(child->GetAttribute("type"));
        TXmlNode* param = nullptr;
        while (child->NextChild(param))
            if (param->IsName("PARAM")) event.params.push_back(param->GetAttribute("value"));
        Post(event, queue);
    }
}

void CEventManager::Load(TXmlNode& node) {
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->IsName("OPENERS")) LoadQueue(*child, 0);
        else if (child->IsName("CLOSERS")) LoadQueue(*child, 1);
    }
}

std::vector<SQuestEvent> CEventManager::GetEvents(int queue) const {
    std::vector<SQuestEvent> events;
    if (!IsQueue(queue)) return events;
    for (const SEntry& entry : queues_[queue]) events.push_back(entry.event);
    return events;
}

std::size_t CEventManager::GetCount(int queue) const { return IsQueue(queue) ? queues_[queue].size() : 0; }

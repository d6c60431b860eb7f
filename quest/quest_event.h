// SQuestEvent: one quest event, a type with string parameters.
#pragma once

#include <string>
#include <vector>

struct SQuestEvent {
    SQuestEvent() = default;
    explicit SQuestEvent(std::string eventType) : type(std::move(eventType)) {}

    std::string type;
    std::vector<std::string> params;
};

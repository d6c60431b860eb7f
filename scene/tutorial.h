// The tutorial's gate on scene actions.
#pragma once

#include <string>

// Whether the running tutorial step blocks the action of that key (an entity's id, "panel",
// "diary", "medalion", "hint"). No tutorial runs yet, so nothing is blocked; the tutorial
// answers here once it exists.
inline bool IsBlockedByTutorial(const std::string&) { return false; }

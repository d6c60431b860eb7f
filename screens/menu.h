// Menu: the main-menu scene, a quest that is never the current game quest. The least the
// shell needs until the game screens are built.
#pragma once

#include "quest/quest.h"

class Menu : public CQuest {
public:
    ENGINE_TYPE(Menu, CQuest)
    Menu() : CQuest(NotRegistered{}) {}
};

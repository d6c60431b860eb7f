#include "ui/window_fader.h"

#include "ui/window_manager.h"

TWindowFader* GetTopWindowFader() {
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr || manager->OpenWindows().empty()) return nullptr;
    return DynamicCast<TWindowFader>(manager->OpenWindows().back());
}

bool IsFaderHideFinished(TWindowFader* fader) { return fader != nullptr && fader->IsHideFinished(); }

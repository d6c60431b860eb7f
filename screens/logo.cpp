#include "screens/logo.h"

#include "foundation/settings.h"
#include "ui/window_manager.h"

Logo::Logo() { SetSize(1280, 768); }

void Logo::Update(float seconds) {
    TWindow::Update(seconds);
    if (finished_) return;
    // No numbered picture loads: the sequence is over. Only here does the settings store
    // become free to save and reload profiles.
    finished_ = true;
    CloseTopWindow(this);
    if (TSettings* settings = GetSettings()) settings->Unlock();
}

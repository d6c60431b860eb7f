#include "video/video_window.h"

namespace {
TVideoWindow* currentFilmWindow = nullptr;
}

TVideoWindow::TVideoWindow() { currentFilmWindow = this; }

TVideoWindow::~TVideoWindow() {
    if (currentFilmWindow == this) currentFilmWindow = nullptr;
}

TVideoWindow* TVideoWindow::GetCurrent() { return currentFilmWindow; }

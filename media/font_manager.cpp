#include "media/font_manager.h"

namespace {
TFontManager* fontManager = nullptr;
}

TFontManager* GetFontManager() { return fontManager; }

void CreateFontManager() {
    if (fontManager == nullptr) fontManager = new TFontManager();
}

void DestroyFontManager() {
    delete fontManager;
    fontManager = nullptr;
}

void TFontManager::LoadFonts() {}

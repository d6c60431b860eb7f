// TFontManager: the registry of bitmap fonts and named text styles. The least the engine
// start needs until fonts are built.
#pragma once

class TFontManager {
public:
    void LoadFonts();
};

TFontManager* GetFontManager();
void CreateFontManager();
void DestroyFontManager();

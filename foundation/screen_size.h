// The logical screen every window, view and picture is laid out on, in pixels. The renderer
// places it on the back buffer, scaled and letterboxed as the settings ask.
#pragma once

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 768;

// SInputEvent: one input record, from the window procedure through the game's input filter to
// the window manager.
#pragma once

struct SInputEvent {
    // Event types.
    static constexpr int LeftDown = 1;
    static constexpr int LeftUp = 2;
    static constexpr int MouseMove = 4;
    static constexpr int RightDown = 8;
    static constexpr int RightUp = 16;
    static constexpr int Char = 32;
    static constexpr int KeyDown = 64;
    static constexpr int Close = 128;
    static constexpr int Quit = 256;
    static constexpr int KeyUp = 1024;

    // Key flags of key-down and key-up records: the key itself is a Shift key, Enter pressed
    // with Alt, a Ctrl key. Move flags: the left or right button is held.
    static constexpr unsigned ShiftKey = 1;
    static constexpr unsigned AltEnter = 2;
    static constexpr unsigned CtrlKey = 4;
    static constexpr unsigned LeftHeld = 1;
    static constexpr unsigned RightHeld = 8;

    int type = MouseMove;
    int x = 0;
    int y = 0;
    int key = 0;
    unsigned flags = 0;

    bool operator==(const SInputEvent&) const = default;
};

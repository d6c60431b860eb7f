// The Win32 cursor stand-in: resource and system cursors, shared and own handles, the window's
// cursor and the display counter.
#include "platform/win32_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32_system.h"

TEST(Win32Cursor, NamedResourcesAndTheSystemArrowLoadAndUnknownNamesFail) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    const char* names[] = {"IDI_LUPA", "IDI_HND", "IDI_SIX", "IDI_AWAY", "IDI_AWAYDOWN", "IDI_APPCURSOR", "IDI_AWAYRIGHT"};
    // The list starts with the system arrow, so each named cursor is checked against it and
    // against the names loaded earlier.
    std::vector<HCURSOR> seen = {LoadCursorA(nullptr, IDC_ARROW)};
    EXPECT_NE(seen[0], nullptr);
    for (const char* name : names) {
        HCURSOR cursor = LoadCursorA(instance, name);
        EXPECT_NE(cursor, nullptr) << name;
        // Loading the same name again must give the same handle, since callers compare handles to
        // tell cursors apart.
        EXPECT_EQ(LoadCursorA(instance, name), cursor) << name;
        for (HCURSOR other : seen) EXPECT_NE(cursor, other) << name;
        seen.push_back(cursor);
    }
    // Clearing the last error first proves that the failing load below set it.
    SetLastError(0);
    EXPECT_EQ(LoadCursorA(instance, "IDI_MISSING"), nullptr);
    EXPECT_EQ(GetLastError(), 1814u);
    // Without an instance the lookup covers the system cursors and not the named resources, even
    // for a name that exists.
    EXPECT_EQ(LoadCursorA(nullptr, "IDI_HND"), nullptr);

    // LoadImage: shared handles per name and size; a handle of its own without LR_SHARED.
    HANDLE big = LoadImageA(instance, "IDI_APPCURSOR", IMAGE_CURSOR, 52, 52, LR_SHARED);
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(LoadImageA(instance, "IDI_APPCURSOR", IMAGE_CURSOR, 52, 52, LR_SHARED), big);
    // The size is part of the identity: the shared 52 by 52 handle is not the one that LoadCursorA
    // gives for the same name.
    EXPECT_NE(big, LoadCursorA(instance, "IDI_APPCURSOR"));
    EXPECT_NE(LoadImageA(instance, "IDI_APPCURSOR", IMAGE_CURSOR, 52, 52, LR_DEFAULTCOLOR), big);
    // The name and size are valid here; the image type alone makes the call fail.
    EXPECT_EQ(LoadImageA(instance, "IDI_APPCURSOR", 1, 52, 52, LR_SHARED), nullptr);
}

TEST(Win32Cursor, SetCursorReturnsThePreviousOneAndShowCursorCountsBothWays) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), "IDI_HND");
    // The result is ignored because an earlier test may have left any cursor set. From here on the
    // previous cursor is known.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(SetCursor(nullptr), hand);
    EXPECT_EQ(GetCursor(), nullptr);

    // ShowCursor returns the new count, so subtracting 1 recovers the count before the call and no
    // starting value is assumed. From 0 the calls give 1, 0, -1, -2, -1, 0, which also leaves the
    // counter as it was found.
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    EXPECT_EQ(ShowCursor(TRUE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

#include "foundation/scoped_value.h"

#include <gtest/gtest.h>

namespace {

// A mode switched on for the rest of the function, whichever way it leaves.
bool RunWithMode(bool& mode, bool leaveEarly) {
    TScopedValue<bool> on(mode, true);
    if (leaveEarly) return mode;
    return mode;
}

}  // namespace

TEST(ScopedValueTest, TheOldValueComesBackOnEveryReturnPath) {
    for (bool early : {false, true}) {
        bool mode = false;
        EXPECT_TRUE(RunWithMode(mode, early));
        EXPECT_FALSE(mode);
    }
    // A pause in a mode that was on, nested in a guard that switched it on.
    bool mode = false;
    {
        TScopedValue<bool> on(mode, true);
        {
            TScopedValue<bool> pause(mode, false);
            EXPECT_FALSE(mode);
        }
        EXPECT_TRUE(mode);
    }
    EXPECT_FALSE(mode);
}

TEST(ScopedValueTest, RestoreEndsTheGuardEarlyAndANullVariableIsLeftAlone) {
    unsigned char flag = 0;
    TScopedValue<unsigned char> on(flag, 1);
    on.Restore();
    EXPECT_EQ(flag, 0);
    flag = 5;
    on.Restore();
    EXPECT_EQ(flag, 5);
    TScopedValue<unsigned char> none(nullptr, 1);
    none.Restore();
}

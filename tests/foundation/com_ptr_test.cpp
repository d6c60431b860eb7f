#include "foundation/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Counts the references it is given back.
struct TCountedObject {
    int releases = 0;
    unsigned long Release() {
        ++releases;
        return 0;
    }
};

}  // namespace

TEST(ComPtrTest, EveryReferenceIsReleasedExactlyOnce) {
    TCountedObject first, second, third;
    {
        TComPtr<TCountedObject> holder(&first);
        TComPtr<TCountedObject> moved(std::move(holder));
        EXPECT_EQ(holder, nullptr);
        EXPECT_EQ(first.releases, 0);

        moved.Reset(&second);  // the old one goes, the new one stays
        EXPECT_EQ(first.releases, 1);
        EXPECT_EQ(second.releases, 0);

        TComPtr<TCountedObject> target(&third);
        target = std::move(moved);  // the target's own object goes
        EXPECT_EQ(third.releases, 1);
        EXPECT_EQ(target.Get(), &second);

        // Receive empties the holder before a Create call writes into it.
        TCountedObject** out = target.Receive();
        EXPECT_EQ(second.releases, 1);
        EXPECT_EQ(*out, nullptr);
        *out = &third;
    }
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.releases, 1);
    EXPECT_EQ(third.releases, 2);

    TCountedObject kept;
    TComPtr<TCountedObject> detaching(&kept);
    EXPECT_EQ(detaching.Detach(), &kept);
    EXPECT_EQ(detaching, nullptr);
    EXPECT_EQ(kept.releases, 0);
}

// The garden behind the hall's window, played through the input path on the demo data set: its
// clouds drift, its mist is drawn and drifts, smoke rises from the cottage's chimney, and the
// fountain's clip sprays drops of water when clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/utilities.h"
#include "media/asset_map.h"
#include "media/picture_decoder.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "scene/clip_entity.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

constexpr int kWindowX = 770, kWindowY = 255;    // the hall's window onto the garden
constexpr int kGateX = 130, kGateY = 420;        // the garden's gate back into the hall
constexpr int kFountainX = 640, kFountainY = 580;

int Red(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int Green(std::uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int Blue(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }

std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) {
    return frame[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)];
}

// The columns of cloud white in a band of rows, left of the cottage's smoke (x < 1000).
struct SSpan {
    int left = 1000, right = -1, count = 0;
};
constexpr int kSpanEnd = 1000;

SSpan CloudSpan(const std::vector<std::uint32_t>& frame, int top, int bottom) {
    SSpan span;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < kSpanEnd; ++x) {
            const std::uint32_t p = At(frame, x, y);
            if (Red(p) > 225 && Green(p) > 225 && Blue(p) > 225) {
                ++span.count;
                span.left = std::min(span.left, x);
                span.right = std::max(span.right, x);
            }
        }
    return span;
}

// How far a cloud moved between two frames, by whichever of its edges both frames show; false
// while it is (partly) out of sight on both sides.
bool CloudShift(const SSpan& a, const SSpan& b, int& shift) {
    if (a.count < 100 || b.count < 100) return false;
    if (a.left > 0 && b.left > 0) {
        shift = b.left - a.left;
        return true;
    }
    if (a.right < kSpanEnd - 1 && b.right < kSpanEnd - 1) {
        shift = b.right - a.right;
        return true;
    }
    return false;
}

// Pixels of the smoke's grey (not the blue sky behind it) above the chimney.
std::vector<int> SmokePixels(const std::vector<std::uint32_t>& frame) {
    std::vector<int> found;
    for (int y = 165; y < 226; ++y)
        for (int x = 1040; x < 1150; ++x) {
            const std::uint32_t p = At(frame, x, y);
            const int r = Red(p), g = Green(p), b = Blue(p);
            if (std::abs(r - g) < 14 && std::abs(g - b) < 14 && r > 80 && r < 200) found.push_back(y * 1280 + x);
        }
    return found;
}

// Pixels of the drops' cyan above the fountain's spout.
int DropPixels(const std::vector<std::uint32_t>& frame) {
    int count = 0;
    for (int y = 360; y < 478; ++y)
        for (int x = 540; x < 740; ++x) {
            const std::uint32_t p = At(frame, x, y);
            if (Red(p) < 140 && Green(p) > 200 && Blue(p) > 235) ++count;
        }
    return count;
}

// The mean red of a 20 x 20 patch.
int PatchRed(const std::vector<std::uint32_t>& frame, int left, int top) {
    int sum = 0;
    for (int y = top; y < top + 20; ++y)
        for (int x = left; x < left + 20; ++x) sum += Red(At(frame, x, y));
    return sum / 400;
}

}  // namespace

TEST_F(DemoGameTest, TheGardenBehindTheHallWindowHasDriftingCloudsMistSmokeAndAFountainThatSprays) {
    const std::string before = ReadLog();
    EnterTheGameAs("Gil");
    ASSERT_EQ(ActiveViewName(), "hall");
    // The window's frame is drawn on the hall's wall.
    EXPECT_TRUE(IsClose(game_.PixelAt(686, 300), 0xFF8A6A48u)) << std::hex << game_.PixelAt(686, 300);

    ASSERT_TRUE(ClickUntil(kWindowX, kWindowY, [] { return ActiveViewName() == "garden"; }));
    game_.MoveMouse(640, 300);
    game_.RunFrames(40);

    // Both clouds drift at their own speeds: the far one right at 30 pixels a second, the near
    // one left at 20. Each is measured once it is in sight in two frames a second apart (it may
    // be round the back of its drift).
    struct SCloud {
        const char* name;
        int top, bottom, pixelsPerSecond;
        SSpan previous;
        bool measured = false;
    } clouds[] = {{"far", 25, 58, 30, {}}, {"near", 80, 150, -20, {}}};
    for (SCloud& cloud : clouds) cloud.previous = CloudSpan(game_.ReadFrame(), cloud.top, cloud.bottom);
    for (int second = 0; second < 90 && !(clouds[0].measured && clouds[1].measured); ++second) {
        game_.RunFrames(10, 100);  // the game takes at most 100 ms a frame
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        for (SCloud& cloud : clouds) {
            const SSpan current = CloudSpan(frame, cloud.top, cloud.bottom);
            int shift = 0;
            if (!cloud.measured && CloudShift(cloud.previous, current, shift)) {
                cloud.measured = true;
                EXPECT_NEAR(shift, cloud.pixelsPerSecond, 3) << cloud.name;
            }
            cloud.previous = current;
        }
    }
    for (const SCloud& cloud : clouds) EXPECT_TRUE(cloud.measured) << cloud.name;

    // The mist lightens the meadow inside its band and fades out at its edge, and it drifts.
    const std::vector<std::uint32_t> misty = game_.ReadFrame();
    const int meadow = PatchRed(misty, 390, 555);  // below the mist
    const int inner = PatchRed(misty, 390, 460);
    const int border = PatchRed(misty, 390, 515);  // in the fading lower border
    EXPECT_LT(meadow, 90);
    EXPECT_GT(inner, meadow + 40);
    EXPECT_GT(border, meadow + 5);
    EXPECT_LT(border, inner - 5);

    // Smoke rises over the chimney: grey pixels that are not the same from one second to the
    // next.
    const std::vector<int> smoke = SmokePixels(misty);
    EXPECT_GT(smoke.size(), 100u);
    game_.RunFrames(20);
    const std::vector<std::uint32_t> later = game_.ReadFrame();
    const std::vector<int> smokeLater = SmokePixels(later);
    EXPECT_GT(smokeLater.size(), 100u);
    std::vector<int> changed;
    std::set_symmetric_difference(smoke.begin(), smoke.end(), smokeLater.begin(), smokeLater.end(),
                                  std::back_inserter(changed));
    EXPECT_GT(changed.size(), 50u);
    int mistChanged = 0;
    for (int y = 450; y < 490; ++y)
        for (int x = 200; x < 1000; ++x)
            if (!IsClose(At(misty, x, y), At(later, x, y), 2)) ++mistChanged;
    EXPECT_GT(mistChanged, 500) << "the mist's layers scroll";

    // The fountain is still until clicked; then its clip plays and throws drops up from the
    // spout, and they are gone when the clip has ended.
    auto* spray = DynamicCast<CClipEntity>(ActiveView()->FindEntity("spray"));
    ASSERT_NE(spray, nullptr);
    EXPECT_FALSE(spray->IsPlaying());
    EXPECT_EQ(DropPixels(later), 0);
    ASSERT_TRUE(ClickUntil(kFountainX, kFountainY, [spray] { return spray->IsPlaying(); }));
    game_.RunFrames(16);
    EXPECT_GT(DropPixels(game_.ReadFrame()), 150);
    EXPECT_TRUE(spray->IsPlaying());
    ASSERT_TRUE(game_.RunUntil([spray] { return !spray->IsPlaying(); }));
    EXPECT_EQ(spray->GetValue("finished"), "true");
    game_.RunFrames(2);
    EXPECT_EQ(DropPixels(game_.ReadFrame()), 0);

    // The gate leads back into the hall.
    ASSERT_TRUE(ClickUntil(kGateX, kGateY, [] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}

// The pictures of the views a switch will load are decoded while it runs, and their loads take
// them: both ways between the hall and the garden (the garden keeps the hall loaded as its link;
// back in the hall, its own links come back, the study among them).
TEST_F(DemoGameTest, TheComingViewsPicturesAreDecodedWhileTheSwitchRuns) {
    EnterTheGameAs("Ida");
    ASSERT_EQ(ActiveViewName(), "hall");
    TPictureDecoder* decoder = TResourceManager::Get()->GetPictureDecoder();
    auto picture = [](const char* view) {
        return MapFilePath(ResolveTextureName(std::string("assets/images/scenes/") + view + "/batch.png"));
    };
    struct Way {
        int x, y;
        const char* to;
        const char* loaded;  // a view the switch loads
    } ways[] = {{kWindowX, kWindowY, "garden", "garden"}, {kGateX, kGateY, "hall", "study"}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.to);
        EXPECT_FALSE(decoder->IsRequested(picture(way.loaded)));
        game_.Click(way.x, way.y);
        EXPECT_NE(ActiveViewName(), way.to);
        // Asked for with the click: still decoding, or decoded and its texture made ahead.
        const std::string key = ResolveTextureName(std::string("assets/images/scenes/") + way.loaded + "/batch.png");
        TAssetMap* map = GetAssetMap();
        map->GetLock().Enter();
        const bool made = map->FindAsset(key) != nullptr;
        map->GetLock().Leave();
        EXPECT_TRUE(decoder->IsRequested(picture(way.loaded)) || made);
        ASSERT_TRUE(game_.RunUntil([&] { return ActiveViewName() == way.to; }));
        EXPECT_FALSE(decoder->IsRequested(picture(way.loaded)));
        game_.RunFrames(40);
    }
}

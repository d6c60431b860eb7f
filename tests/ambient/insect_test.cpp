// The insect on the real device: loaded from its element it is a still sprite scaled down by
// its distance; once given a flight area it enters from the left, flies within the area, never
// walks without an idle picture, and leaves the screen and comes back. The dragonfly and
// butterfly set-ups: their default pictures, scales and the inverted "flip"; the butterfly's
// steps of "len_step" toward random points and its long first wait.
#include "ambient/insect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <zlib.h>

#include "animation/anim_function.h"

#include "media/sprite.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

class InsectTest : public SpriteModelTest {
protected:
    // An insect of kind T made directly, added to the animator and set up by load from an
    // element with the attributes.
    template <typename T>
    T* MakeKind(void (CInsect::*load)(TXmlNode&), const Attributes& attributes) {
        TXmlNode element("MODEL");
        for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
        element.Finalize();
        auto* insect = animator_.AddModel(std::make_unique<T>(&animator_));
        (insect->*load)(element);
        return insect;
    }

    // A one-frame animated PNG of one colour: a plain PNG with acTL and fcTL after its header.
    void WriteSolidApng(const std::string& relative, int width, int height, std::uint32_t argb) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                                     static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
        const std::string png = EncodePng(rgba, width, height);
        auto chunk = [](const char* type, const std::vector<std::uint32_t>& words, std::size_t trailingZeros) {
            std::string data(type, 4);
            for (std::uint32_t w : words)
                for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>((w >> shift) & 0xFF));
            data.append(trailingZeros, '\0');
            std::string out;
            const std::uint32_t length = static_cast<std::uint32_t>(data.size() - 4);
            const std::uint32_t crc =
                static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
            out += data;
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((crc >> shift) & 0xFF));
            return out;
        };
        const std::size_t afterHeader = 8 + 12 + 13;  // signature, IHDR
        // fcTL: sequence, size, offset, delay 1/10 (two 16-bit fields in one word), dispose, blend.
        const std::string extra = chunk("acTL", {1, 0}, 0) +
                                  chunk("fcTL", {0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0, 0, (1u << 16) | 10u}, 2);
        Write(relative, png.substr(0, afterHeader) + extra + png.substr(afterHeader));
    }

    static bool Mirrored(const CInsect& insect) { return insect.GetSprite()->HasFlags(TSprite::kFlipX); }
};

}  // namespace

TEST_F(InsectTest, ALoadedInsectIsAStillSpriteScaledByItsDistance) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    auto* insect = Load<CInsect>("insect_strekoza", "fly",
                                 {{"texture", "fly.png"}, {"x", "200"}, {"y", "200"}, {"scale", "1"},
                                  {"distance", "2"}, {"g", "0"}, {"b", "0"}});
    ASSERT_NE(insect, nullptr);
    EXPECT_FLOAT_EQ(insect->GetScale().Get(), 0.5f);
    EXPECT_EQ(insect->GetIdleTexture().Get(), nullptr);
    for (int i = 0; i < 100; ++i) animator_.Update(0.5f);
    EXPECT_EQ(insect->GetState(), CInsect::kNone);
    EXPECT_FLOAT_EQ(insect->GetPos().GetValue().x, 200.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 200, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 197, 200), kRed);    // 10 wide at half scale
    EXPECT_EQ(Pixel(pixels, 203, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 208, 200), kBlack);  // a full-size picture would reach 210
}

TEST_F(InsectTest, InAFlightAreaItEntersFliesWithinLeavesAndReturns) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    std::srand(8);
    auto* insect = Load<CInsect>("insect_strekoza", "fly", {{"texture", "fly.png"}, {"chance_idle", "1"}});
    ASSERT_NE(insect, nullptr);
    insect->AddIdleArea(TRect(0, 0, 50, 50));  // no idle picture: it never walks there
    insect->SetFlightArea(300, 200, 700, 400);
    EXPECT_EQ(insect->GetState(), CInsect::kStaying);
    EXPECT_FLOAT_EQ(insect->GetPos().GetValue().x, -100.0f);

    bool flew = false, away = false, back = false;
    for (int i = 0; i < 2000; ++i) {
        animator_.Update(0.05f);
        const int state = insect->GetState();
        EXPECT_NE(state, CInsect::kWalking);
        if (state == CInsect::kFlying) flew = true;
        if (state == CInsect::kAway) away = true;
        if (away && state == CInsect::kStaying) back = true;
        // Arrived somewhere inside the area (or leaving through a side).
        if (state == CInsect::kStaying && flew && !away) {
            const TVec2 pos = insect->GetPos().GetValue();
            EXPECT_GE(pos.x, 300.0f);
            EXPECT_LE(pos.x, 700.0f);
            EXPECT_GE(pos.y, 200.0f);
            EXPECT_LE(pos.y, 400.0f);
        }
        if (away && !back) {
            const float x = insect->GetPos().GetValue().x;
            EXPECT_TRUE(x < -80.0f || x > 1300.0f) << x;  // off the screen
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(away);
    EXPECT_TRUE(back);
}

TEST_F(InsectTest, TheKindsPickTheirDefaultPicturesAndScales) {
    WriteSolidApng("assets/images/effects/strekoza_green.apng", 20, 10, kGreen);
    WriteSolidApng("assets/images/effects/strekoza_magenta.apng", 30, 10, kRed);
    WriteSolidPng("assets/images/effects/own.png", 40, 10, kBlue);

    // A dragonfly without a scale draws one before anything else: 0.4 + 0.2 x RandomFloat(0, 1).
    std::srand(5);
    const float randomScale = 0.4f + 0.2f * RandomFloat(0.0f, 1.0f);
    const std::vector<std::pair<Attributes, std::pair<int, float>>> cases = {
        {{}, {20, randomScale}},
        {{{"type", "magenta"}, {"scale", "0"}}, {30, randomScale}},
        {{{"type", "magenta"}, {"texture", "own.png"}, {"scale", "0.8"}, {"distance", "2"}}, {40, 0.4f}},
    };
    for (const auto& [attributes, expected] : cases) {
        std::srand(5);
        auto* fly = MakeKind<CInsectDragonfly>(&CInsect::LoadDragonfly, attributes);
        EXPECT_EQ(fly->GetName(), "dragon");
        EXPECT_EQ(fly->GetWidth(), expected.first);
        EXPECT_FLOAT_EQ(fly->GetScale().Get(), expected.second);
        EXPECT_EQ(fly->GetFlyTexture().Get(), fly->GetTexture().Get());
        EXPECT_EQ(fly->GetIdleTexture().Get(), nullptr);
        EXPECT_GE(fly->GetCountdown(), 10.0f);
        EXPECT_LE(fly->GetCountdown(), 15.0f);
    }

    // The butterfly's variant n = truncate(RandomFloat(0, 30)) mod 5 + 1 names both pictures;
    // its scale fits the picture to about 64 pixels high, never above 1.
    std::srand(11);
    std::rand();  // the first leave countdown is drawn before
    const int variant = static_cast<int>(RandomFloat(0.0f, 30.0f)) % 5 + 1;
    const float fit = RandomFloat(0.0f, 1.0f) * 0.2f + 0.8f;
    const std::string name = "assets/images/effects/butt" + std::to_string(variant);
    WriteSolidApng(name + ".apng", 16, 128, kWhite);
    WriteSolidApng(name + "_idle.apng", 8, 8, kWhite);
    std::srand(11);
    auto* butterfly = MakeKind<CInsectButterfly>(&CInsect::LoadButterfly, {{"distance", "2"}});
    EXPECT_EQ(butterfly->GetName(), "butter");
    EXPECT_EQ(butterfly->GetHeight(), 128);
    EXPECT_NE(butterfly->GetIdleTexture().Get(), nullptr);
    // Its scale is set after the distance, so the distance does not shrink it.
    EXPECT_NEAR(butterfly->GetScale().Get(), fit * 64.0f / 128.0f, 1e-5f);
    EXPECT_FLOAT_EQ(butterfly->GetDistance(), 2.0f);
    EXPECT_FLOAT_EQ(butterfly->GetCountdown(), 30.0f);
    EXPECT_FLOAT_EQ(butterfly->GetStepLength(), 100.0f);

    WriteSolidPng("assets/images/effects/small.png", 16, 32, kWhite);
    auto* small = MakeKind<CInsectButterfly>(&CInsect::LoadButterfly, {{"texture", "small.png"}, {"len_step", "40"}});
    EXPECT_FLOAT_EQ(small->GetScale().Get(), 1.0f);  // 64 / 32 is capped at 1
    EXPECT_FLOAT_EQ(small->GetStepLength(), 40.0f);
}

TEST_F(InsectTest, FlipMeansTrueForThePlainInsectAndFalseForTheKinds) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    const std::vector<std::pair<std::string, std::vector<bool>>> cases = {
        // "flip" value -> flag for plain, dragonfly, butterfly
        {"true", {true, false, false}},
        {"false", {false, true, true}},
        {"", {false, false, false}},
    };
    for (const auto& [flip, flags] : cases) {
        Attributes attributes = {{"texture", "fly.png"}};
        if (!flip.empty()) attributes.push_back({"flip", flip});
        std::vector<CInsect*> insects = {Load<CInsect>("insect_strekoza", "fly", attributes),
                                         MakeKind<CInsectDragonfly>(&CInsect::LoadDragonfly, attributes),
                                         MakeKind<CInsectButterfly>(&CInsect::LoadButterfly, attributes)};
        for (std::size_t k = 0; k < insects.size(); ++k) {
            CInsect* insect = insects[k];
            ASSERT_NE(insect, nullptr);
            EXPECT_EQ(insect->GetFlipFlag(), flags[k]) << flip << " " << k;
            // With the flag set the picture is mirrored while flying right (in from the left
            // edge), without it while flying left.
            insect->SetFlightArea(300, 200, 700, 400);
            insect->ResetTimer();
            insect->Update(0.01f);
            ASSERT_EQ(insect->GetState(), CInsect::kFlying);
            EXPECT_EQ(Mirrored(*insect), flags[k]) << flip << " " << k;
        }
    }
}

TEST_F(InsectTest, AButterflyFliesInStepsOfItsLengthAndWaitsLongBeforeLeaving) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    std::srand(3);
    auto* butterfly = MakeKind<CInsectButterfly>(&CInsect::LoadButterfly,
                                                 {{"texture", "fly.png"}, {"len_step", "50"}, {"min_time_fly", "0.4"}});
    butterfly->SetFlightArea(300, 200, 700, 400);

    // One step: from wherever it is, 50 pixels toward a random point of the area, in
    // 50 / 50 x 0.4 seconds.
    butterfly->GetPos().SetValue(TVec2(500.0f, 300.0f));
    const TVec2 target = butterfly->PickTarget();
    EXPECT_NEAR(std::hypot(target.x - 500.0f, target.y - 300.0f), 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(butterfly->RandomFlyTime(TVec2(0.0f, 0.0f), TVec2(30.0f, 40.0f)), 0.4f);

    int state = butterfly->GetState();
    float firstLeave = -1.0f;
    float time = 0.0f;
    float awayFor = 0.0f;
    for (int i = 0; i < 1400 && awayFor == 0.0f; ++i) {
        butterfly->Update(0.05f);
        time += 0.05f;
        const int now = butterfly->GetState();
        // Every step in the area ends 50 pixels from where it started.
        if (state == CInsect::kFlying && now == CInsect::kStaying && firstLeave < 0.0f) {
            const TVec2 end = butterfly->GetPos().GetValue();
            EXPECT_NEAR(std::hypot(end.x - butterfly->GetPath().p[0].x, end.y - butterfly->GetPath().p[0].y), 50.0f, 1e-2f);
        }
        if (now == CInsect::kAway && firstLeave < 0.0f) {
            firstLeave = time;
            // Away for between 5 and 30 seconds.
            EXPECT_GE(butterfly->GetCountdown(), 5.0f);
            EXPECT_LE(butterfly->GetCountdown(), 30.0f);
            awayFor = butterfly->GetCountdown();
        }
        state = now;
    }
    // It first leaves after its 30 seconds' wait (plus the flight off the screen).
    EXPECT_GT(firstLeave, 30.0f);
}

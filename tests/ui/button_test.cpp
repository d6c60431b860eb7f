// The button family: hit boxes, the four pictures by pixels, press and release inside and
// outside, sounds, the own-animator button with its position and caption, the invisible button
// and the action callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "media/atlas.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/button.h"
#include "ui/dialog.h"

namespace {

// An owner that records the clicks it gets and answers callbacks with a fixed result.
struct Owner {
    std::vector<std::string> clicks;
    std::vector<std::string> texts;
    bool answer = true;
    void OnClick(const std::string& name) { clicks.push_back(name); }
    bool Accept(const std::string& text) {
        texts.push_back(text);
        return answer;
    }
};

// The shared button folder: a 64 x 33 picture "wide" and its grey twin on one sheet.
const std::string kButtons = "assets/buttons/";

class ButtonTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Write(kButtons + "batch.xml",
              R"(<BATCH name="sheet" w="128" h="33">)"
              R"(<ITEM id="wide" left="0" top="0" right="64" bottom="33"/>)"
              R"(<ITEM id="wide_gray" left="64" top="0" right="128" bottom="33"/></BATCH>)");
        Write(kButtons + "sheet.png", Blocks({kNormal, kGray}, 64, 33));
        atlas_ = GetAtlas(kFolder);
    }

    // A layer-like sprite of the dialog's atlas at (x, y).
    CSpriteAnimModel* Sprite(float x, float y, float scale = 1.0f) {
        auto* sprite = animator_.AddModel(std::make_unique<CSpriteAnimModel>(&animator_, "sprite", true, true));
        sprite->GetPos().SetValue(TVec2(x, y));
        sprite->GetScale().Set(scale);
        animator_.Update(0.0f);
        return sprite;
    }

    std::vector<DWORD> Drawn(IButton& button) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        renderer_->SetClipQuad(TQuad(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)));
        button.Update(0.0f);
        button.Draw();
        return TargetPixels();
    }

    Owner owner_;
    TAtlas* atlas_ = nullptr;
    CAnimator animator_;
};

}  // namespace

TEST_F(ButtonTest, TheHitBoxIsThePictureScaledAboutTheSpriteAndOpen) {
    struct Case {
        float scale;
        TPoint point;
        bool hit;
    } cases[] = {
        {1, {81, 100}, true},   {1, {80, 100}, false}, {1, {100, 110}, false},
        {1, {119, 109}, true},  {1, {120, 100}, false}, {1, {100, 90}, false},
        {2, {61, 100}, true},   {2, {60, 100}, false}, {2, {100, 119}, true},
    };
    for (const Case& c : cases) {
        CBaseButton<Owner> button(&owner_, atlas_, "ok", "", false);
        button.SetSprite(Sprite(100, 100, c.scale));
        EXPECT_EQ(button.HitTest(c.point), c.hit) << c.scale << " " << c.point.x << "," << c.point.y;
        animator_.Clear();
    }
    // The extra hit rectangle counts wherever the picture is.
    CBaseButton<Owner> button(&owner_, atlas_, "ok", "", false);
    button.SetSprite(Sprite(100, 100));
    button.SetHitRect(TRect(0, 0, 10, 10));
    EXPECT_TRUE(button.HitTest(TPoint(5, 5)));
    EXPECT_FALSE(button.HitTest(TPoint(10, 10)));
}

TEST_F(ButtonTest, PicturesFollowTheStatesAndAReleaseClicksTheButtonLastSeenUnderThePointer) {
    CBaseButton<Owner> button(&owner_, atlas_, "ok", "", false);
    button.SetHandler(&Owner::OnClick);
    button.SetSprite(Sprite(100, 100));
    EXPECT_EQ(button.GetWidth(), 40);
    EXPECT_EQ(button.GetHeight(), 20);
    auto shows = [&](DWORD color) { ExpectRect(Drawn(button), kWidth, 80, 90, 120, 110, color); };
    shows(kNormal);

    const TPoint inside(100, 100), outside(300, 300);
    EXPECT_TRUE(button.OnMouseMove(inside));
    shows(kHover);
    EXPECT_TRUE(button.OnMouseDown(inside));
    shows(kPressed);
    // Moving off brings the normal picture back, and the release clicks nothing.
    EXPECT_FALSE(button.OnMouseMove(outside));
    shows(kNormal);
    EXPECT_FALSE(button.OnMouseUp(outside));
    EXPECT_TRUE(owner_.clicks.empty());

    // A press elsewhere, then a move over the button: the release clicks it once.
    EXPECT_FALSE(button.OnMouseDown(outside));
    EXPECT_TRUE(button.OnMouseMove(inside));
    EXPECT_TRUE(button.OnMouseUp(inside));
    EXPECT_FALSE(button.OnMouseUp(inside));
    EXPECT_EQ(owner_.clicks, std::vector<std::string>{"ok"});
    shows(kNormal);

    // Keep-hover leaves the hover picture after the click.
    CBaseButton<Owner> sticky(&owner_, atlas_, "sticky", "ok", true);
    sticky.SetHandler(&Owner::OnClick);
    sticky.SetSprite(Sprite(100, 100));
    sticky.OnMouseDown(inside);
    sticky.OnMouseUp(inside);
    EXPECT_EQ(owner_.clicks.back(), "sticky");
    ExpectRect(Drawn(sticky), kWidth, 80, 90, 120, 110, kHover);
}

TEST_F(ButtonTest, ADisabledButtonShowsGreyAndNeitherChangesNorClicks) {
    CBaseButton<Owner> button(&owner_, atlas_, "ok", "", false);
    button.SetHandler(&Owner::OnClick);
    button.SetSprite(Sprite(100, 100));
    button.Disable();
    ExpectRect(Drawn(button), kWidth, 80, 90, 120, 110, kGray);
    EXPECT_FALSE(button.OnMouseMove(TPoint(100, 100)));
    EXPECT_FALSE(button.OnMouseDown(TPoint(100, 100)));
    EXPECT_FALSE(button.OnMouseUp(TPoint(100, 100)));
    ExpectRect(Drawn(button), kWidth, 80, 90, 120, 110, kGray);
    EXPECT_TRUE(owner_.clicks.empty());
    // Enable shows the normal picture with its own rectangle of the shared sheet.
    button.Enable();
    ExpectRect(Drawn(button), kWidth, 80, 90, 120, 110, kNormal);
}

TEST_F(ButtonTest, MissingVariantsFallBackToTheNormalPicture) {
    CBaseButton<Owner> button(&owner_, GetAtlas(kButtons), "wide", "", false);
    EXPECT_EQ(button.GetPressedPicture().rect.left, 0);
    EXPECT_EQ(button.GetHoverPicture().rect.right, 64);
    EXPECT_EQ(button.GetDisabledPicture().rect.left, 64);
    EXPECT_EQ(button.GetPressedPicture().texture.Get(), button.GetNormalPicture().texture.Get());
    // A picture the atlas lacks gives a button of no size, and no atlas at all is no crash.
    CBaseButton<Owner> none(&owner_, nullptr, "none", "", false);
    none.SetSprite(Sprite(10, 10));
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_FALSE(none.HitTest(TPoint(10, 10)));
}

TEST_F(ButtonTest, SoundButtonsPlayOnEnteringAndOnClicking) {
    struct Case {
        const char* kinds;
        std::vector<std::string> sounds;
        const char* defaultSound;
        std::vector<std::string> played;  // enter, stay inside, click
        const char* down;
    } cases[] = {
        {"MU", {"over", "click"}, "", {"over", "click"}, ""},
        {"U", {"click"}, "tick", {"tick", "click"}, ""},
        // Letters past the end of the names and other letters are skipped.
        {"DXMU", {"press", "x", "over"}, "", {"over"}, "press"},
        {"", {}, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        CSoundButton<Owner> button(&owner_, atlas_, "ok", "", false, c.defaultSound);
        button.SetHandler(&Owner::OnClick);
        ApplyButtonSounds(&button, c.kinds, c.sounds);
        button.SetSprite(Sprite(100, 100));
        button.OnMouseMove(TPoint(100, 100));
        button.OnMouseMove(TPoint(101, 100));
        button.OnMouseUp(TPoint(101, 100));
        std::vector<std::string> played;
        for (const auto& effect : button.GetEffects())
            played.push_back(SoundOf(effect.get()));
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(button.GetDownSound(), c.down);
        // Finished effects leave one per update.
        const std::size_t count = button.GetEffects().size();
        if (count > 0) {
            button.Update(0.1f);
            EXPECT_EQ(button.GetEffects().size(), count - 1);
        }
        animator_.Clear();
    }
}

TEST_F(ButtonTest, TheOwnAnimatorButtonIsPlacedByItsCornerAndCarriesItsCaption) {
    CButton<Owner> button(&owner_, GetAtlas(kButtons), "wide", "", false, "");
    button.SetHandler(&Owner::OnClick);
    ASSERT_EQ(button.GetAnimator().GetModels().size(), 2u);
    EXPECT_EQ(button.GetAnimator().GetModels()[0]->GetName(), "pos");
    EXPECT_EQ(button.GetSprite(), button.GetAnimator().GetModel("button"));

    button.SetPosition(10, 20);
    const TVec2 pos = button.GetAnimator().GetVector("pos.h");
    EXPECT_EQ(pos.x, 42.0f);
    EXPECT_EQ(pos.y, 36.0f);
    EXPECT_EQ(button.GetAnimator().GetVector("button.pos").x, 42.0f);
    // The sprite's quad has whole-pixel halves: the odd height 33 draws 32 rows.
    ExpectRect(Drawn(button), kWidth, 10, 20, 74, 52, kNormal);
    // The grey picture with its own rectangle of the shared sheet, then the normal one again.
    button.Disable();
    ExpectRect(Drawn(button), kWidth, 10, 20, 74, 52, kGray);
    button.Enable();
    ExpectRect(Drawn(button), kWidth, 10, 20, 74, 52, kNormal);

    button.SetCaption("a", "T", 0.5f, 20.0f, TColor::FromArgb(kYellow), 2);
    CText* caption = DynamicCast<CText>(button.GetAnimator().GetModel("text"));
    ASSERT_NE(caption, nullptr);
    // 90% and 80% of the scaled picture: trunc(32 x 0.9), trunc(16 x 0.8).
    EXPECT_EQ(caption->GetStyle().width, 28);
    EXPECT_EQ(caption->GetStyle().height, 12);
    EXPECT_EQ(caption->GetStyle().font, "T");
    EXPECT_EQ(caption->GetStyle().encoding, 2);
    EXPECT_EQ(caption->GetText(), "a");
    // A second caption reuses the model; the caption follows the button.
    button.SetCaption("b", "T", 0.5f, 20.0f, TColor::FromArgb(kYellow), 1);
    EXPECT_EQ(button.GetAnimator().GetModels().size(), 3u);
    EXPECT_EQ(caption->GetText(), "b");
    button.SetPosition(100, 200);
    EXPECT_EQ(button.GetAnimator().GetVector("text.pos").x, 132.0f);
    EXPECT_EQ(button.GetAnimator().GetVector("text.pos").y, 216.0f);

    // The click goes through the picture button's rules.
    EXPECT_TRUE(button.OnMouseDown(TPoint(132, 216)));
    EXPECT_TRUE(button.OnMouseUp(TPoint(132, 216)));
    EXPECT_EQ(owner_.clicks, std::vector<std::string>{"wide"});
}

TEST_F(ButtonTest, TheTemplatesAnswerTheirOwnTypesThenTheirBases) {
    CButton<Owner> full(&owner_, atlas_, "ok", "", false, "");
    CBaseButton<Owner> plain(&owner_, atlas_, "ok", "", false);
    IButton* asButton = &full;
    EXPECT_NE(DynamicCast<CButton<Owner>>(asButton), nullptr);
    EXPECT_NE(DynamicCast<CSoundButton<Owner>>(asButton), nullptr);
    EXPECT_NE(DynamicCast<CBaseButton<Owner>>(asButton), nullptr);
    asButton = &plain;
    EXPECT_EQ(DynamicCast<CSoundButton<Owner>>(asButton), nullptr);
    EXPECT_NE(DynamicCast<IButton>(asButton), nullptr);
    // Instances over different owners are different classes.
    EXPECT_EQ(DynamicCast<CBaseButton<TDialog>>(asButton), nullptr);
}

TEST(InvisibleButton, ClicksWhenReleasedAfterBeingSeenInsideItsRectangle) {
    Owner owner;
    CInvisibleButton<Owner> button(&owner, "area", TRect(10, 10, 50, 30));
    button.SetHandler(&Owner::OnClick);
    EXPECT_FALSE(button.OnMouseUp(TPoint(20, 20)));  // never seen inside
    EXPECT_TRUE(button.OnMouseDown(TPoint(10, 10)));
    EXPECT_FALSE(button.OnMouseMove(TPoint(50, 20)));  // the rectangle is half-open
    EXPECT_FALSE(button.OnMouseUp(TPoint(50, 20)));
    EXPECT_TRUE(button.OnMouseMove(TPoint(49, 29)));
    EXPECT_TRUE(button.OnMouseUp(TPoint(0, 0)));
    EXPECT_EQ(owner.clicks, std::vector<std::string>{"area"});
}

TEST(EnterCallBack, PassesTheTextAndReturnsTheOwnersAnswer) {
    Owner owner;
    EnterCallBack<Owner> callback(&owner, &Owner::Accept);
    IActionCallBack& action = callback;
    EXPECT_TRUE(action.Invoke("yes"));
    owner.answer = false;
    EXPECT_FALSE(action.Invoke("no"));
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"yes", "no"}));
}

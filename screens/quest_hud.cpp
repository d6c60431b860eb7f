/*
 * Puts the location's panel together from atlas layers and panel.xml, then drives it frame by
 * frame and routes mouse input to it. Construction restores the diary and medal from the player's
 * profile entries, and Save writes the diary and hint state back. Update advances the animator
 * first, then the buttons, the layout, the talk bubble and the helper windows, and last recomputes
 * arrowRect_, which presses and cursor choice test. A press passes from buttons to a running talk
 * dialog, the arrow area and finally the panel sprites. The diary stays owned here while a fader
 * shows it.
 */
#include "screens/quest_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/animator_values.h"
#include "animation/clip_anim_model.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "platform/win32_files.h"
#include "quest/hog_view.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "screens/collect_panel.h"
#include "screens/diary.h"
#include "screens/hint_button.h"
#include "screens/hog_task_list.h"
#include "screens/item_popup.h"
#include "scene/mini_game_effects.h"
#include "screens/panel.h"
#include "screens/professor.h"
#include "screens/punishment.h"
#include "screens/soul_catcher.h"
#include "screens/talk_dialog.h"
#include "ui/button.h"
#include "ui/cursor_manager.h"
#include "ui/layer_models.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

const char* const kButtonsFolder = "assets/buttons/";
const char* const kDefaultSoulEntity = "01_cafe_state_kulon_kp";
const char16_t* const kProfessorFile = u"assets\\effects\\professor.xml";

// A binary profile entry of the current player as a tree; false when absent or damaged. The
// bytes stay alive in storage while node is used.
bool ReadEntry(const std::string& key, TXmlNode& node, std::unique_ptr<std::uint8_t, decltype(&std::free)>& storage) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    std::uint32_t size = 0;
    // The buffer goes into storage before the size test, so it is freed on the failure paths too.
    // Attach gets the raw pointer, hence the caller must declare storage so that it outlives its
    // reading of the node.
    storage.reset(settings->GetBinary(key, size, settings->GetCurrentUser()));
    if (storage == nullptr || size < 2) return false;
    node.Attach(storage.get(), size);
    return node.HasRecord();
}

void WriteEntry(const std::string& key, TXmlNode& node) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    // The node is finalized before its bytes and size are taken. If CopyTo yields no buffer, bytes
    // stays null, the entry in the settings is left as it was and the final free does nothing.
    node.Finalize();
    std::uint8_t* bytes = nullptr;
    node.CopyTo(bytes);
    if (bytes != nullptr) settings->SetBinary(key, bytes, node.GetDataSize(), settings->GetCurrentUser());
    std::free(bytes);
}

// The window manager's child window "diary" (the diary's fader), or null.
TWindowFader* FindDiaryFader() {
    TWindowManager* manager = GetWindowManager();
    return manager != nullptr ? DynamicCast<TWindowFader>(manager->FindChild("diary")) : nullptr;
}

// Null for a missing quest, a missing panel or a panel that is no IPanel, so callers need a single
// test.
IPanel* QuestPanel(const CQuest* quest) { return quest != nullptr ? DynamicCast<IPanel>(quest->GetPanel()) : nullptr; }

}  // namespace

// The order matters: the atlas models come first, diary_ and soulCatcher_ must exist before
// RestoreDiary and RestoreMedal use them, and CreateHintButton needs the "hint" model already
// built.
CQuestHud::CQuestHud(CQuest* quest) : quest_(quest) {
    atlas_ = ::GetAtlas(kPanelFolder);
    SetAtlas(atlas_);
    if (atlas_ != nullptr) BuildLayerModels(this, atlas_->GetLayers(), "");

    talk_ = std::make_unique<CQuestTalk>();
    talkPlayer_ = std::make_unique<CTalkDialogPlayer>(quest, talk_.get(), "assets/dialogs.xml");

    for (const char* name : {"panel_quest_trans.mult", "panel_hog_trans.mult", "medalion_trans.mult"}) SetFloat(name, 0.0f);
    for (int i = 1; i <= 17; ++i) SetFloat("pearl" + std::to_string(i) + "_trans.mult", 0.0f);
    for (int i = 1; i <= 8; ++i) SetFloat("pearl_light" + std::to_string(i) + "_trans.mult", 0.0f);

    diary_ = std::make_unique<Diary>(quest);
    HideBook();

    soulCatcher_ = std::make_unique<CSoulCatcher>(quest, atlas_);
    soulCatcher_->Load();

    SetAssetMap(atlas_ != nullptr ? atlas_->GetAssetMap() : nullptr);
    LoadFromFile("assets/effects/panel.xml", true);
    SetAnimation("light_show");
    MoveModelToBack("book_open");

    punishment_ = std::make_unique<CPunishment>(quest);
    misclicks_ = 0;

    RestoreDiary();
    RestoreMedal();
    CreateHintButton();

    // The Professor's window, made only when the location's data has his animator: without it
    // the window would take every click and never leave. The HUD's update drives it, also
    // while it is the quest's child.
    if (GetFileAttributesW(kProfessorFile) != INVALID_FILE_ATTRIBUTES) {
        professor_ = std::make_unique<Professor>(quest);
        professor_->SetFlags(TWindow::kOwnerUpdated);
    }

    diaryClip_ = DynamicCast<CClipAnimModel>(GetModel("diary"));
    entryClip_ = DynamicCast<CClipAnimModel>(GetModel("entry"));
    // This runs after RestoreDiary, so these multipliers start at 0 even when a restored diary has
    // just called ShowBook; book_trans.mult and the two visible values keep what ShowBook gave
    // them.
    for (const char* name : {"book_back_trans.mult", "book_shine_trans.mult", "book_shine2_trans.mult",
                             "book_shine3_trans.mult", "book_front_trans.mult"})
        SetFloat(name, 0.0f);
}

CQuestHud::~CQuestHud() {
    buttons_.clear();
    // The player was given a raw pointer to the talk bubble, so it goes before the bubble does.
    talkPlayer_.reset();
    talk_.reset();
    soulCatcher_.reset();
    // The diary's fader has nothing left to show.
    if (TWindowFader* fader = diaryFader_.Get()) fader->Close();
    // A running penalty window is the window manager's: it ends by itself and is deleted then.
    if (CPunishment* shown = shownPunishment_.Get()) shown->CloseWhenEnded();
    // The others leave whatever window shows them as they go.
}

void CQuestHud::RestoreDiary() {
    TXmlNode root;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
    if (!ReadEntry("diary", root, storage)) return;
    // Acquiring and showing the book go together here, as in CheatFillAll: AcquireDiary changes
    // only the diary and ShowBook only the panel's models.
    if (root.GetAttribute("visible") == "true") {
        AcquireDiary();
        ShowBook();
    }
    TXmlNode* page = nullptr;
    // Pages are restored whether or not the diary is visible. They go straight to the diary and
    // not through AddDiaryPage, which would start the "diary_show" animation and mark the book as
    // pending.
    while (root.NextChild(page))
        if (page->IsName("PAGE") && diary_ != nullptr) diary_->AddPage(page->GetAttribute("name"));
}

void CQuestHud::RestoreMedal() {
    std::string entity;
    TXmlNode root;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> storage(nullptr, &std::free);
    if (ReadEntry("medal", root, storage)) {
        if (root.GetAttribute("visible") == "true") AcquireMedallion();
        entity = root.GetAttribute("entity");
    }
    // An absent entry and an entry without an entity both leave the string empty, and both then
    // get the default entity.
    soulCatcher_->SetEntityName(entity.empty() ? kDefaultSoulEntity : entity);
}

void CQuestHud::CreateHintButton() {
    // The "hint" sprite serves as a template: Init receives it, and it is removed from the
    // animator only afterwards, since layout would dangle if it were removed earlier. Without such
    // a sprite the button is still created, with a null layout.
    auto* layout = DynamicCast<CSpriteAnimModel>(GetModel("hint"));
    if (layout != nullptr) layout->GetTrans().Set(0.0f);
    auto hintButton = std::make_unique<CHintButton>(this, "hintbutton");
    hintButton->Init(layout);
    hintButton_ = AddModel(std::move(hintButton));
    // The layout's rig went on moving the removed model: it moves the button instead.
    if (auto* rig = DynamicCast<CCommonHandle<CVectorHandle>>(GetModel("hint_pos"))) rig->AddTarget("hintbutton.pos");
    if (layout != nullptr) RemoveModel("hint");
    MoveModelToBack("_$hint");
    RemoveModel("skip");
}

void CQuestHud::SetFloat(const std::string& path, float value) { ::SetFloat(*this, path, value); }

void CQuestHud::SetPosition(TPoint p) {
    if (auto* pos = DynamicCast<CVectorHandle>(GetHandle("pos.h")))
        pos->SetValue(TVec2(static_cast<float>(p.x), static_cast<float>(p.y)));
    // The base class update is called on purpose: a step of 0 applies the new position without
    // moving time on, and the buttons, talk bubble and windows are not updated.
    CAnimator::Update(0.0f);
}

void CQuestHud::AddButton(const std::string& name, const std::string& model, const std::string& picture,
                          const std::string& soundLetters, const std::vector<std::string>* soundFiles) {
    const std::string modelName = model.empty() ? name : model;
    const std::string pictureName = picture.empty() ? name : picture;
    // The picture is looked for in the panel atlas first. When it is not there, the quest's
    // buttons atlas is taken, and the global lookup serves when there is no quest or the quest has
    // none.
    TAtlas* atlas = atlas_ != nullptr && atlas_->FindItem(pictureName) != nullptr
                        ? atlas_
                        : (quest_ != nullptr ? quest_->FindAtlas(kButtonsFolder) : nullptr);
    if (atlas == nullptr) atlas = ::FindAtlas(kButtonsFolder);
    std::unique_ptr<CBaseButton<CQuest>> button = MakeButton(quest_, atlas, name, pictureName, soundLetters, soundFiles);
    button->SetHandler(&CQuest::OnHudCommand);
    button->SetSprite(DynamicCast<CSpriteAnimModel>(GetModel(modelName)));
    buttons_.push_back(std::move(button));
    // The caption model is named after the button, not after its sprite model: button "menu" gets
    // the text with id "menu" on "_$menu". Without such a text model the call changes nothing.
    SetButtonText("_$" + name, name, "buttons", false, false);
}

void CQuestHud::SetButtonText(const std::string& model, const std::string& textId, const std::string& style,
                              bool bold, bool italic) {
    std::string text = GetText(textId);
    CText* label = DynamicCast<CText>(GetModel(model));
    if (label == nullptr) return;
    TFontManager* fonts = GetFontManager();
    if (!style.empty() && fonts != nullptr) {
        // The style is copied because width and height are set per label; writing them into the
        // font manager's style would change it for its other users. A model without an atlas layer
        // gets 0 by 0.
        TTextStyle copy = *fonts->GetStyle(style);
        const TAtlasLayer* layer = atlas_ != nullptr ? atlas_->FindLayer(model) : nullptr;
        const TRect rect = layer != nullptr ? layer->rect : TRect{0, 0, 0, 0};
        copy.width = static_cast<std::int16_t>(rect.Width());
        copy.height = static_cast<std::int16_t>(rect.Height());
        label->SetStyle(copy);
    }
    // With both flags the bold tag ends up inside the italic one: "Menu" becomes
    // "<i><b>Menu</b></i>".
    if (bold) text = "<b>" + text + "</b>";
    if (italic) text = "<i>" + text + "</i>";
    label->SetText(text);
}

IButton* CQuestHud::FindButton(const std::string& name) const {
    for (const auto& button : buttons_)
        if (button->GetName() == name) return button.get();
    return nullptr;
}

void CQuestHud::Update(float dt) {
    // From state 4 on, a visible entry clip is locked to the diary clip's state. The copy is made
    // before the animator advances, so both clips begin this step from the same state.
    if (diaryClip_ != nullptr && entryClip_ != nullptr && diaryClip_->GetStateHandle().Get() >= 4.0f &&
        entryClip_->GetVisibleHandle().Get() > 0.0f)
        entryClip_->GetStateHandle().Set(diaryClip_->GetStateHandle().Get());
    CAnimator::Update(dt);
    // The loop goes by index because a button's update may lead to AddButton, whose push_back
    // would invalidate iterators.
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Update(dt);

    // The visible area: the narrower of the back buffer and the viewport.
    const TVec2 backBuffer = GetBackBufferSize();
    const TRect viewport = GetViewportRect();
    const float width = std::min(backBuffer.x, static_cast<float>(viewport.Width()));
    // A width of 0 is not passed on, otherwise an area without size would count as a narrowing
    // step and shift the models.
    if (width > 0.0f) Relayout(static_cast<int>(width));

    talk_->Update(dt);
    if (professor_ != nullptr && !professor_->IsFinished()) {
        professor_->Update(dt);
        // Detaching happens in the update that finishes the Professor. Later frames fail the outer
        // IsFinished test, so it is not repeated until ShowProfessor has started the window again.
        if (professor_->IsFinished() && quest_ != nullptr) static_cast<void>(quest_->RemoveChild(professor_.get()));
    }
    soulCatcher_->Update(dt);
    UpdateArrowRect();
}

void CQuestHud::Relayout(int width) {
    if (width == lastWidth_) return;
    // Only the direction of a change counts, not its size: going from 1000 to 990 is one step
    // down, just as going from 1000 to 700 is. Calls with an unchanged width have already
    // returned.
    layoutSteps_ += width > lastWidth_ ? 1 : -1;
    for (const auto& handle : GetModels()) {
        auto* model = DynamicCast<CCommonShiftModel<TVec2, CVectorHandle>>(handle.get());
        if (model == nullptr) continue;
        CVectorHandle& shift = model->GetShift();
        // The whole vector is read and written back so that y survives; only x is replaced.
        // try_emplace keeps the first x ever stored for a model, so later calls do not overwrite
        // it with a shifted one.
        TVec2 value = shift.GetValue();
        // The x the layout gave, noted at the first change of width.
        const float original = originalShift_.try_emplace(model, value.x).first->second;
        // Each step from the layout's x moves a model farther than 128 from the centre by 128,
        // out for a wider area and in for a narrower one; the x is always derived from the
        // layout's own, so that returning to the first width gives it back.
        float x = original;
        for (int i = 0; i < std::abs(layoutSteps_); ++i) {
            // Worked example for an x of 400: one step up gives 528, one step down 272, two 144
            // and three 16, where the loop stops because 16 is within 128. An x of 100 does not
            // move at all. The sign cannot flip, since 128 is taken only from a larger magnitude.
            if (std::fabs(x) <= kRelayoutShift) break;
            const float sign = x < 0.0f ? -1.0f : 1.0f;
            x = sign * (std::fabs(x) + (layoutSteps_ > 0 ? kRelayoutShift : -kRelayoutShift));
        }
        value.x = x;
        shift.SetValue(value);
    }
    lastWidth_ = width;
}

TRect CQuestHud::GetStripRect() const {
    IPanel* panel = QuestPanel(quest_);
    ICollectPanel* content = panel != nullptr ? panel->GetContent() : nullptr;
    // Callers use this empty rectangle as it is: in IsArrowBlocked it refuses any x other than 0,
    // so without panel content the arrow area is practically off.
    if (content == nullptr) return TRect{0, 0, 0, 0};
    TRect strip = content->GetRect();
    const TPoint offset = panel->GetPosition();
    return TRect(strip.left + offset.x, strip.top + offset.y, strip.right + offset.x, strip.bottom + offset.y);
}

void CQuestHud::UpdateArrowRect() {
    IPanel* panel = QuestPanel(quest_);
    const TRect source = panel != nullptr ? panel->GetPanelRect() : TRect{0, 0, 0, 0};
    // For a panel at 100, 600, 900, 760 the area spans x 150 to 850. In y it is 630 to 730 with a
    // mini-game hint or a hidden-object scene, 590 to 625 while the panel is shown, and 600 to 715
    // otherwise. The first matching case wins.
    const int l = source.left, t = source.top, r = source.right, b = source.bottom;
    // The rules box of a mini-game stands in the panel's place, so its rectangle is the panel's.
    if (CMiniHint::GetCurrent() != nullptr) arrowRect_ = TRect(l + 50, t + 30, r - 50, t + 130);
    else if (quest_ != nullptr && !quest_->GetCurHog().empty()) arrowRect_ = TRect(l + 50, t + 30, r - 50, t + 130);
    else if (panel != nullptr && panel->IsShown()) arrowRect_ = TRect(l + 50, t - 10, r - 50, t + 25);
    else arrowRect_ = TRect(l + 50, t, r - 50, b - 45);
}

// A false result guarantees that quest_ and its active view are not null, and OnMouseDown
// dereferences both on that ground. Keep these two tests when changing the conditions. Of the
// strip only the x range is tested; the caller checks y through arrowRect_.
bool CQuestHud::IsArrowBlocked(TPoint p, const TRect& strip, bool testWinEffect) const {
    if (quest_ == nullptr) return true;
    if (testWinEffect && CMiniFinish::GetCurrent() != nullptr) return true;
    if (TDialogFader* fader = quest_->GetTopDialogFader(); fader != nullptr && DynamicCast<CGetItem>(fader->GetDialog()))
        return true;
    if (p.x < strip.left || p.x > strip.right) return true;
    if (quest_->GetCurrentView() != nullptr) return true;
    IView* active = quest_->GetActiveView();
    if (active == nullptr) return true;
    if (active->HasOpenChild() || active->HasOpenPopup() || active->IsBusy()) return true;
    if (quest_->HasHogFlyEffect() || quest_->GetHandEntity() != nullptr) return true;
    // A hidden-object scene whose list is done (or empty) waits for its completion instead.
    if (auto* hog = DynamicCast<CHogView>(active); hog != nullptr && hog->GetHogContent() != nullptr &&
                                                   hog->GetHogContent()->IsAllFound())
        return true;
    return false;
}

bool CQuestHud::OnMouseDown(TPoint p) {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->OnMouseDown(p)) return true;
    // A running talk dialog takes every press the buttons did not, wherever it lands, so nothing
    // below reacts until the dialog has ended.
    if (talkPlayer_->IsRunning()) {
        talkPlayer_->OnClick(p);
        return true;
    }
    if (quest_ != nullptr) quest_->ClearTalkShown();
    const TRect strip = GetStripRect();
    // Presses above y 555 are reported as not taken, before the arrow area and the sprites are
    // looked at. ClearTalkShown has already run for them.
    if (p.y < 555) return false;
    if (arrowRect_.Contains(p.x, p.y) && !IsArrowBlocked(p, strip, true)) {
        IView* active = quest_->GetActiveView();
        const std::string arrow = active->GetValue("arrow");
        // A view without an "arrow" value does not consume the press; it goes on to the sprite
        // test below.
        if (!arrow.empty()) {
            quest_->OpenView(arrow, "");
            return true;
        }
    }
    for (const auto& handle : GetModels()) {
        auto* sprite = DynamicCast<CSpriteAnimModel>(handle.get());
        if (sprite == nullptr || !sprite->HitTest(p, true)) continue;
        // The first sprite hit decides, and the press counts as taken whichever it is. In the
        // corner beyond 1100, 715 a sprite other than "panel" also acts as the hint button: a hit
        // at 1150, 730 sends "hint", one at 1150, 700 is just taken.
        if (sprite->GetName() != "panel" && p.x > 1100 && p.y > 715 && quest_ != nullptr) quest_->OnHudCommand("hint");
        return true;
    }
    return false;
}

bool CQuestHud::OnMouseUp(TPoint p) {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->OnMouseUp(p)) return true;
    return false;
}

bool CQuestHud::ChooseCursor(TPoint p) {
    const TRect strip = GetStripRect();
    // Hover states are updated before the early return, so buttons and the hint button keep
    // following the mouse during a talk dialog.
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->OnMouseMove(p);
    hintButton_->UpdateHover(p);
    if (talkPlayer_->IsRunning() || GetCursorManager() == nullptr) return true;
    const std::string cursor = GetCursorName();
    const bool inArrow = arrowRect_.Contains(p.x, p.y);
    if (inArrow && p.x >= strip.left && p.x <= strip.right) {
        IView* active = quest_ != nullptr ? quest_->GetActiveView() : nullptr;
        if (active != nullptr && !IsArrowBlocked(p, strip, false) && !active->GetValue("arrow").empty() &&
            cursor != "arrow_down")
            SetCursorByName("arrow_down");
    } else if (cursor == "arrow_down") {
        // The cursor is reset only if it is the arrow set here, so a cursor chosen elsewhere is
        // not overwritten. Inside the area a blocked arrow leaves the present cursor alone.
        SetCursorByName("default");
    }
    return true;
}

void CQuestHud::Draw() {
    // The order sets what covers what: the talk bubble is drawn over the panel, then the soul
    // catcher, and a mini-game's hint box on top.
    Render();
    talk_->Draw();
    soulCatcher_->Render();
    if (CMiniHint* hint = CMiniHint::GetCurrent()) hint->Render();
}

void CQuestHud::Save() {
    if (diary_ != nullptr) {
        TXmlNode diary("DIARY");
        diary.SetAttribute("visible", diary_->IsAcquired() ? "true" : "false");
        // The pages must be added before WriteEntry, which finalizes the tree. RestoreDiary reads
        // back the same "visible" attribute.
        diary_->SavePages(diary);
        WriteEntry("diary", diary);
    }
    TXmlNode hint("HINT");
    hint.SetAttribute("hint", FormatFloat(hintButton_->GetHintCharge()));
    hint.SetAttribute("skip", FormatFloat(hintButton_->GetSkipCharge()));
    WriteEntry("hint", hint);
    soulCatcher_->Save();
}

TVec2 CQuestHud::GetMedallionPoint() const {
    auto* medallion = DynamicCast<CSpriteAnimModel>(GetModel("medalion"));
    if (medallion == nullptr) return TVec2(38.0f, 0.0f);
    const TVec2 pos = medallion->GetPos().GetValue();
    // The point is the middle of the sprite moved 38 to the right: a position of 100, 600 with a
    // size of 80 by 60 gives 178, 630.
    return TVec2(pos.x + static_cast<float>(medallion->GetWidth()) / 2.0f + 38.0f,
                 pos.y + static_cast<float>(medallion->GetHeight()) / 2.0f);
}

TVec2 CQuestHud::GetPanelPoint() const {
    const TVec2 point = GetVector("panel_quest_pos.h");
    return TVec2(point.x, point.y - 35.0f);
}

void CQuestHud::RelayoutTexts() {
    for (const auto& handle : GetModels())
        if (auto* text = DynamicCast<CText>(handle.get())) text->SetText(text->GetText());
}

void CQuestHud::SetSkipMode(bool skip) {
    // Caption and button mode are switched together here so that the text agrees with what the
    // button does.
    SetButtonText("_$hint", skip ? "skip" : "hint", "buttons", false, false);
    hintButton_->SetSkipMode(skip ? 1 : 0);
}

void CQuestHud::StartHintRecharge(bool quick) {
    // An automatic hint costs nothing, so it returns before the reset. Without a quest the charge
    // is still reset and only the sound is left out.
    if (quest_ != nullptr && quest_->IsAutoHint()) return;
    hintButton_->ResetCharge(quick);
    if (quest_ != nullptr) quest_->AddEffect(std::make_unique<CSoundEffect>("hint"));
}

bool CQuestHud::IsHintReady() const { return hintButton_->IsReady(); }

void CQuestHud::CheatFillAll() {
    hintButton_->FillCharges();
    if (!soulCatcher_->IsAcquired()) soulCatcher_->Acquire();
    if (diary_ != nullptr && !diary_->IsAcquired()) {
        AcquireDiary();
        ShowBook();
    }
}

void CQuestHud::ShowTalk(const std::string& text) {
    // The talk dialog player uses the same bubble, so the click setting is made anew for each
    // plain text.
    talk_->SetClickToClose(false);
    talk_->Show(text);
}

void CQuestHud::HideTalk() { talk_->Hide(); }

void CQuestHud::StartTalkDialog(const std::string& id, const std::string& item) { talkPlayer_->StartDialog(id, item); }

bool CQuestHud::IsTalkDialogRunning() const { return talkPlayer_->IsRunning(); }

void CQuestHud::DismissTalk() { talk_->Dismiss(); }

bool CQuestHud::IsTalkVisible() const { return talk_->IsVisible(); }

void CQuestHud::ShowProfessor(const std::string& text, const std::string& item, const std::string& extra) {
    if (professor_ == nullptr || quest_ == nullptr) return;
    professor_->Show(text, item, extra);
    quest_->AttachChild(professor_.get());
    professor_->BringToFront();
    // The panel is raised after the Professor, so it ends up in front of him.
    if (TWindow* panel = quest_->GetPanel()) panel->BringToFront();
}

void CQuestHud::AddProfessorPhrase(const std::string& text) {
    if (professor_ != nullptr) professor_->AddPhrase(text);
}

void CQuestHud::CountMisclick() {
    // Presses one to four only count; the fifth shows the window, and ShowPunishment sets the
    // count back to 0.
    if (++misclicks_ >= 5) ShowPunishment();
}

void CQuestHud::ShowPunishment() {
    misclicks_ = 0;
    CPunishment* window = GetPunishment();
    if (window == nullptr) return;
    window->Start();
    // The window manager holds it while it runs; one that runs already only starts over.
    if (punishment_ != nullptr) shownPunishment_.Reset(punishment_.release());
    ShowTopWindow(window);
}

CPunishment* CQuestHud::GetPunishment() const {
    return punishment_ != nullptr ? punishment_.get() : shownPunishment_.Get();
}

void CQuestHud::KeepPunishment(std::unique_ptr<CPunishment> window) {
    // The reference is dropped as ownership returns, so GetPunishment finds the window in one
    // place only.
    shownPunishment_.Reset();
    punishment_ = std::move(window);
}

// ---- The diary book ----------------------------------------------------------------------------

void CQuestHud::ShowBook() {
    for (const char* name : {"book_trans.mult", "book_back_trans.mult", "diary.visible", "entry.visible",
                             "book_front_trans.mult"})
        SetFloat(name, 1.0f);
}

void CQuestHud::HideBook() {
    SetFloat("book_trans.mult", 0.0f);
    SetFloat("book_back_trans.mult", 0.0f);
    // The constructor calls HideBook before panel.xml is loaded, when the clip handles may not
    // exist yet, hence the test.
    if (GetHandle("diary") != nullptr) {
        SetFloat("diary.visible", 0.0f);
        SetFloat("entry.visible", 0.0f);
    }
    SetFloat("book_front_trans.mult", 0.0f);
}

void CQuestHud::AcquireDiary() {
    if (diary_ != nullptr) diary_->Acquire();
}

void CQuestHud::AcquireMedallion() { soulCatcher_->Acquire(); }

void CQuestHud::ClearDiary() {
    if (diary_ != nullptr) diary_->ClearPages();
}

void CQuestHud::AddDiaryPage(const std::string& name, bool open) {
    if (diary_ == nullptr || !diary_->AddPage(name)) return;
    if (open) {
        OpenDiary();
        return;
    }
    // The flag tells OpenDiary that "diary_show" has already been started, so that the book is not
    // made to jump to its open pose.
    bookPending_ = true;
    SetAnimation("diary_show");
}

void CQuestHud::OpenDiary() {
    // An existing "diary" fader blocks a second one, since the single diary window cannot be shown
    // twice.
    if (FindDiaryFader() != nullptr || GetTopOpenWindow() != quest_ || ViewOpeningFlag != 0) return;
    if (diary_ == nullptr || !diary_->IsAcquired()) return;
    if (!bookPending_) {
        // The book arrives at its open pose at once.
        SetAnimation("diary_show");
        // Fifty steps of 0.1 run 5 seconds of the animation within this call. Only the base
        // animator is advanced, so buttons and talk do not jump ahead.
        for (int i = 0; i < 50; ++i) CAnimator::Update(0.1f);
    }
    bookPending_ = false;
    auto* fader = OpenTopWindow<TPauseFader>(FaderFilePath("mini_view.xml"), nullptr);
    diaryFader_.Reset(fader);
    fader->SetName("diary");
    // The fader gets a plain pointer and diary_ keeps the ownership, so the same window can be
    // shown again later. The name set above is what FindDiaryFader searches for.
    fader->AttachPending(diary_.get());
    fader->Show();
    fader->SetFlags(TWindow::kModal);
    if (quest_ != nullptr) quest_->AddEffect(std::make_unique<CSoundEffect>("dnevnik_open"));
}

void CQuestHud::CloseDiary() {
    TWindowFader* fader = FindDiaryFader();
    if (fader == nullptr || !fader->IsShown()) return;
    SetAnimation("diary_hide");
    // These steps apply the first 0.05 seconds of "diary_hide" at once. The fader is not hidden
    // here; CloseDiaryDialog asks for that.
    for (int i = 0; i < 5; ++i) CAnimator::Update(0.01f);
}

void CQuestHud::CloseDiaryDialog() {
    if (diary_ == nullptr) return;
    // The fader is found through the diary's parent, not by name, so a diary that is in no dialog
    // fader makes this do nothing.
    if (auto* fader = DynamicCast<TDialogFader>(diary_->GetParent())) fader->RequestHide();
}

bool CQuestHud::HitTestBookButton(TPoint p) const {
    IButton* book = FindButton("book");
    return book != nullptr && book->HitTest(p);
}

/*
 * Declared pages and added pages are kept apart: the constructor fills a map of declarations from
 * the XML file, and AddPage builds a sheet from one of them on demand. The sheet list and the
 * current index decide what is drawn, which numbered models of the book are visible and which turn
 * zones are enabled. Code that changes the list or the index therefore hides the old sheet's
 * models first, shows the new ones after, and then refreshes the zones. Turn zones and the close
 * button all end in OnCommand.
 */
#include "screens/diary.h"

#include <cstdint>

#include "animation/sprite_models.h"
#include "foundation/string_table.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "screens/quest_hud.h"
#include "ui/layer_models.h"
#include "ui/window_fader.h"

namespace {

const std::vector<std::string> kCloseSounds = {"button_over", "button_click"};

// The HUD of the current game quest, or null.
CQuestHud* CurrentHud() {
    CQuest* quest = CQuest::GetCurrent();
    return quest != nullptr ? quest->GetHud() : nullptr;
}

}  // namespace

// ---- CDiarySheet -------------------------------------------------------------------------------

CDiarySheet::CDiarySheet(Diary* diary, const SDiaryPage& page, int number)
    : name_(page.name), diary_(diary), number_(number) {
    SetAssetMap(GetAssetMap());
    SetAtlas(diary->GetSheetAtlas());
    std::vector<TAtlasLayer> layers;
    for (const TAtlasLayer* layer : page.layers) layers.push_back(*layer);
    const TRect bounds = BuildLayerModels(this, layers, "");
    // Sheet bounds of 400 by 300 put the centre at (280, 230).
    if (auto* pos = DynamicCast<CVectorHandle>(GetHandle("pos.h")))
        pos->SetValue(Diary::GetSheetCenter(bounds.Width(), bounds.Height()));

    TFontManager* fonts = GetFontManager();
    for (const TAtlasLayer& layer : layers) {
        // A "$" as the second character marks a text layer. Layer "_$title" on page "intro" looks
        // up the text "titleintro_label".
        if (layer.name.size() < 2 || layer.name[1] != '$') continue;
        const std::string id = layer.name.substr(2) + name_ + "_label";
        std::string text = GetText(id);
        // An id without a text shows itself on the page instead of leaving the layer blank.
        if (text.empty()) text = id;
        CText* model = DynamicCast<CText>(GetModel(layer.name));
        if (model == nullptr) continue;
        if (fonts != nullptr) {
            // A copy, so fitting the width and height to this layer leaves the shared "diary"
            // style as it was.
            TTextStyle style = *fonts->GetStyle("diary");
            style.width = static_cast<std::int16_t>(layer.rect.Width());
            style.height = static_cast<std::int16_t>(layer.rect.Height());
            model->SetStyle(style);
        }
        model->SetText(text);
    }
    Update(0.0f);
}

// ---- Diary -------------------------------------------------------------------------------------

Diary::Diary(CQuest* quest) : TDialog(std::string(kFolder) + "back/"), quest_(quest) {
    // Must be set before the pages are read, because every LAYER id is looked up in this atlas and
    // each later sheet takes it from the diary.
    sheetAtlas_ = ::GetAtlas(kFolder);

    // The PAGE elements stand under the file's root element (or at its top).
    TXmlNode document;
    document.Load(std::string(kFolder) + "pages.xml");
    auto readPage = [this](TXmlNode& page) {
        const std::string name = page.GetAttribute("name");
        // A page name that occurs twice shares one entry, and the layers of the second element are
        // appended to those of the first.
        SDiaryPage& entry = pages_[name];
        entry.name = name;
        TXmlNode* layer = nullptr;
        while (page.NextChild(layer)) {
            if (!layer->IsName("LAYER")) continue;
            TAtlasLayer* found = sheetAtlas_ != nullptr ? sheetAtlas_->FindLayer(layer->GetAttribute("id")) : nullptr;
            // An id the atlas doesn't know is dropped, but the page stays declared, even with no
            // layers at all.
            if (found != nullptr) entry.layers.push_back(found);
        }
    };
    TXmlNode* top = nullptr;
    while (document.NextChild(top)) {
        if (top->IsName("PAGE")) {
            readPage(*top);
            continue;
        }
        TXmlNode* page = nullptr;
        while (top->NextChild(page))
            if (page->IsName("PAGE")) readPage(*page);
    }

    const TRect local = GetLocalRect();
    // The window grows past the book at both ends: a local rect from 0 to 600 becomes a window
    // from -60 to 640.
    SetSize(local.Width(), local.Height() + 100);
    SetPosition(local.left, local.top - 60);
    if (auto* pos = DynamicCast<CVectorHandle>(layers_.GetHandle("pos.h"))) {
        const TVec2 value = pos->GetValue();
        pos->SetValue(TVec2(value.x, value.y + 30.0f));
    }

    AddTurnButton(left_, "left", "_left");
    AddTurnButton(right_, "right", "_right");
    AddButton("close", "_diary_close", "diary_close", "close", "MU", &kCloseSounds);

    SetModelVisible("left_page_anim_otvorot", false);
    SetModelVisible("right_page_anim_otvorot", false);
    SetModelVisible("diary_animation_ice", false);
    // The numbered models start hidden; ShowSheetModels later reveals the two that belong to the
    // current sheet.
    for (int i = 1; i <= kNumberedModels; ++i) SetModelVisible(std::to_string(i), false);
    layers_.Update(0.1f);
    // There are no sheets yet, so both zones start disabled.
    UpdateTurnButtons();
}

Diary::~Diary() {
    // Sheets and turn zones hold pointers back to the diary, so they go here, while its other
    // members still exist.
    sheets_.clear();
    left_.reset();
    right_.reset();
}

void Diary::AddTurnButton(std::unique_ptr<CDiaryTurnButton>& slot, const std::string& name, const std::string& layer) {
    const TAtlasLayer* zone = GetAtlas() != nullptr ? GetAtlas()->FindLayer(layer) : nullptr;
    // A missing layer still yields a button, with an empty zone, which is why the mouse handlers
    // use left_ and right_ without a null check.
    slot = std::make_unique<CDiaryTurnButton>(this, name, zone != nullptr ? zone->rect : TRect{0, 0, 0, 0});
    // OnCommand is virtual, so the call through this base pointer lands in Diary::OnCommand.
    slot->SetHandler(&TDialog::OnCommand);
}

TVec2 Diary::GetSheetCenter(int width, int height) {
    // The halves are integer divisions: a width of 401 gives 280, the same as 400.
    return TVec2(static_cast<float>(width / 2 + 80), static_cast<float>(height / 2 + 80));
}

void Diary::SetModelVisible(const std::string& name, bool visible) {
    if (auto* model = DynamicCast<CSpriteTransformModel>(layers_.GetModel(name))) model->SetVisible(visible);
}

void Diary::ShowSheetModels(const CDiarySheet* sheet, bool visible) {
    if (sheet == nullptr) return;
    // A sheet owns two neighbouring models, its number and the next one: sheet 3 switches "3" and
    // "4".
    SetModelVisible(std::to_string(sheet->GetNumber()), visible);
    SetModelVisible(std::to_string(sheet->GetNumber() + 1), visible);
}

void Diary::UpdateTurnButtons() {
    // Without apply, TurnPage only tests the move, so the zones follow the same limits as the turn
    // itself.
    if (TurnPage("left", false)) left_->Enable();
    else left_->Disable();
    if (TurnPage("right", false)) right_->Enable();
    else right_->Disable();
}

bool Diary::AddPage(const std::string& name) {
    const auto found = pages_.find(name);
    if (found == pages_.end()) return true;
    for (const auto& sheet : sheets_)
        if (sheet->GetPageName() == name) return false;
    // The counter rises before and after the sheet is built, so sheets get odd numbers: the first
    // is 1 and leaves the counter at 2, the second is 3 and leaves it at 4. The 46th takes 91 and
    // 92, the last numbers the constructor hides. Since ClearPages keeps the counter, sheets added
    // afterwards continue from there.
    counter_ += 1;
    sheets_.push_back(std::make_unique<CDiarySheet>(this, found->second, counter_));
    counter_ += 1;
    // Still uses the old index, so this hides the sheet shown until now. With a single sheet there
    // is no earlier one to hide.
    if (sheets_.size() > 1) ShowSheetModels(GetCurrentSheet(), false);
    current_ = sheets_.size() - 1;
    ShowSheetModels(GetCurrentSheet(), true);
    UpdateTurnButtons();
    return true;
}

void Diary::ClearPages() {
    // Needs the current sheet's number, so it must run before the list is emptied.
    ShowSheetModels(GetCurrentSheet(), false);
    sheets_.clear();
    current_ = 0;
    UpdateTurnButtons();
}

void Diary::SavePages(TXmlNode& parent) const {
    for (const auto& sheet : sheets_) parent.AddChild("PAGE")->SetAttribute("name", sheet->GetPageName());
}

bool Diary::TurnPage(const std::string& direction, bool apply) {
    std::size_t target = 0;
    if (direction == "left") {
        // The index is unsigned: the test for 0 keeps current_ - 1 from wrapping round to a huge
        // value.
        if (sheets_.empty() || current_ == 0 || current_ >= sheets_.size()) return false;
        target = current_ - 1;
    } else if (direction == "right") {
        // Also covers the empty diary, where 0 + 1 is not below a size of 0.
        if (current_ + 1 >= sheets_.size()) return false;
        target = current_ + 1;
    } else {
        return false;
    }
    if (!apply) return true;
    ShowSheetModels(GetCurrentSheet(), false);
    current_ = target;
    ShowSheetModels(GetCurrentSheet(), true);
    if (quest_ != nullptr) quest_->PlaySound("dnevnik_next_paper");
    return true;
}

void Diary::OnCommand(const std::string& name) {
    // Every command passes through here; "close" is no direction, so TurnPage returns false and
    // changes nothing.
    TurnPage(name, true);
    UpdateTurnButtons();
    if (name != "close") return;
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->CloseDiary();
    if (auto* fader = DynamicCast<TWindowFader>(GetParent())) fader->RequestHide();
}

bool Diary::OnMouseDown(const TPoint& point) {
    // The book lies outside the diary: a press on it arrives through the full-screen fader, in
    // screen space.
    CQuestHud* hud = CurrentHud();
    // The press is not used up by the book: after closing, it still goes on to the dialog and the
    // turn zones.
    if (hud != nullptr && hud->HitTestBookButton(point)) {
        hud->CloseDiary();
        hud->CloseTopDialog();
    }
    TDialog::OnMouseDown(point);
    if (!left_->OnMouseDown(point)) right_->OnMouseDown(point);
    return true;
}

bool Diary::OnMouseUp(const TPoint& point) {
    TDialog::OnMouseUp(point);
    // A turn handler never deletes the diary, which outlives its faders.
    left_->OnMouseUp(point);
    // Unlike the press, the release goes to both zones, whatever the left one returns.
    right_->OnMouseUp(point);
    return true;
}

bool Diary::OnMouseMove(const TPoint& point) {
    TDialog::OnMouseMove(point);
    const bool overLeft = left_->HitTest(point);
    // The left zone wins where the two overlap, so at most one corner animation shows.
    const bool overRight = !overLeft && right_->HitTest(point);
    SetModelVisible("left_page_anim_otvorot", overLeft);
    SetModelVisible("right_page_anim_otvorot", overRight);
    return overLeft || overRight;
}

void Diary::Draw() {
    layers_.Render();
    // Rendered after the book's layers so that the page lies on top of them.
    if (CDiarySheet* sheet = GetCurrentSheet()) sheet->Render();
}

void Diary::Update(float seconds) {
    TDialog::Update(seconds);
    // Sheets that aren't current are updated too, so their animations keep running while another
    // page is shown.
    for (const auto& sheet : sheets_) sheet->Update(seconds);
}

/*
 * Runs the strip of collected items: each place draws its own copy of an item's picture and either
 * owns the item's entity or merely points at it. A place is created first and the item put in
 * afterwards; while the item is in the hand the place stays, empty, so that the item can return.
 * Places are found by the entity's name or by its "collector" group, whose special place counts
 * parts until it offers one finished item. Scale and position derive from the panel rectangle, so
 * that has to be set before items are added. Update must keep running, since it releases the flag
 * that blocks further clicks.
 */
#include "screens/collect_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/animator_values.h"
#include "animation/common_handle_models.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "media/texture_ref.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/mini_game_effects.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/item_hint.h"

// While such a hint is shown, places stop counting hover time and the panel refuses clicks.
bool IsMiniHintOnScreen() { return CMiniHint::GetCurrent() != nullptr; }

namespace {

// Gives (0, 0) for a null entity or another kind of visual; the scale calculations skip a zero
// side and so do not divide by it.
TVec2 PictureSize(CBaseEntity* entity) {
    if (entity == nullptr) return TVec2();
    auto* visual = DynamicCast<CVisual>(entity->GetVisual());
    return visual != nullptr ? visual->GetSize() : TVec2();
}

// Half of a gap with fraction and sign dropped: 7.9 gives 3, and -5.2 gives 2.
int TruncHalf(float value) { return std::abs(static_cast<int>(std::trunc(value))) / 2; }

}  // namespace

CQuest* ICollectPanel::GetQuest() const { return panel_ != nullptr ? panel_->GetQuest() : nullptr; }

// ---- CEntityPlace ----

namespace {

constexpr float kHintDelay = 0.3f;

CAnimFunction1D* HoverFunction(CAnimator& animator, const std::string& animation) {
    CAnimator::CAnim* anim = animator.FindAnimation(animation);
    return anim != nullptr ? DynamicCast<CAnimFunction1D>(anim->FindFunction("go")) : nullptr;
}

// An animation with one 1D function "go" on "scale.mult" between two values.
void AddHoverAnimation(CAnimator& animator, const std::string& name, float from, float to, float seconds) {
    CAnimator::CAnim* anim = animator.AddAnimation(name);
    if (anim == nullptr) return;
    auto* function = DynamicCast<CAnimFunction1D>(anim->AddFunction("1d", "go"));  // owned by the animation
    if (function == nullptr) return;
    function->SetHandlePath("scale.mult");
    // PlayHover rewrites the first key's value and the last key's time, so the start has to stay
    // the first key and the end the last.
    function->GetPoints().AddKey(0.0f, from, 0.5f);
    function->GetPoints().AddKey(seconds, to, 0.5f);
    anim->SetActiveFunctionName("go");
}

// The mouse in the panel window's coordinates.
TPoint MouseInPanel(ICollectPanel* content) {
    const TPoint mouse = GetMousePosition();
    // Without a panel the screen position is returned unconverted.
    IPanel* panel = content != nullptr ? content->GetPanel() : nullptr;
    return panel != nullptr ? panel->ScreenToLocal(mouse) : mouse;
}

}  // namespace

// Sets up neither animator, size nor position. The collector, which builds on this form, has to
// make the animator before the place is moved, updated or drawn.
CEntityPlace::CEntityPlace(CActivePanel* content, const std::string& name) : IPanelTask(true), content_(content) {
    name_ = name;
}

CEntityPlace::CEntityPlace(CActivePanel* content, CBaseEntity* entity) : IPanelTask(true), content_(content) {
    name_ = entity != nullptr ? entity->GetName() : std::string();
    const TVec2 picture = PictureSize(entity);
    // The content must not be null here, as scale and origin are asked of it directly.
    scale_ = content_->GetItemScale(entity);
    position_ = content_->GetPlaceOrigin(entity, false);
    size_ = TVec2(picture.x * scale_, picture.y * scale_);
    // A tall picture gets a square area for the mouse: 40 by 90 becomes 90 by 90. A wide picture
    // keeps its lower height.
    if (size_.y > size_.x) size_.x = size_.y;

    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr);
    auto* sprite = animator_->AddModel(std::make_unique<CSpriteAnimModel>(animator_.get(), "item", true, false));
    if (auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr) {
        if (TTextureRef* texture = visual->GetEntityTexture()) {
            // The place shows the entity's texture through a sprite of its own, so moving or
            // scaling the place leaves the entity's visual alone.
            sprite->SetTexture(texture->GetTexture());
            const TRect source = texture->GetSourceRect();
            sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
        }
    }
    // "scale" writes its value times its multiplier into the picture's scale; the hover
    // animations drive the multiplier.
    auto* scale = animator_->AddModelFront(std::make_unique<CCommonFloatMultipleModel>(animator_.get(), "scale"));
    scale->GetH().Set(scale_);
    scale->GetMult().Set(1.0f);
    scale->AddTarget("item.scale");
    AddHoverAnimation(*animator_, "on", 1.0f, 1.3f, 0.3f);
    AddHoverAnimation(*animator_, "off", 1.3f, 1.0f, 0.2f);
    // Comes last because it works out the picture's centre from size_ and updates the finished
    // animator.
    SetPosition(position_.x, position_.y);
}

CEntityPlace::~CEntityPlace() { EndHint(); }

void CEntityPlace::SetPosition(int x, int y) {
    position_ = TPoint(x, y);
    // position_ is the top left corner, while the handles take the centre: x 100 with a width of
    // 60 gives 130. The update by 0 then applies the values without advancing time.
    const TVec2 centre(static_cast<float>(x) + size_.x / 2.0f, static_cast<float>(y) + size_.y / 2.0f);
    SetVector(*animator_, "item.pos", centre);
    SetVector(*animator_, "pos.h", centre);
    animator_->Update(0.0f);
}

void CEntityPlace::EndHint() {
    // The quest was given the hint, so the place only asks it to finish and does not delete it.
    if (CItemHint* hint = hint_.Get()) hint->SetFinished(true);
    hint_.Reset();
}

void CEntityPlace::PlayHover(const std::string& name) {
    // Mouse moves call this again and again; without this test each one would start the animation
    // over.
    if (animator_->GetCurrentAnimationName() == name) return;
    CAnimFunction1D* function = HoverFunction(*animator_, name);
    if (function != nullptr && !function->GetPoints().GetKeys().empty()) {
        const float mult = animator_->GetFloat("scale.mult");
        auto& keys = function->GetPoints().GetKeys();
        // Starts from the multiplier as it is now, so a picture that turns round halfway does not
        // jump.
        keys.front().value = mult;
        // Growing ends sooner the larger the picture already is, shrinking the smaller; a
        // picture already past the end point gets there at once.
        const float seconds = name == "on" ? 1.2f - mult : mult - 1.0f;
        // Growing from 1.0 takes 1.2 - 1.0 = 0.2 s and shrinking from 1.3 takes 0.3 s. Growing
        // from 1.3 would give -0.1, which is raised to the first key's time so that the keys stay
        // in order.
        keys.back().t = std::max(seconds, keys.front().t);
    }
    animator_->SetAnimation(name);
}

bool CEntityPlace::OnMouseMove(const TPoint& point) {
    if (HitTest(point)) {
        if (CanHover()) {
            hovering_ = true;
            // Each move over the place restarts the wait, so the hint appears only after the mouse
            // has rested for kHintDelay.
            hoverTime_ = 0.0f;
            PlayHover("on");
        }
    } else {
        hovering_ = false;
        hoverTime_ = 0.0f;
        EndHint();
        PlayHover("off");
    }
    return true;
}

void CEntityPlace::Update(float dt) {
    animator_->Update(dt);
    if (hovering_ && !IsMiniHintOnScreen()) hoverTime_ += dt;
    const TPoint mouse = MouseInPanel(content_);
    // Tested on every update and not only on mouse moves, because scrolling can carry the place
    // away from under a resting mouse.
    if (hint_.IsValid() && !HitTest(mouse)) EndHint();
    if (hoverTime_ >= kHintDelay && hovering_) {
        if (HitTest(mouse)) {
            EndHint();
            CQuest* quest = content_ != nullptr ? content_->GetQuest() : nullptr;
            if (quest != nullptr) {
                const TPoint screen = GetMousePosition();
                auto hint = std::make_unique<CItemHint>(GetLabel(), screen.x, screen.y);
                // The weak pointer has to be set before the move, which leaves the local pointer
                // null.
                hint_.Reset(hint.get());
                // A refused effect is destroyed at once, which empties the weak pointer again.
                quest->AddEffect(std::move(hint));
            }
        }
        // Reset whether or not a hint was made, so the next one needs a new mouse move over the
        // place.
        hoverTime_ = 0.0f;
        hovering_ = false;
    }
}

void CEntityPlace::Draw() {
    if (GetEntity() != nullptr) animator_->Render();
}

bool CEntityPlace::HitTest(const TPoint& point) {
    // Both edges count: a place at x 100 with a width of 60 covers 100 to 160.
    return position_.x <= point.x && static_cast<float>(point.x) <= static_cast<float>(position_.x) + size_.x &&
           position_.y <= point.y && static_cast<float>(point.y) <= static_cast<float>(position_.y) + size_.y;
}

std::string CEntityPlace::GetLabel() const {
    const CBaseEntity* entity = GetEntity();
    std::string key = entity != nullptr ? entity->GetValue("panel_str") : std::string();
    // Without a "panel_str" value an item named "lamp" is labelled by the text "lamp_item".
    if (key.empty()) key = name_ + "_item";
    return GetText(key);
}

std::unique_ptr<CBaseEntity> CEntityPlace::TakeEntity() {
    // A shared item is merely forgotten and null is returned, so null does not prove that the
    // place was empty.
    shared_.Reset();
    return std::move(owned_);
}

void CEntityPlace::DisposeEntity() {
    std::unique_ptr<CBaseEntity> left = TakeEntity();
    CQuest* quest = content_ != nullptr ? content_->GetQuest() : nullptr;
    // Deleted later: the entity may be the one whose script runs now.
    if (left != nullptr && quest != nullptr) quest->DisposeEntity(std::move(left));
}

void CEntityPlace::SetEntity(std::unique_ptr<CBaseEntity> entity) {
    // An item the place only showed may come back handed over.
    if (entity == nullptr || entity.get() != GetEntity()) DisposeEntity();
    // Also needed when the same item comes back handed over: it changes from shown to owned, and
    // only one of the two pointers may hold it.
    shared_.Reset();
    owned_ = std::move(entity);
    awaitingFirstArrival_ = false;
}

void CEntityPlace::SetSharedEntity(CBaseEntity* entity) {
    // An item the place already holds stays as it is held.
    if (entity != GetEntity()) {
        // Lets go of the old item first, so that an owned one does not remain beside the new
        // shared one.
        DisposeEntity();
        shared_.Reset(entity);
    }
    awaitingFirstArrival_ = false;
}

// ---- CEntityCollector ----

namespace {

std::string Cut31(const std::string& text) { return text.substr(0, 31); }

TAtlas* IconsAtlas(CQuest* quest) {
    if (quest != nullptr && quest->GetIconsAtlas() != nullptr) return quest->GetIconsAtlas();
    return FindAtlas(kIconsFolder);
}

}  // namespace

// The place takes the name of the part's group, which is how later parts of that group find it.
// Count and total are read back from values that Save writes, so a restored collector goes on
// counting where it stopped.
CEntityCollector::CEntityCollector(CActivePanel* content, CBaseEntity* part)
    : CEntityPlace(content, part != nullptr ? part->GetValue("collector") : std::string()) {
    current_ = part != nullptr ? StringToInt(part->GetValue("cur")) : 0;
    CQuest* quest = content_->GetQuest();
    IView* view = part != nullptr ? part->GetView() : nullptr;
    if (view == nullptr && quest != nullptr) view = quest->GetCurrentView();
    if (view == nullptr && quest != nullptr) view = quest->GetActiveView();
    total_ = view != nullptr ? StringToInt(view->GetValue("total_" + name_)) : 0;

    // The finished item: an entity named after the group with the group's icon.
    auto icon = std::make_unique<CVisual>();
    CVisual* visual = icon.get();
    visual->CreateEntitySprite();
    // The animator does not exist yet, so this dresses only the visual; the sprite model receives
    // the same texture further down.
    SetIcon(visual);
    result_ = std::make_unique<CEntity>(name_, nullptr, std::move(icon));
    // Marks the finished item so that CountPart does not count it as one more part.
    result_->SetValue("collector_result", "true");
    if (part != nullptr) result_->SetValue("panel_str", part->GetValue("panel_str"));
    // When the view gives no total, the part's own value is used, the one Save stores with the
    // entity.
    if (total_ == 0 && part != nullptr) total_ = StringToInt(part->GetValue("total_" + name_));

    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr);
    animator_->LoadFromFile("assets/effects/entity_collector.xml", false);
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetModel("item"))) {
        if (TTextureRef* texture = visual->GetEntityTexture()) {
            sprite->SetTexture(texture->GetTexture());
            const TRect source = texture->GetSourceRect();
            sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
        }
    }
    fullScale_ = content_->GetItemScale(result_.get());
    stored_ = content_->GetPlaceOrigin(result_.get(), false);
    const TVec2 picture = PictureSize(result_.get());
    size_ = TVec2(picture.x * fullScale_, picture.y * fullScale_);
    // Has to come last: Layout reads fullScale_, stored_, size_ and the animator.
    Layout();
}

CEntityCollector::~CEntityCollector() = default;

void CEntityCollector::Layout() {
    CText* counter = DynamicCast<CText>(animator_->GetModel("counter"));
    const TVec2 picture = PictureSize(GetSavedEntity());
    const float h = static_cast<float>(content_->GetRect().Height());
    // The picture is fitted into a square of the strip's height less the counter line, and is not
    // enlarged. A strip of 100 with a counter of 20 leaves 80, so a picture of 160 by 100 gets
    // min(1, 0.5, 0.8) = 0.5.
    const float room = h - static_cast<float>(counterHeight_);
    float scale = 1.0f;
    if (picture.x > 0.0f) scale = std::min(scale, room / picture.x);
    if (picture.y > 0.0f) scale = std::min(scale, room / picture.y);
    const int x = stored_.x;
    TVec2 centre;
    if (current_ >= total_) {
        // A complete collector looks like an ordinary place: the stored origin, full scale, no
        // shifts and no counter.
        position_ = TPoint(x, stored_.y);
        centre = TVec2(static_cast<float>(x) + size_.x / 2.0f, static_cast<float>(stored_.y) + size_.y / 2.0f);
        SetVector(*animator_, "counter_pos.shift", TVec2());
        SetVector(*animator_, "item_pos.shift", TVec2());
        SetFloat(*animator_, "scale.h", fullScale_);
        if (counter != nullptr) counter->SetVisible(false);
    } else {
        // The picture and the counter line below it, centred as one block in the strip.
        const TVec2 block(picture.x * scale, picture.y * scale + static_cast<float>(counterHeight_));
        const int y = static_cast<int>((h - block.y) / 2.0f) + content_->GetRect().top;
        position_ = TPoint(x, y);
        centre = TVec2(static_cast<float>(x) + block.x / 2.0f, static_cast<float>(y) + block.y / 2.0f);
        if (counter != nullptr) {
            counter->SetColor(TColor(255, 255, 255, 255));
            counter->SetText(std::to_string(current_) + "/" + std::to_string(total_));
            counter->SetVisible(true);
        }
        SetVector(*animator_, "counter_pos.shift", TVec2(0.0f, block.y / 2.0f - 12.0f));
        SetVector(*animator_, "item_pos.shift", TVec2(0.0f, picture.y * scale / 2.0f - block.y / 2.0f));
        SetFloat(*animator_, "scale.h", scale);
    }
    SetVector(*animator_, "pos.h", centre);
    // A wait for the hint that began before the new layout is dropped.
    hovering_ = false;
    hoverTime_ = 0.0f;
    animator_->Update(0.0f);
}

void CEntityCollector::SetIcon(CVisual* visual) {
    if (visual == nullptr) return;
    TAtlas* atlas = IconsAtlas(content_ != nullptr ? content_->GetQuest() : nullptr);
    if (atlas == nullptr) return;
    std::string key = name_ + "_ico";
    // With two parts counted, the group "lamp" looks for "2_lamp_ico" first and for "lamp_ico"
    // when that layer does not exist.
    if (current_ > 0) key = std::to_string(current_) + "_" + key;
    key = Cut31(key);
    TAtlasLayer* layer = atlas->FindLayer(key);
    if (layer == nullptr) {
        // Built from the whole name again, because cutting the numbered key to 31 characters may
        // have removed its end.
        key = Cut31(name_ + "_ico");
        layer = atlas->FindLayer(key);
    }
    // A missing icon leaves the picture as it was.
    if (layer == nullptr) return;
    visual->SetTexture(atlas->FindItem(key), "icon!" + name_, "entity");
    visual->SetVector("entity.pos", layer->GetCenter());
    // Must follow SetTexture, which sets "size" to the texture's source rectangle; the layer's
    // rectangle is to have the last word.
    visual->SetVector("size", TVec2(static_cast<float>(layer->rect.Width()), static_cast<float>(layer->rect.Height())));
    if (animator_ == nullptr) return;
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetModel("item"))) {
        if (TTextureRef* texture = visual->GetEntityTexture()) {
            sprite->SetTexture(texture->GetTexture());
            const TRect source = texture->GetSourceRect();
            sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
        }
    }
}

void CEntityCollector::SetPosition(int x, int y) {
    const int dx = x - position_.x;
    const int dy = y - position_.y;
    position_ = TPoint(x, y);
    // The resting place of the finished item moves along, so a collector completed after a scroll
    // settles where the strip now is.
    stored_ = TPoint(stored_.x + dx, stored_.y + dy);
    if (dx != 0 || dy != 0) {
        const TVec2 centre = animator_->GetVector("pos.h");
        // The centre is shifted rather than computed anew, because it is derived differently for a
        // counting and a complete collector.
        SetVector(*animator_, "pos.h", centre + TVec2(static_cast<float>(dx), static_cast<float>(dy)));
    }
    animator_->Update(0.0f);
}

void CEntityCollector::Draw() {
    // With a total of 3 and no item held, 1 or 2 parts are drawn, while 0 or 3 are not.
    if (GetEntity() != nullptr || (current_ > 0 && current_ < total_)) animator_->Render();
}

bool CEntityCollector::HasTarget(const std::string& name) const {
    // Matches anywhere in the name, so group "lamp" accepts "lamp_1". The empty group is excluded
    // because an empty string is found in every name.
    return !name_.empty() && name.find(name_) != std::string::npos;
}

void CEntityCollector::Save(TXmlNode& tree) {
    CBaseEntity* saved = GetSavedEntity();
    if (saved == nullptr) return;
    // These are the values the constructor reads. The non-empty "collector" also makes Add build a
    // collector, not a plain place, when the entity is added again.
    saved->SetValue("total_" + name_, std::to_string(total_));
    saved->SetValue("cur", std::to_string(current_));
    saved->SetValue("collector", name_);
    saved->Save(tree);
}

std::string CEntityCollector::GetLabel() const {
    CBaseEntity* named = GetSavedEntity();
    const std::string key = named != nullptr ? named->GetValue("panel_str") : std::string();
    if (!key.empty()) return GetText(key);
    // A text for the present count, such as "2_lamp_item", is preferred; when it is empty,
    // "lamp_item" is used.
    const std::string counted = GetText(std::to_string(current_) + "_" + name_ + "_item");
    return !counted.empty() ? counted : GetText(name_ + "_item");
}

std::unique_ptr<CBaseEntity> CEntityCollector::TakeEntity() {
    // The result leaves with the item: from here on the hand, or whoever took the item, keeps
    // it, and it comes back through SetEntity.
    resultIsItem_ = false;
    return CEntityPlace::TakeEntity();
}

void CEntityCollector::CountPart(CBaseEntity* part) {
    if (part->GetValue("collector_result") != "true") {
        ++current_;
        // Has to run before the completion below, which moves result_ away and leaves it null.
        SetIcon(DynamicCast<CVisual>(result_->GetVisual()));
    }
    awaitingFirstArrival_ = false;
    if (current_ >= total_) {
        CEntityPlace::SetEntity(std::move(result_));
        resultIsItem_ = true;
    }
    // A counted part no longer leads to this place through its group.
    part->SetValue("collector", "");
}

void CEntityCollector::SetEntity(std::unique_ptr<CBaseEntity> part) {
    // Once complete, what arrives is the finished item coming back and is held as in an ordinary
    // place; before that, it is a part to count.
    if (current_ >= total_) {
        CEntityPlace::SetEntity(std::move(part));
        return;
    }
    if (result_ == nullptr || part == nullptr) return;
    CountPart(part.get());
    // Counted parts are kept by the collector and not destroyed on arrival.
    parts_.push_back(std::move(part));
    Layout();
}

void CEntityCollector::SetSharedEntity(CBaseEntity* part) {
    if (current_ >= total_) {
        CEntityPlace::SetSharedEntity(part);
        return;
    }
    if (result_ == nullptr || part == nullptr) return;
    // The part is counted but not kept; it stays with whoever owns it.
    CountPart(part);
    Layout();
}

// ---- CActivePanel ----

CActivePanel::CActivePanel(IPanel* panel) : ICollectPanel(panel) {}

CActivePanel::~CActivePanel() = default;

// Fits the picture into a square of the strip's height without enlarging it: at a height of 80,
// 160 by 100 gives 0.5 and 40 by 40 stays at 1.
float CActivePanel::GetItemScale(CBaseEntity* entity) {
    const TVec2 size = PictureSize(entity);
    const float h = static_cast<float>(rect_.Height());
    float scale = 1.0f;
    if (size.x > 0.0f) scale = std::min(scale, h / size.x);
    if (size.y > 0.0f) scale = std::min(scale, h / size.y);
    return scale;
}

CEntityPlace* CActivePanel::FindEntityPlace(const std::string& name, bool includeEmpty) const {
    auto* mover = DynamicCast<TPlaceMover<CEntityPlace>>(strip_.FindPlace(name, includeEmpty));
    return mover != nullptr ? mover->GetTarget() : nullptr;
}

CEntityPlace* CActivePanel::FindPlaceOf(CBaseEntity* entity) const {
    if (entity == nullptr) return nullptr;
    // The entity's own name goes first, then its group: "lamp_1" of group "lamp" has no place of
    // its own and ends up at the collector "lamp".
    if (CEntityPlace* place = FindEntityPlace(entity->GetName(), true)) return place;
    const std::string group = entity->GetValue("collector");
    return group.empty() ? nullptr : FindEntityPlace(group, true);
}

TPoint CActivePanel::GetPlaceOrigin(CBaseEntity* entity, bool lastVisible) {
    const TVec2 size = PictureSize(entity);
    const float s = GetItemScale(entity);
    const TPoint place = strip_.GetPlaceSize();
    const int h = rect_.Height();
    const int offset = strip_.GetNextPlaceOffset(lastVisible);
    // Centres the scaled picture in the next place: a place 100 wide and a picture 80 wide add 10
    // to the offset. The line below does the same for the height, after centring the place in the
    // strip.
    const int x = rect_.left + offset + TruncHalf(static_cast<float>(place.x) - size.x * s);
    const int y = (h - place.y) / 2 + TruncHalf(static_cast<float>(place.y) - size.y * s) + rect_.top;
    return TPoint(x, y);
}

TPoint CActivePanel::GetDropTarget(CBaseEntity* entity) {
    // Parts and finished items of a group head for their collector, and other items for the next
    // place, held at the right edge when that lies beyond it.
    if (entity != nullptr && (!entity->GetValue("collector").empty() || !entity->GetValue("collector_result").empty())) {
        if (auto* collector = DynamicCast<CEntityCollector>(FindPlaceOf(entity))) return collector->GetPosition();
    }
    TPoint p = GetPlaceOrigin(entity, true);
    if (p.x > rect_.right) p.x = rect_.right;
    return p;
}

std::unique_ptr<CBaseEntity> CActivePanel::TakeOut(CBaseEntity* entity) {
    if (entity == nullptr) return nullptr;
    CEntityPlace* place = FindEntityPlace(entity->GetName(), false);
    // The name alone is not enough: a different entity with the same name is refused and the place
    // left as it is.
    if (place == nullptr || place->GetEntity() != entity) return nullptr;
    return place->TakeEntity();
}

CEntityPlace* CActivePanel::ArrivalPlace(CBaseEntity* entity) {
    CEntityPlace* place = FindPlaceOf(entity);
    if (place == nullptr) return nullptr;
    CQuest* quest = GetQuest();
    // Must be asked before the item is set, because setting it clears the waiting flag. The sound
    // therefore belongs to the first arrival only, and stays silent during loading.
    if (place->IsAwaitingFirstArrival() && !QuestLoadingFlag && quest != nullptr) {
        quest->AddEffect(std::make_unique<CSoundEffect>("item_in_panel4"));
    }
    return place;
}

std::unique_ptr<CBaseEntity> CActivePanel::PutBack(std::unique_ptr<CBaseEntity> entity) {
    CEntityPlace* place = ArrivalPlace(entity.get());
    // Without a place the entity goes back to the caller, who still owns it; null means that the
    // panel took it.
    if (place == nullptr) return entity;
    place->SetEntity(std::move(entity));
    return nullptr;
}

bool CActivePanel::PutBackShared(CBaseEntity* entity) {
    CEntityPlace* place = ArrivalPlace(entity);
    if (place == nullptr) return false;
    place->SetSharedEntity(entity);
    return true;
}

CBaseEntity* CActivePanel::GetEntity(const std::string& name) {
    CEntityPlace* place = FindEntityPlace(name, true);
    // Only items with a place here are known, so an entity in the hand without one is not
    // reported.
    if (place == nullptr) return nullptr;
    if (place->GetEntity() != nullptr) return place->GetEntity();
    // The place is empty while its item is in the hand: the hand's entity, when it is that item.
    CQuest* quest = GetQuest();
    CBaseEntity* held = quest != nullptr ? quest->GetHandEntity() : nullptr;
    return held != nullptr && held->GetName() == name ? held : nullptr;
}

bool CActivePanel::Remove(const std::string& name) {
    CEntityPlace* place = FindEntityPlace(name, true);
    // Removing a name that has no place counts as done.
    if (place == nullptr) return true;
    place->ClearEntity();
    strip_.RemovePlace(place->GetName());
    return true;
}

bool CActivePanel::Add(CBaseEntity* entity) {
    // Only makes the place; the entity itself arrives through PutBack or PutBackShared. A second
    // part of a group finds the collector already there and adds nothing.
    if (entity == nullptr || FindPlaceOf(entity) != nullptr) return true;
    // Both kinds sit in the same mover type, so every lookup of the strip finds either.
    std::unique_ptr<CEntityPlace> place;
    if (entity->GetValue("collector").empty()) place = std::make_unique<CEntityPlace>(this, entity);
    else place = std::make_unique<CEntityCollector>(this, entity);
    strip_.AddPlace(std::make_unique<TPlaceMover<CEntityPlace>>(std::move(place)));
    return true;
}

void CActivePanel::Save(TXmlNode& tree) {
    for (const auto& mover : strip_.GetPlaces()) {
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
        if (place == nullptr) continue;
        if (auto* collector = DynamicCast<CEntityCollector>(place)) {
            CBaseEntity* saved = collector->GetSavedEntity();
            // A collector is saved through its saved entity even while still counting, whereas a
            // plain place without an item, for example while the hand holds it, writes nothing.
            if (saved == nullptr) continue;
            if (TXmlNode* child = tree.AddChild(saved->GetType())) collector->Save(*child);
            continue;
        }
        if (place->GetEntity() == nullptr) continue;
        if (TXmlNode* child = tree.AddChild(place->GetEntity()->GetType())) place->GetEntity()->Save(*child);
    }
}

bool CActivePanel::OnMouseDown(const TPoint& point) {
    if (busy_ || !rect_.Contains(point.x, point.y) || IsMiniHintOnScreen()) return false;
    if (IsBlockedByTutorial("panel")) return false;
    CQuest* quest = GetQuest();
    TPanel::IPlaceMover* mover = strip_.PlaceAt(point);
    auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover);
    CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
    if (place == nullptr || place->IsTaken()) {
        // A click on a gap or an empty place drops what the hand holds and still counts as
        // handled.
        if (quest != nullptr) quest->PushFromHand();
        return true;
    }
    // Stays set until the next Update, so a second click before then cannot take another item.
    busy_ = true;
    // Into the hand: the place lets the item go and the cursor carries it.
    CBaseEntity* entity = place->GetEntity();
    if (quest != nullptr) quest->TakeToHand(entity);
    return true;
}

bool CActivePanel::OnMouseMove(const TPoint& point) {
    strip_.OnMouseMove(point);
    return true;
}

void CActivePanel::Update(float dt) {
    busy_ = false;
    strip_.Update(dt);
}

void CActivePanel::SetRect(const TRect& rect) {
    // The first rectangle is only stored. Later ones move the places by the change of the top left
    // corner: left 100 to 120 shifts them by 20, and their scale stays as it was.
    if (rect_.Width() != 0) {
        strip_.MoveAll(static_cast<float>(rect.left - rect_.left), static_cast<float>(rect.top - rect_.top));
    }
    rect_ = rect;
}

IPanelTask* CActivePanel::FindPlace(const std::string& name) { return FindEntityPlace(name, true); }

void CActivePanel::GetItemNames(std::vector<std::string>& names) {
    for (const auto& mover : strip_.GetPlaces()) {
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
        if (place != nullptr && place->GetEntity() != nullptr) names.push_back(place->GetEntity()->GetName());
    }
}

TPoint CActivePanel::PlacePoint(const std::string& name) const {
    for (const auto& mover : strip_.GetPlaces()) {
        if (mover->GetName() != name) continue;
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        if (placeMover == nullptr || placeMover->GetTarget() == nullptr) continue;
        const TPoint p = placeMover->GetTarget()->GetPosition();
        const TVec2 extent = placeMover->GetTarget()->GetSize();
        // The centre of the place in panel coordinates; a name without a place gives (0, 0).
        return TPoint(p.x + static_cast<int>(extent.x / 2.0f), p.y + static_cast<int>(extent.y / 2.0f));
    }
    return TPoint(0, 0);
}

TPoint CActivePanel::GetTargetPoint(const std::string& name) {
    TPoint point = PlacePoint(name);
    CQuest* quest = GetQuest();
    // An automatic hint gets the point as it is, without scrolling the strip.
    if (quest != nullptr && quest->IsAutoHint()) return point;
    // Without a place the point is (0, 0), and scrolling towards it would be pointless.
    if (FindEntityPlace(name, true) == nullptr) return point;
    while (!rect_.Contains(point.x, point.y)) {
        const int left = strip_.GetHiddenLeft();
        const int right = strip_.GetHiddenRight();
        if (point.x < rect_.left) {
            strip_.Scroll(1);
        } else if (point.x > rect_.right) {
            strip_.Scroll(-1);
        }
        // A scroll that changed nothing cannot bring the place any closer.
        if (strip_.GetHiddenLeft() == left && strip_.GetHiddenRight() == right) break;
        // The scroll moved the places, so the point has to be read again before the next test.
        point = PlacePoint(name);
    }
    return point;
}

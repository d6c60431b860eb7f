/*
 * Keeps a visual's named floats, vectors and textures apart from the animator that shows them: a
 * setter stores the value, then writes it to the handle of the same name, and loading an animator
 * replays what is stored. The rectangles and picture tests work from the stored position, size,
 * center and picture, reached through pointers into the attribute maps, so those pointers must
 * follow every change of the entries. The base class does nothing, or gives null, while there is
 * no animator. The animated visual steers all mesh models of its animator as one group.
 */
#include "scene/visual.h"

#include "ambient/dynamic_object.h"
#include "ambient/spawn_gizmo.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

// Appends a deep copy of the source element (attributes, element text and children) as a
// child of the destination.
void AppendCopy(TXmlNode& destination, TXmlNode& source) {
    TXmlNode* copy = destination.AddChild(source.GetName());
    if (copy == nullptr) return;
    std::string name, value;
    // Reading moves the source's own attribute cursor, so it is rewound first; this is also why
    // the source is not const.
    source.ResetAttributes();
    while (source.NextAttribute(name, value)) copy->SetAttribute(name, value);
    TXmlNode* child = nullptr;
    while (source.NextChild(child)) AppendCopy(*copy, *child);
}

TVec2 Half(const TVec2& value) { return TVec2(value.x / 2.0f, value.y / 2.0f); }

}  // namespace

// IVisual

IVisual::IVisual() = default;
IVisual::~IVisual() = default;

void IVisual::SetAnimation(const std::string& name) {
    if (animator_ == nullptr) return;
    animator_->SetAnimation(name);
    // A step of zero seconds applies the new animation at once instead of at the next frame.
    animator_->Update(0.0f);
}

void IVisual::StopAnimation() {
    if (animator_ != nullptr) animator_->StopAnimation();
}

CHandle* IVisual::GetHandle(const std::string& path) const {
    return animator_ != nullptr ? animator_->GetHandle(path) : nullptr;
}

void IVisual::Draw() {
    if (animator_ != nullptr) animator_->Render();
}

void IVisual::Update(float seconds) {
    if (animator_ != nullptr) animator_->Update(seconds);
}

CAnimator::CAnim* IVisual::FindAnimation(const std::string& name) const {
    return animator_ != nullptr ? animator_->FindAnimation(name) : nullptr;
}

CAnimator::CAnim* IVisual::GetCurrentAnimation() const {
    return animator_ != nullptr ? animator_->GetCurrentAnimation() : nullptr;
}

// CVisual: attributes

CVisual::CVisual() = default;

CVisual::~CVisual() {
    // The animator's models hold texture pointers of their own; they go before the references.
    animator_.reset();
}

void CVisual::SetFloat(const std::string& name, float value) {
    // Stored whether or not a handle takes it, so a value set before any animator exists reaches
    // the one loaded later through ApplyAttributes.
    floats_[name] = value;
    if (auto* handle = DynamicCast<CFloatHandle>(GetHandle(name))) handle->Set(value);
}

void CVisual::SetVector(const std::string& name, const TVec2& value) {
    const TVec2 copy = value;  // the value may be one of the stored entries
    const auto [entry, inserted] = vectors_.insert_or_assign(name, copy);
    // Overwriting an entry keeps its address, so size_ and center_ need setting only on insertion.
    // Any name containing "center" counts, and the one inserted last wins.
    if (inserted) {
        if (name == "size") size_ = &entry->second;
        if (name.find("center") != std::string::npos) center_ = &entry->second;
    }
    // Set on every call, not just on insertion: two names can hold the position, and the one
    // written last is the one the hit tests use.
    if (name == "entity.pos" || name == "pos.h") position_ = &entry->second;
    if (auto* handle = DynamicCast<CVectorHandle>(GetHandle(name))) handle->SetValue(copy);
}

float CVisual::GetFloat(const std::string& name) const {
    const auto found = floats_.find(name);
    return found != floats_.end() ? found->second : 0.0f;
}

TVec2 CVisual::GetVector(const std::string& name) const {
    const auto found = vectors_.find(name);
    return found != vectors_.end() ? found->second : TVec2();
}

bool CVisual::HasAttribute(const std::string& name) const {
    return vectors_.count(name) != 0 || floats_.count(name) != 0 || textures_.count(name) != 0;
}

// Centres the size on the position and ignores center_, unlike TestRect. Edges are cut toward
// zero: position 100 with size 41 gives 79.5 and 120.5, so 79 and 120.
TRect CVisual::GetRect() const {
    const TVec2 position = GetPosition();
    const TVec2 half = Half(GetSize());
    return TRect(static_cast<int>(position.x - half.x), static_cast<int>(position.y - half.y),
                 static_cast<int>(position.x + half.x), static_cast<int>(position.y + half.y));
}

// CVisual: texture attributes

void CVisual::PutTexture(const std::string& name, const TTextureRef* reference) {
    const TTextureRef copy = reference != nullptr ? *reference : TTextureRef();  // may be stored here
    const auto old = textures_.find(name);
    if (old != textures_.end()) {
        // picture_ points into the map, so it must be dropped before its entry is erased.
        if (&old->second == picture_) picture_ = nullptr;
        old->second.Clear();
        textures_.erase(old);
    }
    auto* sprite = DynamicCast<CSpriteAnimModel>(GetHandle(name));
    // A null reference removes the attribute and empties the sprite, but the stored "size" keeps
    // the last picture's measures.
    if (reference == nullptr) {
        if (name == "entity") picture_ = nullptr;
        if (sprite != nullptr) sprite->SetTexture(TSafePointer<TTexture*>());
        return;
    }
    TTextureRef& stored = textures_.emplace(name, copy).first->second;
    const TRect source = stored.GetSourceRect();
    if (name == "entity") {
        picture_ = &stored;
        // The entity's picture sets the size, so a new picture also changes the rectangles and hit
        // tests.
        SetVector("size", TVec2(static_cast<float>(source.Width()), static_cast<float>(source.Height())));
    }
    if (sprite != nullptr) {
        sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
        sprite->SetTexture(stored.GetTexture());
    }
    // A texture gizmo of the name spawns its particles on the new picture (a shine's sparkles).
    if (auto* gizmo = DynamicCast<CParticleGizmoTexture>(GetHandle(name))) gizmo->GetTexture() = stored;
}

void CVisual::SetTexture(const TAtlasItem* item, const std::string& referenceName, const std::string& name) {
    if (item == nullptr) {
        PutTexture(name, nullptr);
        return;
    }
    TTextureRef reference;
    reference.SetFromAtlasItem(referenceName, *item);
    PutTexture(name, &reference);
}

void CVisual::LoadTextureAttribute(const std::string& textureName, const std::string& name) {
    TTextureRef reference;
    reference.SetByName(textureName);
    PutTexture(name, &reference);
}

void CVisual::SetEffect(const TTextureRef& reference, const std::string& name) { PutTexture(name, &reference); }

// Puts the atlas item on as the entity's picture; a missing atlas or item leaves the visual as it
// was. Position and level change only when the atlas also has a layer of that name.
void CVisual::SetModelTexture(TAtlas* atlas, const std::string& referenceName, const std::string& itemName) {
    if (atlas == nullptr) return;
    const TAtlasItem* item = atlas->FindItem(itemName);
    if (item == nullptr) return;
    SetTexture(item, referenceName, "entity");
    if (const TAtlasLayer* layer = atlas->FindLayer(itemName)) {
        const TRect& rect = layer->rect;
        // The layer's centre in whole pixels: a width of 41 gives left + 20.
        SetPos(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
        level_ = layer->index;
    }
}

// CVisual: position

TPoint CVisual::GetPos() const {
    // Reads the live animator, not the stored vectors, so a move made by an animation shows here
    // while position_ still holds the value last set. Without a vector handle "pos.h" the
    // animator's "entity.pos" answers.
    if (animator_ == nullptr) return TPoint();
    TVec2 position;
    if (auto* handle = DynamicCast<CVectorHandle>(animator_->GetHandle("pos.h")))
        position = handle->GetValue();
    else
        position = animator_->GetVector("entity.pos");
    return TPoint(static_cast<int>(position.x), static_cast<int>(position.y));
}

void CVisual::SetPos(int x, int y) {
    const TVec2 position(static_cast<float>(x), static_cast<float>(y));
    // Both names are written because an animator may offer either one, and GetPos prefers "pos.h".
    // position_ ends on the "entity.pos" entry, with the same value.
    SetVector("pos.h", position);
    SetVector("entity.pos", position);
    if (animator_ != nullptr) animator_->Update(0.0f);
}

// CVisual: animators

void CVisual::CreateAnimator() {
    // Destroys the old animator before the new one is built; assigning directly would have both
    // alive for a moment.
    animator_.reset();
    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr);
    if (atlas_ != nullptr) animator_->SetAtlas(atlas_);
}

void CVisual::SplitAnimationPath(const std::string& path, std::string& file, std::string& animation) {
    // "a.xml!show" gives the file "a.xml" and the animation "show". Without a mark the whole path
    // is the file and the animation is empty. Only the first mark splits. The path is read again
    // after file is written, so the two must not be the same string.
    const std::size_t mark = path.find('!');
    file = path.substr(0, mark);
    animation = mark == std::string::npos ? std::string() : path.substr(mark + 1);
}

void CVisual::LoadAnimator(const std::string& path) {
    std::string file, animation;
    SplitAnimationPath(path, file, animation);
    CreateAnimator();
    animator_->LoadFromFile(file, false);
    if (!animation.empty()) animator_->SetAnimation(animation);
    // The position may so far be stored only as "entity.pos"; this also gives it to "pos.h" before
    // the replay. The argument is itself a stored entry, which SetVector copies first.
    if (position_ != nullptr) SetVector("pos.h", *position_);
    ApplyAttributes();
}

void CVisual::LoadAnimatorXml(TXmlNode& element) {
    CreateAnimator();
    animator_->Load(element, false);
    if (position_ != nullptr) SetVector("pos.h", *position_);
    ApplyAttributes();
    // Keeps a copy for Save, independent of the caller's element. The copy is complete before the
    // kept one is replaced, so that one may itself be passed in.
    auto copy = std::make_unique<TXmlNode>();
    CopyXmlNode(*copy, element);
    animatorElement_ = std::move(copy);
}

void CVisual::ApplyAttributes() {
    if (animator_ == nullptr) return;
    for (const auto& [name, value] : floats_)
        if (auto* handle = DynamicCast<CFloatHandle>(animator_->GetHandle(name))) handle->Set(value);
    for (const auto& [name, value] : vectors_)
        if (auto* handle = DynamicCast<CVectorHandle>(animator_->GetHandle(name))) handle->SetValue(value);
    for (const auto& [name, reference] : textures_) {
        if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetHandle(name))) {
            const TRect source = reference.GetSourceRect();
            sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
            sprite->SetTexture(reference.GetTexture());
        }
    }
    // Names the base method, so an overriding Update is not run.
    IVisual::Update(0.001f);
}

void CVisual::CreateEntitySprite() {
    // Starts from a fresh animator and replays no stored attributes: a picture set earlier must be
    // set again to reach this sprite.
    CreateAnimator();
    animator_->AddModel(std::make_unique<CSpriteAnimModel>(animator_.get(), "entity", true, false));
}

void CVisual::BuildModelElement(TXmlNode& element, TXmlNode& built) {
    built.Build("MODEL");
    built.SetAttribute("script", element.GetAttribute("script"));
    const std::string speedText = element.GetAttribute("speed");
    if (!speedText.empty()) {
        float speed = StringToFloat(speedText);
        // A speed of 0 or less (or not a number) plays at the normal speed instead of dividing by 0.
        if (!(speed > 0.0f)) speed = 1.0f;
        // Speed 2 gives 16 and speed 0.5 gives 66, fractions cut off. Without a speed the
        // attribute is left out. SetSpeed uses the same formula, so change both together.
        built.SetAttribute("anim_speed", IntToString(static_cast<int>(33.0f / speed)));
    }
    built.SetAttribute("interpol", element.GetAttribute("interpol") == "true" ? "true" : "false");
    const std::string trans = element.GetAttribute("trans");
    if (!trans.empty()) built.SetAttribute("trans", trans);
    built.Finalize();
}

void CVisual::LoadModelElement(TXmlNode& element) {
    // An existing animator is kept, so repeated calls add models side by side, and the mesh calls
    // of CAnimVisual reach each of them.
    if (animator_ == nullptr) CreateAnimator();
    auto* model = animator_->AddModel(std::make_unique<CDynamicObject>(animator_.get(), "anim"));
    TXmlNode built;
    BuildModelElement(element, built);
    model->LoadXml(built);
    IVisual::Update(0.0f);
}

// CVisual: hit tests

TRect CVisual::TestRect() const {
    const TVec2 position = GetPosition();
    const TVec2 size = GetSize();
    TVec2 low, high;
    // center_ is the point of the picture that lies on the position. Position (100, 100), size
    // (40, 20) and center (10, 20) give (90, 80) to (130, 100); without a center, (80, 90) to
    // (120, 110).
    if (center_ != nullptr) {
        low = TVec2(position.x - center_->x, position.y - center_->y);
        high = TVec2(position.x + (size.x - center_->x), position.y + (size.y - center_->y));
    } else {
        const TVec2 half = Half(size);
        low = TVec2(position.x - half.x, position.y - half.y);
        high = TVec2(position.x + half.x, position.y + half.y);
    }
    return TRect(static_cast<int>(low.x), static_cast<int>(low.y), static_cast<int>(high.x),
                 static_cast<int>(high.y));
}

bool CVisual::HitTestBounds(const TPoint& point) {
    return position_ != nullptr && TestRect().Contains(point.x, point.y);
}

// False means the point misses or no position was ever set. True with a null texture means the
// rectangle alone decides; with no picture, column and row are left unwritten.
bool CVisual::PictureTexel(const TPoint& point, TTexture*& texture, int& column, int& row) const {
    texture = nullptr;
    if (position_ == nullptr) return false;
    const TRect rect = TestRect();
    if (!rect.Contains(point.x, point.y)) return false;
    if (picture_ == nullptr) return true;
    const TRect source = picture_->GetSourceRect();
    // One screen pixel is one texel, with no scaling: a point 5 right of the rectangle's edge with
    // the source starting at 200 reads column 205.
    column = source.left + point.x - rect.left;
    row = source.top + point.y - rect.top;
    // Fetched last, so that a widened texture's used rectangle is the one the read applies.
    texture = picture_->GetTexture().Get();
    return true;
}

bool CVisual::HitTestPrecise(const TPoint& point) {
    TTexture* texture = nullptr;
    int column = 0, row = 0;
    if (!PictureTexel(point, texture, column, row)) return false;
    // No picture, or a picture whose texture is gone: the rectangle decides, as for a texture
    // that is not loaded.
    return texture == nullptr || texture->IsOpaqueAtTexel(column, row);
}

bool CVisual::HitTestOutline(const TPoint& point, int threshold) {
    TTexture* texture = nullptr;
    int column = 0, row = 0;
    if (!PictureTexel(point, texture, column, row)) return false;
    // The alpha must exceed the threshold: with 0, any texel that is not fully transparent hits.
    return texture == nullptr || texture->GetAlphaAtTexel(column, row) > threshold;
}

// Asks the live sprite rather than the stored rectangle, so without an "entity" sprite nothing is
// hit.
bool CVisual::HitTestModel(const TPoint& point) {
    if (animator_ == nullptr) return false;
    auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetModel("entity"));
    return sprite != nullptr && sprite->HitTest(point, false);
}

// CVisual: saving

void CVisual::Save(TXmlNode& element) {
    // Each attribute becomes an ATTR child whose type tells which value fields it carries. A child
    // that cannot be added ends the save there, before the levels are written.
    for (const auto& [name, value] : floats_) {
        TXmlNode* attribute = element.AddChild("ATTR");
        if (attribute == nullptr) return;
        attribute->SetAttribute("model", name);
        attribute->SetAttribute("type", "float");
        attribute->SetAttribute("val", FormatFloat(value));
    }
    for (const auto& [name, value] : vectors_) {
        TXmlNode* attribute = element.AddChild("ATTR");
        if (attribute == nullptr) return;
        attribute->SetAttribute("model", name);
        attribute->SetAttribute("type", "vector");
        attribute->SetAttribute("x", FormatFloat(value.x));
        attribute->SetAttribute("y", FormatFloat(value.y));
    }
    for (const auto& [name, reference] : textures_) {
        TXmlNode* attribute = element.AddChild("ATTR");
        if (attribute == nullptr) return;
        attribute->SetAttribute("model", name);
        attribute->SetAttribute("type", "texture");
        // Only the reference's name is written, not its source rectangle.
        attribute->SetAttribute("texture", reference.GetName());
    }
    if (animatorElement_ != nullptr && animatorElement_->HasRecord()) AppendCopy(element, *animatorElement_);
    element.SetAttributeInt("level", level_);
    element.SetAttributeInt("sub_level", subLevel_);
}

// CAnimVisual: the mesh models of the animator

namespace {

// Models of other kinds are passed over, and a missing animator means no calls, so the queries
// below then give false or an empty name.
template <typename F>
void ForEachMesh(CAnimator* animator, F&& action) {
    if (animator == nullptr) return;
    for (const auto& model : animator->GetModels())
        if (auto* mesh = DynamicCast<CDynamicObject>(model.get())) action(*mesh);
}

}  // namespace

bool CAnimVisual::IsPlaying() {
    bool playing = false;
    // The mesh is asked first, so every mesh is asked even after one has said yes; IsLooping, with
    // the operands the other way round, stops asking.
    ForEachMesh(animator_.get(), [&playing](CDynamicObject& mesh) { playing = mesh.IsPlaying() || playing; });
    return playing;
}

void CAnimVisual::PlayAnimation(const std::string& name, bool hold) {
    ForEachMesh(animator_.get(), [&](CDynamicObject& mesh) { mesh.PlayAnimation(name, hold); });
}

void CAnimVisual::FinishAnimation() {
    ForEachMesh(animator_.get(), [](CDynamicObject& mesh) { mesh.FinishAnimation(); });
}

bool CAnimVisual::IsLooping() {
    bool looping = false;
    ForEachMesh(animator_.get(), [&looping](CDynamicObject& mesh) { looping = looping || mesh.IsLoopingAnimation(); });
    return looping;
}

void CAnimVisual::StopAfterLoop() {
    ForEachMesh(animator_.get(), [](CDynamicObject& mesh) { mesh.StopAfterLoop(); });
}

std::string CAnimVisual::GetAnimationName() {
    std::string name;
    bool first = true;
    ForEachMesh(animator_.get(), [&](CDynamicObject& mesh) {
        // The flag, not an empty name, marks the first mesh, so a first mesh without an animation
        // name still decides.
        if (first) name = mesh.GetAnimationName();
        first = false;
    });
    return name;
}

void CAnimVisual::SetSpeed(float speed) {
    // A speed of 0 or less (or not a number) plays at the normal speed instead of dividing by 0.
    if (!(speed > 0.0f)) speed = 1.0f;
    const int duration = static_cast<int>(33.0f / speed);
    ForEachMesh(animator_.get(), [duration](CDynamicObject& mesh) { mesh.SetFrameDuration(duration); });
}

void CAnimVisual::SetReverse(bool reverse) {
    ForEachMesh(animator_.get(), [reverse](CDynamicObject& mesh) { mesh.SetReverse(reverse); });
}

void CAnimVisual::SetObjectVisible(const std::string& object, bool visible) {
    ForEachMesh(animator_.get(), [&](CDynamicObject& mesh) {
        // Each mesh gets the request, without a check that it has such an object.
        if (visible) mesh.ShowObject(object);
        else mesh.HideObject(object);
    });
}

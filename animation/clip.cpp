/*
 * Plays clips: lists of image, particle and path parts, each with its own clock and keyframe
 * curves, read from the document to which an index maps the clip's id. TClip::Update steps the
 * parts in list order, starts the sounds their fired keys name and handles the end of the clip. A
 * part's Update evaluates its curves into state_, which image parts turn into vertices and
 * particle parts into emitter settings before they draw. Key and curve times are milliseconds,
 * while dt and the running clocks are seconds. The two id indexes are shared by the clips and
 * filled on first need.
 */
#include "animation/clip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ambient/clip_particle_system.h"
#include "animation/path.h"
#include "foundation/call_back.h"
#include "foundation/make_unique_or_null.h"
#include "foundation/matrix.h"
#include "foundation/renderer.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound_effect.h"
#include "media/texture.h"
#include "platform/crt.h"
#include "platform/win32_files.h"

namespace {

// The array starts with the present value of out, so a number that ReadFloats does not write stays
// as it was.
void ReadVec2(const std::string& text, TVec2& out) {
    float values[2] = {out.x, out.y};
    ReadFloats(text, values, 2);
    out = TVec2(values[0], values[1]);
}

// The numbers run x0 y0 x1 y1 and so on, for the corners top-left, top-right, bottom-right,
// bottom-left; CImageModel::Update and the particle size computation depend on that order.
void ReadCorners(const std::string& text, TVec2 (&out)[4]) {
    float values[8];
    for (int i = 0; i < 4; ++i) {
        values[2 * i] = out[i].x;
        values[2 * i + 1] = out[i].y;
    }
    ReadFloats(text, values, 8);
    for (int i = 0; i < 4; ++i) out[i] = TVec2(values[2 * i], values[2 * i + 1]);
}

// The colour word written as a decimal integer: the signed form (-1 is opaque white) and the
// unsigned one give the same word; anything outside both ranges reads as StringToInt's value.
// The text is read as a double: a float holds only 24 bits and would round the low colour
// bytes into the alpha byte.
TColor ReadColor(const std::string& text) {
    const double value = std::trunc(CrtAtof(text.c_str()));
    std::uint32_t word;
    if (value >= -2147483648.0 && value <= 4294967295.0) {
        // Goes through a signed 64-bit integer because converting a negative double straight to an
        // unsigned type is undefined. For example -16777216 becomes 4278190080, which is
        // 0xFF000000.
        word = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
    } else {
        word = static_cast<std::uint32_t>(StringToInt(text));
    }
    return TColor::FromArgb(word);
}

// Both flags are written in every case, so a key without a flip stores "not flipped" and does not
// inherit from an earlier key.
void ReadFlip(const std::string& text, SClipKey& key) {
    switch (StringToInt(text)) {
        case 1: key.flipX = 1; key.flipY = 0; break;
        case 2: key.flipX = 0; key.flipY = 1; break;
        case 3: key.flipX = 1; key.flipY = 1; break;
        default: key.flipX = 0; key.flipY = 0; break;
    }
}

// Only the exact text "true" counts; "1" or an empty text gives 0. A part whose "vis" is anything
// else is therefore not drawn.
std::uint8_t IsTrue(const std::string& text) { return text == "true" ? 1 : 0; }

// The child iteration of either document kind: fn(name, child) for every child element.
template <typename Fn>
void ForEachChild(TXmlNode& node, Fn fn) {
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) fn(child->GetName(), *child);
}

template <typename Fn>
void ForEachChild(XmlNode& node, Fn fn) {
    // Starts from the first child even if the node has been walked before.
    node.RewindChildren();
    std::string name;
    XmlNode* child = nullptr;
    while (node.NextChild(name, child)) {
        if (child->IsElement()) fn(name, *child);
    }
}

// A function-local static is built at its first use, so the index exists whenever the first clip
// asks for it.
std::map<std::string, std::string>& ClipIndexStore() {
    static std::map<std::string, std::string> index;
    return index;
}

std::map<std::string, std::string>& ParticleIndexStore() {
    static std::map<std::string, std::string> index;
    return index;
}

// The first top-level element named element of every "*.xml" of the folder gives an id: its
// own "id", or (with childElement) that of its first child named childElement.
void ScanFolder(const std::string& folder, const std::string& element, const std::string& childElement,
                std::map<std::string, std::string>& index) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*.xml").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    // FindFirstFileA has already delivered the first entry, so the body runs before FindNextFileA
    // is asked for another.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::string path = MapFilePath(folder, found.cFileName);
        XmlNode document;
        document.LoadFile(path);
        bool done = false;
        // ForEachChild cannot be left early; the done and taken flags make it pass over everything
        // after the first match. emplace keeps the path already stored when a second file repeats
        // an id.
        ForEachChild(document, [&](const std::string& name, XmlNode& top) {
            if (done || name != element) return;
            done = true;
            if (childElement.empty()) {
                index.emplace(top.GetAttribute("id"), path);
                return;
            }
            bool taken = false;
            ForEachChild(top, [&](const std::string& childName, XmlNode& child) {
                if (taken || childName != childElement) return;
                taken = true;
                index.emplace(child.GetAttribute("id"), path);
            });
        });
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

TAssetMap* MainAssetMap() {
    TResourceManager* manager = TResourceManager::Get();
    return manager != nullptr ? manager->GetMainMap() : nullptr;
}

// The flip of a part: from its attributes or from its fired keys.
TMatrix FlipMatrix(const SClipKey& base, const SClipKey& state) {
    // The two sources are joined by "or" and do not cancel out: a part flipped by its own
    // attribute stays flipped whatever its keys say.
    TMatrix flip;
    flip.Scale((base.flipX != 0 || state.flipX != 0) ? -1.0f : 1.0f, (base.flipY != 0 || state.flipY != 0) ? -1.0f : 1.0f);
    return flip;
}

}  // namespace

// ---- Reading parts ---------------------------------------------------------------------------

template <typename Node>
struct ClipPartReader {
    static void Read(CClipModel& part, Node& element) {
        part.id_ = element.GetAttribute("id");
        part.pathId_ = element.GetAttribute("path");
        (void)element.GetAttribute("snap");  // read, no effect
        ReadVec2(element.GetAttribute("p"), part.base_.p);
        ReadCorners(element.GetAttribute("py"), part.base_.py);
        part.base_.a = StringToFloat(element.GetAttribute("a"));
        part.base_.c = ReadColor(element.GetAttribute("c"));
        part.looping_ = element.GetAttribute("at") == "1" ? 1 : 0;
        part.additive_ = IsTrue(element.GetAttribute("add_b"));
        ReadFlip(element.GetAttribute("flip"), part.base_);
        part.visible_ = IsTrue(element.GetAttribute("vis"));
        part.imageId_ = element.GetAttribute("i_id");
        part.particleId_ = element.GetAttribute("p_id");
        part.fixedEmitter_ = IsTrue(element.GetAttribute("fix_emit"));
        part.advanceTime_ = element.GetAttribute("adv_time");
        part.scaled_ = IsTrue(element.GetAttribute("scale"));
        part.subClipId_ = element.GetAttribute("clip_id");

        ForEachChild(element, [&part](const std::string& name, Node& child) {
            if (name == "kp") {
                auto key = std::make_unique<SClipKey>();
                ReadVec2(child.GetAttribute("p"), key->p);
                ReadCorners(child.GetAttribute("py"), key->py);
                key->c = ReadColor(child.GetAttribute("c"));
                ReadFlip(child.GetAttribute("flip"), *key);
                key->t = StringToFloat(child.GetAttribute("t"));
                key->a = StringToFloat(child.GetAttribute("a"));
                key->k = StringToFloat(child.GetAttribute("k"));
                key->cf = StringToInt(child.GetAttribute("cf"));
                part.AddKey(std::move(key));
            } else if (name == "sd") {
                // Attaches the sound to the first key at exactly this time. The "kp" must stand
                // before its "sd" in the element, since only keys already read are searched; a
                // sound that matches no key is dropped.
                const float time = StringToFloat(child.GetAttribute("k"));
                for (auto& key : part.keys_) {
                    if (key->t == time) {
                        key->sound = child.GetAttribute("id");
                        break;
                    }
                }
            }
        });
    }
};

// ---- CClipModel ------------------------------------------------------------------------------

CClipModel::CClipModel(TClip* clip) : clip_(clip) {}

CClipModel::~CClipModel() = default;

// Spreads one key over the separate curves, all at the same time t, and then keeps the key itself
// for what is fired rather than interpolated: sound, flip and control value. The key is moved last
// because the lines before still read it.
void CClipModel::AddKey(std::unique_ptr<SClipKey> key) {
    const float t = key->t;
    kCurve_.AddKey(t, key->k, 0.5f);
    pCurve_.AddKey(t, key->p, 0.5f);
    for (int i = 0; i < 4; ++i) cornerCurves_[i].AddKey(t, key->py[i], 0.5f);
    aCurve_.AddKey(t, key->a, 0.5f);
    colorTrack_.AddKey(key->c.r, key->c.g, key->c.b, key->c.a, t);
    // A part with any control key starts switched off and waits for a key with control value 1.
    // This works because CParticleModel's constructor sets emitting_ before the keys are read.
    if (key->cf != 0) emitting_ = 0;
    keys_.push_back(std::move(key));
}

// A part without keys gets a single one at time 0 made from its own attributes, so that its
// position and corner curves have a value to give. The state also starts from the attributes,
// before the first Update.
void CClipModel::FinishBinaryLoad() {
    if (cornerCurves_[0].GetKeys().empty()) {
        kCurve_.AddKey(0.0f, 0.0f, 0.5f);
        pCurve_.AddKey(0.0f, base_.p, 0.5f);
        for (int i = 0; i < 4; ++i) cornerCurves_[i].AddKey(0.0f, base_.py[i], 0.5f);
        keys_.push_back(std::make_unique<SClipKey>(base_));
    }
    state_ = base_;
}

void CClipModel::LoadXml(XmlNode& element) {
    ClipPartReader<XmlNode>::Read(*this, element);
    // The last key in document order sets the length, not the latest one: keys_ is not sorted
    // here.
    if (!keys_.empty()) length_ = keys_.back()->t;
}

void CClipModel::LoadXml(TXmlNode& element) {
    ClipPartReader<TXmlNode>::Read(*this, element);
    FinishBinaryLoad();
    if (!keys_.empty()) length_ = keys_.back()->t;
}

void CClipModel::Update(float dt) {
    // Looked up here and not at load, because TClip::Load appends the paths after the other parts,
    // so the path is not in the list yet when its follower is read. The search repeats on each
    // update until a path is found.
    if (!pathId_.empty() && pathPart_ == nullptr && clip_ != nullptr) {
        // A part of that id that is no path leaves the follower on its own curve.
        pathPart_ = DynamicCast<EPath>(clip_->FindPart(pathId_));
    }
    time_ += dt;
    // A length of 0 means there is no end to reach, so the clock simply runs on.
    if (length_ != 0.0f && length_ < time_ * 1000.0f) {
        if (looping_ != 0) {
            Rewind();
        } else {
            // The clock is parked at the number of length_, which is what IsEnded tests. With a
            // length of 2000, the step that reaches 2.016 s sets time_ to 2000; the evaluation
            // then lies far past the last key, so a key at exactly 2000 still fires.
            time_ = length_;
        }
    }
    Evaluate(time_, previousTime_);
    previousTime_ = time_;
}

// A looping part never ends and so keeps its clip running unless a terminator part comes before
// it. A part of length 0 counts as ended from time 0 on.
bool CClipModel::IsEnded() const {
    if (looping_ != 0) return false;
    return length_ <= time_;
}

// Wraps the clock in whole milliseconds and keeps the overshoot: with a length of 2000, a clock at
// 2.5 s gives 2500 % 2000 = 500 and goes on at 0.5 s. The bound on the milliseconds keeps the
// conversion to 64 bits in range, and a NaN fails it too.
void CClipModel::Rewind() {
    const float lengthPart = std::trunc(length_);
    const float milliseconds = std::trunc(time_ * 1000.0f);
    // Without a whole positive length there is nothing to wrap within: the clock starts again.
    if (!(lengthPart > 0.0f) || !(std::fabs(milliseconds) < 9.0e18f)) {
        time_ = 0.0f;
    } else {
        const std::int64_t wrapped = static_cast<std::int64_t>(milliseconds) % static_cast<std::int64_t>(lengthPart);
        time_ = static_cast<float>(wrapped) / 1000.0f;
    }
    // With the flags cleared and the previous time at 0, the evaluation that follows in Update
    // fires the keys between 0 and the wrapped time.
    previousTime_ = 0.0f;
    for (auto& key : keys_) key->fired = 0;
}

void CClipModel::Restart() {
    // From time 0, so that the keys before the old position do not all fire at once.
    time_ = 0.0f;
    previousTime_ = 0.0f;
    for (auto& key : keys_) key->fired = 0;
    // Brings the state to its first frame. No key fires yet, not even one at time 0, because a key
    // must lie before the current time; it fires in the next step that moves the clock.
    Update(0.0f);
}

// For a part that does not loop, this one evaluation fires every key left between the old position
// and the end, and the last of them in the list decides sound, flip and control value.
void CClipModel::JumpToEnd() {
    time_ = length_;
    Update(0.0f);
}

// Samples every curve at the given time, then fires the keys passed since the previous one. Both
// arguments are seconds.
void CClipModel::Evaluate(float time, float previousTime) {
    const float t = time * 1000.0f;
    const float q = previousTime * 1000.0f;
    state_.p = pCurve_.Evaluate(t);
    for (int i = 0; i < 4; ++i) state_.py[i] = cornerCurves_[i].EvaluateLinear(t);
    state_.c = colorTrack_.GetColor(t);
    state_.t = t;
    state_.a = aCurve_.EvaluateLinear(t);
    // The sound lasts for one evaluation only, so a key's sound is not started again in the next
    // step. The control value and the flips stay until another key fires.
    state_.sound.clear();
    keyFired_ = 0;
    // A previous time of -1 s marks an evaluation that fires no keys.
    if (q != -1000.0f) {
        for (auto& key : keys_) {
            // The interval includes its start and excludes its end: a step from 100 to 116 fires a
            // key at 100 and leaves one at 116 to the next step. The fired flag keeps a key from
            // firing again before a rewind or restart.
            if (key->fired == 0 && q <= key->t && key->t < t) {
                keyFired_ = 1;
                state_.cf = key->cf;
                state_.sound = key->sound;
                state_.flipX = key->flipX;
                state_.flipY = key->flipY;
                key->fired = 1;
            }
        }
    }
    // Comes after the curves because it replaces the position from pCurve_: on a path, the k
    // values say where along it the part is.
    if (pathPart_ != nullptr) state_.p = pathPart_->GetPoint(kCurve_.EvaluateLinear(t));
}

// ---- CImageModel -----------------------------------------------------------------------------

CImageModel::CImageModel(TClip* clip) : CClipModel(clip), buffer_(MakeUniqueOrNull<TVertexBuffer>(6)) {
    // Both the buffer and its vertices may be null, so each use in this class checks for them;
    // such a part still animates but draws nothing.
    TVertex* vertices = buffer_ ? buffer_->GetVertices() : nullptr;
    if (vertices != nullptr) {
        for (int i = 0; i < 6; ++i) vertices[i] = TVertex(0.0f, 0.0f, 0.0f, TColor(0, 0, 0, 255), 0.0f, 0.0f);
    }
}

CImageModel::~CImageModel() = default;

void CImageModel::LoadXml(XmlNode& element) {
    CClipModel::LoadXml(element);
    // Without a resource manager or a main map the texture stays as it was, and Draw skips a part
    // that has none.
    if (TAssetMap* map = MainAssetMap()) texture_ = map->GetTexture(imageId_);
}

void CImageModel::LoadXml(TXmlNode& element) {
    CClipModel::LoadXml(element);
    if (TAssetMap* map = MainAssetMap()) texture_ = map->GetTexture(imageId_);
}

void CImageModel::Update(float dt) {
    CClipModel::Update(dt);
    TVertex* vertices = buffer_ ? buffer_->GetVertices() : nullptr;
    if (vertices == nullptr) return;
    // Two triangles: (top-left, top-right, bottom-left) and (bottom-left, top-right, bottom-right).
    static constexpr int kCorner[6] = {0, 1, 3, 3, 1, 2};
    static constexpr float kU[6] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kV[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        // Corners are written in the part's own space; position and angle are left to the matrix
        // in Draw. The texture always spans the four corners, so moving them stretches the
        // picture.
        vertices[i].x = state_.py[kCorner[i]].x;
        vertices[i].y = state_.py[kCorner[i]].y;
        vertices[i].u = kU[i];
        vertices[i].v = kV[i];
        vertices[i].color = state_.c;
    }
}

void CImageModel::Draw() {
    if (visible_ == 0) return;
    TRenderer* renderer = GetRenderer();
    TTexture* texture = texture_.Get();
    if (renderer == nullptr || texture == nullptr || !buffer_ || !texture->HasFlags(TTexture::kLoaded)) return;
    const TMatrix projection = renderer->GetTransform(0);
    const TMatrix view = renderer->GetTransform(1);
    const TMatrix world = renderer->GetTransform(2);
    // The order matters: flip and rotation act around the part's own origin, and the position is
    // added after the world transform, which therefore does not scale or turn it.
    TMatrix placed = FlipMatrix(base_, state_);
    placed.Rotate(state_.a);
    placed = placed.Multiply(world);
    placed.Translate(state_.p.x, state_.p.y);
    renderer->SetTransforms(projection, view, placed);
    renderer->SetFilter(1);
    renderer->SetBlend(additive_ != 0 ? 1 : 0);
    texture->Bind();
    buffer_->Draw(0, 0, 2);
    // Puts the former transforms back, since the next part reads its world matrix from the
    // renderer.
    renderer->SetTransforms(projection, view, world);
}

// ---- CParticleModel --------------------------------------------------------------------------

CParticleModel::CParticleModel(TClip* clip) : CClipModel(clip), system_(MakeUniqueOrNull<CParticleSystemTest>()) {
    emitting_ = 1;
}

CParticleModel::~CParticleModel() = default;

void CParticleModel::LoadXml(XmlNode& element) {
    CClipModel::LoadXml(element);
    LoadParticles();
}

void CParticleModel::LoadXml(TXmlNode& element) {
    CClipModel::LoadXml(element);
    LoadParticles();
}

// Leaves the system as constructed when the id is not in the index. Only the first top-level
// element of the document is read.
void CParticleModel::LoadParticles() {
    if (!system_) return;
    if (GetParticleIndex().empty()) BuildParticleIndex();
    const auto found = GetParticleIndex().find(particleId_);
    if (found == GetParticleIndex().end()) return;
    TXmlNode document;
    document.Load(found->second);
    TXmlNode* root = nullptr;
    if (document.NextChild(root)) {
        system_->LoadXml(*root);
        document.ReleaseChild();
    }
    const float width = system_->GetEmissionWidth();
    const float height = system_->GetEmissionHeight();
    // An effect narrower or lower than 50 is treated as if it were 50: a width of 20 gives 0.4,
    // and a part 100 wide then gets an emitter of 40 in Update. That is twice the effect's width,
    // the same as 100 / 50.
    widthFactor_ = width < 50.0f ? width / 50.0f : 1.0f;
    heightFactor_ = height < 50.0f ? height / 50.0f : 1.0f;
}

void CParticleModel::Update(float dt) {
    CClipModel::Update(dt);
    if (!system_) return;
    system_->SetTint(state_.c);
    // The control value stays in the state after its key fired: switching on and off may be
    // repeated harmlessly, a reset only in the update in which its key fires (repeated, it would
    // kill the particles at every step).
    if (state_.cf == 1) {
        emitting_ = 1;
    } else if (state_.cf == 4) {
        emitting_ = 0;
    } else if (state_.cf == 2 && keyFired_ != 0) {
        system_->Reset();
    }
    TCreator_SF<Particle>& creator = system_->GetCreator();
    TUpdate_SF<Particle>& update = system_->GetUpdate();
    const float cw = system_->GetEmissionWidth();
    const float ch = system_->GetEmissionHeight();
    const float emission = creator.GetEmission();
    // Width is taken from the top edge and height from the top-right corner to the bottom-left
    // one, so the corners are expected to form an upright rectangle.
    const float partWidth = state_.py[1].x - state_.py[0].x;
    const float partHeight = state_.py[3].y - state_.py[1].y;
    const float w = partWidth * widthFactor_;
    const float h = partHeight * heightFactor_;
    // Cleared on each update; only a fixed emitter sets it to the part's angle, as the other two
    // cases are turned by the matrix in Draw.
    creator.SetAngleOffset(0.0f);
    if (fixedEmitter_ != 0) {
        // The emitter follows the part on the screen: particles are born where the part is now
        // and keep their own positions afterwards.
        const float rate = emitting_ != 0 ? (w / cw) * (h / ch) * emission : 0.0f;
        creator.SetAngleOffset(state_.a);
        creator.SetEmitterState(state_.p, TVec2(w, h), state_.a, rate);
        update.SetEmitterPosition(state_.p);
        if (scaled_ != 0) creator.SetSizeFactor(TVec2(partWidth / std::max(cw, 50.0f), partHeight / std::max(ch, 50.0f)));
    } else if (scaled_ == 0) {
        // The emitter sits at the part's origin; the part's transform places it when drawn.
        // The rate adds the height share instead of multiplying by it, as clip effects are tuned.
        const float rate = emitting_ != 0 ? (w / cw) * emission + h / ch : 0.0f;
        creator.SetEmitterState(TVec2(), TVec2(w, h), 0.0f, rate);
        update.SetEmitterPosition(TVec2());
    } else {
        creator.SetEmitterState(TVec2(), TVec2(cw * widthFactor_, ch * heightFactor_), 0.0f, emitting_ != 0 ? emission : 0.0f);
        update.SetEmitterPosition(TVec2());
    }
    // Stepped last, so that this step already works with the emitter set above. It runs with a
    // rate of 0 as well, which lets particles born earlier live on after emission is switched off.
    system_->Update(dt);
}

void CParticleModel::ResetParticles() {
    if (system_) system_->Reset();
}

void CParticleModel::Draw() {
    if (visible_ == 0 || !system_) return;
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    const TMatrix projection = renderer->GetTransform(0);
    const TMatrix view = renderer->GetTransform(1);
    const TMatrix world = renderer->GetTransform(2);
    const TMatrix flip = FlipMatrix(base_, state_);
    TMatrix placed;
    if (fixedEmitter_ == 0) {
        placed = flip;
        placed.Rotate(state_.a);
        if (scaled_ != 0) {
            // The same floor of 50 as in Update: a part 100 wide showing an effect 20 wide is
            // scaled by 100 / 50 = 2, not by 5. A fixed emitter takes this ratio through the
            // creator's size factor instead.
            const float width = std::max(system_->GetEmissionWidth(), 50.0f);
            const float height = std::max(system_->GetEmissionHeight(), 50.0f);
            placed.Scale((state_.py[1].x - state_.py[0].x) / width, (state_.py[3].y - state_.py[1].y) / height);
        }
        placed = placed.Multiply(world);
    } else {
        // The particles keep their own positions; only the flip applies, around the part.
        placed.Translate(-state_.p.x, -state_.p.y);
        placed = placed.Multiply(flip).Multiply(world);
    }
    placed.Translate(state_.p.x, state_.p.y);
    renderer->SetTransforms(projection, view, placed);
    renderer->SetFilter(1);
    renderer->SetBlend(additive_ != 0 ? 1 : 0);
    system_->Draw();
    renderer->SetTransforms(projection, view, world);
}

// ---- TClip -----------------------------------------------------------------------------------

TClip::TClip() = default;

TClip::~TClip() {
    parts_.clear();
    sounds_.clear();
}

// An unknown id leaves the clip as it is, and new parts are added to those already there. While
// the index is empty, each call tries to build it again.
void TClip::Load(const std::string& id) {
    if (GetClipIndex().empty()) BuildClipIndex();
    const auto found = GetClipIndex().find(id);
    if (found == GetClipIndex().end()) return;
    TXmlNode document;
    document.Load(found->second);
    std::vector<std::unique_ptr<CClipModel>> paths;
    TXmlNode* clip = nullptr;
    while (document.NextChild(clip)) {
        if (!clip->IsName("Clip")) continue;
        TXmlNode* child = nullptr;
        while (clip->NextChild(child)) {
            const std::string name = child->GetName();
            std::unique_ptr<CClipModel> part;
            if (name == "image") {
                part = MakeUniqueOrNull<CImageModel>(this);
            } else if (name == "particle") {
                part = MakeUniqueOrNull<CParticleModel>(this);
            } else if (name == "path") {
                part = MakeUniqueOrNull<EPath>(this);
            }
            // Elements of another name, and parts that could not be allocated, are passed over and
            // take no position in the list.
            if (!part) continue;
            part->LoadXml(*child);
            if (name == "path") {
                paths.push_back(std::move(part));
            } else {
                parts_.push_back(std::move(part));
            }
        }
    }
    // Paths go behind the parts that are drawn, which shifts the positions that terminator_
    // counts: path, image, particle in the document become image 1, particle 2, path 3.
    for (auto& path : paths) parts_.push_back(std::move(path));
}

void TClip::Update(float dt) {
    for (auto& part : parts_) {
        part->Update(dt);
        // Read straight after the part's own update, before another evaluation can clear the
        // sound.
        const std::string sound = part->GetSound();
        if (!sound.empty()) {
            std::unique_ptr<CSoundEffect> effect = MakeUniqueOrNull<CSoundEffect>(sound);
            if (effect) sounds_.push_back(std::move(effect));
        }
    }
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        (*it)->Update(dt);
        if ((*it)->IsFinished()) {
            // erase returns the element after the removed one, so the iterator is advanced only in
            // the other branch.
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
    // Parts and sounds of a finished clip are still stepped above; only the end handling is
    // skipped, so the callback runs once until Restart clears the flag.
    if (finished_ != 0 || !IsEnded()) return;
    if (looped_ != 0) {
        Restart();
        return;
    }
    // Set before the callback, so that a Restart made from inside it is not undone afterwards.
    finished_ = 1;
    // The last thing done: the callback may delete the clip.
    if (callback_ != nullptr) callback_->OnCallBack(0);
}

// Walks the parts in order and stops at the first that still runs. terminator_ counts from 1: with
// a value of 2, the clip ends once parts 1 and 2 have both ended, whatever part 3 does. With 0 or
// less, all must have ended, and a clip without parts has ended at once.
bool TClip::IsEnded() const {
    int position = 1;
    for (const auto& part : parts_) {
        const bool ended = part->IsEnded();
        if (terminator_ > 0 && position == terminator_ && ended) return true;
        if (!ended) return false;
        ++position;
    }
    return true;
}

void TClip::Draw() {
    for (auto& part : parts_) part->Draw();
}

void TClip::Restart() {
    for (auto& part : parts_) part->Restart();
    finished_ = 0;
}

void TClip::JumpToEnd() {
    for (auto& part : parts_) part->JumpToEnd();
}

// Takes the first image part in list order, even if its texture is empty; a clip without images
// gives an empty pointer.
TSafePointer<TTexture*> TClip::GetTexture() const {
    for (const auto& part : parts_) {
        if (const CImageModel* image = DynamicCast<CImageModel>(part.get())) return image->GetTexture();
    }
    return TSafePointer<TTexture*>();
}

// The mean of all parts' positions at time 0, paths included: parts at (0, 0) and (100, 50) give
// (50, 25). The early return avoids a division by zero.
TVec2 TClip::GetCenter() const {
    if (parts_.empty()) return TVec2();
    TVec2 sum;
    for (const auto& part : parts_) sum += part->GetPositionCurve().Evaluate(0.0f);
    return sum / static_cast<float>(parts_.size());
}

// The first match wins. As paths stand last, an image with the same id hides the path from its
// followers, which then stay on their own curves.
CClipModel* TClip::FindPart(const std::string& id) const {
    for (const auto& part : parts_) {
        if (part->GetId() == id) return part.get();
    }
    return nullptr;
}

// Resets only the particle systems; clocks, keys and the emitting state go on unchanged.
void TClip::ResetParticleParts() {
    for (auto& part : parts_) {
        if (CParticleModel* particles = DynamicCast<CParticleModel>(part.get())) particles->ResetParticles();
    }
}

// ---- Indexes ---------------------------------------------------------------------------------

std::map<std::string, std::string>& GetClipIndex() { return ClipIndexStore(); }

std::map<std::string, std::string>& GetParticleIndex() { return ParticleIndexStore(); }

// An index supplied by the resource manager takes the place of the folder scan, which runs only
// without a manager or when it has none to give.
void BuildClipIndex() {
    TResourceManager* manager = TResourceManager::Get();
    if (manager != nullptr && manager->GetClipIndex(ClipIndexStore())) return;
    ScanFolder("assets/clips/", "Clip", "", ClipIndexStore());
}

void BuildParticleIndex() {
    TResourceManager* manager = TResourceManager::Get();
    if (manager != nullptr && manager->GetParticleIndex(ParticleIndexStore())) return;
    ScanFolder("assets/particles/", "Particles", "particle", ParticleIndexStore());
}

// Empty indexes make the next load build them anew.
void ClearClipIndexesForTesting() {
    ClipIndexStore().clear();
    ParticleIndexStore().clear();
}

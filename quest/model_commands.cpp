// The script commands that change how scene entities look and move: their animator file, their
// picture, their animations and clips, the shines, the camera effect of a view, and the
// controller that draws two characters inside a mesh. Every command that changes something does
// nothing during a dry run (a hover, a save or a hint search never closes an animation either);
// a name that finds nothing, or an entity of another kind, makes a command do nothing.
#include <memory>
#include <string>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "animation/clip.h"
#include "animation/handle.h"
#include "foundation/call_back.h"
#include "foundation/matrix.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/texture.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/anim_entity.h"
#include "scene/clip_entity.h"
#include "scene/entity.h"
#include "scene/hog_item.h"
#include "scene/light_entity.h"
#include "scene/visual.h"


namespace {

// SetEffect puts a file name straight after this text, so the closing slash is needed: with
// "shine.xml" it gives "assets/effects/shine.xml".
const char kShineFolder[] = "assets/effects/";

// Draws the two character entities inside the mesh's own drawing, where its object "propusc"
// is drawn, turned by the angles the controller entity's animator gives.
class CController : public ICallBack {
public:
    // The three entities are looked up once, here, and never again, so they must exist when
    // AttachController runs. A name that finds nothing leaves its pointer empty, and OnCallBack
    // then skips that part.
    explicit CController(CQuest* quest) {
        if (quest == nullptr) return;
        professor_.Reset(quest->FindEntity("_professor"));
        shteiner_.Reset(quest->FindEntity("_shteiner"));
        controller_.Reset(quest->FindEntity("_controller"));
    }

    // The value carries the address of a CDynMeshObject as an integer. The cast checks nothing, so
    // the mesh must pass exactly that type; only null and objects of another name are turned away
    // here.
    void OnCallBack(std::intptr_t value) override {
        const auto* object = reinterpret_cast<const CDynMeshObject*>(value);
        if (object == nullptr || object->GetName() != "propusc") return;
        // Both angles stay 0 when the controller entity, its visual or its animator is absent; the
        // characters are then still drawn, with an angle of 0.
        float first = 0.0f, second = 0.0f;
        if (CBaseEntity* controller = controller_.Get()) {
            IVisual* visual = controller->GetVisual();
            if (CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr) {
                first = animator->GetFloat("degree1");
                second = animator->GetFloat("degree2");
            }
        }
        DrawTurned(professor_.Get(), first);
        DrawTurned(shteiner_.Get(), second);
    }

private:
    // Sets the angle, updates, then draws, in that order, so the drawing already shows the new
    // angle. A visual without a float handle "entity.degree" is drawn all the same, only without
    // being turned by this call.
    static void DrawTurned(CBaseEntity* entity, float degree) {
        if (entity == nullptr) return;
        IVisual* visual = entity->GetVisual();
        if (visual == nullptr) return;
        if (auto* handle = DynamicCast<CFloatHandle>(visual->GetHandle("entity.degree"))) handle->Set(degree);
        // A step of zero brings the entity up to date with the angle just set without moving its
        // time forward.
        entity->Update(0.0f);
        visual->Draw();
    }

    TSafePointer<CBaseEntity*> professor_;
    TSafePointer<CBaseEntity*> shteiner_;
    TSafePointer<CBaseEntity*> controller_;
};

// Answers null both for an unknown name and for an entity of another kind, so callers need a
// single test. It searches by FindEntity only; commands that also accept a visual's name call
// FindEntityOrVisual themselves.
CAnimEntity* FindAnim(const CQuest& quest, const std::string& name) {
    return DynamicCast<CAnimEntity>(quest.FindEntity(name));
}

// The rectangle of a visual: position - size / 2 to position + size / 2, truncated.
TRect VisualRect(const CEntity& entity) {
    const CVisual* visual = entity.GetCVisual();
    return visual != nullptr ? visual->GetRect() : TRect();
}

// A path that leads to no handle, or to a handle that is not a vector, leaves the visual as it is.
void SetVectorHandle(CVisual& visual, const std::string& path, const TVec2& value) {
    if (auto* handle = DynamicCast<CVectorHandle>(visual.GetHandle(path))) handle->SetValue(value);
}

CClipEntity* FindClip(const CQuest& quest, const std::string& name) {
    return DynamicCast<CClipEntity>(quest.FindEntity(name));
}

}  // namespace

// ---- Clips ----

void CQuest::ShowLastClipFrame(const std::string& entity) {
    if (IsDryRun()) return;
    CClipEntity* clip = FindClip(*this, entity);
    if (clip != nullptr) clip->ShowLastFrame();
}

void CQuest::PlayClip(const std::string& entity) {
    if (IsDryRun()) return;
    if (CClipEntity* clip = FindClip(*this, entity)) clip->PlayClip();
}

void CQuest::StopClip(const std::string& entity) {
    if (IsDryRun()) return;
    if (CClipEntity* clip = FindClip(*this, entity)) clip->StopClip();
}

void CQuest::PlayClipFB(const std::string& entity) {
    if (IsDryRun()) return;
    if (CClipEntity* clip = FindClip(*this, entity)) clip->PlayClipFB();
}

// ---- Animated entities ----

void CQuest::Animate(const std::string& entity) {
    if (IsDryRun()) return;
    if (CAnimEntity* anim = FindAnim(*this, entity)) anim->Play();
}

void CQuest::Revert(const std::string& entity, const std::string& animation) {
    if (IsDryRun()) return;
    if (CAnimEntity* anim = FindAnim(*this, entity)) anim->Revert(animation);
}

// Only the exact text "true" passes true to Stop; an empty flag, "1" or "True" passes false.
void CQuest::Terminate(const std::string& entity, const std::string& flag) {
    if (IsDryRun()) return;
    if (CAnimEntity* anim = FindAnim(*this, entity)) anim->Stop(flag == "true");
}

// Only a CComplexAnimEntity can be found to stand at its last state. Any other animated entity
// fails the cast below, skips that test and is played on every call.
void CQuest::NextAnim(const std::string& entity) {
    if (IsDryRun()) return;
    CAnimEntity* anim = FindAnim(*this, entity);
    if (anim == nullptr) return;
    // Past the last state there is nothing to go on to: playing again would start the first
    // state over, which only an automatic chain with "cycle" does.
    if (auto* states = DynamicCast<CComplexAnimEntity>(anim); states != nullptr && states->NextState() == nullptr)
        return;
    anim->SetAnimation(std::string());
    anim->Play();
}

// An animated entity takes the animation and starts playing it. Any other entity has it set on its
// visual and remembered as a value instead. SetEffect comes through here too, to start
// "shine_leaf".
void CQuest::SetAnimation(const std::string& entity, const std::string& animation) {
    if (IsDryRun()) return;
    IView* view = nullptr;
    CBaseEntity* found = FindEntityOrVisual(entity, view);
    if (auto* anim = DynamicCast<CAnimEntity>(found)) {
        anim->SetAnimation(animation);
        anim->Play();
        return;
    }
    auto* target = DynamicCast<CEntity>(found);
    if (target == nullptr) return;
    if (IVisual* visual = target->GetVisual()) visual->SetAnimation(animation);
    // The value is written even when the entity has no visual, so "animation" holds the last name
    // asked for, whether or not anything could show it.
    target->SetValue("animation", animation);
    // Whatever the animation is called, setting one on a hog item counts the item as found.
    if (auto* item = DynamicCast<CHogItem>(target)) item->MarkFound();
}

void CQuest::ShowAnimItem(const std::string& entity, const std::string& item, const std::string& flag) {
    if (IsDryRun()) return;
    if (CAnimEntity* anim = FindAnim(*this, entity)) anim->ShowItem(item, flag);
}

void CQuest::CloseAnimation(const std::string& entity) {
    if (IsDryRun()) return;
    if (auto* anim = DynamicCast<CComplexAnimEntity>(FindAnim(*this, entity))) anim->CloseAnimation();
}

// Both names must resolve before anything is linked: the first to an animated entity, the second
// to any CEntity.
void CQuest::LinkToAnim(const std::string& entity, const std::string& item) {
    if (IsDryRun()) return;
    CAnimEntity* anim = FindAnim(*this, entity);
    auto* linked = DynamicCast<CEntity>(FindEntity(item));
    if (anim != nullptr && linked != nullptr) anim->LinkItem(linked);
}

// Walks from the entity to its visual, its animator and the handle "anim"; a null at one step
// carries through to the last test. The mesh takes ownership of the new controller.
void CQuest::AttachController(const std::string& entity) {
    if (IsDryRun()) return;
    IView* view = nullptr;
    auto* anim = DynamicCast<CAnimEntity>(FindEntityOrVisual(entity, view));
    IVisual* visual = anim != nullptr ? anim->GetVisual() : nullptr;
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    auto* mesh = animator != nullptr ? DynamicCast<CDynamicObject>(animator->GetHandle("anim")) : nullptr;
    if (mesh == nullptr) return;
    mesh->SetController(std::make_unique<CController>(this));
}

// ---- Visuals and pictures ----

void CQuest::SetAnimator(const std::string& entity, const std::string& file) {
    if (IsDryRun()) return;
    IView* view = nullptr;
    auto* target = DynamicCast<CEntity>(FindEntityOrVisual(entity, view));
    if (CVisual* visual = target != nullptr ? target->GetCVisual() : nullptr) visual->LoadAnimator(file);
}

// A text without "!" serves as both owner and name. With "lamp", the atlas of a view called "lamp"
// is tried first; if there is no such view, the atlas of the target's own view is used.
void CQuest::SetModel(const std::string& entity, const std::string& texture) {
    if (IsDryRun()) return;
    auto* target = DynamicCast<CEntity>(FindEntity(entity));
    CVisual* visual = target != nullptr ? target->GetCVisual() : nullptr;
    if (visual == nullptr) return;
    std::string owner, name;
    CVisual::SplitAnimationPath(texture, owner, name);
    if (texture.find('!') == std::string::npos) name = owner = texture;
    TAtlas* atlas = nullptr;
    // The first match decides. "icons" is tested before the views, so a view of that name is never
    // consulted, and a named view that has no atlas ends the command rather than falling back to
    // the target's view.
    if (owner == "icons") {
        atlas = GetIconsAtlas() != nullptr ? GetIconsAtlas() : FindAtlas(kIconsFolder);
    } else if (IView* named = FindView(owner)) {
        atlas = named->GetAtlas();
    } else if (target->GetView() != nullptr) {
        atlas = target->GetView()->GetAtlas();
    }
    // Nothing has been changed up to here, so without an atlas the entity keeps its old picture.
    if (atlas == nullptr) return;
    visual->SetModelTexture(atlas, texture, name);
    if (auto* light = DynamicCast<CLightEntity>(target)) light->AttachFader();
    // The entity is brought up to date with its new picture before its view sorts the entities
    // again.
    target->Update(0.0f);
    if (IView* home = target->GetView()) home->SortEntities();
}

// Draws the first and then the second entity into a shared buffer, and gives the target the result
// as its picture, placed where the two stood.
void CQuest::SetModelRender(const std::string& target, const std::string& first, const std::string& second) {
    if (IsDryRun()) return;
    auto* a = DynamicCast<CEntity>(FindEntity(first));
    auto* b = DynamicCast<CEntity>(FindEntity(second));
    auto* t = DynamicCast<CEntity>(FindEntity(target));
    CVisual* picture = t != nullptr ? t->GetCVisual() : nullptr;
    if (a == nullptr || b == nullptr || picture == nullptr) return;

    const TRect ra = VisualRect(*a);
    const TRect rb = VisualRect(*b);
    // The smallest rectangle around both. (100, 50)-(200, 150) and (180, 40)-(300, 120) give (100,
    // 40)-(300, 150), 200 wide and 110 high.
    const TRect r(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                  std::max(ra.bottom, rb.bottom));
    // The picture is cut from the buffer's top left corner, so the joint rectangle has to fit into
    // 1024 x 768.
    TSafePointer<TTexture*> buffer = CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer");
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->BeginRenderToTexture(buffer)) {
        // Only transform 1 is changed; 0 and 2 are handed back as they are. The shift moves the
        // joint rectangle's corner, (100, 40) in the example, to (0, 0), where the cut below
        // begins.
        TMatrix view = renderer->GetTransform(1);
        view.Translate(static_cast<float>(-r.left), static_cast<float>(-r.top));
        renderer->SetTransforms(renderer->GetTransform(0), view, renderer->GetTransform(2));
        a->Draw();
        b->Draw();
        renderer->EndRenderToTexture();
    }
    const std::string viewName = t->GetView() != nullptr ? t->GetView()->GetName() : std::string();
    // View "hall" and target "table" give "hall!table", and the kept picture is named
    // "render!hall!table", so different targets do not share a name.
    const std::string reference = viewName + "!" + t->GetName();
    // The picture stays the target's own: the next render into the buffer leaves it alone.
    TAtlasItem item;
    item.texture = KeepRenderedPicture(buffer, TRect(0, 0, r.Width(), r.Height()), "render!" + reference);
    item.id = "render";
    item.path = "render";
    item.rect = TRect(0, 0, r.Width(), r.Height());
    picture->SetTexture(&item, reference, "entity");
    // A visual's position is its middle, hence the added halves: the example gives 100 + 100 = 200
    // and 40 + 55 = 95.
    picture->SetPos(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

void CQuest::SetCenter(const std::string& entity, const std::string& x, const std::string& y) {
    if (IsDryRun()) return;
    auto* target = DynamicCast<CEntity>(FindEntity(entity));
    if (target == nullptr) return;
    const float cx = static_cast<float>(StringToInt(x));
    const float cy = static_cast<float>(StringToInt(y));
    // The centre is stored before the visual is looked for, so an entity without a visual still
    // receives it.
    target->SetCenter(cx, cy);
    CVisual* visual = target->GetCVisual();
    if (visual == nullptr) return;
    const TVec2 p = visual->GetPosition();
    const TVec2 s = visual->GetSize();
    // The new position is the picture's top left corner plus the centre. Position (400, 300), size
    // (100, 60) and centre (10, 20) give (360, 290); fractions are cut off.
    visual->SetPos(static_cast<int>(cx + p.x - s.x / 2.0f), static_cast<int>(cy + p.y - s.y / 2.0f));
}

void CQuest::SetEffect(const std::string& entity, const std::string& kind) {
    if (IsDryRun()) return;
    auto* target = DynamicCast<CEntity>(FindEntity(entity));
    CVisual* visual = target != nullptr ? target->GetCVisual() : nullptr;
    if (visual == nullptr) return;
    // A copy: loading an animator keeps the attributes, but the effects below add new ones.
    const TTextureRef* shown = visual->GetEntityTexture();
    const bool hasPicture = shown != nullptr;
    const TTextureRef picture = hasPicture ? *shown : TTextureRef();
    const std::string folder = kShineFolder;
    if (kind == "shine_point") {
        if (hasPicture) {
            visual->LoadAnimator(folder + "shine.xml");
            visual->SetEffect(picture, "part.src");
            // Only the exact value "0" sets the transparency handle to 0; any other value leaves
            // what the animator file gives.
            if (target->GetValue("trans") == "0") visual->SetFloat("entity.trans", 0.0f);
        } else {
            // Without a picture the shine covers an area. The rectangle is read before the new
            // animator is loaded, so it still describes the old visual.
            const TRect r = visual->GetRect();
            // The colour joins the file name with no separator: "blue" loads "shine_areablue.xml",
            // an empty value "shine_area.xml".
            visual->LoadAnimator(folder + "shine_area" + target->GetValue("color") + ".xml");
            // The corners are written after loading, because the handles they go to belong to the
            // animator just loaded.
            SetVectorHandle(*visual, "part.src.top_left", TVec2(static_cast<float>(r.left), static_cast<float>(r.top)));
            SetVectorHandle(*visual, "part.src.bot_right",
                            TVec2(static_cast<float>(r.right), static_cast<float>(r.bottom)));
        }
    } else if (kind == "shine_dno") {
        visual->LoadAnimator(folder + "shine_dno.xml");
        visual->SetEffect(picture, "part.src");
    } else if (kind == "shine_leaf") {
        visual->LoadAnimator(folder + "shine_leaf.xml");
        for (const char* part : {"part.src", "part2.src", "part3.src", "part4.src"}) visual->SetEffect(picture, part);
        // Any "pick" value but "false", an empty one included, starts the animation. Going through
        // SetAnimation also stores "start" as the entity's "animation" value and marks a hog item
        // as found.
        if (target->GetValue("pick") != "false") SetAnimation(target->GetName(), "start");
    }
}

// ---- The view's camera effect ----

// The named view captures itself and swirls (the two strings are taken and not used).
void CQuest::SetViewEffect(const std::string& view, const std::string& first, const std::string& second) {
    if (auto* found = DynamicCast<CView>(FindView(view))) found->StartDizzyEffect(first, second, true);
}

// ---- Commands without an effect ----

// No entity kind of this game accepts a lift stage.
void CQuest::MoveLift(const std::string&, const std::string&) {}
// These bodies are empty on purpose of the section: a script may call them and simply continues.
void CQuest::PlaceTo(const std::string&, const std::string&) {}
void CQuest::Show(const std::string&, const std::string&) {}
void CQuest::GlueOn(const std::string&, const std::string&) {}
// The answer is the text "true" whatever the arguments, so a script that tests it always takes the
// same path.
std::string CQuest::RunEffect(const std::string&, const std::string&, const std::string&) { return "true"; }

/*
 * Forwards the visual's hit tests, playback calls and object visibility to the mesh models in its
 * animator. Each operation gathers the list afresh through GetMeshModels, so no mesh pointer is
 * kept between calls. Commands go to the whole list, yes-or-no questions stop at the first mesh
 * that says yes, and the bounds test and animation name ask the front mesh alone.
 */
#include "scene/max_visual.h"

#include <algorithm>

#include "ambient/dynamic_object.h"

CMaxVisual::CMaxVisual() = default;

CMaxVisual::~CMaxVisual() = default;

// The pointers are borrowed from the animator's model list and keep its order, which decides the
// mesh that counts as first.
std::vector<CDynamicObject*> CMaxVisual::GetMeshModels() const {
    std::vector<CDynamicObject*> meshes;
    CAnimator* animator = GetAnimator();
    if (animator == nullptr) return meshes;
    for (const auto& model : animator->GetModels())
        if (auto* mesh = DynamicCast<CDynamicObject>(model.get())) meshes.push_back(mesh);
    return meshes;
}

bool CMaxVisual::HitTestPrecise(const TPoint& point) {
    for (CDynamicObject* mesh : GetMeshModels())
        if (mesh->HitTest(point, true)) return true;
    return false;
}

bool CMaxVisual::HitTestBounds(const TPoint& point) {
    const std::vector<CDynamicObject*> meshes = GetMeshModels();
    // front() on an empty vector is undefined, so this test must stay before it.
    if (meshes.empty()) return false;
    return meshes.front()->GetObjectBounds(std::string(), true).Contains(point.x, point.y);
}

// With meshes of different lengths, the visual counts as playing until the last one stops.
bool CMaxVisual::IsPlaying() {
    for (CDynamicObject* mesh : GetMeshModels())
        if (mesh->IsPlaying()) return true;
    return false;
}

void CMaxVisual::PlayAnimation(const std::string& name, bool holdEvents) {
    for (CDynamicObject* mesh : GetMeshModels()) mesh->PlayAnimation(name, holdEvents);
}

void CMaxVisual::FinishAnimation() {
    for (CDynamicObject* mesh : GetMeshModels()) mesh->FinishAnimation();
}

bool CMaxVisual::IsLooping() {
    for (CDynamicObject* mesh : GetMeshModels())
        if (mesh->IsLoopingAnimation()) return true;
    return false;
}

void CMaxVisual::StopAfterLoop() {
    for (CDynamicObject* mesh : GetMeshModels()) mesh->StopAfterLoop();
}

std::string CMaxVisual::GetAnimationName() {
    const std::vector<CDynamicObject*> meshes = GetMeshModels();
    return meshes.empty() ? std::string() : meshes.front()->GetAnimationName();
}

void CMaxVisual::SetSpeed(float speed) {
    // 33 / 0 has no whole number of milliseconds.
    if (!(speed > 0.0f)) speed = 1.0f;
    // A tiny speed is held at an hour a frame, which an int keeps.
    const int milliseconds = static_cast<int>(std::min(kFrameMilliseconds / speed, 3600000.0f));
    // The cast drops the fraction: speed 4 gives 8.25 and so 8 ms, speed 0.5 gives 66 ms.
    for (CDynamicObject* mesh : GetMeshModels()) mesh->SetFrameDuration(milliseconds);
}

void CMaxVisual::SetReverse(bool reverse) {
    for (CDynamicObject* mesh : GetMeshModels()) mesh->SetReverse(reverse);
}

void CMaxVisual::SetObjectVisible(const std::string& objectName, bool visible) {
    for (CDynamicObject* mesh : GetMeshModels()) {
        if (visible) mesh->ShowObject(objectName);
        else mesh->HideObject(objectName);
    }
}

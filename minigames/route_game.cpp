/*
 * Runs a puzzle in which a ship sails along paths from node "0" and must have touched all nodes
 * when it reaches node "19". CShipRoute holds the rules on plain indices; the view's nodes_ and
 * paths_ use the same indices, and SyncPieces copies the rule state onto the pictures. A node
 * click asks the rules for a path and starts a CShipEffect, whose end calls OnShipArrived. There
 * the rules decide whether to go on, start over or report the game solved, and in the last case
 * the view's Update locks and completes it.
 */
#include "minigames/route_game.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "minigames/piece_readers.h"
#include "quest/quest.h"
#include "scene/visual.h"

namespace {

constexpr float kShipSpeed = 200.0f;
// Opacity per second, so a full fade takes 0.1 s.
constexpr float kElementFadeSpeed = 10.0f;
const char kStartNode[] = "0";
const char kEndNode[] = "19";

float Distance(const TVec2& a, const TVec2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

CVisual* VisualOf(CBaseEntity* entity) { return entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr; }

}  // namespace

// ---- CShipRoute --------------------------------------------------------------------------------

int CShipRoute::AddNode(const std::string& id) {
    const int found = FindNode(id);
    if (found >= 0) return found;
    // The three lists share one index per node and must grow together.
    nodes_.push_back(id);
    nodeOn_.push_back(false);
    nodeLit_.push_back(false);
    return GetNodeCount() - 1;
}

int CShipRoute::AddPath(const std::string& node1, const std::string& node2) {
    SPath path;
    path.node1 = AddNode(node1);
    path.node2 = AddNode(node2);
    paths_.push_back(path);
    pathOn_.push_back(false);
    return GetPathCount() - 1;
}

int CShipRoute::FindNode(const std::string& id) const {
    const auto found = std::find(nodes_.begin(), nodes_.end(), id);
    return found != nodes_.end() ? static_cast<int>(found - nodes_.begin()) : -1;
}

// Also puts out the highlights, which belong to the former node; HighlightNext has to be called to
// light the new neighbours.
void CShipRoute::SetCurrentNode(int node) {
    std::fill(nodeLit_.begin(), nodeLit_.end(), false);
    current_ = node;
}

void CShipRoute::HighlightNext() {
    for (const SPath& path : paths_) {
        if (!path.Connects(current_)) continue;
        const int other = path.GetOtherEnd(current_);
        if (other >= 0 && !nodeOn_[other]) nodeLit_[other] = true;
    }
}

// Returns the path to sail, or -1 when the node is unknown, current, already visited or not joined
// to the current one. The current node changes here, at the click, while the path and its ends are
// marked as used only on arrival. If two paths join the same nodes, the one added first is taken.
int CShipRoute::Click(int node) {
    if (node < 0 || node >= GetNodeCount() || node == current_ || nodeOn_[node]) return -1;
    for (int path = 0; path < GetPathCount(); ++path) {
        if (paths_[path].Connects(current_) && paths_[path].Connects(node)) {
            SetCurrentNode(node);
            return path;
        }
    }
    return -1;
}

void CShipRoute::FadeInPath(int path) {
    pathOn_[path] = true;
    nodeOn_[paths_[path].node1] = true;
    nodeOn_[paths_[path].node2] = true;
}

// Clears both ends even if another used path shares one of them, which suits Reset, where all
// paths are cleared together.
void CShipRoute::FadeOutPath(int path) {
    pathOn_[path] = false;
    nodeOn_[paths_[path].node2] = false;
    nodeOn_[paths_[path].node1] = false;
}

// The end node never counts as a dead end; arriving there too early is judged by Arrive.
bool CShipRoute::IsStuck() const {
    if (current_ == FindNode(kEndNode)) return false;
    for (const SPath& path : paths_) {
        if (!path.Connects(current_)) continue;
        const int other = path.GetOtherEnd(current_);
        if (other >= 0 && !nodeOn_[other]) return false;
    }
    return true;
}

// The path is marked first because both tests below depend on the visited nodes. Once all nodes
// are visited, any node but the end is a dead end and returns Stuck, so after a sailed path Solved
// is reached only at the end node. Both failures have already reset the rules when this returns,
// so the caller finds the start node as current.
CShipRoute::EArrival CShipRoute::Arrive(int path) {
    if (path >= 0 && path < GetPathCount()) FadeInPath(path);
    EArrival arrival = EArrival::Continue;
    if (IsStuck()) {
        Reset();
        return EArrival::Stuck;
    }
    const int start = FindNode(kStartNode);
    bool allVisited = true;
    for (int node = 0; node < GetNodeCount(); ++node) {
        if (node == start || nodeOn_[node]) continue;
        allVisited = false;
        if (current_ == FindNode(kEndNode)) {
            Reset();
            arrival = EArrival::NotAllNodes;
        }
        break;
    }
    if (allVisited) arrival = EArrival::Solved;
    HighlightNext();
    return arrival;
}

void CShipRoute::Reset() {
    for (int path = 0; path < GetPathCount(); ++path) FadeOutPath(path);
    SetCurrentNode(FindNode(kStartNode));
    HighlightNext();
}

std::vector<CShipRoute::SRoutePoint> CShipRoute::MakeRoute(const TVec2& from, const std::vector<TVec2>& points,
                                                           const TVec2& to) {
    // Keyed by the distance from the start; a point at a distance already taken is dropped.
    std::map<float, TVec2> byDistance;
    // Sorting by distance from the departure node lets one list of points serve both sailing
    // directions; it relies on no point lying farther away than the destination. From (0, 0) to
    // (400, 0) with points (300, 0) and (100, 0), the order is 0, 100, 300, 400, the times at 200
    // units per second are 0, 0.5, 1.5 and 2 s, and the tensions 1, 0.5, 0.5 and 0.
    byDistance.emplace(0.0f, from);
    for (const TVec2& point : points) byDistance.emplace(Distance(from, point), point);
    byDistance.emplace(Distance(from, to), to);
    std::vector<SRoutePoint> route;
    for (const auto& [distance, point] : byDistance) {
        SRoutePoint key;
        key.point = point;
        key.time = route.empty() ? 0.0f : route.back().time + Distance(route.back().point, point) / kShipSpeed;
        route.push_back(key);
    }
    for (std::size_t i = 0; i < route.size(); ++i)
        route[i].tension = i == 0 ? 1.0f : (i + 1 == route.size() ? 0.0f : 0.5f);
    return route;
}

// ---- CGlobeElement -----------------------------------------------------------------------------

CGlobeElement::CGlobeElement(const std::string& id, CGlobeGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view), light_(std::make_unique<TSpriteLight>(0.5f, 0.1f, 0.1f)) {
    saved_ = false;  // rebuilt from the game's own elements
    light_->SetSpeed(0.125f);
    // The overlay shows only while the element is lit.
    light_->SetEnabled(false);
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(light_.get());
    light_->SetPulse(true);
    SetValue("pick", "false");
}

// The light is detached only if the model still holds this element's own, so one set by other code
// stays.
CGlobeElement::~CGlobeElement() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == light_.get())
        sprite->SetLight(nullptr);
}

void CGlobeElement::Update(float seconds) {
    CEntity::Update(seconds);
    light_->Update(seconds);
    // Every element fades with the ship.
    CBaseEntity* ship = game_ != nullptr ? game_->GetShip() : nullptr;
    CAnimator* shipAnimator = ship != nullptr && ship->GetVisual() != nullptr ? ship->GetVisual()->GetAnimator() : nullptr;
    const float shipOpacity = shipAnimator != nullptr ? shipAnimator->GetFloat("entity.trans") : 0.0f;
    // Without a ship or its animator the factor is 0 and the element is invisible. The opacity is
    // applied before it is advanced, so a fade step shows at the next update.
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", opacity_ * shipOpacity);
    if (fadingIn_) opacity_ = std::min(1.0f, opacity_ + seconds * kElementFadeSpeed);
    if (fadingOut_) opacity_ = std::max(0.0f, opacity_ - seconds * kElementFadeSpeed);
}

void CGlobeElement::FadeIn() {
    fadingIn_ = true;
    fadingOut_ = false;
    light_->SetPulse(false);
}

// The direction flag stays set after the fade ends; the clamp in Update then holds the opacity at
// its limit.
void CGlobeElement::FadeOut() {
    fadingIn_ = false;
    fadingOut_ = true;
}

void CGlobeElement::SetLit(bool on) {
    lit_ = on;
    light_->SetPulse(on);
    light_->SetEnabled(on);
}

// ---- CGlobeNode --------------------------------------------------------------------------------

CGlobeNode::CGlobeNode(const std::string& nodeId, CGlobeGameView* view, std::unique_ptr<CVisual> visual)
    : CGlobeElement(CGlobeGameView::kNodePrefix + nodeId, view, std::move(visual)), nodeId_(nodeId) {}

bool CGlobeNode::Click(const TPoint& point) {
    if (!HitTest(point)) return false;
    if (game_ != nullptr) game_->OnNodeClick(this);
    return true;
}

TVec2 CGlobeNode::GetPosition() const {
    CVisual* visual = GetCVisual();
    return visual != nullptr ? visual->GetPosition() : TVec2();
}

// ---- CShipEffect -------------------------------------------------------------------------------

CShipEffect::CShipEffect(CGlobeGameView* view, int path, const std::vector<CShipRoute::SRoutePoint>& route)
    : view_(view), path_(path) {
    for (const auto& key : route) route_.AddKey(key.time, key.point, key.tension);
}

void CShipEffect::Update(float seconds) {
    const float end = route_.GetEndTime();
    time_ = std::min(time_ + seconds, end);
    // The ship is placed before OnFinish because a failed arrival moves it back to the start node,
    // and that position has to be the last one written.
    if (CVisual* ship = VisualOf(view_ != nullptr ? view_->GetShip() : nullptr)) ship->SetVector("entity.pos", route_.Evaluate(time_));
    if (time_ >= end && !IsFinished()) OnFinish();
}

void CShipEffect::OnFinish() {
    // A flush of the view's effects calls it again on an effect that has ended.
    if (IsFinished()) return;
    // Set before the view is told, so a repeated call during the arrival returns at the guard
    // above.
    SetFinished(true);
    if (view_ != nullptr) view_->OnShipArrived(path_);
}

// ---- CGlobeGameView ----------------------------------------------------------------------------

CGlobeGameView::CGlobeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("GLOBEGAMEVIEW");
    LoadChildren(definition);
    if (rules_.FindNode(kStartNode) < 0) MarkMalformed("no PATH names the start node \"0\"");
    if (rules_.FindNode(kEndNode) < 0) MarkMalformed("no PATH names the end node \"19\"");
    // No neighbour is highlighted yet; Init does that, starting from the current node set here.
    rules_.SetCurrentNode(rules_.FindNode(kStartNode));
    SyncPieces();
    ship_ = FindEntity("ship");
    RequireEntity("ship", "the ship");
    if (CVisual* ship = VisualOf(ship_)) {
        const TVec2 size = ship->GetSize();
        // The ship's reference point is half its width across and 20 short of its full height,
        // (50, 60) for a 100 x 80 picture, and this point is what "entity.pos" puts on a node.
        if (auto* entity = DynamicCast<CEntity>(ship_)) entity->SetCenter(size.x / 2.0f, size.y - 20.0f);
        if (CGlobeNode* node = GetCurrentNode()) ship->SetVector("entity.pos", node->GetPosition());
        if (IsComplete() && ship->GetAnimator() != nullptr) ship->GetAnimator()->FastForward();
    }
    AddSound(kSoundGo, "mi_korabliki_go");
    AddSound(kSoundReset, "mi_korabliki_mouse_klick");
}

CGlobeGameView::~CGlobeGameView() = default;

// Creates a node's piece the first time a path names it and returns the same piece afterwards. The
// piece list and the rules are extended together, which keeps their indices equal.
CGlobeNode* CGlobeGameView::NodePiece(const std::string& id) {
    const int known = rules_.FindNode(id);
    if (known >= 0 && known < static_cast<int>(nodes_.size())) return nodes_[known];
    // The start and the end node show the picture of node "1".
    const bool start = id == kStartNode;
    const bool end = id == kEndNode;
    std::unique_ptr<CVisual> owned = MakeLayerVisual(std::string(kNodePrefix) + (start || end ? "1" : id));
    CVisual* visual = owned.get();
    auto node = std::make_unique<CGlobeNode>(id, this, std::move(owned));
    node->Update(0.0f);
    if (start || end) {
        // With node "1" at (300, 200), the start node stands at (175, 300) and the end node at
        // (752, 285).
        const TVec2 shift = start ? TVec2(-125.0f, 100.0f) : TVec2(452.0f, 85.0f);
        const TVec2 position = visual->GetPosition() + shift;
        visual->SetPos(static_cast<int>(position.x), static_cast<int>(position.y));
    }
    // The start node is never drawn.
    if (start) node->SetValue("draw", "false");
    CGlobeNode* piece = node.get();
    AddEntity(std::move(node));
    nodes_.push_back(piece);
    rules_.AddNode(id);
    return piece;
}

bool CGlobeGameView::LoadElement(TXmlNode& element) {
    if (!element.IsName("PATH")) return false;
    const std::string id = element.GetAttribute("id");
    auto path = std::make_unique<CGlobePath>(id, this, MakeLayerVisual(kPathPrefix + id));
    const std::string end1 = element.GetAttribute("node1");
    const std::string end2 = element.GetAttribute("node2");
    // A path without two different ends still becomes an entity, but enters neither paths_ nor the
    // rules, so the path indices of both stay aligned.
    if (end1.empty() || end2.empty() || end1 == end2) {
        MarkMalformed("path \"" + id + "\" does not join two nodes");
        AddEntity(std::move(path));
        return true;
    }
    path->node1 = NodePiece(end1);
    path->node2 = NodePiece(end2);
    rules_.AddPath(end1, end2);
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (!child->IsName("POINT")) continue;
        path->points.emplace_back(static_cast<float>(static_cast<int>(StringToFloat(child->GetAttribute("x")))),
                                  static_cast<float>(static_cast<int>(StringToFloat(child->GetAttribute("y")))));
    }
    paths_.push_back(path.get());
    AddEntity(std::move(path));
    return true;
}

CGlobeNode* CGlobeGameView::FindNode(const std::string& id) const {
    const int node = rules_.FindNode(id);
    return node >= 0 && node < static_cast<int>(nodes_.size()) ? nodes_[node] : nullptr;
}

CGlobeNode* CGlobeGameView::GetCurrentNode() const {
    const int node = rules_.GetCurrent();
    return node >= 0 && node < static_cast<int>(nodes_.size()) ? nodes_[node] : nullptr;
}

// Calls a piece only where its state differs from the rules, so a repeated sync restarts nothing.
// Call it after each change to rules_, or the pictures keep showing the old state.
void CGlobeGameView::SyncPieces() {
    for (int node = 0; node < static_cast<int>(nodes_.size()); ++node) {
        CGlobeNode* piece = nodes_[node];
        if (rules_.IsNodeOn(node) && !piece->IsOn()) piece->FadeIn();
        if (!rules_.IsNodeOn(node) && piece->IsOn()) piece->FadeOut();
    }
    for (int path = 0; path < static_cast<int>(paths_.size()); ++path) {
        CGlobePath* piece = paths_[path];
        if (rules_.IsPathOn(path) && !piece->IsOn()) piece->FadeIn();
        if (!rules_.IsPathOn(path) && piece->IsOn()) piece->FadeOut();
    }
    for (int node = 0; node < static_cast<int>(nodes_.size()); ++node)
        if (nodes_[node]->IsLit() != rules_.IsNodeLit(node)) nodes_[node]->SetLit(rules_.IsNodeLit(node));
}

void CGlobeGameView::OnOpen() {
    CMiniGame::OnOpen();
    Unlock();
}

void CGlobeGameView::Init() {
    CMiniGame::Init();
    rules_.HighlightNext();
    SyncPieces();
}

void CGlobeGameView::OnNodeClick(CGlobeNode* node) {
    // Completion is tested besides the lock because OnOpen unlocks the view each time. The moving_
    // test keeps a second voyage from starting before the rules have judged the first.
    if (IsLocked() || solved_ || moving_ || !IsInitialized() || IsComplete() || node == nullptr) return;
    // Must be read before rules_.Click, which already makes the clicked node the current one.
    CGlobeNode* from = GetCurrentNode();
    const int path = rules_.Click(rules_.FindNode(node->GetNodeId()));
    if (path < 0 || from == nullptr) return;
    CGlobePath* piece = paths_[path];
    CGlobeNode* to = piece->node1 == from ? piece->node2 : piece->node1;
    AddEffect(std::make_unique<CShipEffect>(this, path, CShipRoute::MakeRoute(from->GetPosition(), piece->points, to->GetPosition())),
              true);
    moving_ = true;
    PlaySound(kSoundGo, 0);
    SyncPieces();
}

// On a failure the rules are back at the start when Arrive returns, so Reset just has to play the
// sound and move the ship, and the final sync fades out the used nodes and paths. A solved board
// only sets a flag, which Update turns into the completion.
void CGlobeGameView::OnShipArrived(int path) {
    moving_ = false;
    const CShipRoute::EArrival arrival = rules_.Arrive(path);
    if (arrival == CShipRoute::EArrival::Stuck || arrival == CShipRoute::EArrival::NotAllNodes) {
        if (quest_ != nullptr) quest_->QuestTalk(arrival == CShipRoute::EArrival::Stuck ? "No_way_forward" : "Not_all_nodes_used", "");
        Reset();
    } else if (arrival == CShipRoute::EArrival::Solved) {
        solved_ = true;
    }
    SyncPieces();
}

void CGlobeGameView::Reset() {
    PlaySound(kSoundReset, 0);
    // The current node is the start node here, provided the rules were reset first.
    CGlobeNode* start = GetCurrentNode();
    if (CVisual* ship = VisualOf(ship_); ship != nullptr && start != nullptr) ship->SetVector("entity.pos", start->GetPosition());
}

void CGlobeGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (solved_) {
        SetLocked();
        // Cleared before Complete, so the game completes once per solved voyage.
        solved_ = false;
        Complete();
    }
}

bool CGlobeGameView::OnMouseDown(const TPoint& point) {
    const bool handled = CMiniGame::OnMouseDown(point);
    // While the game can be played each click is swallowed, even one that hit no piece; otherwise
    // the framework's answer is passed on.
    return !IsInitialized() || IsLocked() ? handled : true;
}

bool CGlobeGameView::OnMouseMove(const TPoint& point) { return CMiniGame::OnMouseMove(point); }

// The ship-route mini-game ("GLOBEGAMEVIEW"): nodes of a chart joined by paths; a ship starts at
// node "0" and sails along a path to a neighbouring node the player clicks. A node is visited
// only once; the route must end at node "19" after every other node has been visited. Arriving
// at "19" too early, or at a node with no unvisited neighbour, shows a message and puts the ship
// back at the start.
//
// CShipRoute: the rules alone, on node and path numbers: which nodes and paths are on (visited,
// sailed), the current node, the nodes that pulse, a click, an arrival and the reset; and the
// points of a voyage along a path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CShipRoute {
public:
    enum class EArrival { Continue, Stuck, NotAllNodes, Solved };
    struct SPath {
        int node1 = -1;
        int node2 = -1;
        bool Connects(int node) const { return node == node1 || node == node2; }
        int GetOtherEnd(int node) const { return node == node1 ? node2 : (node == node2 ? node1 : -1); }
    };
    struct SRoutePoint {
        float time = 0.0f;
        TVec2 point;
        float tension = 0.5f;
    };

    // The node of that id, created when it is new; its number.
    int AddNode(const std::string& id);
    // A path between two nodes (created when new); its number.
    int AddPath(const std::string& node1, const std::string& node2);
    // The node's number, or -1.
    int FindNode(const std::string& id) const;
    int GetNodeCount() const { return static_cast<int>(nodes_.size()); }
    int GetPathCount() const { return static_cast<int>(paths_.size()); }
    const std::string& GetNodeId(int node) const { return nodes_[node]; }
    const SPath& GetPath(int path) const { return paths_[path]; }

    bool IsNodeOn(int node) const { return nodeOn_[node]; }
    bool IsPathOn(int path) const { return pathOn_[path]; }
    bool IsNodeLit(int node) const { return nodeLit_[node]; }
    int GetCurrent() const { return current_; }

    // Every node goes dark; the node becomes the current one.
    void SetCurrentNode(int node);
    // The unvisited ends of the paths from the current node pulse.
    void HighlightNext();
    // A click on a node: the first path (in order) joining the current node and the clicked one,
    // which becomes the current node; -1 (and nothing changes) for the current node, a visited
    // node or one no path joins to the current node.
    int Click(int node);
    // The ship arrived along the path: the path and its ends are on; then a dead end (no
    // unvisited neighbour, away from "19") or an arrival at "19" with a node other than "0"
    // unvisited resets the route; every node visited at "19" solves it. The next nodes pulse.
    EArrival Arrive(int path);
    // Every path and its ends off, the ship back at node "0", its neighbours pulsing.
    void Reset();
    bool IsStuck() const;

    // The route of a voyage from a point to a point through the way points, in order of their
    // distance from the start; a point at a distance already taken is left out. Times at 200
    // pixels per second; tension 1 for the first point, 0 for the last, 0.5 between.
    static std::vector<SRoutePoint> MakeRoute(const TVec2& from, const std::vector<TVec2>& points, const TVec2& to);

private:
    void FadeInPath(int path);
    void FadeOutPath(int path);

    std::vector<std::string> nodes_;
    std::vector<bool> nodeOn_;
    std::vector<bool> nodeLit_;
    std::vector<SPath> paths_;
    std::vector<bool> pathOn_;
    int current_ = -1;
};

class CGlobeGameView;
class TSpriteLight;

// A node or a path of the chart: it fades in and out with the ship, and pulses while lit.
class CGlobeElement : public CMiniGameEntity {
    ENGINE_TYPE(CGlobeElement, CMiniGameEntity)
    CGlobeElement(const std::string& id, CGlobeGameView* view, std::unique_ptr<CVisual> visual);
    ~CGlobeElement() override;

    void Update(float seconds) override;
    virtual void FadeIn();
    virtual void FadeOut();
    void SetLit(bool on);
    bool IsLit() const { return lit_; }
    // Fading in, or fully shown and not fading out.
    bool IsOn() const { return fadingIn_ || (opacity_ == 1.0f && !fadingOut_); }
    float GetOpacity() const { return opacity_; }
    const TSpriteLight& GetLight() const { return *light_; }

protected:
    CGlobeGameView* game_;

private:
    std::unique_ptr<TSpriteLight> light_;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    float opacity_ = 0.0f;
    bool lit_ = false;
};

class CGlobeNode : public CGlobeElement {
    ENGINE_TYPE(CGlobeNode, CGlobeElement)
    CGlobeNode(const std::string& nodeId, CGlobeGameView* view, std::unique_ptr<CVisual> visual);
    bool Click(const TPoint& point) override;
    const std::string& GetNodeId() const { return nodeId_; }
    TVec2 GetPosition() const;

private:
    std::string nodeId_;
};

class CGlobePath : public CGlobeElement {
    ENGINE_TYPE(CGlobePath, CGlobeElement)
    CGlobePath(const std::string& id, CGlobeGameView* view, std::unique_ptr<CVisual> visual)
        : CGlobeElement(id, view, std::move(visual)) {}

    CGlobeNode* node1 = nullptr;
    CGlobeNode* node2 = nullptr;
    std::vector<TVec2> points;
};

// A voyage of the ship along a path; at its end the view hears of the arrival.
class CShipEffect : public CBaseEffect {
    ENGINE_TYPE(CShipEffect, CBaseEffect)
    CShipEffect(CGlobeGameView* view, int path, const std::vector<CShipRoute::SRoutePoint>& route);
    void Update(float seconds) override;
    void OnFinish() override;
    const TSplineFunc<TVec2>& GetRoute() const { return route_; }

private:
    CGlobeGameView* view_;
    int path_;
    TSplineFunc<TVec2> route_;
    float time_ = 0.0f;
};

class CGlobeGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CGlobeGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CGlobeGameView::TypeId || CMiniGame::IsKindOf(id); }

    CGlobeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CGlobeGameView() override;

    void Update(float seconds) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    // Opened again, the game takes its lock back (a malformed one stays locked).
    void OnOpen() override;
    void Init() override;

    void OnNodeClick(CGlobeNode* node);
    void OnShipArrived(int path);

    const CShipRoute& GetRules() const { return rules_; }
    bool IsMoving() const { return moving_; }
    CGlobeNode* FindNode(const std::string& id) const;
    CGlobeNode* GetCurrentNode() const;
    CBaseEntity* GetShip() const { return ship_; }
    CGlobePath* GetPathPiece(int path) const { return paths_[path]; }

    static constexpr const char* kNodePrefix = "32_yacht_mg_state_light_";
    static constexpr const char* kPathPrefix = "32_yacht_mg_state_pyt_";
    enum { kSoundGo, kSoundReset };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    CGlobeNode* NodePiece(const std::string& id);
    // The pieces follow the rules: fades for what went on or off, the pulse of the lit nodes.
    void SyncPieces();
    void Reset();

    CShipRoute rules_;
    bool solved_ = false;
    bool moving_ = false;
    // Node pieces in the rules' node order, path pieces in the rules' path order.
    std::vector<CGlobeNode*> nodes_;
    std::vector<CGlobePath*> paths_;
    CBaseEntity* ship_ = nullptr;
};

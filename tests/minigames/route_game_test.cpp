// The ship-route game: its rules as a table of routes and their arrivals, the points of a
// voyage, and the game played through the platform's input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minigames/route_game.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using EArrival = CShipRoute::EArrival;

// The chart of tests/data/minigames/route/quest.xml.
CShipRoute Chart() {
    CShipRoute route;
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"0", "1"}, {"1", "2"}, {"2", "3"}, {"3", "4"}, {"4", "19"}, {"19", "2"}, {"3", "5"}, {"5", "4"}})
        route.AddPath(a, b);
    route.SetCurrentNode(route.FindNode("0"));
    route.HighlightNext();
    return route;
}

TEST(ShipRouteRules, RoutesAndTheirArrivals) {
    struct SCase {
        std::string name;
        std::vector<std::string> route;
        EArrival last;
    };
    const std::vector<SCase> cases = {
        {"every node, ending at 19", {"1", "2", "3", "5", "4", "19"}, EArrival::Solved},
        {"19 too early", {"1", "2", "19"}, EArrival::NotAllNodes},
        {"a dead end", {"1", "2", "3", "4", "5"}, EArrival::Stuck},
    };
    for (const SCase& c : cases) {
        CShipRoute route = Chart();
        EArrival arrival = EArrival::Continue;
        for (std::size_t i = 0; i < c.route.size(); ++i) {
            const int path = route.Click(route.FindNode(c.route[i]));
            ASSERT_GE(path, 0) << c.name << " step " << i;
            EXPECT_EQ(route.GetNodeId(route.GetCurrent()), c.route[i]);
            arrival = route.Arrive(path);
            if (i + 1 < c.route.size()) {
                EXPECT_EQ(arrival, EArrival::Continue) << c.name << " step " << i;
            }
        }
        EXPECT_EQ(arrival, c.last) << c.name;
        if (c.last != EArrival::Solved) {
            // Back at the start: nothing is on, the start's neighbour pulses.
            EXPECT_EQ(route.GetNodeId(route.GetCurrent()), "0") << c.name;
            for (int node = 0; node < route.GetNodeCount(); ++node) EXPECT_FALSE(route.IsNodeOn(node)) << c.name;
            for (int path = 0; path < route.GetPathCount(); ++path) EXPECT_FALSE(route.IsPathOn(path)) << c.name;
            EXPECT_TRUE(route.IsNodeLit(route.FindNode("1")));
            EXPECT_FALSE(route.IsNodeLit(route.FindNode("2")));
        }
    }
}

TEST(ShipRouteRules, ClicksThatDoNotSail) {
    CShipRoute route = Chart();
    EXPECT_EQ(route.Click(route.FindNode("2")), -1);   // no path from the current node
    EXPECT_EQ(route.Click(route.FindNode("0")), -1);   // the current node
    EXPECT_EQ(route.Click(-1), -1);
    const int path = route.Click(route.FindNode("1"));
    EXPECT_EQ(path, 0);
    route.Arrive(path);
    // Node 0 is visited after the first voyage: the ship never returns to it.
    EXPECT_TRUE(route.IsNodeOn(route.FindNode("0")));
    EXPECT_EQ(route.Click(route.FindNode("0")), -1);
    EXPECT_TRUE(route.IsNodeLit(route.FindNode("2")));
    EXPECT_FALSE(route.IsNodeLit(route.FindNode("0")));
}

TEST(ShipRouteRules, AVoyageTakesItsWayPointsInOrderOfDistanceAt200PixelsASecond) {
    // From (0, 0) to (400, 0): the way points out of order, one at a distance already taken.
    const auto route = CShipRoute::MakeRoute(TVec2(0, 0), {TVec2(300, 0), TVec2(100, 0), TVec2(0, 100)}, TVec2(400, 0));
    ASSERT_EQ(route.size(), 4u);
    const float times[] = {0.0f, 0.5f, 1.5f, 2.0f};
    const float xs[] = {0.0f, 100.0f, 300.0f, 400.0f};
    const float tensions[] = {1.0f, 0.5f, 0.5f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(route[i].time, times[i]) << i;
        EXPECT_FLOAT_EQ(route[i].point.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(route[i].tension, tensions[i]) << i;
    }
}

class RouteGamePlayTest : public MemoryGamesPlayTest {
protected:
    CGlobeGameView* Start(const std::string& text = "") {
        WriteLocation("route", "chart", text);
        StartGame(1);
        return Game<CGlobeGameView>("chart");
    }
    static TVec2 ShipAt(CGlobeGameView* game) {
        auto* visual = DynamicCast<CVisual>(game->GetShip()->GetVisual());
        return visual != nullptr ? visual->GetVector("entity.pos") : TVec2();
    }
    // A click on the node, then the frames of the voyage (at most 4 s).
    void SailTo(CGlobeGameView* game, const std::string& node) {
        Click(game->FindNode(node)->GetPosition());
        for (int i = 0; i < 40 && game->IsMoving(); ++i) Frames(1);
    }
};

TEST_F(RouteGamePlayTest, PlayedToItsSolutionThroughTheInputPath) {
    CGlobeGameView* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    ASSERT_TRUE(game->IsInitialized());
    // The start node lies off its picture and is not drawn; the ship stands on it.
    EXPECT_EQ(game->FindNode("0")->GetPosition().x, 208.0f - 125.0f);
    EXPECT_EQ(game->FindNode("19")->GetPosition().x, 208.0f + 452.0f);
    EXPECT_EQ(game->FindNode("0")->GetValue("draw"), "false");
    EXPECT_EQ(ShipAt(game).x, game->FindNode("0")->GetPosition().x);
    EXPECT_TRUE(game->FindNode("1")->IsLit());

    Click(game->FindNode("1")->GetPosition());
    EXPECT_TRUE(game->IsMoving());
    // A click on a neighbour while the ship sails is ignored.
    Click(game->FindNode("2")->GetPosition());
    for (int i = 0; i < 40 && game->IsMoving(); ++i) Frames(1);
    EXPECT_EQ(game->GetCurrentNode(), game->FindNode("1"));
    EXPECT_EQ(ShipAt(game).x, game->FindNode("1")->GetPosition().x);
    Frames(2);
    EXPECT_TRUE(game->GetPathPiece(0)->IsOn());
    EXPECT_EQ(game->GetPathPiece(0)->GetOpacity(), 1.0f);

    for (const char* node : {"2", "3", "5", "4", "19"}) SailTo(game, node);
    EXPECT_TRUE(game->IsLocked());
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
    // Opened again, the finished game takes its lock back.
    game->OnOpen();
    EXPECT_FALSE(game->IsLocked());
    EXPECT_TRUE(game->IsComplete());
}

TEST_F(RouteGamePlayTest, ADeadEndPutsTheShipBackAtTheStart) {
    CGlobeGameView* game = Start();
    ASSERT_NE(game, nullptr);
    for (const char* node : {"1", "2", "3", "4", "5"}) SailTo(game, node);
    EXPECT_EQ(game->GetCurrentNode(), game->FindNode("0"));
    EXPECT_EQ(ShipAt(game).x, game->FindNode("0")->GetPosition().x);
    EXPECT_FALSE(game->FindNode("3")->IsOn());
    EXPECT_TRUE(game->FindNode("1")->IsLit());
    EXPECT_FALSE(game->IsLocked());
    // The way back is open again.
    SailTo(game, "1");
    EXPECT_EQ(game->GetCurrentNode(), game->FindNode("1"));
}

TEST_F(RouteGamePlayTest, AChartWithoutItsEndNodeIsReportedAndCanOnlyBeSkipped) {
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/route/quest.xml"));
    for (const char* gone : {"<PATH id=\"f\" node1=\"19\" node2=\"2\"/>"}) text.replace(text.find(gone), std::string(gone).size(), "");
    text.replace(text.find("node2=\"19\""), std::string("node2=\"19\"").size(), "node2=\"1\"");
    CGlobeGameView* game = Start(text);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_NE(ErrorLog().find("Mini-game view chart: no PATH names the end node \"19\""), std::string::npos) << ErrorLog();
    Click(game->FindNode("1")->GetPosition());
    EXPECT_FALSE(game->IsMoving());
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    game->OnOpen();
    EXPECT_TRUE(game->IsLocked());
}

}  // namespace

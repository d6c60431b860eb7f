// A game view left midway is saved with the player's profile and built again from its own
// elements when the game starts again: the same pieces, each once, and a game that can be played
// (a restart builds the board anew, as construction does).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "minigames/mini_game.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

struct SRestartCase {
    const char* game;  // the fixture folder under tests/data/minigames
    const char* view;
};

std::ostream& operator<<(std::ostream& out, const SRestartCase& c) { return out << c.game; }

class GameRestartTest : public MemoryGamesPlayTest, public testing::WithParamInterface<SRestartCase> {
protected:
    // The names of the view's entities, each with how often it stands in the list.
    std::map<std::string, int> Pieces() const {
        std::map<std::string, int> names;
        if (IView* view = quest_->FindView(GetParam().view))
            for (const auto& entity : view->GetEntities()) ++names[entity->GetName()];
        return names;
    }
};

TEST_P(GameRestartTest, IsBuiltAgainFromItsElements) {
    WriteLocation(GetParam().game, GetParam().view);
    StartGame(3);
    auto* game = Game<CMiniGame>(GetParam().view);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed()) << ErrorLog();
    const std::map<std::string, int> first = Pieces();
    Frames(10);
    QuitGame();

    StartGame(4);
    game = Game<CMiniGame>(GetParam().view);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_EQ(Pieces(), first);
}

INSTANTIATE_TEST_SUITE_P(Games, GameRestartTest,
                         testing::Values(SRestartCase{"crystal", "crystals"}, SRestartCase{"sequence", "dragon"},
                                         SRestartCase{"route", "chart"}, SRestartCase{"masks", "masks"},
                                         SRestartCase{"spider", "spider"}, SRestartCase{"stones", "stones"},
                                         SRestartCase{"lamps", "basement"}, SRestartCase{"pipes", "pipes"},
                                         SRestartCase{"rings", "pond"}, SRestartCase{"laser", "toys"},
                                         SRestartCase{"labyrinth", "maze"}, SRestartCase{"skulls", "skulls"},
                                         SRestartCase{"warriors", "war"}));

}  // namespace

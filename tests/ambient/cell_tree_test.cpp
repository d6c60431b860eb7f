// The swaying cell tree and its leaves on the real device: the rows' sway weights, a new
// strength at each full swing (once, however far one step goes), leaves bound to their nearest
// grid point and carried along with the tree's phase, FRONT ordering, no movement without
// "ampl", for dt 0, or without rows.
#include "ambient/cell_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ambient/sprite_leaf.h"
#include "animation/anim_function.h"
#include "media/cell_sprite.h"
#include "tests/animation/sprite_model_fixture.h"
#include "tests/support/test_environment.h"

namespace {

class CellTreeTest : public SpriteModelTest {
protected:
    void SetUp() override {
        SpriteModelTest::SetUp();
        WriteSolidPng("assets/images/effects/tree.png", 40, 40, kWhite);
        WriteSolidPng("assets/images/effects/leaf.png", 6, 6, kRed);
        Write("assets/tree.xml", testing_support::ReadFile(testing_support::TestDataPath("ambient/tree.xml")));
        std::srand(21);
        firstStrength_ = RandomFloat(6.0f, 12.0f);
        std::srand(21);
        animator_.LoadFromFile("tree.xml", false);
        tree_ = DynamicCast<CCellTree>(animator_.GetModel("tree"));
        leafA_ = DynamicCast<CSpriteLeaf>(animator_.GetModel("leafA"));
        leafB_ = DynamicCast<CSpriteLeaf>(animator_.GetModel("leafB"));
        ASSERT_TRUE(tree_ && leafA_ && leafB_);
    }

    // The sideways displacement of every point of row i.
    std::vector<float> RowShifts(const CCellTree& tree) {
        std::vector<float> shifts;
        TSpriteCell** points = tree.GetPoints();
        for (int i = 0; i <= 2; ++i) {
            const float shift = points[i][0].position.x - points[i][0].restPosition.x;
            for (int j = 1; j <= 2; ++j) EXPECT_NEAR(points[i][j].position.x - points[i][j].restPosition.x, shift, 1e-4f);
            EXPECT_FLOAT_EQ(points[i][0].position.y, points[i][0].restPosition.y);
            shifts.push_back(shift);
        }
        return shifts;
    }

    float firstStrength_ = 0.0f;
    CCellTree* tree_ = nullptr;
    CSpriteLeaf* leafA_ = nullptr;
    CSpriteLeaf* leafB_ = nullptr;
};

}  // namespace

TEST_F(CellTreeTest, RowsSwayByTheSquaredWeightAndLeavesFollowTheirPoint) {
    EXPECT_FLOAT_EQ(tree_->GetAmplitude(), firstStrength_);
    // Two LEAF children resolved; the one that names nothing was skipped. FRONT moved leafA last.
    ASSERT_EQ(tree_->GetBindings().size(), 2u);
    std::vector<std::string> order;
    for (const auto& model : animator_.GetModels()) order.push_back(model->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"leafB", "tree", "leafA", "still", "flat"}));
    // leafA at the top-right grid point (220, 180), leafB one pixel off the middle-left one.
    TSpriteCell** points = tree_->GetPoints();
    EXPECT_EQ(tree_->GetBindings()[0]->point, &points[0][2]);
    EXPECT_EQ(tree_->GetBindings()[1]->point, &points[1][0]);

    animator_.Update(0.25f);  // phase 0.5: a sway to the left, at full strength
    const float s = -firstStrength_ * std::sin(0.5f);
    const auto shifts = RowShifts(*tree_);
    EXPECT_NEAR(shifts[0], s, 1e-4f);
    EXPECT_NEAR(shifts[1], s / 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(shifts[2], 0.0f);
    EXPECT_NEAR(leafA_->GetPos().GetValue().x, 220.0f + s, 1e-3f);
    EXPECT_FLOAT_EQ(leafA_->GetPos().GetValue().y, 180.0f);
    EXPECT_NEAR(leafB_->GetPos().GetValue().x, 181.0f + s / 4.0f, 1e-3f);
    // leafA got the phase and, updated after the tree, rocks by pi sin(phase) / 180.
    EXPECT_FLOAT_EQ(leafA_->GetPhase().Get(), 0.5f);
    EXPECT_NEAR(leafA_->GetAngle().Get(), 3.14159265f * std::sin(0.5f) / 180.0f, 1e-6f);
    EXPECT_FLOAT_EQ(leafB_->GetPhase().Get(), 0.0f);

    // A sway to the right is two thirds as wide: phase 0.5 + pi.
    animator_.Update(3.14159265f / 2.0f);
    EXPECT_NEAR(RowShifts(*tree_)[0], firstStrength_ * std::sin(0.5f) / 1.5f, 1e-3f);

    // The tree's top right corner and the leaf in front of it are drawn where they swayed to.
    const auto pixels = Drawn([&] { animator_.Render(); });
    const float dx = RowShifts(*tree_)[0];
    EXPECT_EQ(Pixel(pixels, static_cast<int>(std::lround(220 + dx)), 180), kRed);
    EXPECT_EQ(Pixel(pixels, 200, 210), kWhite);
    EXPECT_EQ(Pixel(pixels, 200, 225), kBlack);
}

TEST_F(CellTreeTest, ANewStrengthIsDrawnOncePerFullSwing) {
    animator_.Update(1.0f);  // phase 2
    const float kept = tree_->GetAmplitude();
    EXPECT_FLOAT_EQ(kept, firstStrength_);
    // The next draw is the one after this update passes 2 pi, however many multiples it passes.
    const unsigned next = 99;
    std::srand(next);
    const float expected = RandomFloat(0.0f, 12.0f);
    std::srand(next);
    animator_.Update(10.0f);  // phase 22: past 2 pi, 4 pi and 6 pi in one step
    EXPECT_FLOAT_EQ(tree_->GetAmplitude(), expected);
    EXPECT_FLOAT_EQ(tree_->GetPhase(), 22.0f);
    const int afterDraw = std::rand();
    // Exactly one draw per tree: this one, then the still tree that swung past in the same update.
    std::srand(next);
    RandomFloat(0.0f, 12.0f);
    RandomFloat(0.0f, 0.0f);
    EXPECT_EQ(afterDraw, std::rand());
}

TEST_F(CellTreeTest, NothingMovesWithoutAmplitudeForDtZeroOrWithoutRows) {
    auto* still = DynamicCast<CCellTree>(animator_.GetModel("still"));
    auto* flat = DynamicCast<CCellTree>(animator_.GetModel("flat"));
    ASSERT_TRUE(still && flat);
    animator_.Update(0.0f);
    EXPECT_FLOAT_EQ(tree_->GetPhase(), 0.0f);
    EXPECT_EQ(RowShifts(*tree_), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // Drawn in place although no update has moved it yet.
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 190, 215), kWhite);
    EXPECT_EQ(Pixel(pixels, 10, 10), kBlack);

    animator_.Update(0.7f);
    EXPECT_FLOAT_EQ(still->GetMaxAmplitude(), 0.0f);
    EXPECT_EQ(RowShifts(*still), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // A grid of no rows is refused by the sprite: the tree has no points and stays as it is.
    EXPECT_EQ(flat->GetPoints(), nullptr);
    EXPECT_FLOAT_EQ(flat->GetPhase(), 0.0f);
}

TEST_F(CellTreeTest, ANewGridBindsTheLeavesAgainWhereTheyStand) {
    animator_.Update(0.25f);
    const TVec2 before = leafA_->GetPos().GetValue();
    tree_->ReadCellsMap({{"cells_x", "4"}});  // ignored: the tree's grid comes from its element
    tree_->Rebuild();
    ASSERT_EQ(tree_->GetBindings().size(), 2u);
    EXPECT_NE(tree_->GetBindings()[0]->point, nullptr);
    EXPECT_FLOAT_EQ(leafA_->GetPos().GetValue().x, before.x);
    animator_.Update(0.25f);  // moves with the new grid without reading the old one
    EXPECT_NE(leafA_->GetPos().GetValue().x, before.x);
}

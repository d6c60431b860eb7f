#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "minigames/laser_game.h"
#include "scene/visual.h"
#include "tests/minigames/board_fixture.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kBlue = 0xFF0000FFu;
constexpr DWORD kYellow = 0xFFFFFF00u;
constexpr DWORD kWhite = 0xFFFFFFFFu;
constexpr DWORD kGreen = 0xFF00FF00u;

class LaserGameTest : public BoardTest {
public:
    // The folder's quest (or the given text) over a sheet of solid bands: emitters red, mirrors
    // blue, collectors yellow, the glow white and the beam green.
    void Load(const std::string& questText = "") {
        const std::string data = "minigames/laser/";
        Write(std::string(kScenes) + "loc.xml", testing_support::ReadFile(testing_support::TestDataPath(data + "loc.xml")));
        Write(std::string(kScenes) + "quest.xml",
              questText.empty() ? testing_support::ReadFile(testing_support::TestDataPath(data + "quest.xml")) : questText);
        for (const char* file : {"batch.xml", "layers.xml"})
            Write(std::string(kScenes) + "toys/" + file, testing_support::ReadFile(testing_support::TestDataPath(data + file)));
        const DWORD bands[] = {kRed, kBlue, kYellow, kWhite, kGreen};
        Pixels rgba;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) {
                const DWORD c = bands[x / 40];
                rgba.insert(rgba.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                         static_cast<unsigned char>(c), 255});
            }
        Write(std::string(kScenes) + "toys/picture.png", EncodePng(rgba, 200, 40));
        LoadQuest();
        ShowTopWindow(quest_.get());
        game_ = DynamicCast<CMiniGame>(quest_->FindView("toys"));
        view_ = DynamicCast<CLaserGameView>(game_);
        // The view's opening passes before play starts.
        Frames(2, 0.25f);
    }

    template <typename T>
    T* Piece(const std::string& id) const {
        return DynamicCast<T>(view_->FindEntity(id));
    }
    // The view drawn alone in screen pixels over black.
    std::vector<DWORD> Drawn() {
        // A frame of no time first: the animators show what their last step computed.
        Frames(1, 0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        device_->BeginScene();
        SetPixelTransforms();
        view_->Draw();
        device_->EndScene();
        return TargetPixels();
    }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }
    static TVec2 P1(const CLaserLine& beam, std::size_t segment) {
        return beam.GetSegment(segment)->GetVector("line" + std::to_string(segment) + ".p1");
    }
    static TVec2 P2(const CLaserLine& beam, std::size_t segment) {
        return beam.GetSegment(segment)->GetVector("line" + std::to_string(segment) + ".p2");
    }
    // Where the segment's line is to end: the last key of its growth.
    static TVec2 End(const CLaserLine& beam, std::size_t segment) {
        CAnimator::CAnim* move = beam.GetSegment(segment)->FindAnimation("move");
        auto* grow = move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("move")) : nullptr;
        return grow != nullptr ? grow->GetPoints().Evaluate(grow->GetPoints().GetEndTime()) : TVec2(-1, -1);
    }
    // Frames of the window manager until the view has no beam left (at most five seconds).
    void RunUntilNoBeam() {
        for (int i = 0; i < 200 && !view_->GetBeams().empty(); ++i) Frames(1, 0.025f);
    }

    CLaserGameView* view_ = nullptr;
};

TEST_F(LaserGameTest, TheBoardIsPlayedToItsSolutionByClicksAfterAWrongShot) {
    Load();
    ASSERT_NE(view_, nullptr);
    EXPECT_FALSE(view_->IsMalformed());
    EXPECT_EQ(view_->GetKind(), "LASERGAMEVIEW");
    // Playable without the script's InitMiniGame; the geometry is read as whole numbers.
    EXPECT_TRUE(view_->IsInitialized());
    EXPECT_EQ(Str(view_->GetOffset()), V(100, 100));
    // The mirrors stand on their cells' centres; "to_right" flipped two of them.
    EXPECT_EQ(Str(Piece<CLaserMirror>("m1")->GetCVisual()->GetPosition()), V(275, 125));
    EXPECT_EQ(Str(Piece<CLaserMirror>("m3")->GetCVisual()->GetPosition()), V(125, 225));
    EXPECT_TRUE(Piece<CLaserMirror>("m1")->IsFlipped());
    EXPECT_FALSE(Piece<CLaserMirror>("m2")->IsFlipped());

    // The wrong shot: m3 sends emitter b's beam across the board to the view's edge; it is put
    // out at the end and the emitter can fire again.
    auto* eb = Piece<CLaserEmit>("eb");
    Click(125, 420);
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    const CLaserLine& wrong = *view_->GetBeams().front();
    EXPECT_TRUE(eb->IsFired());
    // A click on a fired emitter fires nothing more.
    Click(125, 420);
    EXPECT_EQ(view_->GetBeams().size(), 1u);
    ASSERT_EQ(wrong.GetSegmentCount(), 2u);
    EXPECT_EQ(wrong.GetCollector(), nullptr);
    EXPECT_EQ(Str(P1(wrong, 0)), V(125, 400));
    EXPECT_EQ(Str(End(wrong, 0)), V(125, 225));
    EXPECT_EQ(Str(End(wrong, 1)), V(view_->GetSize().x, 225));
    RunUntilNoBeam();
    EXPECT_TRUE(view_->GetBeams().empty());
    EXPECT_FALSE(eb->IsFired());
    EXPECT_FALSE(Piece<CLaserMirror>("m3")->IsHit());
    EXPECT_FALSE(view_->IsSolved());

    // The mirrors flipped back, both emitters fired: both collectors lit and every mirror
    // reached.
    Click(275, 125);
    Click(125, 225);
    EXPECT_FALSE(Piece<CLaserMirror>("m1")->IsFlipped());
    EXPECT_FALSE(Piece<CLaserMirror>("m3")->IsFlipped());
    Click(80, 125);
    Click(125, 420);
    ASSERT_EQ(view_->GetBeams().size(), 2u);
    for (int i = 0; i < 40 && !view_->IsSolved(); ++i) Frames(1, 0.05f);
    EXPECT_TRUE(Piece<CLaserCollector>("ca")->IsHit());
    EXPECT_TRUE(Piece<CLaserCollector>("cb")->IsHit());
    EXPECT_EQ(Piece<CLaserMirror>("m2")->GetHits(), 1);
    ASSERT_TRUE(view_->IsSolved());
    // The settled beams stay.
    EXPECT_EQ(view_->GetBeams().size(), 2u);
    EXPECT_TRUE(view_->GetBeams()[0]->IsFinished());
    // Half a second later the game completes; it never locks itself.
    Frames(1, 0.25f);
    EXPECT_FALSE(view_->IsComplete());
    EXPECT_FALSE(view_->IsLocked());
    ExpectCompletedThroughTheFramework();
    EXPECT_LT(view_->GetSolveTimer(), 0.0f);
}

TEST_F(LaserGameTest, TheBeamGrowsSegmentBySegmentLightsItsMirrorsAndGoesOutAtTheEdge) {
    Load();
    ASSERT_NE(view_, nullptr);
    // Emitter a into the flipped m1: up and off the top of the board, no collector there.
    Click(80, 125);
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    const CLaserLine& beam = *view_->GetBeams().front();
    ASSERT_EQ(beam.GetSegmentCount(), 2u);
    // The first segment starts on the entry side of the emitter's cell plus the emitter's
    // offset; the next at the mirror's centre, ending at the view's top edge.
    EXPECT_EQ(Str(P1(beam, 0)), V(97, 127));
    EXPECT_EQ(beam.GetSegmentMirror(0), Piece<CLaserMirror>("m1"));
    EXPECT_EQ(Str(P1(beam, 1)), V(275, 125));
    EXPECT_EQ(beam.GetSegmentMirror(1), nullptr);
    // Both lines start with no length.
    EXPECT_EQ(Str(P2(beam, 0)), V(97, 127));
    EXPECT_EQ(Str(P2(beam, 1)), V(275, 125));

    // A tenth of a second into the first segment (178 pixels at 600 a second): the line has left
    // the emitter but not reached the mirror, which does not glow yet.
    Frames(1, 0.1f);
    std::vector<DWORD> pixels = Drawn();
    EXPECT_EQ(At(pixels, 110, 126), kGreen);
    EXPECT_NE(At(pixels, 250, 125), kGreen);
    EXPECT_EQ(At(pixels, 275, 125), kBlue);
    EXPECT_EQ(beam.GetCurrent(), 0u);
    // The mirror reached: it glows, and the second segment grows up from its centre.
    Frames(1, 0.25f);
    EXPECT_EQ(beam.GetCurrent(), 1u);
    EXPECT_EQ(Piece<CLaserMirror>("m1")->GetHits(), 1);
    Frames(1, 0.05f);
    pixels = Drawn();
    EXPECT_EQ(At(pixels, 250, 126), kGreen);
    EXPECT_EQ(At(pixels, 265, 115), kWhite);
    // 0.1 s into the second segment (125 pixels up to the top edge): under way.
    Frames(1, 0.05f);
    EXPECT_EQ(Str(End(beam, 1)), V(275, 0));
    pixels = Drawn();
    EXPECT_EQ(At(pixels, 275, 90), kGreen);
    EXPECT_NE(At(pixels, 275, 10), kGreen);
    // Just before its end the whole path shows; at its end the beam is put out and deleted.
    Frames(1, 0.09f);
    pixels = Drawn();
    EXPECT_EQ(At(pixels, 275, 20), kGreen);
    EXPECT_EQ(At(pixels, 150, 126), kGreen);
    EXPECT_FALSE(beam.IsStopped());
    RunUntilNoBeam();
    EXPECT_TRUE(view_->GetBeams().empty());
    EXPECT_FALSE(Piece<CLaserMirror>("m1")->IsHit());
    pixels = Drawn();
    EXPECT_NE(At(pixels, 200, 126), kGreen);
    EXPECT_NE(At(pixels, 275, 90), kGreen);
    EXPECT_EQ(At(pixels, 275, 125), kBlue);
    // The emitter, no longer fired, shows only its hover glow: not its picture.
    EXPECT_FALSE(Piece<CLaserEmit>("ea")->IsFired());
    EXPECT_NE(At(pixels, 80, 125), kRed);
}

TEST_F(LaserGameTest, ASettledBeamDimsAndLightsItsCollectorAboveTheBeam) {
    Load();
    ASSERT_NE(view_, nullptr);
    Click(125, 225);  // m3 back to plain: emitter b's beam goes left into collector b
    std::vector<DWORD> pixels = Drawn();
    EXPECT_NE(At(pixels, 75, 225), kYellow);
    Click(125, 420);
    RunUntilNoBeam();
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    const CLaserLine& beam = *view_->GetBeams().front();
    EXPECT_TRUE(beam.IsFinished());
    EXPECT_EQ(beam.GetCollector(), Piece<CLaserCollector>("cb"));
    // The last segment ends on the collector's side of the last board cell.
    EXPECT_EQ(Str(P2(beam, 1)), V(100, 225));
    Frames(2, 0.1f);
    pixels = Drawn();
    // The collector shows, drawn over the beam's end; the dimmed beam is half green over black.
    EXPECT_EQ(At(pixels, 75, 225), kYellow);
    const DWORD dim = At(pixels, 125, 300);
    EXPECT_GT((dim >> 8) & 0xFF, 0x60u);
    EXPECT_LT((dim >> 8) & 0xFF, 0xA0u);
    EXPECT_EQ(At(pixels, 125, 225), kWhite);
}

// Two emitters through one mirror into two collectors.
const char* const kCrossing =
    "<QUEST><LASERGAMEVIEW name='toys' type='base' off_x='100' off_y='100' cell_x='50' cell_y='50'>"
    "<EMIT id='e1' defModel='emit_a' dir='right' i='2' j='0'/>"
    "<EMIT id='e2' defModel='emit_b' dir='bottom' i='0' j='2'/>"
    "<MIRROR id='mx' defModel='mirror' i='2' j='2'/>"
    "<COLLECT id='c1' defModel='collect_a' i='6' j='2'/>"
    "<COLLECT id='c2' defModel='collect_b' i='2' j='6'/>"
    "<COLLECT id='c3' defModel='collect_b' i='2' j='6'/>"
    "</LASERGAMEVIEW></QUEST>";

TEST_F(LaserGameTest, OfTwoCollectorsOnOneCellOnlyTheFirstCanBeHit) {
    Load(kCrossing);
    ASSERT_NE(view_, nullptr);
    auto* e1 = Piece<CLaserEmit>("e1");
    auto* e2 = Piece<CLaserEmit>("e2");
    view_->FireBeam(e1, e1->GetOffset());
    view_->FireBeam(e2, e2->GetOffset());
    Frames(16, 0.05f);
    // Both beams reached the mirror between them.
    EXPECT_EQ(Piece<CLaserMirror>("mx")->GetHits(), 2);
    EXPECT_EQ(Piece<CLaserMirror>("mx")->GetBeamCount(), 2u);
    EXPECT_TRUE(Piece<CLaserCollector>("c1")->IsHit());
    EXPECT_TRUE(Piece<CLaserCollector>("c2")->IsHit());
    EXPECT_FALSE(Piece<CLaserCollector>("c3")->IsHit());
    // So the board is never solved.
    Frames(4, 0.25f);
    EXPECT_FALSE(view_->IsSolved());
    EXPECT_FALSE(view_->IsComplete());
}

TEST_F(LaserGameTest, FlippingAMirrorPutsOutEveryBeamThroughItAndTheWinStillCompletes) {
    // Without the second collector on the shared cell the two shots solve the board.
    std::string solvable = kCrossing;
    const std::string third = "<COLLECT id='c3' defModel='collect_b' i='2' j='6'/>";
    solvable.erase(solvable.find(third), third.size());
    Load(solvable);
    ASSERT_NE(view_, nullptr);
    auto* e1 = Piece<CLaserEmit>("e1");
    auto* e2 = Piece<CLaserEmit>("e2");
    auto* mx = Piece<CLaserMirror>("mx");
    view_->FireBeam(e1, e1->GetOffset());
    view_->FireBeam(e2, e2->GetOffset());
    for (int i = 0; i < 40 && !view_->IsSolved(); ++i) Frames(1, 0.05f);
    ASSERT_TRUE(view_->IsSolved());
    EXPECT_EQ(mx->GetHits(), 2);
    // A flip within the half second puts both beams out and frees both emitters; the game
    // completes anyway.
    Click(225, 225);
    EXPECT_TRUE(mx->IsFlipped());
    EXPECT_FALSE(e1->IsFired());
    EXPECT_FALSE(e2->IsFired());
    EXPECT_EQ(mx->GetHits(), 0);
    EXPECT_EQ(mx->GetBeamCount(), 0u);
    EXPECT_FALSE(Piece<CLaserCollector>("c1")->IsHit());
    RunUntilNoBeam();
    EXPECT_TRUE(view_->GetBeams().empty());
    ExpectCompletedThroughTheFramework();
}

TEST_F(LaserGameTest, AFlipAheadOfAGrowingBeamPutsItOutAndTakesOnlyTheHitsItMade) {
    Load();
    ASSERT_NE(view_, nullptr);
    Click(275, 125);  // m1 plain: emitter a's beam runs m1, m2, collector a
    Click(80, 125);
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    for (int i = 0; i < 20 && view_->GetBeams().front()->GetCurrent() == 0; ++i) Frames(1, 0.05f);
    ASSERT_EQ(view_->GetBeams().front()->GetCurrent(), 1u);
    EXPECT_EQ(Piece<CLaserMirror>("m1")->GetHits(), 1);
    // m2 flipped while the beam grows towards it: the beam is put out (and may already be gone,
    // the view deletes one put-out beam a frame).
    Click(275, 325);
    EXPECT_TRUE(view_->GetBeams().empty() || view_->GetBeams().front()->IsStopped());
    EXPECT_EQ(Piece<CLaserMirror>("m1")->GetHits(), 0);
    EXPECT_EQ(Piece<CLaserMirror>("m2")->GetHits(), 0);
    RunUntilNoBeam();
    EXPECT_EQ(Piece<CLaserMirror>("m2")->GetHits(), 0);
    EXPECT_FALSE(Piece<CLaserCollector>("ca")->IsHit());
    // The emitter fires again, now by the flipped m2 to the left edge.
    Click(80, 125);
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    const CLaserLine& again = *view_->GetBeams().front();
    ASSERT_EQ(again.GetSegmentCount(), 3u);
    EXPECT_EQ(Str(P1(again, 2)), V(275, 325));
    EXPECT_EQ(again.GetCollector(), nullptr);
}

TEST_F(LaserGameTest, AnEmitterInsideAClosedRingFiresABeamThatLeavesAndGoesOut) {
    Load("<QUEST><LASERGAMEVIEW name='toys' type='base' off_x='100' off_y='100' cell_x='50' cell_y='50'>"
         "<EMIT id='e' defModel='emit_a' dir='right' i='1' j='2'/>"
         "<MIRROR id='a' defModel='mirror' i='1' j='4'/><MIRROR id='b' defModel='mirror' i='4' j='4' to_right='true'/>"
         "<MIRROR id='c' defModel='mirror' i='4' j='1'/><MIRROR id='d' defModel='mirror' i='1' j='1' to_right='true'/>"
         "<COLLECT id='k' defModel='collect_a' i='1' j='6'/>"
         "</LASERGAMEVIEW></QUEST>");
    ASSERT_NE(view_, nullptr);
    ASSERT_FALSE(view_->IsMalformed());
    auto* e = Piece<CLaserEmit>("e");
    view_->FireBeam(e, TVec2());
    ASSERT_EQ(view_->GetBeams().size(), 1u);
    const CLaserLine& beam = *view_->GetBeams().front();
    // Round the ring once, then from the last mirror on towards the right edge, past the
    // collector (which a looping beam never reaches).
    ASSERT_EQ(beam.GetSegmentCount(), 5u);
    EXPECT_EQ(beam.GetCollector(), nullptr);
    EXPECT_EQ(Str(P1(beam, 4)), V(175, 175));
    EXPECT_EQ(Str(End(beam, 4)), V(view_->GetSize().x, 175));
    RunUntilNoBeam();
    EXPECT_TRUE(view_->GetBeams().empty());
    EXPECT_FALSE(e->IsFired());
    for (const char* id : {"a", "b", "c", "d"}) EXPECT_FALSE(Piece<CLaserMirror>(id)->IsHit()) << id;
}

struct SMalformed {
    const char* what;
    const char* children;
    const char* reason;
};

void PrintTo(const SMalformed& c, std::ostream* out) { *out << c.what; }

class LaserMalformedTest : public LaserGameTest, public testing::WithParamInterface<SMalformed> {};

// Each case loads once: the quest's documents are read once per run of the resource manager.
TEST_P(LaserMalformedTest, AMalformedBoardIsClosedToPlayButSkippable) {
    const SMalformed& c = GetParam();
    testing::internal::CaptureStderr();
    Load(std::string("<QUEST><LASERGAMEVIEW name='toys' type='base' off_x='100' off_y='100' cell_x='50' cell_y='50'>"
                     "<EMIT id='ea' defModel='emit_a' dir='right' i='0' j='0'/>") +
         c.children + "</LASERGAMEVIEW></QUEST>");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view_, nullptr) << c.what;
    EXPECT_TRUE(view_->IsMalformed()) << c.what;
    EXPECT_NE(log.find("Mini-game view toys"), std::string::npos) << c.what;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    // Play is refused: the emitter does not fire, a mirror does not turn.
    Click(80, 125);
    EXPECT_TRUE(view_->GetBeams().empty()) << c.what;
    if (auto* mirror = Piece<CLaserMirror>("m")) {
        const bool flipped = mirror->IsFlipped();
        Click(275, 275);
        EXPECT_EQ(mirror->IsFlipped(), flipped) << c.what;
    }
    // Skipped, it is won through the framework.
    EXPECT_TRUE(view_->SkipGame());
    EXPECT_FALSE(view_->Complete());
    ExpectCompletedThroughTheFramework();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaserMalformedTest,
    testing::Values(SMalformed{"no collector", "<MIRROR id='m' defModel='mirror' i='3' j='3'/>", "no COLLECT element"},
                    SMalformed{"a mirror off the board",
                               "<COLLECT id='ca' defModel='collect_a' i='0' j='6'/><MIRROR id='m' defModel='mirror' i='6' j='3'/>",
                               "lies off the board"},
                    SMalformed{"two mirrors on one cell",
                               "<COLLECT id='ca' defModel='collect_a' i='0' j='6'/><MIRROR id='m' defModel='mirror' i='3' j='3'/>"
                               "<MIRROR id='n' defModel='mirror' i='3' j='3'/>",
                               "shares its cell"},
                    SMalformed{"a picture missing",
                               "<COLLECT id='ca' defModel='collect_a' i='0' j='6'/><MIRROR id='m' defModel='nothing' i='3' j='3'/>",
                               "\"nothing\" is not in the layout"}));

TEST_F(LaserGameTest, ARebuiltViewHasItsPiecesOnceAndLosesBeamsAndFlips) {
    Load();
    ASSERT_NE(view_, nullptr);
    Click(275, 125);
    Click(80, 125);
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    view_ = DynamicCast<CLaserGameView>(quest_->FindView("toys"));
    ASSERT_NE(view_, nullptr);
    EXPECT_FALSE(view_->IsMalformed());
    EXPECT_TRUE(view_->GetBeams().empty());
    EXPECT_TRUE(Piece<CLaserMirror>("m1")->IsFlipped());
    EXPECT_FALSE(Piece<CLaserEmit>("ea")->IsFired());
    int mirrors = 0;
    for (const auto& entity : view_->GetEntities()) mirrors += entity->GetName() == "m1";
    EXPECT_EQ(mirrors, 1);
    EXPECT_EQ(view_->GetCollectors().size(), 2u);
}

}  // namespace

// The animator converter: its binary output loads into the animator that the text form gives,
// and text that the binary form cannot carry stops it without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ambient/dynamic_object.h"
#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "media/text_model.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"
#include "tests/tools/tool_runner.h"

using tools_test::RunTool;

namespace {

// std::to_string writes six decimals, so 0.25 becomes "0.250000". The expected strings below
// depend on that form, and differences too small for six decimals do not show.
std::string Number(float value) { return std::to_string(value); }
std::string Pair(const TVec2& value) { return Number(value.x) + "," + Number(value.y); }

// Everything both forms carry: models, animations, functions with their key points, events.
std::string Describe(CAnimator& animator) {
    // Models are written in the order in which the animator holds them, so two animators with the
    // same models in another order do not compare equal.
    std::string out;
    for (const auto& model : animator.GetModels()) {
        out += model->GetName();
        if (auto* text = DynamicCast<CText>(model.get())) {
            const TTextStyle style = text->GetStyle();
            out += " text \"" + text->GetText() + "\" box " + std::to_string(style.width) + "x" +
                   std::to_string(style.height) + " size " + std::to_string(style.size);
        } else if (auto* sprite = DynamicCast<CSpriteAnimModel>(model.get())) {
            out += " sprite centre " + Pair(sprite->GetCenterHandle().GetValue());
        } else if (DynamicCast<CDynamicObject>(model.get())) {
            out += " mesh";
        }
        // This is tested apart from the kinds above because a model can be both: the mesh gives
        // "mesh mesh pos 1.000000", which is its name, its kind and then its transform.
        if (auto* transform = DynamicCast<CSpriteTransformModel>(model.get())) {
            out += " pos " + Pair(transform->GetPos().GetValue()) + " scale " + Number(transform->GetScale().Get()) +
                   " angle " + Number(transform->GetAngle().Get()) + " trans " + Number(transform->GetTrans().Get());
        }
        out += "\n";
    }
    // Only these two names are looked up. A missing one leaves a line in the text, so the
    // comparison reports it instead of running into a null pointer.
    for (const char* name : {"show", "idle"}) {
        CAnimator::CAnim* animation = animator.FindAnimation(name);
        if (animation == nullptr) {
            out += std::string("missing ") + name + "\n";
            continue;
        }
        // An animation without an active function leaves two spaces after "active", as the
        // expected text for "idle" shows.
        out += "animation " + animation->GetName() + " active " + animation->GetActiveFunctionName() +
               " no_set_curr " + std::to_string(animation->IsNoSetCurrent()) + "\n";
        for (const auto& function : animation->GetFunctions()) {
            out += " func " + function->GetName() + " " + function->GetType() + " " + function->GetHandlePath() +
                   " speed " + Number(function->GetSpeedHandle().Get());
            // Each key is written as time, value and k. A 1D key reads "(2.000000 1.000000
            // 0.250000)", and a 2D key has a pair in the middle, as in "(0.500000
            // 30.000000,10.000000 0.800000)".
            if (auto* f = DynamicCast<CAnimFunction1D>(function.get()))
                for (const auto& key : f->GetPoints().GetKeys())
                    out += " (" + Number(key.t) + " " + Number(key.value) + " " + Number(key.k) + ")";
            if (auto* f = DynamicCast<CAnimFunction2D>(function.get()))
                for (const auto& key : f->GetPoints().GetKeys())
                    out += " (" + Number(key.t) + " " + Pair(key.value) + " " + Number(key.k) + ")";
            out += "\n";
        }
        for (const auto& event : animation->GetEvents()) {
            out += " event " + event->GetId() + " t " + Number(event->GetTime());
            // An item with an empty id still writes "[]", so the number and order of items are
            // compared too: "[grow] [] []" is three items, of which the first has an id.
            for (const auto& item : event->GetItems()) out += " [" + item->GetId() + "]";
            out += "\n";
        }
    }
    return out;
}

// The handles that running "show" moves, frame by frame: curves, linear and cyclic reading,
// and what the events set, start and release.
std::string RunShow(CAnimator& animator) {
    std::string out;
    animator.SetAnimation("show");
    // The uneven steps add up to 0.1, 0.4, 0.6, 0.85, 1.15, 1.65, 2.15 and 3.15. The event at 0.5
    // therefore falls inside the third step and the one at 1.5 inside the sixth, not on a step's
    // edge.
    for (float step : {0.1f, 0.3f, 0.2f, 0.25f, 0.3f, 0.5f, 0.5f, 1.0f}) {
        animator.Update(step);
        // The current animation's name closes each line, so a switch of animation shows in the
        // comparison even when no handle moves.
        out += Number(animator.GetFloat("back.trans")) + " " + Pair(animator.GetVector("label.pos")) + " " +
               Number(animator.GetFloat("plain.angle")) + " " + Number(animator.GetFloat("mesh.angle")) + " " +
               Number(animator.GetFloat("mesh.scale")) + " " + Pair(animator.GetVector("mesh.pos")) + " " +
               animator.GetCurrentAnimationName() + "\n";
    }
    return out;
}

// Keeps the converter's input and output in the assets folder of the test's own directory, where
// the animators then load them by bare name.
class AnimatorBinaryTest : public testing_support::GameFolderTest {
protected:
    AnimatorBinaryTest() { std::filesystem::create_directories(dir_.Path() / "assets"); }
    std::filesystem::path Asset(const std::string& name) const { return dir_.Path() / "assets" / name; }
    // Takes names relative to assets and gives only the exit code; a test that needs the error
    // text calls RunTool itself.
    int Convert(const std::string& from, const std::string& to) {
        return RunTool("animator_binary", {Asset(from).string(), Asset(to).string()}).exitCode;
    }
};

TEST_F(AnimatorBinaryTest, TheBinaryFormLoadsIntoTheAnimatorOfTheTextForm) {
    testing_support::WriteFile(Asset("scene.xml"),
                               testing_support::ReadFile(testing_support::TestDataPath("tools/scene_animator.xml")));
    ASSERT_EQ(Convert("scene.xml", "scene.ban"), 0);

    CAnimator text;
    text.LoadFromFile("scene.xml", false);
    CAnimator binary;
    binary.LoadFromFile("scene.ban", false);
    // Both descriptions are taken before RunShow, which plays the animation and so changes the
    // handle values that Describe prints.
    const std::string described = Describe(text);
    EXPECT_EQ(Describe(binary), described);
    // The description holds what the file says, so equality is not two empty animators.
    for (const char* part : {"back sprite centre 3.000000,-4.000000 pos 10.000000,20.000000 scale 2.000000 angle "
                             "0.500000 trans 0.250000",
                             "plain sprite", "label text \"Hello\" box 200x40 size 18", "mesh mesh pos 1.000000",
                             "animation show active fade no_set_curr 0", "animation idle active  no_set_curr 1",
                             "(0.500000 30.000000,10.000000 0.800000)", "(2.000000 1.000000 0.250000)",
                             "event early t 0.500000 [grow] [] []", "event late t 1.500000 [] [stop]"})
        EXPECT_NE(described.find(part), std::string::npos) << part << "\n" << described;

    // Each animator is run once from its freshly loaded state, so the two logs start from the same
    // point.
    const std::string run = RunShow(text);
    EXPECT_EQ(RunShow(binary), run);
    // The early event has scaled and moved the mesh and started "idle" without making it current.
    EXPECT_NE(run.find(" 4.000000 7.000000,8.000000 show"), std::string::npos) << run;
}

TEST_F(AnimatorBinaryTest, TextTheBinaryFormCannotCarryStopsTheConversion) {
    // Each entry has a single feature that the converter must refuse, so a case cannot pass
    // because of some other one. The loop wraps it in an ANIMATOR element to make a whole
    // document.
    const std::string cases[] = {
        R"(<MODEL type="sound" id="s"/>)",
        R"(<MODEL type="sprite" id="s" rend_type="add"/>)",
        R"(<MODEL type="sprite" id="s" hor_flip="true"/>)",
        R"(<MODEL type="text" id="t" font="Demo"/>)",
        R"(<MODEL type="text" id="t" red="255"/>)",
        R"(<CLIP type="clip" id="c"/>)",
        R"(<ANIMATION name="a"><FUNC type="1d" name="f" speed_k="2"/></ANIMATION>)",
        R"(<ANIMATION name="a"><FUNC type="1d" name="f" timeshift="random"/></ANIMATION>)",
        R"(<ANIMATION name="a"><FUNC type="2d" name="f" cycle="true"/></ANIMATION>)",
        R"(<ANIMATION name="a"><FUNC type="3d" name="f"/></ANIMATION>)",
        R"(<ANIMATION name="a"><EVENT t="1" cycle="true"/></ANIMATION>)",
        R"(<ANIMATION name="a"><EVENT t="1"><SET_VALUE h="x" value="other.pos"/></EVENT></ANIMATION>)",
        R"(<ANIMATION name="a"><EVENT t="1"><DEACTIVATE_ANIM id="d"/></EVENT></ANIMATION>)",
        R"(<ANIMATION name="a"><EVENT t="1"><PUSH_MODEL model="m"/></EVENT></ANIMATION>)",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        // The same file names serve all cases: the input is overwritten each time, and an output
        // left by one case would also fail the cases after it.
        testing_support::WriteFile(Asset("bad.xml"), "<ANIMATOR>" + body + "</ANIMATOR>");
        const tools_test::SToolResult result =
            RunTool("animator_binary", {Asset("bad.xml").string(), Asset("bad.ban").string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find("no binary form"), std::string::npos) << result.errors;
        EXPECT_FALSE(std::filesystem::exists(Asset("bad.ban")));
    }
    // Not one ANIMATOR element, not XML, no file.
    for (const std::string& document : {std::string("<ANIMATOR/><ANIMATOR/>"), std::string("<OTHER/>"),
                                        std::string("<ANIMATOR><MODEL")}) {
        // These documents are wrong as a whole, so only the exit code and the absent output are
        // checked, not the "no binary form" message.
        SCOPED_TRACE(document);
        testing_support::WriteFile(Asset("bad.xml"), document);
        EXPECT_EQ(Convert("bad.xml", "bad.ban"), 1);
        EXPECT_FALSE(std::filesystem::exists(Asset("bad.ban")));
    }
    EXPECT_EQ(Convert("missing.xml", "bad.ban"), 1);
    // Leaving out the output argument is a usage error with exit code 2, unlike an input that
    // cannot be converted, which gives 1.
    EXPECT_EQ(RunTool("animator_binary", {Asset("missing.xml").string()}).exitCode, 2);
}

}  // namespace

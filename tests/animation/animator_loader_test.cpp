#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ambient/dynamic_object.h"
#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_models.h"
#include "foundation/binary.h"
#include "media/text_model.h"
#include "tests/animation/anim_test_model.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"

using anim_test::PutByte;
using anim_test::PutFloat;

namespace {

// Writes the binary animator form field by field. An optional field is a flag byte, then the
// value only when the flag is 0.
class BanWriter {
public:
    BanWriter& Byte(std::uint8_t value) {
        PutByte(out_, value);
        return *this;
    }
    BanWriter& Float(float value) {
        PutFloat(out_, value);
        return *this;
    }
    BanWriter& String(const std::string& text) {
        out_.WriteString(text);
        return *this;
    }
    BanWriter& Absent() { return Byte(1); }
    BanWriter& OptByte(std::uint8_t value) { return Byte(0).Byte(value); }
    BanWriter& OptFloat(float value) { return Byte(0).Float(value); }
    BanWriter& OptString(const std::string& text) { return Byte(0).String(text); }

    // Model record: record byte, type code, name; the model's own fields follow.
    BanWriter& Model(std::uint8_t code, const std::string& name) {
        return Byte(1).Byte(code).String(name);
    }
    // The five optional transform fields of the sprite-family records; nan marks an absent one.
    BanWriter& Transform(std::vector<float> values) {
        for (float value : values) value != value ? Absent() : OptFloat(value);
        return *this;
    }

    const SBinary& Data() const { return out_; }
    std::uint32_t Size() const { return out_.GetSize(); }

private:
    SBinary out_;
};

constexpr float kNone = __builtin_nanf("");

// The binary twin of forms.xml.
BanWriter FormsBinary() {
    BanWriter w;
    // sprite: texture, transform, one byte, centre x and y absent
    w.Model(1, "back").OptString("back.png").Transform({10, 20, 2, 0.5f, 0.25f});
    w.Byte(0).Absent().Absent();
    // text: text, transform, width, height, size, two bytes
    w.Model(2, "label").OptString("Hello").Transform({-5, 7.5f, kNone, kNone, kNone});
    w.Absent().Absent().Absent().Absent().Absent();
    // mesh: path, transform, centre x, centre y, frame duration, interpolation
    w.Model(3, "mesh").Absent().Transform({1, 2, kNone, kNone, 0.5f});
    w.Absent().Absent().Absent().Absent();

    w.Byte(2).String("show").OptString("fade").Absent();
    // function: name, type code, handle path, linear, cycle, key points, 0
    w.Byte(2).String("fade").Byte(1).String("back.trans").Absent().Absent();
    w.Byte(1).Float(0).Float(0).Absent();
    w.Byte(1).Float(2).Float(1).OptFloat(0.25f);
    w.Byte(0);
    w.Byte(2).String("move").Byte(2).String("label.pos").OptByte(1).Absent();
    w.Byte(1).Float(0).Float(0).Float(0).Absent();
    w.Byte(1).Float(1).Float(100).Float(50).Absent();
    w.Byte(0);
    // event: t, id, items (1 SET_VALUE: path, id, kind, value; 2 SET_ANIMATION: name, id, no_set)
    w.Byte(1).Float(1.5f).OptString("late");
    w.Byte(1).String("mesh.angle").Absent().Byte(1).Float(3);
    w.Byte(0);
    w.Byte(1).Float(0.5f).OptString("early");
    w.Byte(1).String("mesh.scale").OptString("grow").Byte(1).Float(4);
    w.Byte(2).String("idle").Absent().OptByte(1);
    w.Byte(0);
    w.Byte(0);  // end of "show"

    w.Byte(2).String("idle").Absent().OptByte(1);
    w.Byte(2).String("spin").Byte(1).String("mesh.angle").OptByte(1).Absent();
    w.Byte(1).Float(0).Float(0).Absent();
    w.Byte(1).Float(1).Float(6).Absent();
    w.Byte(0);
    w.Byte(0);  // end of "idle"
    return w;
}

void LoadXmlFixture(CAnimator& animator, const std::string& file, bool append = false) {
    TXmlNode document;
    anim_test::LoadFixture(file, document);
    TXmlNode* element = nullptr;
    while (document.NextChild(element)) {
        if (element->IsName("ANIMATOR")) animator.Load(*element, append);
    }
}

// The bytes in a heap block of exactly their size, so that a read past them is a real
// out-of-bounds access (caught by the sanitizer build).
class ExactBuffer {
public:
    ExactBuffer(const SBinary& source, std::uint32_t size) : bytes_(source.GetData(), source.GetData() + size) {
        stream_.Attach(bytes_.empty() ? nullptr : bytes_.data(), size);
    }
    SBinary& Stream() { return stream_; }

private:
    std::vector<std::uint8_t> bytes_;
    SBinary stream_;
};

std::vector<std::string> ModelNames(const CAnimator& animator) {
    std::vector<std::string> names;
    for (const auto& model : animator.GetModels()) names.push_back(model->GetName());
    return names;
}

std::string Kind(const CHandle* model) {
    if (DynamicCast<CDynamicObject>(model)) return "mesh";
    if (DynamicCast<CText>(model)) return "text";
    if (DynamicCast<CSpriteAnimModel>(model)) return "sprite";
    return "other";
}

// Everything that the two forms carry, written out for comparison.
std::string Describe(CAnimator& animator, const std::vector<std::string>& animations) {
    std::string out;
    for (const auto& model : animator.GetModels()) {
        auto* sprite = DynamicCast<CSpriteTransformModel>(model.get());
        out += model->GetName() + ":" + Kind(model.get());
        if (sprite != nullptr) {
            out += " pos " + std::to_string(sprite->GetPos().GetValue().x) + "," +
                   std::to_string(sprite->GetPos().GetValue().y) + " scale " +
                   std::to_string(sprite->GetScale().Get()) + " angle " +
                   std::to_string(sprite->GetAngle().Get()) + " trans " +
                   std::to_string(sprite->GetTrans().Get());
        }
        out += "\n";
    }
    for (const std::string& name : animations) {
        CAnimator::CAnim* animation = animator.FindAnimation(name);
        if (animation == nullptr) {
            out += "missing " + name + "\n";
            continue;
        }
        out += "animation " + animation->GetName() + " active " +
               animation->GetActiveFunctionName() + " no_set_curr " +
               std::to_string(animation->IsNoSetCurrent()) + "\n";
        for (const auto& function : animation->GetFunctions()) {
            out += " func " + function->GetName() + " " + function->GetType() + " " +
                   function->GetHandlePath() + " speed " +
                   std::to_string(function->GetSpeedHandle().Get());
            if (auto* f = DynamicCast<CAnimFunction1D>(function.get())) {
                for (const auto& key : f->GetPoints().GetKeys())
                    out += " (" + std::to_string(key.t) + " " + std::to_string(key.value) + " " +
                           std::to_string(key.k) + ")";
            }
            if (auto* f = DynamicCast<CAnimFunction2D>(function.get())) {
                for (const auto& key : f->GetPoints().GetKeys())
                    out += " (" + std::to_string(key.t) + " " + std::to_string(key.value.x) + "," +
                           std::to_string(key.value.y) + " " + std::to_string(key.k) + ")";
            }
            out += "\n";
        }
        for (const auto& event : animation->GetEvents()) {
            out += " event " + event->GetId() + " t " + std::to_string(event->GetTime());
            for (const auto& item : event->GetItems()) out += " [" + item->GetId() + "]";
            out += "\n";
        }
    }
    return out;
}

// The values that running "show" gives, frame by frame.
std::string RunShow(CAnimator& animator) {
    std::string out;
    animator.SetAnimation("show");
    for (float step : {0.25f, 0.5f, 0.5f, 0.5f, 1.0f}) {
        animator.Update(step);
        out += std::to_string(animator.GetFloat("back.trans")) + " " +
               std::to_string(animator.GetVector("label.pos").x) + "," +
               std::to_string(animator.GetVector("label.pos").y) + " " +
               std::to_string(animator.GetFloat("mesh.angle")) + " " +
               std::to_string(animator.GetFloat("mesh.scale")) + " " +
               animator.GetCurrentAnimationName() + "\n";
    }
    return out;
}

// A folder with "assets/" that becomes the working folder for the test.
class AnimatorFileTest : public testing_support::GameFolderTest {
protected:
    AnimatorFileTest() { std::filesystem::create_directories(dir_.Path() / "assets"); }

    void CopyFixture(const std::string& fixture, const std::string& name) {
        testing_support::WriteFile(
            dir_.Path() / "assets" / name,
            testing_support::ReadFile(testing_support::TestDataPath("animation/" + fixture)));
    }
    // A ban file: the 32-bit data size, then the data.
    void WriteBan(const std::string& name, const SBinary& data, std::uint32_t storedSize) {
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &storedSize, 4);
        bytes.append(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
        testing_support::WriteFile(dir_.Path() / "assets" / name, bytes);
    }

    CAnimator animator_;
};

const std::vector<std::string> kFormsAnimations = {"show", "idle"};

TEST(AnimatorLoader, TextAndBinaryFormsGiveTheSameContentAndBehaviour) {
    CAnimator text;
    LoadXmlFixture(text, "forms.xml");
    CAnimator binary;
    BanWriter ban = FormsBinary();
    SBinary stream(ban.Data());
    binary.LoadBinary(stream, false);

    const std::string described = Describe(text, kFormsAnimations);
    EXPECT_EQ(described, Describe(binary, kFormsAnimations));
    EXPECT_EQ(ModelNames(text), (std::vector<std::string>{"back", "label", "mesh"}));
    // Spot checks that the description holds what the files say.
    EXPECT_NE(described.find("back:sprite pos 10.000000,20.000000 scale 2.000000 angle 0.500000 "
                             "trans 0.250000"),
              std::string::npos);
    EXPECT_NE(described.find("animation idle active  no_set_curr 1"), std::string::npos);
    // Events are sorted by time on loading.
    EXPECT_LT(described.find("event early t 0.5"), described.find("event late t 1.5"));

    const float fadeAtQuarter = static_cast<CAnimFunction1D*>(
                                    text.FindAnimation("show")->GetFunctions()[0].get())
                                    ->GetPoints()
                                    .Evaluate(0.25f);
    const std::string run = RunShow(text);
    EXPECT_EQ(run, RunShow(binary));
    // At 0.25 s: the fade on its curve, the linear move at a quarter, no event fired yet.
    EXPECT_EQ(run.substr(0, run.find('\n')),
              std::to_string(fadeAtQuarter) + " 25.000000,12.500000 0.000000 1.000000 show");
    EXPECT_GT(fadeAtQuarter, 0.0f);
    // Later the early event has scaled the mesh and started "idle" without making it current.
    EXPECT_FLOAT_EQ(text.GetFloat("mesh.scale"), 4.0f);
    EXPECT_EQ(text.GetCurrentAnimationName(), "show");
}

TEST(AnimatorLoader, BinaryDuplicateAnimationIsReadPastAndTheFirstWins) {
    BanWriter w;
    w.Byte(2).String("a").OptString("first").Absent().Byte(0);
    w.Byte(7).Byte(200);  // record bytes that mean nothing stand alone
    w.Byte(2).String("a").OptString("second").OptByte(1);
    w.Byte(2).String("f").Byte(1).String("x.trans").Absent().Absent().Byte(1).Float(0).Float(1).Absent().Byte(0);
    w.Byte(1).Float(0).Absent().Byte(0);
    w.Byte(0);
    w.Model(1, "after").Absent().Transform({5, kNone, kNone, kNone, kNone}).Byte(0).Absent().Absent();
    CAnimator animator;
    SBinary stream(w.Data());
    animator.LoadBinary(stream, false);
    ASSERT_NE(animator.FindAnimation("a"), nullptr);
    EXPECT_EQ(animator.FindAnimation("a")->GetActiveFunctionName(), "first");
    EXPECT_FALSE(animator.FindAnimation("a")->IsNoSetCurrent());
    EXPECT_TRUE(animator.FindAnimation("a")->GetFunctions().empty());
    EXPECT_EQ(ModelNames(animator), (std::vector<std::string>{"after"}));
    EXPECT_FLOAT_EQ(animator.GetVector("after.pos").x, 5.0f);
}

TEST(AnimatorLoader, UnknownTypeCodesEndTheReadingAndKeepWhatCameBefore) {
    // A model of code 4: its data cannot be measured, so nothing after it is read.
    BanWriter models;
    models.Model(1, "kept").Absent().Transform({kNone, kNone, kNone, kNone, kNone}).Byte(0).Absent().Absent();
    models.Model(4, "unknown").Byte(1).Byte(2).Byte(3);
    models.Model(1, "lost").Absent().Transform({kNone, kNone, kNone, kNone, kNone}).Byte(0).Absent().Absent();
    CAnimator a;
    SBinary first(models.Data());
    a.LoadBinary(first, false);
    EXPECT_EQ(ModelNames(a), (std::vector<std::string>{"kept"}));

    // A function of code 3 inside an animation: the animation keeps the function before it.
    BanWriter functions;
    functions.Byte(2).String("anim").Absent().Absent();
    functions.Byte(2).String("good").Byte(1).String("kept.trans").Absent().Absent().Byte(0);
    functions.Byte(2).String("bad").Byte(3).String("kept.trans");
    functions.Byte(0);
    functions.Byte(2).String("later").Absent().Absent().Byte(0);
    CAnimator b;
    SBinary second(functions.Data());
    b.LoadBinary(second, false);
    ASSERT_NE(b.FindAnimation("anim"), nullptr);
    ASSERT_EQ(b.FindAnimation("anim")->GetFunctions().size(), 1u);
    EXPECT_EQ(b.FindAnimation("anim")->GetFunctions()[0]->GetName(), "good");
    EXPECT_EQ(b.FindAnimation("later"), nullptr);
}

TEST(AnimatorLoader, EveryTruncationStaysInsideTheDataAndKeepsAPrefixOfTheContent) {
    BanWriter ban = FormsBinary();
    CAnimator full;
    {
        SBinary stream(ban.Data());
        full.LoadBinary(stream, false);
    }
    std::size_t lastModels = 0;
    for (std::uint32_t size = 0; size <= ban.Size(); ++size) {
        SCOPED_TRACE(size);
        ExactBuffer buffer(ban.Data(), size);
        CAnimator animator;
        animator.LoadBinary(buffer.Stream(), false);
        EXPECT_LE(buffer.Stream().GetReadOffset(), size);
        // The models read so far are the first ones of the whole file, in order.
        const std::vector<std::string> names = ModelNames(animator);
        const std::vector<std::string> all = ModelNames(full);
        ASSERT_LE(names.size(), all.size());
        EXPECT_TRUE(std::equal(names.begin(), names.end(), all.begin()));
        EXPECT_GE(names.size(), lastModels);
        lastModels = names.size();
        // A truncated animation never gains a function that the whole one lacks.
        if (CAnimator::CAnim* show = animator.FindAnimation("show")) {
            EXPECT_LE(show->GetFunctions().size(), 2u);
        }
        animator.SetAnimation("show");
        animator.Update(1.0f);  // whatever was kept runs
    }
    EXPECT_EQ(lastModels, 3u);
}

TEST_F(AnimatorFileTest, TwoAnimatorElementsWithAndWithoutAppend) {
    CopyFixture("two_animators.xml", "two.xml");
    animator_.LoadFromFile("two.xml", false);
    // Each element clears first: only the second's content remains, the unknown model and
    // the foreign element skipped, CLIP made like MODEL; the second "only_second" is dropped.
    EXPECT_EQ(ModelNames(animator_), (std::vector<std::string>{"second", "third"}));
    EXPECT_FLOAT_EQ(animator_.GetFloat("second"), 2.0f);
    EXPECT_FLOAT_EQ(animator_.GetVector("third").y, 4.0f);
    EXPECT_EQ(animator_.FindAnimation("only_first"), nullptr);
    EXPECT_EQ(animator_.FindAnimation("shared")->GetActiveFunctionName(), "from_second");
    EXPECT_EQ(animator_.FindAnimation("only_second")->GetActiveFunctionName(), "");
    EXPECT_EQ(animator_.GetFileName(), "two.xml");

    CAnimator appended;
    appended.LoadFromFile("two.xml", true);
    EXPECT_EQ(ModelNames(appended), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_NE(appended.FindAnimation("only_first"), nullptr);
    EXPECT_NE(appended.FindAnimation("only_second"), nullptr);
    EXPECT_EQ(appended.FindAnimation("shared")->GetActiveFunctionName(), "from_first");

    // The same file again with append: the models twice, the animations once.
    appended.FindAnimation("shared")->SetActiveFunctionName("kept");
    appended.LoadFromFile("two.xml", true);
    EXPECT_EQ(ModelNames(appended), (std::vector<std::string>{"first", "second", "third", "first",
                                                              "second", "third"}));
    EXPECT_EQ(appended.FindAnimation("shared")->GetActiveFunctionName(), "kept");
}

TEST_F(AnimatorFileTest, TheExtensionChoosesTheForm) {
    CopyFixture("two_animators.xml", "a.b/anim.xml");
    BanWriter ban;
    ban.Model(1, "from_ban").Absent().Transform({kNone, kNone, kNone, kNone, kNone}).Byte(0).Absent().Absent();
    WriteBan("anim.ban", ban.Data(), ban.Size());
    WriteBan("long.ban", ban.Data(), ban.Size() + 100);  // a size larger than the file
    WriteBan("empty.ban", ban.Data(), 0);

    animator_.LoadFromFile("anim.ban", false);
    EXPECT_EQ(ModelNames(animator_), (std::vector<std::string>{"from_ban"}));
    animator_.LoadFromFile("long.ban", true);
    EXPECT_EQ(ModelNames(animator_), (std::vector<std::string>{"from_ban", "from_ban"}));

    // A folder with a dot: "b/a" is no extension we know, and nothing happens at all.
    animator_.LoadFromFile("a.b/anim.xml", false);
    EXPECT_EQ(animator_.GetModels().size(), 2u);
    EXPECT_EQ(animator_.GetFileName(), "a.b/anim.xml");
    animator_.LoadFromFile("anim", false);  // no dot: "ani"
    EXPECT_EQ(animator_.GetModels().size(), 2u);

    // An empty data block and a missing file load nothing, but clear without append.
    animator_.LoadFromFile("empty.ban", true);
    EXPECT_EQ(animator_.GetModels().size(), 2u);
    animator_.LoadFromFile("empty.ban", false);
    EXPECT_TRUE(animator_.GetModels().empty());
    animator_.AddModel(std::make_unique<CFloatHandle>("x"));
    animator_.LoadFromFile("missing.ban", false);
    EXPECT_TRUE(animator_.GetModels().empty());
    animator_.AddModel(std::make_unique<CFloatHandle>("x"));
    animator_.LoadFromFile("missing.xml", false);  // an empty document has no ANIMATOR
    EXPECT_EQ(animator_.GetModels().size(), 1u);

    // A name that leaves the assets folder reads nothing (here the first dot gives "ban").
    WriteBan("../outside.ban", ban.Data(), ban.Size());
    std::filesystem::create_directories(dir_.Path() / "assets" / "x.ban");
    animator_.LoadFromFile("x.ban/../../outside.ban", false);
    animator_.LoadFromFile("x.ban\\..\\..\\outside.ban", true);
    EXPECT_TRUE(animator_.GetModels().empty());
    animator_.LoadFromFile("x.ban/../anim.ban", true);  // stays inside, but is refused as well
    EXPECT_TRUE(animator_.GetModels().empty());
    animator_.Clear();
    EXPECT_EQ(animator_.GetFileName(), "x.ban/../anim.ban");
}

TEST(AnimatorLoader, XmlAnimationFlagsAndSkippedChildren) {
    CAnimator animator;
    LoadXmlFixture(animator, "forms.xml");
    CAnimator::CAnim* idle = animator.FindAnimation("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->IsNoSetCurrent());  // "false" is text, so the flag is set
    animator.SetAnimation("idle");        // only started, never current
    EXPECT_EQ(animator.GetCurrentAnimation(), nullptr);
    EXPECT_TRUE(animator.IsFunctionActive(idle->GetFunctions()[0].get()));
    EXPECT_FALSE(animator.FindAnimation("show")->IsNoSetCurrent());
}

}  // namespace

/*
 * Exercises the handle tree that animation code drives by name: splitting dotted paths, finding
 * children, telling handle kinds apart by cast, and reading and writing float and vector values.
 * Tests build their own handles as locals and link them by address, so nothing carries over from
 * one test to the next. The later tests cover safe pointers, which are cleared either on request
 * or when the handle they point to is destroyed.
 */
#include "animation/handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(HandleTest, SplitPathHeadConsumesOnlyTheFirstDot) {
    struct Case {
        const char* path;
        const char* head;
        const char* rest;
    };
    // "a" and "a." split alike, head "a" and empty rest, so one trailing dot makes no difference
    // to a lookup. "a..b" leaves ".b", whose own head is empty.
    const Case cases[] = {
        {"a.b.c", "a", "b.c"}, {"a", "a", ""},    {"a.", "a", ""},
        {".a", "", "a"},       {"a..b", "a", ".b"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty string proves that a path without a dot clears the rest
        // instead of leaving the old text in it.
        std::string rest = "stale";
        EXPECT_EQ(SplitPathHead(c.path, rest), c.head) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
}

// A model-like owner: "sprite" with a vector "pos", a float-vector "scale" and a float "alpha".
struct SpriteTree {
    // The links are plain addresses of members, made in the body once the members exist. Because
    // root and sprite are declared first, they are destroyed last, after the handles they list.
    SpriteTree() {
        sprite.AddChild(&pos);
        sprite.AddChild(&scale);
        sprite.AddChild(&alpha);
        sprite.AddChild(&longName);
        root.AddChild(&sprite);
    }
    CHandle root{"root"};
    CHandle sprite{"sprite"};
    CVectorHandle pos{"pos"};
    CFloatVectorHandle scale{"scale"};
    CFloatHandle alpha{"alpha"};
    CFloatHandle longName{std::string(300, 'n')};
};

TEST(HandleTest, DottedPathsResolveDirectChildrenOnly) {
    SpriteTree tree;
    // The vector handles supply "x" and "y" themselves; the tree never adds them. The null checks
    // below matter because a null expectation would let a failed lookup pass as a match.
    CHandle* posX = tree.pos.GetChild("x");
    CHandle* scaleY = tree.scale.GetChild("y");
    ASSERT_NE(posX, nullptr);
    ASSERT_NE(scaleY, nullptr);
    const std::string longPath = "sprite." + std::string(300, 'n');
    struct Case {
        std::string path;
        CHandle* expected;
    };
    const Case cases[] = {
        {"sprite", &tree.sprite},
        {"sprite.pos", &tree.pos},
        {"sprite.pos.x", posX},
        {"sprite.scale.y", scaleY},
        {"sprite.alpha", &tree.alpha},
        {longPath, &tree.longName},
        {"sprite.", &tree.sprite},
        {"sprite.pos.", &tree.pos},
        {"", nullptr},
        {".", nullptr},
        {".sprite", nullptr},
        {"sprite..pos", nullptr},
        {"sprite.pos..x", nullptr},
        {"Sprite", nullptr},          // names are case-sensitive
        {"pos", nullptr},             // no search below the direct children
        {"missing", nullptr},
        {"sprite.missing.x", nullptr},
        {"sprite.pos.x.y", nullptr},  // a leaf has no children
    };
    for (const Case& c : cases) EXPECT_EQ(tree.root.GetChild(c.path), c.expected) << c.path;
}

TEST(HandleTest, NamesAndFirstRegistrationWins) {
    CHandle unnamed;
    EXPECT_EQ(unnamed.GetName(), "unnamed");
    CHandle parent("parent");
    // Both children share a name, so only the address returned by the lookup can show which one
    // was found. Adding null must leave the parent usable.
    CFloatHandle first("pos"), second("pos");
    parent.AddChild(&first);
    parent.AddChild(&second);
    parent.AddChild(nullptr);
    EXPECT_EQ(parent.GetChild("pos"), &first);
}

TEST(HandleTest, IdentityTellsTheKindsOfHandleApart) {
    CHandle plain;
    CFloatHandle number;
    CVectorHandle vector;
    CFloatVectorHandle uniform;
    CHandle* handles[] = {&plain, &number, &vector, &uniform};
    // Parallel to handles[]. The float-vector handle counts as a float and not as a vector, even
    // though it also has x and y components.
    const bool isFloat[] = {false, true, false, true};
    const bool isVector[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(DynamicCast<CHandle>(handles[i]), nullptr) << i;
        EXPECT_EQ(DynamicCast<CFloatHandle>(handles[i]) != nullptr, isFloat[i]) << i;
        EXPECT_EQ(DynamicCast<CVectorHandle>(handles[i]) != nullptr, isVector[i]) << i;
    }
    EXPECT_NE(DynamicCast<CFloatHandle>(vector.GetChild("y")), nullptr);
}

TEST(HandleTest, FloatHandleUsesItsOwnValueUntilBound) {
    CFloatHandle handle("alpha");
    EXPECT_EQ(handle.Get(), 0.0f);
    handle.Set(0.25f);
    EXPECT_EQ(handle.Get(), 0.25f);

    float field = 3.0f;
    // Binding keeps the address, not a copy of the value: the direct write of 4 to field shows
    // through Get, and Set(9) lands in field.
    handle.Bind(&field);
    EXPECT_EQ(handle.Get(), 3.0f);
    field = 4.0f;
    EXPECT_EQ(handle.Get(), 4.0f);
    handle.Set(9.0f);
    EXPECT_EQ(field, 9.0f);

    handle.Bind(nullptr);  // back to the own value, which kept what was set before binding
    EXPECT_EQ(handle.Get(), 0.25f);
    handle.Set(1.0f);
    EXPECT_EQ(field, 9.0f);
}

TEST(HandleTest, VectorHandleComponentsWriteThroughTheChildren) {
    CVectorHandle pos("pos");
    EXPECT_EQ(pos.GetValue().x, 0.0f);
    EXPECT_EQ(pos.GetValue().y, 0.0f);
    pos.SetValue(TVec2(1.0f, 2.0f));

    auto* x = DynamicCast<CFloatHandle>(pos.GetChild("x"));
    auto* y = DynamicCast<CFloatHandle>(pos.GetChild("y"));
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->Get(), 1.0f);
    EXPECT_EQ(y->Get(), 2.0f);
    // A component is the vector's storage, not a snapshot, so writing 5 to x changes GetValue
    // while y stays at 2.
    x->Set(5.0f);
    EXPECT_EQ(pos.GetValue().x, 5.0f);
    EXPECT_EQ(pos.GetValue().y, 2.0f);

    pos.SetX(-1.0f);
    pos.SetY(-2.0f);
    EXPECT_EQ(x->Get(), -1.0f);
    EXPECT_EQ(y->Get(), -2.0f);
}

TEST(HandleTest, FloatVectorHandleMirrorsOneFloatIntoBothComponents) {
    CFloatVectorHandle scale("scale");
    scale.Set(2.0f);
    EXPECT_EQ(scale.GetValue().x, 2.0f);
    EXPECT_EQ(scale.GetValue().y, 2.0f);
    EXPECT_EQ(scale.Get(), 2.0f);

    // The components may differ after a SetY. Get reads x, so it still returns 2 while y holds 3.
    scale.SetY(3.0f);
    EXPECT_EQ(scale.Get(), 2.0f);
    auto* y = DynamicCast<CFloatHandle>(scale.GetChild("y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->Get(), 3.0f);

    auto* x = DynamicCast<CFloatHandle>(scale.GetChild("x"));
    ASSERT_NE(x, nullptr);
    x->Set(7.0f);
    EXPECT_EQ(scale.Get(), 7.0f);

    // Reached as a plain float handle (how a 1D function drives it), Set still mirrors.
    CFloatHandle& asFloat = scale;
    // x is 7 and y is 3 here, so both reading 0.5 afterwards shows that the call through the base
    // reference reached the mirroring Set.
    asFloat.Set(0.5f);
    EXPECT_EQ(scale.GetValue().x, 0.5f);
    EXPECT_EQ(scale.GetValue().y, 0.5f);

    scale.SetValue(TVec2(4.0f, 6.0f));
    EXPECT_EQ(scale.Get(), 4.0f);
    EXPECT_EQ(y->Get(), 6.0f);
}

// Two animations hold the handle; a third writer takes it over by releasing the others first.
TEST(HandleTest, LastWriterTakesTheHandleOver) {
    CFloatHandle alpha("alpha");
    TSafePointer<CHandle*> function(&alpha);
    TSafePointer<CHandle*> event(&alpha);
    TSafePointer<CHandle*> writer;

    // Releasing must come before the writer's Reset, since it clears the pointers held at that
    // moment; in the other order the writer would lose the handle too.
    alpha.ReleaseSafePointers();
    writer.Reset(&alpha);
    EXPECT_FALSE(function.IsValid());
    EXPECT_FALSE(event.IsValid());
    EXPECT_EQ(writer.Get(), &alpha);

    // The handle lives on and can be taken again.
    function.Reset(&alpha);
    EXPECT_TRUE(function.IsValid());
    alpha.ReleaseSafePointers();
    EXPECT_FALSE(function.IsValid() || writer.IsValid());
}

TEST(HandleTest, DestroyedHandleClearsPointersToItAndToItsComponents) {
    // Held by unique_ptr so that the handle can die in mid-test while the safe pointers outlive
    // it. toX points at a component, which goes together with its vector.
    auto pos = std::make_unique<CVectorHandle>("pos");
    TSafePointer<CHandle*> toPos(pos.get());
    TSafePointer<CHandle*> toX(pos->GetChild("x"));
    ASSERT_TRUE(toPos.IsValid() && toX.IsValid());
    pos.reset();
    EXPECT_FALSE(toPos.IsValid());
    EXPECT_FALSE(toX.IsValid());
}

}  // namespace

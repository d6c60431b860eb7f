// Bezier paths: loading point groups, closing and opening, the point by arc length in the quad
// of the moment, and the mapping into the quad and back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/path.h"
#include "foundation/xml_node.h"

namespace {

struct SPointText {
    const char* a;
    const char* p1;
    const char* p2;
};

struct SGroup {
    const char* closed;  // null: no attribute
    std::vector<SPointText> points;
};

// A "path" element over the quad at p with corners py, with its groups (a null closed gives a
// group without the attribute) and an optional trailing "kp" child.
void LoadPath(EPath& path, const std::string& p, const std::string& py, const std::vector<SGroup>& groups,
              bool trailingKey = false) {
    TXmlNode element("path");
    element.SetAttribute("id", "track");
    element.SetAttribute("p", p);
    element.SetAttribute("py", py);
    for (const SGroup& group : groups) {
        TXmlNode* node = element.AddChild("points");
        if (group.closed != nullptr) node->SetAttribute("closed", group.closed);
        for (const SPointText& point : group.points) {
            TXmlNode* child = node->AddChild("p");
            child->SetAttribute("a", point.a);
            child->SetAttribute("p1", point.p1);
            child->SetAttribute("p2", point.p2);
        }
    }
    if (trailingKey) {
        TXmlNode* key = element.AddChild("kp");
        key->SetAttribute("t", "0");
        key->SetAttribute("p", p);
        key->SetAttribute("py", py);
    }
    element.Finalize();
    path.LoadXml(element);
}

// The quad from (100, 100) to (500, 300).
const char* const kRectP = "100 100";
const char* const kRectPy = "0 0 400 0 400 200 0 200";

// A straight line across the middle whose control points sit at the thirds: the curve runs at
// an even pace, so the parameter t and the arc length agree.
const std::vector<SPointText> kLine = {{"0 0.5", "0.3333333 0.5", "0 0.5"}, {"1 0.5", "1 0.5", "0.6666667 0.5"}};

void ExpectNear(const TVec2& actual, float x, float y, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

}  // namespace

TEST(PathTest, PointsOnAStraightOpenPathFollowTheArcLength) {
    EPath path(nullptr);
    LoadPath(path, kRectP, kRectPy, {{"0", kLine}});
    ASSERT_EQ(path.GetSegments().size(), 1u);
    EXPECT_FALSE(path.IsClosed());
    EXPECT_NEAR(path.GetTotalLength(), 400.0f, 0.01f);
    // Samples are stored in unit coordinates, and their lengths are the screen polyline's.
    const EPath::SSegment& segment = path.GetSegments()[0];
    for (int i = 0; i < EPath::kSamples; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(segment.samples[i], (i + 1) / 16.0f, 0.5f, 1e-4f);
        EXPECT_NEAR(segment.lengths[i], 25.0f * (i + 1), 0.01f);
    }
    struct {
        float x;
        float px, py;
    } cases[] = {{0.0f, 100, 200}, {0.25f, 200, 200}, {0.5f, 300, 200}, {0.9f, 460, 200}, {1.0f, 500, 200},
                 {-3.0f, 100, 200}, {7.0f, 500, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ExpectNear(path.GetPoint(c.x), c.px, c.py);
    }
}

TEST(PathTest, ClosedPathsGetAClosingSegmentAndLoseItWhenOpened) {
    // A right triangle in a 100 x 100 quad at the origin, each side straight.
    const std::vector<SPointText> triangle = {
        {"0 0", "0.3333333 0", "0.3333333 0.3333333"}, {"1 0", "1 0.3333333", "0.6666667 0"}, {"1 1", "0.6666667 0.6666667", "1 0.6666667"}};
    EPath path(nullptr);
    LoadPath(path, "0 0", "0 0 100 0 100 100 0 100", {{"1", triangle}});
    ASSERT_TRUE(path.IsClosed());
    ASSERT_EQ(path.GetSegments().size(), 3u);
    EXPECT_EQ(path.GetSegments()[2].start, 2);
    EXPECT_EQ(path.GetSegments()[2].end, 0);
    const float closedLength = 200.0f + 100.0f * std::sqrt(2.0f);
    EXPECT_NEAR(path.GetTotalLength(), closedLength, 0.05f);
    // A quarter of the way round lies on the first side, past the second corner lies the third side.
    ExpectNear(path.GetPoint(50.0f / closedLength), 50, 0, 0.05f);
    ExpectNear(path.GetPoint(150.0f / closedLength), 100, 50, 0.05f);
    ExpectNear(path.GetPoint((200.0f + 50.0f * std::sqrt(2.0f)) / closedLength), 50, 50, 0.05f);

    path.SetClosed(false);
    EXPECT_FALSE(path.IsClosed());
    ASSERT_EQ(path.GetSegments().size(), 2u);
    EXPECT_NEAR(path.GetTotalLength(), 200.0f, 0.05f);
    ExpectNear(path.GetPoint(1.0f), 100, 100, 0.05f);

    path.SetClosed(true);
    EXPECT_EQ(path.GetSegments().size(), 3u);
    EXPECT_NEAR(path.GetTotalLength(), closedLength, 0.05f);
}

TEST(PathTest, ALaterChildWithoutClosedOpensThePath) {
    const std::vector<SPointText> triangle = {{"0 0", "0 0", "0 0"}, {"1 0", "1 0", "1 0"}, {"1 1", "1 1", "1 1"}};
    EPath closed(nullptr);
    LoadPath(closed, "0 0", "0 0 100 0 100 100 0 100", {{"1", triangle}});
    EXPECT_EQ(closed.GetSegments().size(), 3u);

    EPath opened(nullptr);
    LoadPath(opened, "0 0", "0 0 100 0 100 100 0 100", {{"1", triangle}}, true);
    EXPECT_FALSE(opened.IsClosed());
    EXPECT_EQ(opened.GetSegments().size(), 2u);
    EXPECT_NEAR(opened.GetTotalLength(), 200.0f, 0.05f);

    // Groups append to one chain; the last group's flag decides.
    EPath chained(nullptr);
    LoadPath(chained, "0 0", "0 0 100 0 100 100 0 100",
             {{"1", {triangle[0], triangle[1]}}, {nullptr, {triangle[2]}}});
    EXPECT_EQ(chained.GetPointCount(), 3);
    EXPECT_EQ(chained.GetSegments().size(), 2u);
}

TEST(PathTest, AnchorsOutsideTheUnitSquareAreDroppedAndOnePointGivesNoSegment) {
    EPath path(nullptr);
    LoadPath(path, kRectP, kRectPy,
             {{"0", {{"0.5 0.5", "9 9", "-4 2"}, {"1.2 0.5", "0 0", "0 0"}, {"0.5 -0.01", "0 0", "0 0"}}}});
    EXPECT_EQ(path.GetPointCount(), 1);
    EXPECT_TRUE(path.GetSegments().empty());
    EXPECT_EQ(path.GetTotalLength(), 0.0f);
    ExpectNear(path.GetPoint(0.5f), -1, -1, 0.0f);
    // Control points are not checked: this one's far-out handles are kept.
    ExpectNear(path.GetPointAt(0).p1, 9, 9, 0.0f);
}

TEST(PathTest, MappingIntoTheQuadAndBackRoundTrips) {
    struct SQuad {
        const char* name;
        const char* py;
    } quads[] = {
        {"rectangle", "0 0 400 0 400 200 0 200"},
        {"parallelogram", "0 0 400 0 460 200 60 200"},
        {"general", "0 0 400 30 380 260 -20 200"},
        {"trapezoid", "0 0 400 0 300 200 100 200"},
        {"kite", "0 0 300 -50 400 200 50 300"},
    };
    const float units[][2] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.75f, 0.2f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.3f, 0.0f}};
    for (const SQuad& quad : quads) {
        SCOPED_TRACE(quad.name);
        EPath path(nullptr);
        LoadPath(path, "100 100", quad.py, {});
        for (const auto& unit : units) {
            SCOPED_TRACE(unit[0] * 100 + unit[1]);
            const TVec2 placed = path.MapToQuad(unit[0], unit[1]);
            ExpectNear(path.MapFromQuad(placed), unit[0], unit[1], 1e-3f);
        }
    }
    // The rectangle's mapping is plain scaling.
    EPath path(nullptr);
    LoadPath(path, "100 100", "0 0 400 0 400 200 0 200", {});
    ExpectNear(path.MapToQuad(0.25f, 0.75f), 200, 250);
}

TEST(PathTest, ACurvedPathInASkewedQuadFollowsTheQuad) {
    // One arc, measured once at load; moving nothing, the ends sit on the quad's corners and
    // the point by arc length moves steadily along the curve.
    EPath path(nullptr);
    LoadPath(path, "0 0", "0 0 400 30 380 260 -20 200", {{"0", {{"0 0", "0 1", "0 0"}, {"1 1", "1 1", "1 0"}}}});
    ExpectNear(path.GetPoint(0.0f), 0, 0, 0.01f);
    ExpectNear(path.GetPoint(1.0f), 380, 260, 0.01f);
    float previousDistance = 0.0f;
    TVec2 previous = path.GetPoint(0.0f);
    for (int i = 1; i <= 10; ++i) {
        const TVec2 point = path.GetPoint(i / 10.0f);
        const float step = std::hypot(point.x - previous.x, point.y - previous.y);
        // Equal parameter steps are (nearly) equal chords.
        if (i > 1) {
            EXPECT_NEAR(step, previousDistance, previousDistance * 0.05f);
        }
        previousDistance = step;
        previous = point;
    }
}

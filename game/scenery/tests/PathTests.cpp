// Bezier paths, the path follower, the path meshes' triangles and outline, the geometry functions and
// the easing functions.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/scenery/BezierPath.h"
#include "game/scenery/Interpolation.h"
#include "game/scenery/PathMesh.h"
#include "game/scenery/tests/SceneryTestEngine.h"

namespace
{
using TorvoEngine::Vector2;
using TorvoEngine::Vector3;

// Compares each coordinate on its own with a tolerance of 0.00001, so a failure shows which axis
// is off. The label tells the calls apart in the output.
void ExpectNear(Vector3 a, Vector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Gives each node a zero tangent, so the curve between two nodes is a straight line and the
// expected points can be worked out by hand.
BezierPath* PathThrough(std::initializer_list<Vector3> points)
{
    auto* path = rt::NewObject<BezierPath>();
    for (Vector3 p : points)
        path->AddNode(p, Vector3{});
    return path;
}

TEST(Interpolation, CurvesAndEasings)
{
    EXPECT_FLOAT_EQ(Interpolation::CatmullRom(0, 1, 2, 3, 0.5f), 1.5f);
    // At t = 0 the curve passes through the second value and at t = 1 through the third. The outer
    // two only shape the slope between them, so 4 and 9 do not show up in these results.
    EXPECT_FLOAT_EQ(Interpolation::CatmullRom(4, 7, -2, 9, 0.0f), 7.0f);
    EXPECT_FLOAT_EQ(Interpolation::CatmullRom(4, 7, -2, 9, 1.0f), -2.0f);
    const Vector3 mid = Interpolation::CatmullRom(Vector3{0, 0, 0}, Vector3{1, 10, 0}, Vector3{2, 20, 0},
                                                  Vector3{3, 30, 0}, 0.5f);
    ExpectNear(mid, Vector3{1.5f, 15.0f, 0.0f}, "per coordinate");
    const struct
    {
        // The arguments are time, start, change and duration. For EaseInQuad at 1 of 2, from 2
        // with change 4, the result is 2 + 4 * 0.5 * 0.5 = 3. EaseInOutQuad switches formula at
        // half the duration, so 1 of 4 gives 0.125 and 3 of 4 gives the mirrored 0.875.
        float (*fn)(float, float, float, float);
        float t, start, change, duration, want;
    } easings[] = {
        {&Interpolation::EaseInOutQuad, 0.5f, 0, 1, 1, 0.5f},
        {&Interpolation::EaseOutQuad, 1, 0, 1, 2, 0.75f},
        {&Interpolation::EaseInQuad, 1, 2, 4, 2, 3.0f},
        {&Interpolation::EaseInOutQuad, 1, 0, 1, 4, 0.125f},
        {&Interpolation::EaseInOutQuad, 3, 0, 1, 4, 0.875f},
        {&Interpolation::EaseInOutQuad, 4, 0, 1, 4, 1.0f},
        // t is not clamped: past the duration the curve goes on.
        {&Interpolation::EaseInQuad, 4, 0, 1, 2, 4.0f},
    };
    for (const auto& e : easings)
        EXPECT_FLOAT_EQ(e.fn(e.t, e.start, e.change, e.duration), e.want) << e.t << " over " << e.duration;
}

TEST(BezierPath, EvaluatesClampsLoopsAndEdits)
{
    gametest::ResetEngine();
    BezierPath* line = PathThrough({Vector3{0, 0, 0}, Vector3{1, 0, 0}});
    const struct
    {
        float t;
        // A parameter outside 0 to 1 is held to the nearer end: 2 gives the last node and -1 the
        // first.
        Vector3 want;
    } onLine[] = {{0.5f, {0.5f, 0, 0}}, {1.0f, {1, 0, 0}}, {2.0f, {1, 0, 0}}, {-1.0f, {0, 0, 0}}};
    for (const auto& c : onLine)
        ExpectNear(line->Evaluate(false, c.t), c.want, "two nodes");
    ExpectNear(line->Evaluate(false, 0.5f, Vector3{0, 2, 0}), Vector3{0.5f, 2, 0}, "offset added");
    // As a loop, three nodes make three segments, the last one leading back to node 0. Then t =
    // 0.5 is 1.5 segments in, halfway from (3, 0) to (0, 3). Open, the path has only two segments
    // and ends at node 2.
    BezierPath* triangle = PathThrough({Vector3{0, 0, 0}, Vector3{3, 0, 0}, Vector3{0, 3, 0}});
    ExpectNear(triangle->Evaluate(true, 1.0f), Vector3{0, 0, 0}, "a loop ends at node 0");
    ExpectNear(triangle->Evaluate(false, 1.0f), Vector3{0, 3, 0}, "an open path ends at its last node");
    ExpectNear(triangle->Evaluate(true, 0.5f), Vector3{1.5f, 1.5f, 0}, "half of the middle segment");
    // Fewer than two nodes give zero, without the offset.
    ExpectNear(PathThrough({Vector3{5, 5, 5}})->Evaluate(false, 0.3f, Vector3{1, 1, 1}), Vector3{},
               "one node");

    BezierPath* path = rt::NewObject<BezierPath>();
    path->AddNode(Vector3{1, 2, 3}, Vector3{1, 0, 0});
    // The tangent given to AddNode is stored reversed as the incoming one, which keeps the curve
    // smooth through the node.
    ExpectNear(path->GetNode(0)->inTangent, Vector3{-1, 0, 0}, "mirrored in tangent");
    EXPECT_EQ(path->GetNode(0)->handleMode0, 1);
    // Reading past either end returns null, while RemoveAt further down raises for a bad index.
    EXPECT_EQ(path->GetNode(1), nullptr);
    EXPECT_EQ(path->GetNode(-1), nullptr);
    path->GetNode(0)->SetHandleMode(1, 7);
    // A node has two handle modes, 0 and 1. Index 2 matches neither, so the call changes nothing
    // and the 7 and the 1 remain.
    path->GetNode(0)->SetHandleMode(2, 9);
    EXPECT_EQ(path->GetNode(0)->handleMode1, 7);
    EXPECT_EQ(path->GetNode(0)->handleMode0, 1);
    const struct
    {
        // Mode 0 clears z, mode 1 clears y, mode 2 clears x, and 3 leaves the position alone.
        int32_t mode;
        Vector3 position;
    } flattened[] = {{0, {1, 2, 0}}, {1, {1, 0, 3}}, {2, {0, 2, 3}}, {3, {1, 2, 3}}};
    for (const auto& f : flattened)
    {
        // Flatten overwrites the node in place, so the position is set again for each mode.
        // Otherwise the zeros of earlier rounds would pile up.
        path->GetNode(0)->position = Vector3{1, 2, 3};
        path->Flatten(f.mode);
        ExpectNear(path->GetNode(0)->position, f.position, "flatten");
    }
    EXPECT_THROW(path->RemoveAt(3), rt::ManagedException);
    path->RemoveAt(0);
    EXPECT_EQ(path->get_Count(), 0);
    gametest::ResetEngine();
}

// A follower tied to a path component. The tests swap the component's path and call Start and
// Update by hand, so each Update is one frame.
class Follower : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenerytest::Reset();
        holder = scenerytest::CreateAt<BezierPathComponent>(Vector3{});
        holder->Awake();
        follower = scenerytest::CreateAt<PathFollower>(Vector3{});
        follower->pathComponent = holder;
    }
    void TearDown() override { gametest::ResetEngine(); }
    BezierPathComponent* holder = nullptr;
    PathFollower* follower = nullptr;
};

TEST_F(Follower, MovesAtMostOneStepAndWrapsToTheStart)
{
    holder->path = PathThrough({Vector3{0, 0, 0}, Vector3{10, 0, 0}});
    follower->step = 0.5f;
    gametest::Engine().deltaTime = 0.1f;
    follower->Start();
    ExpectNear(scenerytest::WorldPosition(follower), Vector3{}, "placed on the path's start");
    follower->Update();
    // The object moves the full 0.5 and no more. The step limits the distance per frame, while the
    // frame time drives the parameter.
    ExpectNear(scenerytest::WorldPosition(follower), Vector3{0.5f, 0, 0}, "one step toward t = 0.1");
    // At 0.5 per frame the 10 units take at least 20 updates, so 200 leave ample room for the
    // parameter to pass the end.
    for (int i = 0; i < 200; ++i)
        follower->Update();
    // The parameter wrapped from 1 back to 0: the target is the start again, approached step by step.
    EXPECT_LE(follower->t, 1.0f);
    const float x = scenerytest::WorldPosition(follower).x;
    follower->Update();
    // Wrapping moves the target, not the object, so even then the object may not jump by more than
    // one step. The small extra allows for rounding.
    EXPECT_LE(std::abs(scenerytest::WorldPosition(follower).x - x), 0.5f + 1e-5f);
}

TEST_F(Follower, AZeroFrameTimeOrATinyPathEndsTheFrame)
{
    // Paused: the object sits on its target and the parameter cannot move.
    holder->path = PathThrough({Vector3{0, 0, 0}, Vector3{10, 0, 0}});
    // With no frame time the parameter cannot advance, so a search that waited for a farther
    // target would never end. Update has to return with t still 0.
    gametest::Engine().deltaTime = 0.0f;
    follower->Start();
    follower->Update();
    EXPECT_EQ(follower->t, 0.0f);
    ExpectNear(scenerytest::WorldPosition(follower), Vector3{}, "stays put");
    // A path entirely within one step: the search gives up after its bound and the object stays.
    holder->path = PathThrough({Vector3{0, 0, 0}, Vector3{0.001f, 0, 0}});
    gametest::Engine().deltaTime = 0.02f;
    // The path is 0.001 long and the step is 1, so no point on it is a full step away. This call
    // returns only because the search is bounded.
    follower->step = 1.0f;
    follower->Update();
    EXPECT_LE(scenerytest::WorldPosition(follower).x, 0.001f + 1e-6f);
}

TEST(PathMesh, EarClippingFollowsTheWinding)
{
    int32_t steps = 0;
    // Seen with y up, these corners run clockwise. Cutting the ear 0, 1, 2 removes corner 1 and
    // leaves 0, 2, 3 as the last triangle.
    const std::vector<Vector3> clockwise = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(game::scenery::EarClip(clockwise, 0, &steps), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    const std::vector<Vector3> counter = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_TRUE(game::scenery::EarClip(counter, 0, &steps).empty());
    // With the opposite winding no corner is accepted as an ear. The search stops after 40 steps
    // for these four points and returns no triangles instead of looping on.
    EXPECT_EQ(steps, 40);
    const std::vector<Vector3> triangle = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(game::scenery::EarClip(triangle, 0, &steps), (std::vector<int32_t>{0, 1, 2}));
    // A point on the candidate ear's edge (the hypotenuse) does not block it.
    const std::vector<Vector3> onEdge = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {1, 1, 0}};
    const std::vector<int32_t> ears = game::scenery::EarClip(onEdge, 0, &steps);
    // An assert, not an expect: the next line reads the first three entries and would run past the
    // end of a shorter list.
    ASSERT_GE(ears.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(ears.begin(), ears.begin() + 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(game::scenery::EarClip({{0, 0, 0}, {1, 1, 0}}, 0, &steps).empty());
}

TEST(PathMesh, StripTrianglesAndTheClosedOutline)
{
    // The points come in pairs across the strip: 0 and 1, 2 and 3, 4 and 5. Two neighbouring pairs
    // form a quad split into two triangles, so 0 to 3 give 0, 2, 1 and 1, 2, 3. A single pair has
    // no neighbour and gives none.
    EXPECT_EQ(game::scenery::StripTriangles(6), (std::vector<int32_t>{0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}));
    EXPECT_TRUE(game::scenery::StripTriangles(2).empty());

    gametest::ResetEngine();
    auto* holder = gametest::Create<BezierPathComponent>();
    holder->path = PathThrough({Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 4, 0}, Vector3{0, 4, 0}});
    holder->loop = true;
    const std::vector<Vector3> looped = game::scenery::OutlinePoints(holder, 0, 0.5f);
    // 22 points are 11 pairs. The count is the same for the loop and the open path; only where the
    // last pair falls differs.
    ASSERT_EQ(looped.size(), 22u);
    ExpectNear(looped[20], looped[0], "the last pair repeats the first");
    ExpectNear(looped[21], looped[1], "the last pair repeats the first");
    // The first pair straddles the path's start across the first direction (+x): normal +y.
    ExpectNear(looped[0], Vector3{0, 0.5f, 0}, "left of the start");
    ExpectNear(looped[1], Vector3{0, -0.5f, 0}, "right of the start");
    holder->loop = false;
    const std::vector<Vector3> open = game::scenery::OutlinePoints(holder, 0, 0.5f);
    ASSERT_EQ(open.size(), 22u);
    // The two points of a pair lie equally far on either side of the path, so their average
    // cancels the width and gives the path point itself.
    ExpectNear((open[20] + open[21]) * 0.5f, Vector3{0, 4, 0}, "an open strip ends at the last node");
    gametest::ResetEngine();
}

TEST(PathGeometry, SegmentsTrianglesAndNormals)
{
    EXPECT_FALSE(PathGeometry::SegmentsIntersect(Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}));
    // Sharing just an end point counts as an intersection here. The inset variant below pulls the
    // ends in by 0.1, so the same two segments no longer meet.
    EXPECT_TRUE(PathGeometry::SegmentsIntersect(Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 0}, Vector2{1, 1}));
    EXPECT_TRUE(PathGeometry::SegmentsIntersect(Vector2{0, 0}, Vector2{2, 2}, Vector2{0, 2}, Vector2{2, 0}));
    EXPECT_FALSE(PathGeometry::SegmentsIntersectInset(Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 0},
                                                      Vector2{1, 1}, 0.1f));
    // Starts at values that no result uses, so a written point can be told from an untouched one.
    Vector2 at{9, 9};
    EXPECT_TRUE(PathGeometry::SegmentIntersection(&at, 0, 0, 2, 2, 0, 2, 2, 0));
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 1.0f);
    EXPECT_FALSE(
        PathGeometry::SegmentIntersection(&at, Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}));
    // A miss also writes the output: x goes back to 0 and does not keep the 1 of the earlier hit.
    // Callers must check the returned bool.
    EXPECT_FLOAT_EQ(at.x, 0.0f);

    const Vector3 a{0, 0, 0}, b{0, 4, 0}, c{4, 0, 0};
    const struct
    {
        // The plane picks the two coordinates compared: 0 takes x and y, 1 takes x and z, 2 takes
        // y and z, and 3 is never inside. So the 7 in y and the 9 in x are ignored. Either winding
        // works, points on an edge are outside, and a triangle flattened to a line contains
        // nothing.
        int32_t plane;
        Vector3 p, a, b, c;
        bool inside;
    } points[] = {
        {0, {1, 1, 0}, a, b, c, true},
        {0, {1, 1, 0}, a, c, b, true},
        {0, {2, 2, 0}, a, b, c, false},
        {0, {0, 2, 0}, a, b, c, false},
        {0, {5, 5, 0}, a, b, c, false},
        {1, {1, 7, 1}, {0, 0, 0}, {0, 0, 4}, {4, 0, 0}, true},
        {2, {9, 1, 1}, {0, 0, 0}, {0, 0, 4}, {0, 4, 0}, true},
        {3, {1, 1, 0}, a, b, c, false},
        {0, {1, 0, 0}, a, {2, 0, 0}, {4, 0, 0}, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(PathGeometry::PointInTriangle(p.plane, p.p, p.a, p.b, p.c), p.inside)
            << "plane " << p.plane << " at " << p.p.x << "," << p.p.y << "," << p.p.z;

    // The result has unit length whatever the input's length: (2, 0, 0) turned left gives (0, 1,
    // 0). An unknown plane gives zero, so a caller gets no direction at all.
    ExpectNear(PathGeometry::Normal(0, Vector3{2, 0, 0}), Vector3{0, 1, 0}, "plane 0 turns left");
    ExpectNear(PathGeometry::Normal(1, Vector3{1, 0, 0}), Vector3{0, 0, 1}, "x cross up");
    ExpectNear(PathGeometry::Normal(2, Vector3{0, 1, 0}), Vector3{0, 0, -1}, "y cross right");
    ExpectNear(PathGeometry::Normal(5, Vector3{0, 1, 0}), Vector3{}, "no such plane");
    ExpectNear(PathGeometry::Normal2(0, Vector3{1, 0, 0}), Vector3{0, -1, 0}, "x cross forward");
    ExpectNear(PathGeometry::Perpendicular(Vector3{0, 0, 3}), Vector3{-1, 0, 0}, "perpendicular");
    // The parameter 2 is held to 1. Unclamped, the cubic would give x = 3 * 4 * (1 - 2) + 8 = -4,
    // far outside the curve.
    ExpectNear(
        PathGeometry::CubicBezier(Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 0, 0}, 2),
        Vector3{1, 0, 0}, "t clamped");
}
} // namespace

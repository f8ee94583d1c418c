// Box, circle and polygon colliders: their fit to the renderer, validation, degenerate sizes, polygon
// paths made into convex fixtures, outlines of sprite pixels, the polygon fuzz corpus, and the
// collider base: the body frame its fixtures are built in and the setters that rebuild them.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

// A box or circle added to a game object that draws a mesh takes its size and offset from the
// renderer's local bounds; "OnSetPolygon2D" fits a box around the paths it carries.
TEST(Physics2DShapes, BoxAndCircleFitTheRendererAndTheBoxFitsPolygonPaths)
{
    World2D w;
    // The vertices span x from -1 to 3 and y from 0 to 1. The centre (1, 0.5) becomes the offset,
    // the extent (4, 1) the box's size, and half the larger side, 2, the circle's radius.
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const Vector3f vertices[] = {Vector3f(-1, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 1, 0), Vector3f(-1, 1, 0)};
    mesh->ResizeVertices(4, ChannelBit(kShaderChannelVertex));
    // Vertices are written through the channel's stride because neighbouring ones need not be
    // packed together in memory.
    StridedPointer p = mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    for (int i = 0; i < 4; ++i)
        std::memcpy(p.data + i * p.stride, &vertices[i], sizeof(Vector3f));
    // The fit reads the bounds, so they have to be brought up to date after the raw write.
    mesh->RecalculateBounds();
    const char* const kDrawn[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    struct Case
    {
        const char* collider;
        Vector2f size;
        float radius;
    };
    const Case cases[] = {{"BoxCollider2D", Vector2f(4, 1), 0}, {"CircleCollider2D", Vector2f(0, 0), 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.collider);
        GameObject* go = w.Make(c.collider, kDrawn, 0, 0);
        // The mesh must be in place before the collider is added, since the fit happens at that
        // moment.
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        Collider2D* collider = static_cast<Collider2D*>(AddComponentByName(*go, c.collider, nullptr));
        ASSERT_NE(collider, nullptr);
        EXPECT_FLOAT_EQ(collider->m_Offset.x, 1.0f);
        EXPECT_FLOAT_EQ(collider->m_Offset.y, 0.5f);
        if (BoxCollider2D* box = dynamic_instanceID_cast<BoxCollider2D>(collider))
        {
            EXPECT_FLOAT_EQ(box->m_Size.x, c.size.x);
            EXPECT_FLOAT_EQ(box->m_Size.y, c.size.y);
            // The box spans every point of both paths, even a path of a single point: x from 0 to
            // 2 and y from 0 to 6 give offset (1, 3) and size (2, 6).
            std::vector<std::vector<Vector2f>> paths = {{{0, 0}, {2, 0}}, {{2, 6}}};
            // The message refers to the list by address, so the list must live until SendMessage
            // returns.
            MessageData data = MessageData::Record(kOnSetPolygon2D.parameterCode, &paths);
            go->SendMessage(kOnSetPolygon2D, data);
            EXPECT_FLOAT_EQ(box->m_Offset.x, 1.0f);
            EXPECT_FLOAT_EQ(box->m_Offset.y, 3.0f);
            EXPECT_FLOAT_EQ(box->m_Size.x, 2.0f);
            EXPECT_FLOAT_EQ(box->m_Size.y, 6.0f);
        }
        if (CircleCollider2D* circle = dynamic_instanceID_cast<CircleCollider2D>(collider))
        {
            EXPECT_FLOAT_EQ(circle->m_Radius, c.radius);
        }
        EXPECT_FALSE(collider->GetFixtures().empty());
    }
    // The objects that use the mesh go before the mesh itself, which isn't in the world's list.
    // The list is then cleared so that it holds no IDs of destroyed objects.
    for (int32_t id : w.objects)
        if (Object* o = Object::IDToPointer(id))
            DestroyObject(o);
    w.objects.clear();
    DestroyObject(mesh);
}

// Points that nearly coincide are merged before the shape is judged, so the number that matters is
// the number left. Either winding is accepted, and nine points exceed Box2D's limit of eight.
TEST(Physics2DShapes, ValidatePolygonShapeCases)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        bool valid;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Corners 0.001 apart merge in the welded row, so the thin box, 0.0001 high, collapses to two
    // points. The NaN row keeps (0, 0), (1, 1) and (0, 1), a valid triangle.
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points",
         {{1, 0},
          {0.77f, 0.64f},
          {0.17f, 0.98f},
          {-0.5f, 0.87f},
          {-0.94f, 0.34f},
          {-0.94f, -0.34f},
          {-0.5f, -0.87f},
          {0.17f, -0.98f},
          {0.77f, -0.64f}},
         false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"welded", {{0, 0}, {0.001f, 0}, {0, 0.001f}, {0.001f, 0.001f}}, false},
        {"thin box", {{0, 0}, {1, 0}, {1, 0.0001f}, {0, 0.0001f}}, false},
        {"NaN corner", {{0, 0}, {nan, 0}, {1, 1}, {0, 1}}, true}, // the NaN point welds away
        {"infinite", {{0, 0}, {inf, 0}, {inf, inf}, {0, inf}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidatePolygonShape(c.points.data(), static_cast<int32_t>(c.points.size())), c.valid)
            << c.name;
}

// Runs 9 scales with 4 sizes, each once on a loose box and once on a box with a body. Success
// means that the process survives, so nothing else is checked inside the child.
TEST(Physics2DShapes, DegenerateBoxesNeverReachBox2D)
{
    // Box2D stops the process on a polygon it cannot build: the table runs in a child that must exit
    // normally.
    World2D w;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const Vector3f scales[] = {{0, 0, 1},     {0, 1, 1},   {1, 0, 1},   {-2, 3, 1},       {-1, -1, 1},
                                   {1e-6f, 1, 1}, {inf, 1, 1}, {nan, 1, 1}, {1e30f, 1e30f, 1}};
        const Vector2f sizes[] = {{1, 1}, {1, 0}, {0, 0}, {1e-9f, 1e-9f}};
        for (const Vector3f& s : scales)
            for (const Vector2f& size : sizes)
            {
                GameObject* go = CreateGameObject("Degenerate", kBoxOnly);
                go->GetTransform()->SetLocalScale(s);
                go->QueryComponent<BoxCollider2D>()->SetSize(size);
                DestroyObject(go);
                go = CreateGameObject("DegenerateBody", kBodyBox);
                // The body exists before the scale and size change, so both setters have to
                // rebuild fixtures on it. The step then simulates whatever was built.
                go->GetTransform()->SetLocalScale(s);
                go->QueryComponent<BoxCollider2D>()->SetSize(size);
                CallPlayerLoopHook(kPhysics2DStepSlot);
                DestroyObject(go);
            }
        // Leaves without running static destructors or flushing buffers copied from the parent, so
        // the test runner's own output and clean-up happen once, in the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A process stopped by an abort ends by a signal, which makes WIFEXITED false. The exit code
    // is meaningful only when it is true.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A mirrored scale still gives a valid box of the same area.
    GameObject* mirrored = w.Make("Mirrored", kBoxOnly, 0, 0);
    mirrored->GetTransform()->SetLocalScale(Vector3f(-2, 3, 1));
    ASSERT_EQ(Get<BoxCollider2D>(mirrored)->GetFixtures().size(), 1u);
    b2MassData md;
    // With density 1 the mass equals the area: 2 * 3 = 6. Mirroring turns the winding round, so a
    // positive area shows that the vertices were put back in order.
    Get<BoxCollider2D>(mirrored)->GetFixtures()[0]->GetShape()->ComputeMass(&md, 1.0f);
    EXPECT_NEAR(md.mass, 6.0f, 0.1f); // the skin radius adds a little
}
namespace
{

// Adds up the fixtures' areas by the shoelace formula. Box2D keeps polygons counterclockwise, so
// each area is positive, and overlapping fixtures would count twice and show as too large a total.
// The shapes must be polygons, because the cast isn't checked. maxVertices is raised but never
// reset, so the caller starts it at 0.
float FixturesArea(const Collider2D& collider, size_t* maxVertices = nullptr)
{
    float total = 0;
    for (const b2Fixture* f : collider.GetFixtures())
    {
        const b2PolygonShape* s = static_cast<const b2PolygonShape*>(f->GetShape());
        if (maxVertices != nullptr)
            *maxVertices = std::max(*maxVertices, static_cast<size_t>(s->m_count));
        float a = 0;
        for (int i = 0; i < s->m_count; ++i)
        {
            const b2Vec2& p = s->m_vertices[i];
            // The remainder joins the last vertex back to the first.
            const b2Vec2& q = s->m_vertices[(i + 1) % s->m_count];
            a += p.x * q.y - p.y * q.x;
        }
        total += 0.5f * a;
    }
    return total;
}

// Takes the path by value, so the caller's path keeps its order while the copy gets the opposite
// winding.
Polygon2D::Path Reversed(Polygon2D::Path p)
{
    std::reverse(p.begin(), p.end());
    return p;
}
} // namespace

// The exact way a path is split is left open: a case fixes the range of the fixture count and the
// total area. The right area within that range shows that nothing is lost, doubled or filled in.
TEST(Physics2DPolygon, PathsBecomeConvexFixturesWithHolesLeftOpen)
{
    World2D w;
    const Polygon2D::Path square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The L's area is 2 * 1 for the lower bar plus 1 * 1 for the rest, 3 in all. It isn't convex,
    // so it needs at least two pieces, and six points give at most four triangles.
    const Polygon2D::Path l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Polygon2D::Path circle;
    // The step is 2 * pi / 20. The area is that of 20 triangles with two sides of 3. They make up
    // a polygon of 18 triangles when cut between its corners, and a piece of eight vertices covers
    // six of them, hence 3 to 18 fixtures.
    for (int i = 0; i < 20; ++i)
        circle.emplace_back(3 * std::cos(i * 0.31415927f), 3 * std::sin(i * 0.31415927f));
    struct Case
    {
        const char* name;
        std::vector<Polygon2D::Path> paths;
        size_t minFixtures, maxFixtures;
        float area;
    };
    // The outer square has side 6 and the hole side 2. Both are given with the same winding, so
    // the hole can't be recognised by its direction.
    const float ringArea = 36.0f - 4.0f;
    // A bad first path leaves no fixtures even when a good one follows, whereas a bad second path
    // is dropped and the first is kept.
    const Case cases[] = {
        {"square", {square}, 1, 1, 1.0f},
        {"square clockwise", {Reversed(square)}, 1, 1, 1.0f},
        {"L", {l}, 2, 4, 3.0f},
        {"L clockwise", {Reversed(l)}, 2, 4, 3.0f},
        {"20-point circle", {circle}, 3, 18, 20 * 0.5f * 9.0f * std::sin(0.31415927f)},
        {"ring", {{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, 2, 16, ringArea},
        {"first path of two points", {{{0, 0}, {1, 0}}, square}, 0, 0, 0.0f},
        {"no path", {}, 0, 0, 0.0f},
        {"second path not finite", {square, {{5, 5}, {std::nanf(""), 6}, {6, 6}}}, 1, 1, 1.0f},
        {"second path too far", {square, {{5, 5}, {2e6f, 5}, {6, 6}}}, 1, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PolygonCollider2D* polygon = PolygonWithPaths(w, c.name, c.paths);
        const size_t n = polygon->GetFixtures().size();
        EXPECT_GE(n, c.minFixtures);
        EXPECT_LE(n, c.maxFixtures);
        size_t maxVertices = 0;
        EXPECT_NEAR(FixturesArea(*polygon, &maxVertices), c.area, 1e-4f);
        EXPECT_LE(maxVertices, 8u);
        // The square must come out as one shape of four vertices, so the two triangles it splits
        // into have to be merged.
        if (std::string(c.name) == "square")
        {
            EXPECT_EQ(maxVertices, 4u);
        }
        if (std::string(c.name) == "ring")
        {
            // The area alone would not show where the gap is. The centre must be free, while (2,
            // 0), between 1 and 3, must be covered.
            EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0, 0)));
            EXPECT_TRUE(polygon->OverlapPoint(Vector2f(2, 0)));
        }
    }
}

// The returned count is the number of points left, and the output list is replaced by each call.
// Fewer than three points are not refused here, as the two-point path shows.
TEST(Physics2DPolygon, PathTransformWeldsCloseAndDropsFarPoints)
{
    Matrix4x4f m(Matrix4x4f::kIdentity);
    std::vector<Vector2f> out;
    // The second point is 0.001 from the first and is dropped, so 1.0 moves up to place 1.
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}}, m, Vector2f(0, 0), out), 3);
    EXPECT_EQ(out[1].x, 1.0f);
    // The offset (2, 3) is added to the points, which turns the first one's y of 0 into 3.
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1, 0}}, m, Vector2f(2, 3), out), 2);
    EXPECT_EQ(out[0].y, 3.0f);
    // One coordinate beyond the limit empties the whole result rather than removing that point.
    // The limit lies between 9e5, which passes, and 1.1e6. An infinite coordinate does the same.
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1.1e6f, 1}, {1, 1}}, m, Vector2f(0, 0), out), 0);
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {9e5f, 1}, {1, 1}}, m, Vector2f(0, 0), out), 3);
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1, std::numeric_limits<float>::infinity()}}, m, Vector2f(0, 0), out), 0);
}

// Goes from the bare Polygon2D to the collider that owns one: path indices, the default shape,
// fitting to a sprite, the message, and cleaning of bad points.
TEST(Physics2DPolygon, PathEditingFittingAndMessages)
{
    World2D w;
    LogCapture log;
    Polygon2D fresh;
    ASSERT_EQ(fresh.GetPathCount(), 1u);
    EXPECT_EQ(fresh.GetPath(0)[1].y, 1.0f);
    Polygon2D empty;
    empty.Clear();
    // With no paths at all, index 0 adds the first one. This isn't a general way to append: with
    // one path stored, index 1 is refused although it equals the count.
    EXPECT_TRUE(empty.SetPath(0, {{1, 2}}));
    EXPECT_EQ(empty.GetPathCount(), 1u);
    EXPECT_FALSE(empty.SetPath(1, {{1, 2}}));
    EXPECT_FALSE(empty.SetPath(-1, {{1, 2}}));
    EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 2u);
    // The refused calls left the stored path as it was.
    EXPECT_EQ(empty.GetPath(0)[0].y, 2.0f);

    // A new collider on a game object without a renderer or sprite: a pentagon of radius 1.
    GameObject* go = w.Make("Pentagon", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    // A reference into the collider's own points, so it must not be used after Reset has emptied
    // them.
    const Polygon2D::Path& pentagon = polygon->m_Points.GetPath(0);
    ASSERT_EQ(pentagon.size(), 5u);
    EXPECT_FLOAT_EQ(pentagon[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pentagon[0].y, 1.0f);
    EXPECT_GT(pentagon[1].x, 0.0f); // clockwise
    EXPECT_FALSE(polygon->GetFixtures().empty());
    polygon->Reset();
    EXPECT_EQ(polygon->m_Points.GetPathCount(), 0u);

    // Added beside a sprite renderer showing a polygon sprite: the sprite's outline, not the pentagon.
    static const char* const kSpriteOnly[] = {"Transform", "SpriteRenderer", nullptr};
    GameObject* spriteObject = w.Make("Outlined", kSpriteOnly, 0, 0);
    Sprite* sprite = CreateObjectOfClass<Sprite>();
    w.objects.push_back(sprite->GetInstanceID());
    sprite->m_IsPolygon = true;
    SharedSpriteRenderData& mesh = sprite->GetRenderData().UnshareData();
    // Three vertices and one triangle are the whole sprite, so its outline is this triangle, and
    // the third point's y of 2 identifies it.
    for (const Vector3f& c : {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(0, 2, 0)})
        mesh.vertices.push_back(SpriteVertex{c, Vector2f(0, 0)});
    for (uint16_t i : {0, 1, 2})
        mesh.indices.push_back(i);
    // The sprite is assigned before the collider is added, because the collider takes its outline
    // when it is added.
    Get<SpriteRenderer>(spriteObject)->SetSprite(sprite->GetInstanceID());
    auto* outlined = static_cast<PolygonCollider2D*>(AddComponent(*spriteObject, PolygonCollider2D::kClassID));
    ASSERT_NE(outlined, nullptr);
    ASSERT_EQ(outlined->m_Points.GetPathCount(), 1u);
    ASSERT_EQ(outlined->m_Points.GetPath(0).size(), 3u);
    EXPECT_FLOAT_EQ(outlined->m_Points.GetPath(0)[2].y, 2.0f);

    // "OnSetPolygon2D": the first path is taken, an empty list changes nothing.
    std::vector<std::vector<Vector2f>> paths = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 5}, {6, 5}, {6, 6}}};
    MessageData data = MessageData::Record(kOnSetPolygon2D.parameterCode, &paths);
    go->SendMessage(kOnSetPolygon2D, data);
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    EXPECT_NEAR(FixturesArea(*polygon), 4.0f, 1e-4f);
    std::vector<std::vector<Vector2f>> none;
    MessageData noData = MessageData::Record(kOnSetPolygon2D.parameterCode, &none);
    go->SendMessage(kOnSetPolygon2D, noData);
    EXPECT_NEAR(FixturesArea(*polygon), 4.0f, 1e-4f);
    // Non-finite points from a script become (0, 0).
    polygon->m_Points.SetPath(0, {{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {2, 2}, {0, 2}});
    // After m_Points has been edited directly, this call cleans the points and rebuilds the
    // fixtures from them.
    polygon->RefreshPoints();
    EXPECT_EQ(polygon->m_Points.GetPath(0)[1].x, 0.0f);
    EXPECT_NEAR(FixturesArea(*polygon), 2.0f, 1e-4f);
}

// The same child process pattern as for the degenerate boxes: an assertion in Box2D would end the
// child by a signal, and the parent reports it.
TEST(Physics2DPolygon, SliversAndStraightPathsNeverReachBox2D)
{
    World2D w;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The rows cover straight and almost straight paths, slivers, coordinates so large that
        // small differences are lost in rounding, a triangle close to the welding distance, the
        // same crossing path given twice, and a path that goes back over its own points.
        const std::vector<std::vector<Polygon2D::Path>> cases = {
            {{{0, 0}, {1, 0}, {2, 0}}},
            {{{0, 0}, {1, 0}, {2, 0}, {3, 0.000001f}}},
            {{{0, 0}, {10, 0}, {10, 0.0001f}, {0, 0.0002f}}},
            {{{0, 0}, {1e5f, 0}, {1e5f, 0.001f}, {5e4f, 0.0015f}, {0, 0.001f}}},
            {{{0, 0}, {0.003f, 0}, {0.003f, 0.003f}}},
            {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
            {{{0, 0}, {1, 1}, {0, 0}, {1, 1}, {2, 0}}},
        };
        for (const auto& paths : cases)
        {
            const char* const components[] = {"Transform", "Rigidbody2D", "PolygonCollider2D", nullptr};
            GameObject* go = CreateGameObject("Sliver", components);
            PolygonCollider2D* polygon = go->QueryComponent<PolygonCollider2D>();
            // A new collider already holds a default shape, which has to go before the paths are
            // added.
            polygon->m_Points.Clear();
            for (const auto& p : paths)
                polygon->m_Points.AddPath(p);
            polygon->RefreshPoints();
            CallPlayerLoopHook(kPhysics2DStepSlot);
            DestroyObject(go);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Follows pixels to outline to fixtures and then asks the collider about every opaque pixel. One
// pixel is one unit, and y grows with the row.
TEST(Physics2DPolygon, OutlineOfAnRGBAShapeCoversItsPixelsAndNotItsHole)
{
    // An L of opaque pixels with a square hole in its corner block.
    const int32_t w = 48, h = 48;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    // The L has one arm along x and one along y, both from 4 to 40 and 14 wide. The hole covers
    // pixels 6 to 14 in both directions and is closed on every side.
    auto opaque = [&](int32_t x, int32_t y)
    { return ((x >= 4 && x < 40 && y >= 4 && y < 18) || (x >= 4 && x < 18 && y >= 4 && y < 40)) &&
             !(x >= 6 && x < 15 && y >= 6 && y < 15); };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = opaque(x, y) ? 255 : 0;
    OutlineSettings settings;
    settings.alphaTolerance = 200;
    settings.extrude = 1;
    settings.detail = 0.0f;
    std::vector<std::vector<Vector2f>> paths;
    ASSERT_TRUE(GenerateOutlineFromPixels(rgba.data(), rgba.size(), w, h, settings, paths));
    // One path for the outside and one for the hole.
    ASSERT_EQ(paths.size(), 2u);

    World2D w2;
    GameObject* go = w2.Make("Outlined", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    polygon->m_Points.Clear();
    for (const auto& p : paths)
        polygon->m_Points.AddPath(p);
    polygon->RefreshPoints();
    ASSERT_FALSE(polygon->GetFixtures().empty());
    for (const b2Fixture* f : polygon->GetFixtures())
    {
        const b2PolygonShape* s = static_cast<const b2PolygonShape*>(f->GetShape());
        std::vector<Vector2f> v;
        for (int i = 0; i < s->m_count; ++i)
            v.emplace_back(s->m_vertices[i].x, s->m_vertices[i].y);
        // The shapes that Box2D ended up with are tested once more by the same check that decides
        // whether points are fit to be used.
        EXPECT_TRUE(ValidatePolygonShape(v.data(), s->m_count));
    }
    int32_t uncovered = 0;
    // A pixel is tested at its centre, hence the added 0.5. Every opaque pixel has to be covered,
    // with no allowance for the edges.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (opaque(x, y) && !polygon->OverlapPoint(Vector2f(x + 0.5f, y + 0.5f)))
                ++uncovered;
    EXPECT_EQ(uncovered, 0);
    // The first point is the centre of the hole, the second the empty corner between the arms,
    // where both coordinates are past 18. Filling in the shape's convex hull would cover the hole
    // at least.
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(10.5f, 10.5f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(30.5f, 30.5f)));
}

// The inputs are built and checked on every run, and the environment variable decides only whether
// they are also written to disk.
TEST(Physics2DPolygon, WriterOutputMakesThePolygonFuzzCorpus)
{
    // With TORVO_WRITE_FUZZ_CORPUS=<folder> the inputs are written there (fuzz/corpus/polygon2d/): paths
    // in Polygon2D's stream form after a 0 byte, RGBA regions after a 1 byte.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    // The last set holds NaN, huge and tiny coordinates. The stream form stores them as they are,
    // so the count includes paths that could never become fixtures.
    const std::vector<std::vector<Polygon2D::Path>> polygons = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
        {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
        {{{0, 0}, {std::nanf(""), 1}, {1, 1}}, {{0, 0}, {3e38f, 0}, {1, 1}}, {{0, 0}, {1e-7f, 0}, {0, 1e-7f}}},
    };
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        Polygon2D polygon;
        polygon.Clear();
        for (const auto& p : polygons[i])
            polygon.AddPath(p);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteSerializedBytes(
            bytes, 0, [](StreamedBinaryWriter& wr, void* o) { static_cast<Polygon2D*>(o)->Transfer(wr); },
            &polygon);
        // The leading 0 tells path inputs from pixel inputs, which start with 1.
        std::vector<uint8_t> input = {0};
        input.insert(input.end(), bytes.begin(), bytes.end());
        // The stream form is what the fuzz target reads: the path count first.
        int32_t count = 0;
        // Copied rather than read through a cast pointer, because the count starts at offset 1 and
        // need not be aligned.
        std::memcpy(&count, input.data() + 1, 4);
        EXPECT_EQ(count, static_cast<int32_t>(polygons[i].size()));
        inputs.emplace_back("paths_" + std::to_string(i), input);
    }
    struct RegionSeed
    {
        const char* name;
        uint8_t w, h, extrude, detail;
    };
    for (const RegionSeed& r : {RegionSeed{"region_ring", 24, 24, 1, 191}, RegionSeed{"region_auto", 16, 12, 0, 255},
                                RegionSeed{"region_short", 8, 8, 2, 0}})
    {
        // Seven bytes come before the pixels, which is why the pixel data starts at + 7 below.
        // Width and height are stored less one, so 24 becomes 23.
        std::vector<uint8_t> input = {1, static_cast<uint8_t>(r.w - 1), static_cast<uint8_t>(r.h - 1), 200, 1,
                                      r.extrude, r.detail};
        for (int32_t y = 0; y < r.h; ++y)
            for (int32_t x = 0; x < r.w; ++x)
            {
                // At 24 by 24 this is a block from 3 to 21 with a hole from 9 to 13. At 16 by 12
                // the hole's range reaches the block's edge and cuts a notch into the corner
                // instead, and at 8 by 8 there is no hole.
                const bool solid = x > 2 && y > 2 && x < r.w - 2 && y < r.h - 2 && !(x > 8 && x < 14 && y > 8 && y < 14);
                input.insert(input.end(), {255, 255, 255, static_cast<uint8_t>(solid ? 255 : 0)});
            }
        // 8 * 8 * 4 = 256 bytes become 252, so the buffer is shorter than the size given with it
        // and the call must refuse it.
        if (std::string(r.name) == "region_short")
            input.resize(input.size() - 4); // one pixel short: no paths, one error
        std::vector<std::vector<Vector2f>> paths;
        LogCapture log;
        // Uses default settings. The extrude and detail values of the seed go only into the
        // written bytes.
        const bool ok = GenerateOutlineFromPixels(input.data() + 7, input.size() - 7, r.w, r.h, OutlineSettings(), paths);
        EXPECT_EQ(ok, std::string(r.name) != "region_short");
        inputs.emplace_back(r.name, input);
    }
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
        for (const auto& [name, bytes] : inputs)
        {
            // The folder must already exist, since opening a file doesn't create it. The mode is
            // binary because the bytes must not be translated.
            FILE* out = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
}

namespace
{
// Every expected vertex is one of the fixture's polygon vertices (Box2D may reorder them).
void ExpectPolygonVertices(const Collider2D* collider, const std::vector<Vector2f>& expected)
{
    // A failed ASSERT here leaves this helper only, and the calling test goes on.
    ASSERT_EQ(collider->GetFixtures().size(), 1u);
    const b2Shape* shape = collider->GetFixtures()[0]->GetShape();
    ASSERT_EQ(shape->GetType(), b2Shape::e_polygon);
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
    // With equal counts and distinct expected points, finding each expected point also rules out
    // extra vertices.
    ASSERT_EQ(polygon->m_count, static_cast<int32>(expected.size()));
    for (const Vector2f& v : expected)
    {
        bool found = false;
        for (int32 i = 0; i < polygon->m_count && !found; ++i)
            found = std::fabs(polygon->m_vertices[i].x - v.x) < 1e-4f &&
                    std::fabs(polygon->m_vertices[i].y - v.y) < 1e-4f;
        EXPECT_TRUE(found) << "vertex (" << v.x << ", " << v.y << ") missing";
    }
}

// Dividing by 360 instead of 180 gives the half angle the quaternion needs: 30 degrees gives
// 0.2618 rad, which is 15 degrees.
Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}
} // namespace

// A collider's fixtures sit on the nearest qualifying body in that body's frame: on the ground body in
// world space when there is none, unrotated and untranslated (but scaled) on its own object's body, and
// in the ancestor body's frame for a child.
TEST(Physics2DColliderBase, ShapeTransformPutsTheVerticesInTheTargetBodysFrame)
{
    World2D w;
    Physics2DWorld* world = GetPhysics2DWorld();
    ASSERT_NE(world, nullptr);

    GameObject* loose = w.Make("Loose", kBoxOnly, 3, 4);
    BoxCollider2D* looseBox = Get<BoxCollider2D>(loose);
    looseBox->SetSize(Vector2f(2, 1));
    ASSERT_FALSE(looseBox->GetFixtures().empty());
    EXPECT_EQ(looseBox->GetFixtures()[0]->GetBody(), world->GetGroundBody());
    // In world space: 3 - 1 to 3 + 1 in x, and 4 - 0.5 to 4 + 0.5 in y.
    ExpectPolygonVertices(looseBox, {{2, 3.5f}, {4, 3.5f}, {4, 4.5f}, {2, 4.5f}});
    EXPECT_FLOAT_EQ(looseBox->GetFixtures()[0]->GetDensity(), 0.0f); // Box2D's own mass rule is unused

    GameObject* body = w.Make("Body", kBodyBox, 5, 1);
    body->GetTransform()->SetRotation(AboutZ(30));
    body->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
    BoxCollider2D* ownBox = Get<BoxCollider2D>(body);
    ownBox->SetSize(Vector2f(2, 1));
    ASSERT_FALSE(ownBox->GetFixtures().empty());
    EXPECT_EQ(ownBox->GetFixtures()[0]->GetBody(), Get<Rigidbody2D>(body)->GetBody());
    // The position (5, 1) and the 30 degrees belong to the body and must not appear in the
    // vertices. The scale does, because a Box2D body has none: the half width of 1 times 2 gives
    // 2.
    ExpectPolygonVertices(ownBox, {{-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {-2, 0.5f}});

    GameObject* parent = w.Make("Parent", kBodyOnly, 0, 2);
    parent->GetTransform()->SetRotation(AboutZ(30));
    GameObject* child = w.Make("Child", kBoxOnly, 0, 0, parent->GetTransform());
    // Made at the world's identity rotation under the rotated parent: its local pose is set here.
    child->GetTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    child->GetTransform()->SetLocalRotation(Quaternionf(0, 0, 0, 1));
    BoxCollider2D* childBox = Get<BoxCollider2D>(child);
    childBox->SetSize(Vector2f(2, 1));
    ASSERT_FALSE(childBox->GetFixtures().empty());
    EXPECT_EQ(childBox->GetFixtures()[0]->GetBody(), Get<Rigidbody2D>(parent)->GetBody());
    // The child's local x of 1 shifts the box to 1 - 1 = 0 and 1 + 1 = 2. The parent's rotation
    // stays out of it, since the body already carries it.
    ExpectPolygonVertices(childBox, {{0, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0.5f}});
}

// Fixtures are made again only when something that shapes them changed, and a new parent body takes
// them at once.
TEST(Physics2DColliderBase, SettersRebuildOnlyOnARealChangeAndAParentChangeMovesTheFixtures)
{
    World2D w;
    GameObject* a = w.Make("A", kBodyOnly, 0, 0);
    GameObject* b = w.Make("B", kBodyOnly, 10, 0);
    GameObject* child = w.Make("Child", kBoxOnly, 0, 0, a->GetTransform());
    BoxCollider2D* box = Get<BoxCollider2D>(child);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), Get<Rigidbody2D>(a)->GetBody());

    // Box2D's allocator hands a rebuilt fixture the freed one's memory: a rebuild shows in the shape.
    auto lowestX = [box]
    {
        // The fixture is looked up on every call, because a rebuild destroys the one seen before.
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
        float x = polygon->m_vertices[0].x;
        for (int32 i = 1; i < polygon->m_count; ++i)
            x = std::min(x, polygon->m_vertices[i].x);
        return x;
    };
    EXPECT_NEAR(lowestX(), -0.5f, 1e-5f);
    // A change of 0.000005 counts as none: not even the stored offset takes it. The 0.1 below is
    // stored and moves the left edge from -0.5 to -0.4.
    box->SetOffset(Vector2f(0.000005f, 0));
    EXPECT_EQ(box->m_Offset.x, 0.0f);
    box->SetOffset(Vector2f(0.1f, 0));
    EXPECT_EQ(box->m_Offset.x, 0.1f);
    EXPECT_NEAR(lowestX(), -0.4f, 1e-5f);
    box->SetIsTrigger(false);
    EXPECT_FALSE(box->GetFixtures()[0]->IsSensor());
    box->SetIsTrigger(true);
    // Still one fixture after the trigger change, so a rebuild must not leave the old one behind.
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_TRUE(box->GetFixtures()[0]->IsSensor());

    // No step is run between this line and the checks, so the move to the new body has to happen
    // inside SetParent.
    child->GetTransform()->SetParent(b->GetTransform());
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), Get<Rigidbody2D>(b)->GetBody());
    EXPECT_EQ(box->GetAttachedRigidbody(false), Get<Rigidbody2D>(b));
}

// The collider's density reaches its fixtures only on a body whose mass comes from its colliders.
TEST(Physics2DColliderBase, DensityCountsOnlyOnAnAutoMassBody)
{
    struct Case
    {
        const char* name;
        const char* const* components;
        bool autoMass;
        float fixtureDensity;
    };
    // The collider's density is 5 in every row. The first two expect 1 instead, because the value
    // is ignored there.
    const Case cases[] = {
        {"ground body", kStaticBox, false, 1.0f},
        {"body without auto mass", kBodyBox, false, 1.0f},
        {"auto mass body", kBodyBox, true, 5.0f},
    };
    World2D w;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = w.Make(c.name, c.components, 0, 0);
        // The ground case has no Rigidbody2D, so there is nothing to set. For the others the mass
        // mode is chosen before the density, which must then follow it.
        if (Rigidbody2D* body = Get<Rigidbody2D>(go))
            body->SetUseAutoMass(c.autoMass);
        BoxCollider2D* box = Get<BoxCollider2D>(go);
        box->SetDensity(5.0f);
        ASSERT_EQ(box->GetFixtures().size(), 1u);
        // Asks the collider for the density it uses. This is not the value stored in the Box2D
        // fixture, which is 0 for the loose box in the frame test above.
        EXPECT_FLOAT_EQ(box->GetFixtureDensity(), c.fixtureDensity);
    }
}

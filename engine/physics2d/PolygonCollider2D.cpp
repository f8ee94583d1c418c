/*
 * Keeps a polygon as closed 2D paths and turns it into Box2D fixtures. Create gets the
 * path-to-body matrix, DecomposePolygonPaths welds, tessellates and checks the paths, and the
 * resulting convex pieces go to CreateFixtures together. Paths come from loaded data, from the
 * polygon message, or from FitToRendererBounds, which asks a replaceable pair of sprite hooks for
 * an outline and otherwise makes a pentagon. Changing the points does not touch the fixtures by
 * itself: RefreshPoints and SetPolygonPaths sanitise first and then call Recreate.
 */
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/serialize/TransferFunctions.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/math/AABB.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/RendererBounds.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "platform/tess/tesselator.h"

TORVO_IMPLEMENT_CLASS(PolygonCollider2D, "PolygonCollider2D")

namespace
{
// Compared with squared lengths, so welding needs no square root.
constexpr float kWeldDistanceSquared = 0.00000625f; // 0.0025 squared
constexpr int32_t kSpriteRendererClassID = 212;
constexpr int32_t kStackPathPoints = 248;

// The sprite of a sprite renderer and its outline with extrude 0.
Polygon2DSpriteHooks SpriteRendererHooks()
{
    Polygon2DSpriteHooks hooks;
    hooks.resolveSprite = [](Torvo::Component& renderer) -> Object*
    {
        SpriteRenderer* sprite = dynamic_instanceID_cast<SpriteRenderer>(&renderer);
        return sprite != nullptr ? sprite->GetSprite() : nullptr;
    };
    hooks.generateOutline = [](Object* object, int32_t alphaTolerance, bool holeDetection, float detail,
                               std::vector<std::vector<Vector2f>>& paths)
    {
        Sprite* sprite = dynamic_instanceID_cast<Sprite>(object);
        if (sprite == nullptr)
            return false;
        GenerateOutline(*sprite, alphaTolerance, holeDetection, paths, 0, detail);
        return true;
    };
    return hooks;
}

// The hooks live in a function-local static, so they are built on first use and a caller may
// install its own at any time, even before the first polygon is fitted.
Polygon2DSpriteHooks& SpriteHooks()
{
    static Polygon2DSpriteHooks s_Hooks = SpriteRendererHooks();
    return s_Hooks;
}

void SetPolygonPathsHandler(Object* receiver, int32_t, MessageData& data)
{
    // The record is a pointer to the path list; a message without one is ignored.
    if (const auto* paths = static_cast<const std::vector<std::vector<Vector2f>>*>(data.GetRecord()))
        static_cast<PolygonCollider2D*>(receiver)->SetPolygonPaths(*paths);
}

void PolygonCollider2DInitialize()
{
    // Data stored under the name m_Poly is read into m_Points, the name Transfer uses.
    RegisterRenamedField("PolygonCollider2D", "m_Poly", "m_Points");
}

void PolygonCollider2DPostInitialize()
{
    RegisterMessageCallback(PolygonCollider2D::kClassID, kOnSetPolygon2D, &SetPolygonPathsHandler,
                            kOnSetPolygon2D.parameterCode);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The polygon of a sprite

void GeneratePolygonFromSprite(Polygon2D& polygon, Object* sprite, const Vector2f& offset,
                               int32_t alphaTolerance, int32_t holeDetection, float detail)
{
    // Cleared before the checks, so a missing sprite or hook leaves an empty polygon instead of
    // the previous outline.
    polygon.Clear();
    const Polygon2DSpriteHooks& hooks = SpriteHooks();
    if (sprite == nullptr || hooks.generateOutline == nullptr)
        return;
    // The hook's result is not looked at: callers judge success by the number of paths, as
    // FitToRendererBounds does.
    hooks.generateOutline(sprite, alphaTolerance, holeDetection != 0, detail, polygon.GetPaths());
    if (offset.x != 0.0f || offset.y != 0.0f)
        for (Polygon2D::Path& path : polygon.GetPaths())
            for (Vector2f& p : path)
                p = Vector2f(p.x + offset.x, p.y + offset.y);
}

void SetPolygon2DSpriteHooks(const Polygon2DSpriteHooks& hooks)
{
    // Both hooks are replaced together. A null resolveSprite makes fitting skip the sprite, and a
    // null generateOutline yields no paths.
    SpriteHooks() = hooks;
}

const Polygon2DSpriteHooks& GetPolygon2DSpriteHooks()
{
    return SpriteHooks();
}

// ---------------------------------------------------------------------------------------------
// Decomposition

int32_t TransformPolygonPath(const Polygon2D::Path& path, const Matrix4x4f& m, const Vector2f& offset,
                             std::vector<Vector2f>& out)
{
    out.clear();
    for (const Vector2f& p : path)
    {
        // The offset is added in the collider's local space, before the matrix, so scale and
        // rotation act on it too. With a scale of 2, point x 1 and offset 3 give 8, not 5.
        const float ax = p.x + offset.x, ay = p.y + offset.y;
        const float x = m[12] + m[0] * ax + m[4] * ay;
        const float y = m[13] + m[1] * ax + m[5] * ay;
        // The input z counts as 0. The resulting z takes part in the range check below but is not
        // stored, which flattens the path onto the XY plane.
        const float z = m[14] + m[2] * ax + m[6] * ay;
        // 1e12 is the square of the 1000000 unit limit. One bad point rejects the path as a whole,
        // because leaving it out would silently change the outline.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || x * x + y * y + z * z > 1e12f)
        {
            out.clear();
            return 0;
        }
        if (!out.empty())
        {
            // Measured from the last kept point, not from the previous input point, so many tiny
            // steps still add up. For x values 0, 0.002 and 0.004 the second is skipped and the
            // third is kept.
            const float dx = x - out.back().x, dy = y - out.back().y;
            if (dx * dx + dy * dy <= kWeldDistanceSquared)
                continue;
        }
        out.emplace_back(x, y);
    }
    return static_cast<int32_t>(out.size());
}

void DecomposePolygonPaths(const Polygon2D& polygon, const Vector2f& offset, const Matrix4x4f& m,
                           std::vector<b2PolygonShape>& pieces)
{
    pieces.clear();
    // One tessellator and one scratch path per thread, kept between calls so that their buffers are
    // reused (every collider re-creation decomposes its paths again).
    struct Scratch
    {
        // tessNewTess may return null when it cannot allocate; the caller then returns with no
        // pieces.
        TESStesselator* tess = tessNewTess(nullptr);
        std::vector<Vector2f> path;
        Scratch() { path.reserve(kStackPathPoints); }
        ~Scratch() { tessDeleteTess(tess); }
    };
    static thread_local Scratch s_Scratch;
    TESStesselator* tess = s_Scratch.tess;
    if (tess == nullptr)
        return;
    std::vector<Vector2f>& scratch = s_Scratch.path;
    int32_t contours = 0;
    for (const Polygon2D::Path& path : polygon.GetPaths())
    {
        if (path.size() < 3)
            continue;
        // Counted again after welding, because a path with three or more stored points can shrink
        // below three once it is scaled down.
        if (TransformPolygonPath(path, m, offset, scratch) >= 3)
        {
            // The tessellator copies the vertices into its own mesh, so the scratch path can be
            // overwritten by the next contour.
            tessAddContour(tess, 2, scratch.data(), sizeof(Vector2f), static_cast<int>(scratch.size()));
            ++contours;
        }
    }
    constexpr int kPolySize = b2_maxPolygonVertices;
    // The tessellator merges triangles into convex polygons of up to b2_maxPolygonVertices
    // corners, the most a Box2D polygon can hold.
    if (contours == 0 || !tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, kPolySize, 2, nullptr))
        return;
    const int count = tessGetElementCount(tess);
    const TESSreal* vertices = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    pieces.reserve(static_cast<size_t>(count));
    for (int e = 0; e < count; ++e)
    {
        Vector2f kept[kPolySize];
        int32_t n = 0;
        for (int k = 0; k < kPolySize; ++k)
        {
            // Each element takes kPolySize index slots whatever its corner count, so with 8 slots
            // element 2 starts at index 16. Unused slots at the end hold TESS_UNDEF.
            const TESSindex index = elements[e * kPolySize + k];
            if (index == TESS_UNDEF)
                break;
            const Vector2f v(vertices[index * 2], vertices[index * 2 + 1]);
            if (n > 0)
            {
                // Welded a second time, since tessellation can add vertices where edges cross and
                // place them very close to others.
                const float dx = v.x - kept[n - 1].x, dy = v.y - kept[n - 1].y;
                if (dx * dx + dy * dy <= kWeldDistanceSquared)
                    continue;
            }
            kept[n++] = v;
        }
        // Slivers and straight runs would make Box2D abort: only pieces it accepts go on.
        if (n < 3 || !ValidatePolygonShape(kept, n))
            continue;
        b2Vec2 points[kPolySize];
        for (int32_t i = 0; i < n; ++i)
            points[i].Set(kept[i].x, kept[i].y);
        pieces.emplace_back();
        pieces.back().Set(points, n);
        // Box2D clones the shape when a fixture is made, so the radius has to be on the piece by
        // then.
        pieces.back().m_radius = GetBox2DTunables().polygonRadius;
    }
}

// ---------------------------------------------------------------------------------------------
// PolygonCollider2D

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Points.Sanitize();
}

void PolygonCollider2D::Create(const Rigidbody2D* ignoreBody)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    // The first path decides: with two points or fewer in it nothing is built, whatever later
    // paths hold.
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() <= 2)
        return;
    Matrix4x4f m;
    b2Body* body = CalculateShapeTransform(ignoreBody, m);
    std::vector<b2PolygonShape> pieces;
    DecomposePolygonPaths(m_Points, m_Offset, m, pieces);
    if (pieces.empty())
        return;
    // These pointers refer to elements of pieces, so that vector must not grow or shrink until
    // CreateFixtures has returned.
    std::vector<const b2Shape*> shapes;
    shapes.reserve(pieces.size());
    for (const b2PolygonShape& piece : pieces)
        shapes.push_back(&piece);
    b2FixtureDef def;
    CreateFixtures(m, def, body, &shapes);
}

// Replaces m_Points and leaves the existing fixtures alone.
void PolygonCollider2D::FitToRendererBounds()
{
    // A sprite's outline comes through the hooks (the sprite renderer's sprite unless a caller installed
    // others); without one the fit is the pentagon below.
    GameObject* go = GetGameObjectPtr();
    const Polygon2DSpriteHooks& hooks = SpriteHooks();
    if (go != nullptr && hooks.resolveSprite != nullptr)
        if (Torvo::Component* renderer = go->QueryComponentExactClass(kSpriteRendererClassID))
            if (Object* sprite = hooks.resolveSprite(*renderer))
            {
                GeneratePolygonFromSprite(m_Points, sprite, Vector2f(0, 0), 200, 1, 0.25f);
                // An outline without paths falls through to the pentagon, so the collider does not
                // end up empty.
                if (m_Points.GetPathCount() > 0)
                    return;
            }
    Vector2f centre(0, 0);
    float radius = 1.0f;
    AABB bounds;
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        centre = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
        // The larger half extent becomes the radius on both axes: half extents 2 and 0.5 give 2.
        // The negated test below also turns a NaN into 1.
        radius = std::max(bounds.GetExtent().x, bounds.GetExtent().y);
        if (!(radius > 0.0f))
            radius = 1.0f;
    }
    m_Points.SetToRegularPolygon(5, Vector2f(radius, radius), centre);
}

// Sanitising comes before Recreate, because Create reads m_Points as it stands.
void PolygonCollider2D::RefreshPoints()
{
    m_Points.Sanitize();
    Recreate(true, nullptr);
}

void PolygonCollider2D::SetPolygonPaths(const std::vector<std::vector<Vector2f>>& paths)
{
    // A message without a path leaves the collider as it is.
    if (paths.empty())
        return;
    // Path 0 alone is replaced; further paths the polygon already has stay and take part in the
    // new decomposition.
    m_Points.SetPath(0, paths[0]);
    m_Points.Sanitize();
    Recreate(true, nullptr);
}

void RegisterPolygonCollider2DClassCallbacks()
{
    RegisterClassCallbacks(PolygonCollider2D::kClassID, &PolygonCollider2D::RegisterClassInfoStatic,
                           &PolygonCollider2DInitialize, &PolygonCollider2DPostInitialize, nullptr);
}

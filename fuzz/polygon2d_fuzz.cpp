// Paths or an RGBA region into convex fixtures. Box2D must never stop the process, every piece it
// builds has finite vertices and a positive area, and a region that does not fit its bytes gives no paths.
//
// Input: byte 0 even: paths as Polygon2D writes them (int32 path count, then per path an int32 point
// count and x, y float pairs). Byte 0 odd: width - 1, height - 1 (each mod 64), alpha tolerance, hole
// detection, extrude (mod 33), detail (byte / 255, 255 = automatic), then the RGBA pixels.
#include <box2d/box2d.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/textures/SpriteOutline.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr int32_t kMaxPaths = 64;
constexpr int32_t kMaxPoints = 2048;

// Stops the run with the failed condition's line, so a crash input tells which rule it broke.
#define Check(condition)                                                                                  \
    do                                                                                                   \
    {                                                                                                    \
        if (!(condition))                                                                                \
        {                                                                                                \
            std::fprintf(stderr, "polygon2d check failed at line %d: %s\n", __LINE__, #condition);      \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Int(int32_t& out)
    {
        if (size - at < 4)
            return false;
        std::memcpy(&out, data + at, 4);
        at += 4;
        return true;
    }
    bool Float(float& out)
    {
        if (size - at < 4)
            return false;
        std::memcpy(&out, data + at, 4);
        at += 4;
        return true;
    }
};

void ReadPaths(const uint8_t* data, size_t size, Polygon2D& polygon)
{
    polygon.Clear();
    Reader r{data, size};
    int32_t pathCount = 0;
    if (!r.Int(pathCount) || pathCount < 0)
        return;
    for (int32_t p = 0; p < pathCount && p < kMaxPaths; ++p)
    {
        int32_t n = 0;
        if (!r.Int(n) || n < 0)
            return;
        Polygon2D::Path path;
        for (int32_t i = 0; i < n && i < kMaxPoints; ++i)
        {
            float x, y;
            if (!r.Float(x) || !r.Float(y))
                break;
            path.emplace_back(x, y);
        }
        polygon.AddPath(path);
    }
}

void ReadRegion(const uint8_t* data, size_t size, Polygon2D& polygon)
{
    polygon.Clear();
    if (size < 6)
        return;
    const int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    OutlineSettings s;
    s.alphaTolerance = data[2];
    s.holeDetection = (data[3] & 1) != 0;
    s.extrude = data[4] % 33;
    s.detail = data[5] == 255 ? -1.0f : data[5] / 255.0f;
    std::vector<std::vector<Vector2f>> paths;
    const bool ok = GenerateOutlineFromPixels(data + 6, size - 6, w, h, s, paths);
    Check(ok == (size - 6 >= static_cast<size_t>(w) * h * 4));
    Check(ok || paths.empty());
    for (const auto& p : paths)
    {
        for (const Vector2f& v : p)
            Check(v.x >= -64 && v.x <= 128 && v.y >= -64 && v.y <= 128);
        polygon.AddPath(p);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (fuzz::QuietEngineLog(), true);
    (void)s_Quiet;
    if (size < 1 || size > kMaxInput)
        return 0;
    Polygon2D polygon;
    if ((data[0] & 1) == 0)
        ReadPaths(data + 1, size - 1, polygon);
    else
        ReadRegion(data + 1, size - 1, polygon);

    Matrix4x4f m(Matrix4x4f::kIdentity);
    std::vector<b2PolygonShape> pieces;
    DecomposePolygonPaths(polygon, Vector2f(0, 0), m, pieces);
    b2World world(b2Vec2(0, -10));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (const b2PolygonShape& piece : pieces)
    {
        Check(piece.m_count >= 3 && piece.m_count <= b2_maxPolygonVertices);
        // Box2D built the piece without stopping: finite vertices, positive area.
        for (int32_t i = 0; i < piece.m_count; ++i)
            Check(std::isfinite(piece.m_vertices[i].x) && std::isfinite(piece.m_vertices[i].y));
        // As the colliders hand them over: density 0 for Box2D, the mass rule's own sum over the shapes.
        b2MassData mass;
        piece.ComputeMass(&mass, 1.0f);
        Check(mass.mass > 0.0f);
        b2FixtureDef fixture;
        fixture.shape = &piece;
        fixture.density = 0.0f;
        body->CreateFixture(&fixture);
    }
    world.Step(1.0f / 60.0f, 8, 3);
    return 0;
}

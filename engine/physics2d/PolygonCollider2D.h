#pragma once
// PolygonCollider2D (class 60): a collider whose shape is a set of closed paths in its local space. The
// paths are carried into body space, split into convex pieces of at most eight vertices (odd winding, so
// a path inside another is a hole) and each valid piece becomes one fixture.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Polygon2D.h"
#include "engine/core/math/Vector2.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/serialize/MathSerializeTraits.h" // the Vector2f traits the polygon's transfer needs
#include "engine/serialize/SerializeTraits.h"

class b2PolygonShape;
class Object;

// What the sprite work provides: the sprite of a SpriteRenderer and a sprite's physics outline
// (Sprite::GenerateOutline with extrude 0). Without them polygon colliders fit to the renderer's bounds.
struct Polygon2DSpriteHooks
{
    Object* (*resolveSprite)(Torvo::Component& spriteRenderer) = nullptr;
    bool (*generateOutline)(Object* sprite, int32_t alphaTolerance, bool holeDetection, float detail,
                            std::vector<std::vector<Vector2f>>& paths) = nullptr;
};
void SetPolygon2DSpriteHooks(const Polygon2DSpriteHooks& hooks);
const Polygon2DSpriteHooks& GetPolygon2DSpriteHooks();
// The sprite's physics outline (through the hooks above) in its local units, moved by offset; no paths
// without a sprite or an outline hook.
void GeneratePolygonFromSprite(Polygon2D& polygon, Object* sprite, const Vector2f& offset,
                               int32_t alphaTolerance, int32_t holeDetection, float detail);

class PolygonCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(PolygonCollider2D, Collider2D, 60)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PolygonCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
    ~PolygonCollider2D() override {}

    void CheckConsistency() override;
    void Reset() override;
    void ApplyDefaults() override { FitToRendererBounds(); }
    void Create(const Rigidbody2D* ignoreBody) override;

    // The sprite's outline when a SpriteRenderer shows one, else a pentagon around the renderer's
    // bounds (radius 1 around the origin without a renderer). The fixtures are not rebuilt.
    void FitToRendererBounds();
    // After a path was set from a script: sanitised points and new fixtures.
    void RefreshPoints();
    // The handler of "OnSetPolygon2D": the first path of the list (an empty list changes nothing).
    void SetPolygonPaths(const std::vector<std::vector<Vector2f>>& paths);
    virtual Polygon2D& GetPolygon() { return m_Points; }

    Polygon2D m_Points;
};

// Carries a path into body space (M after the offset): points that are not finite or farther than
// 1000000 units drop the whole path; a point within 0.0025 of the last kept one is skipped.
int32_t TransformPolygonPath(const Polygon2D::Path& path, const Matrix4x4f& m, const Vector2f& offset,
                             std::vector<Vector2f>& out);
// The convex pieces of the polygon's paths in body space, each accepted by ValidatePolygonShape; an
// empty list when nothing valid remains.
void DecomposePolygonPaths(const Polygon2D& polygon, const Vector2f& offset, const Matrix4x4f& m,
                           std::vector<b2PolygonShape>& pieces);

void RegisterPolygonCollider2DClassCallbacks();

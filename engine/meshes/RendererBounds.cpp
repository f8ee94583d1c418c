/*
 * Answers how large the thing a game object draws is, in world space or in the rendering
 * transform's space. Both queries look up the Renderer, read its box and reject one without
 * extent, so callers get either a usable box with true or a zero box with false.
 */
#include "engine/meshes/RendererBounds.h"

#include "engine/meshes/RendererClasses.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// One non-zero axis is enough: a flat quad with extents (1, 0, 1) passes, and only (0, 0, 0)
// fails.
bool HasExtent(const AABB& box)
{
    const Vector3f& e = box.GetExtent();
    return !(e.x == 0.0f && e.y == 0.0f && e.z == 0.0f);
}

void SetZero(AABB& out)
{
    out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
} // namespace

bool GetRendererWorldBounds(const GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr)
    {
        const AABB& bounds = renderer->GetWorldAABB();
        if (HasExtent(bounds))
        {
            out = bounds;
            return true;
        }
    }
    SetZero(out);
    return false;
}

bool GetRendererLocalBounds(const GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr)
    {
        // Refreshes stale transform information first.
        const Matrix4x4f rendererWorld = renderer->GetWorldMatrix();
        const AABB& local = renderer->GetLocalAABB();
        if (HasExtent(local))
        {
            Transform* transform = renderer->GetRendererTransform();
            // Without a transform the identity stands in, so the box comes out in world space.
            const Matrix4x4f worldToLocal =
                transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
            TransformAABB(local, worldToLocal * rendererWorld, out);
            return true;
        }
    }
    SetZero(out);
    return false;
}

#pragma once
// The renderer components of meshes and sprites as registered engine classes, with their class IDs and bases,
// so the add, remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/camera/BaseRenderer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"

class Transform;

// The scene renderer: a component carrying the shared renderer data, whose world matrix follows its
// transform and whose world bounds are its local bounds carried by that matrix.
class Renderer : public Torvo::Component, public BaseRenderer
{
    TORVO_DECLARE_CLASS(Renderer, Torvo::Component, 25)

public:
    Renderer(MemoryLabel label, CreationRegistration mode, uint32_t rendererType = kRendererDefault)
        : Torvo::Component(label, mode), BaseRenderer(rendererType)
    {
    }
    // Releases the renderer's hold on its custom property sheet before the base's destruction.
    ~Renderer() override { m_CustomProperties = nullptr; }

    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // Sets the local bounds and marks the world bounds stale.
    void SetLocalAABB(const AABB& bounds)
    {
        m_LocalAABB = bounds;
        MarkBoundsChanged();
    }

    // Makes the renderer follow another object's transform (null returns to its own game object's).
    void SetTransformOverride(Transform* transform);
    // The transform the renderer follows: its game object's, or the override while that is alive.
    // Null stands for the shared default transform (the identity), also for a renderer without a
    // game object.
    Transform* GetRendererTransform() const;

protected:
    // World matrix from the renderer's transform, world bounds from the local bounds.
    void UpdateTransformInfo() override;

    AABB m_LocalAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};

private:
    PPtr<Transform> m_TransformOverride;
    bool m_UseTransformOverride = false;
};

class MeshRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(MeshRenderer, Renderer, 23)

public:
    MeshRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}

    // The mesh the renderer draws, as its MeshFilter hands it over (an instance ID; 0 for none).
    int32_t GetSharedMeshID() const { return m_MeshID; }
    void SetSharedMeshID(int32_t meshInstanceID) { m_MeshID = meshInstanceID; }

private:
    int32_t m_MeshID = 0;
};

class SkinnedMeshRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(SkinnedMeshRenderer, Renderer, 137)

public:
    SkinnedMeshRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}
};

class LineRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(LineRenderer, Renderer, 120)

public:
    LineRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}
};

class SpriteRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(SpriteRenderer, Renderer, 212)

public:
    SpriteRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterMeshesClassCallbacks();

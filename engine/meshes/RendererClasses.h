#pragma once
// The renderer components of meshes and sprites as registered engine classes, with their class IDs and bases,
// so the add, remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/camera/BaseRenderer.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"

class Transform;

class MeshRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(MeshRenderer, Renderer, 23)

public:
    MeshRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode, kRendererMesh) {}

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
    SkinnedMeshRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode, kRendererMesh) {}
};

class LineRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(LineRenderer, Renderer, 120)

public:
    LineRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode, kRendererLine) {}
};

class SpriteRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(SpriteRenderer, Renderer, 212)

public:
    SpriteRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode, kRendererSprite) {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterMeshesClassCallbacks();

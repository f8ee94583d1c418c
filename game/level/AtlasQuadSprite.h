// Small components of level and screen objects. AtlasQuadSprite builds a one-quad mesh that shows a pixel
// rectangle of its material's texture at 20 world units per 768 pixels, its corners pulled half a texel of
// a 1024-pixel sheet inwards (no inset for sheets wider than 1024). CameraSpaceFollower places a child
// where another camera shows its owner. ChildPrefabSpawner instantiates its prefabs under itself, 100
// units further back.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Camera;
struct Mesh;
} // namespace TorvoEngine

struct AtlasQuadSprite : TorvoEngine::MonoBehaviour
{
    static constexpr float kUnitsPerPixel = 20.0f / 768.0f;
    static constexpr int32_t kInsetSheet = 1024;
    static constexpr const char* kMeshPrefix = "AtlasQuad_";
    static constexpr const char* kMeshSeparator = "x";

    int32_t m_textureWidth;
    int32_t m_textureHeight;
    int32_t m_quadWidth;
    int32_t m_quadHeight;
    int32_t m_rectX;
    int32_t m_rectY;
    int32_t m_rectWidth;
    int32_t m_rectHeight;
    int32_t m_sheetWidth;
    int32_t m_sheetHeight;
    TorvoEngine::Rect m_uvRect;
    TorvoEngine::Mesh* m_mesh;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_rectWidth = 16;
        m_rectHeight = 16;
    }
    // Keeps a mesh the filter already holds; otherwise builds the quad and shows the rectangle.
    void Start();
    // Outside play (an edited scene): sizes from the texture, a quad size still 0 filled from them, the
    // mesh built when the filter holds none.
    void Update();
    void BuildMesh(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void Rebuild();
    void RefreshFromTexture();
    void SetTextureCoordinates(rt::Array<TorvoEngine::Vector2>* coordinates);
    TorvoEngine::Vector2 GetWorldSize();
    TorvoEngine::Mesh* GetMesh() { return m_mesh; }

    // One texture coordinate of a corner side c (-1 or 1) along an axis: the rectangle's edge in the
    // sheet of `sheet` pixels, pulled half a texel of a 1024-pixel sheet inwards; 0 for a sheet of no
    // size; no inset for a sheet above 1024 pixels (a whole number of its texels no longer fits 1024).
    static float TexCoord(int32_t start, int32_t size, float c, int32_t sheet);

    static void RegisterClass(rt::Image* image);

private:
    // The texture-derived sizes (rect size x texture size / sheet size); false without a texture.
    bool TextureSizes(int32_t* width, int32_t* height);
};

struct CameraSpaceFollower : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kTargetCameraName = "FollowerTargetCamera";
    static constexpr const char* kSourceCameraName = "FollowerSourceCamera";
    static constexpr const char* kChildName = "FollowerChild";

    TorvoEngine::Camera* m_sourceCamera;
    TorvoEngine::Camera* m_targetCamera;
    TorvoEngine::Transform* m_ownTransform;
    TorvoEngine::Transform* m_child;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Without the target camera's object the follower removes its object; otherwise the child takes
    // the owner's place in the target camera's view, scaled by how large one unit there looks.
    void Start();
    // The target camera's world point for where the source camera sees `world`.
    TorvoEngine::Vector3 Project(TorvoEngine::Vector3 world);

    static void RegisterClass(rt::Image* image);
};

struct ChildPrefabSpawner : TorvoEngine::MonoBehaviour
{
    static constexpr float kDepthOffset = 100.0f;

    rt::List<TorvoEngine::GameObject*>* m_prefabs;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();

    static void RegisterClass(rt::Image* image);
};

// One rectangle of whole cells of a square texture atlas (16 by 16 cells unless set) drawn on a quad mesh
// the component builds itself. Its texture coordinates are drawn in by half a texel of a 1024 texture and
// an optional inset, so that neighbouring cells do not bleed in, and the quad is sized in reference
// pixels: 768 of them are 20 world units. Screens read its world size to lay things out.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"

namespace TorvoEngine
{
struct Mesh;
struct MeshFilter;
struct Renderer;
} // namespace TorvoEngine

struct GridSpriteQuad : TorvoEngine::MonoBehaviour
{
    static constexpr float kReferenceHeight = 768.0f;
    static constexpr float kWorldUnitsPerReference = 20.0f;
    static constexpr const char* kMeshNamePrefix = "GridQuad ";
    static constexpr const char* kMeshNameSeparator = "x";
    // The quad's two triangles over its corners (bottom left, top left, top right, bottom right).
    static constexpr int32_t kTriangles[6] = {0, 1, 2, 2, 3, 0};

    TorvoEngine::Renderer* m_renderer;
    int32_t m_pixelWidth;
    int32_t m_pixelHeight;
    float m_scale;
    int32_t m_width;
    int32_t m_height;
    int32_t m_cellX;
    int32_t m_cellY;
    int32_t m_cellsWide;
    int32_t m_cellsHigh;
    int32_t m_gridSize;
    int32_t m_inset;
    bool m_fitCollider;
    TorvoEngine::Rect m_uvRect;
    TorvoEngine::Mesh* m_mesh;
    TorvoEngine::MeshFilter* m_meshFilter;
    bool m_gridSizeLogged;

    void Ctor();
    void Awake();
    TorvoEngine::Vector2 GetWorldSize();
    TorvoEngine::Mesh* get_Mesh() { return m_mesh; }
    void UpdateSizeFromTexture();
    void Rebuild();
    void SetCells(int32_t left, int32_t bottom, int32_t cellsWide, int32_t cellsHigh);
    void SetUVs(rt::Array<TorvoEngine::Vector2>* uvs);
    // Outside play mode only: the sizes from the texture (the quad's only where unset) and the mesh when
    // the object has none yet.
    void OnValidate();
    void BuildMesh(int32_t width, int32_t height);
    void FitCollider();
    // A cell rectangle's size in texture pixels, and the quad's size in reference pixels from it.
    static int32_t PixelSize(int32_t cells, int32_t textureSize, int32_t gridSize);
    static int32_t QuadSize(int32_t pixels, int32_t inset, float scale);
    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Renderer* Renderer();
    // The cell rectangle's size in texture pixels, from the shared material's main texture.
    void ComputePixelSizes();
    // The grid size in use: below 1 the whole texture is one cell (said once).
    int32_t GridSize();
};

// An atlas sprite drawn as a one-quad mesh of its own, sized from the atlas entry's pixel size at
// 768 reference pixels = 20 world units, with UVs from the entry's UV rectangle. PassiveSprite keeps
// the size bookkeeping but never builds a mesh nor writes UVs.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"

namespace TorvoEngine
{
struct Renderer;
struct Mesh;
struct MeshFilter;
} // namespace TorvoEngine
struct SpriteAtlasData;
struct SharedLookupTable;

namespace sprites
{
// World units per reference pixel, as the text quads use it (20 / 768 in single precision).
inline constexpr float kUnitsPerPixel = 0.026041666f;
inline constexpr float kReferenceHeight = 768.0f;
// Resource path of the atlas-table prefab that edit-time code and reloads use.
inline constexpr const char* kAtlasTablePrefab = "GUI/AtlasTable";
// Hide flags of meshes generated outside play mode: not saved, not unloaded.
inline constexpr int32_t kEditorHideFlags = 52;
inline bool SameRect(const TorvoEngine::Rect& a, const TorvoEngine::Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
} // namespace sprites

struct ScreenRelativeSprite : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Renderer* m_cachedRenderer;
    rt::String* m_spriteId;
    float m_scaleX, m_scaleY;
    int32_t m_extraOffsetX, m_extraOffsetY;
    bool m_fitCollider;
    // Nine slicing: above 0, the entry's outer `slice` pixels on each side are its corners and edges,
    // drawn `sliceSize` world units wide whatever the object's scale (the middle stretches); 0 draws
    // the entry as one quad.
    int32_t m_slice;
    float m_sliceSize;
    int32_t m_cachedWidth, m_cachedHeight;
    int32_t m_cachedShiftX, m_cachedShiftY;
    TorvoEngine::Rect m_cachedUV;
    SharedLookupTable* m_editorTable;

    void Ctor();
    void Awake();
    void OnDestroy();
    // Applies an atlas entry: a new mesh when the size or shift changed (or `force`), else only the UVs.
    void SetSprite(SpriteAtlasData* entry, bool force);
    // The quad's size in world units: localScale · cached pixel size / 768 · 20.
    TorvoEngine::Vector2 GetWorldSize();
    rt::String* get_SpriteId() { return m_spriteId; }
    TorvoEngine::Renderer* get_Renderer();
    TorvoEngine::Mesh* get_Mesh();
    void GetAspectAndUV(float* aspect, TorvoEngine::Rect* uv);
    void Reload();
    void RefreshInEditor();
    void OnValidate() { RefreshInEditor(); }
    bool IsMeshEditable(); // virtual: calls the override of the object's class
    bool IsMeshEditableBody() { return true; }

    // The atlas-table prefab's table (null when the prefab is missing).
    static SharedLookupTable* LoadTablePrefab();

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::MeshFilter* Filter();
    void CreateMesh(TorvoEngine::MeshFilter* filter, SpriteAtlasData* entry, int32_t width, int32_t height,
                    int32_t shiftX, int32_t shiftY);
    void SetUVs(SpriteAtlasData* entry, TorvoEngine::Mesh* mesh);
    // The nine-sliced mesh's corner size in local units and as a share of the UV rectangle.
    bool SliceSizes(SpriteAtlasData* entry, float halfW, float halfH, float* localX, float* localY,
                    float* uvX, float* uvY);
    void FitCollider();
};

struct PassiveSprite : ScreenRelativeSprite
{
    void Ctor() { ScreenRelativeSprite::Ctor(); }
    bool IsMeshEditableOverride() { return false; }
};

// guisystem.VertexHelper: the UI library's geometry builder, one pooled list per vertex channel plus
// an index list, filled by a graphic's populate step and written into an engine mesh.
// guisystem.PooledLists<T>: per element type, a pool of reusable lists, cleared when returned.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/ui/guisystem/events/RecyclePool.h"

namespace guisystem
{
template <class T> struct PooledLists
{
    static RecyclePool<rt::List<T>>& Pool() { return s_pool; }
    static rt::List<T>* Take() { return s_pool.Take(); }
    static void Recycle(rt::List<T>* list) { s_pool.Return(list); }

private:
    static void ClearList(rt::List<T>* list) { list->Clear(); }
    static inline RecyclePool<rt::List<T>> s_pool{nullptr, &ClearList};
};

struct VertexHelper : rt::Object
{
    rt::List<TorvoEngine::Vector3>* positions;
    rt::List<TorvoEngine::Color32>* colors;
    rt::List<TorvoEngine::Vector2>* uv0s;
    rt::List<TorvoEngine::Vector2>* uv1s;
    rt::List<TorvoEngine::Vector3>* normals;
    rt::List<TorvoEngine::Vector4>* tangents;
    rt::List<int32_t>* indices;

    // The vertex count FillMesh refuses (a mesh of 16-bit indices holds fewer).
    static constexpr int32_t kMaxVertices = 64999;
    static inline const TorvoEngine::Vector4 DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
    static inline const TorvoEngine::Vector3 DefaultNormal{0.0f, 0.0f, -1.0f};

    void Ctor();
    void Ctor(TorvoEngine::Mesh* mesh);

    void Clear();
    int32_t VertexCount() { return rt::NullCheck(positions)->get_Count(); }
    void ReadVertex(TorvoEngine::UIVertex* vertex, int32_t index);
    void WriteVertex(TorvoEngine::UIVertex vertex, int32_t index);
    void AddVertex(TorvoEngine::Vector3 position, TorvoEngine::Color32 color, TorvoEngine::Vector2 uv0,
                 TorvoEngine::Vector2 uv1, TorvoEngine::Vector3 normal, TorvoEngine::Vector4 tangent);
    void AddVertex(TorvoEngine::Vector3 position, TorvoEngine::Color32 color, TorvoEngine::Vector2 uv0);
    void AddVertex(const TorvoEngine::UIVertex& v);
    void AddTriangle(int32_t i0, int32_t i1, int32_t i2);
    void AddQuad(rt::Array<TorvoEngine::UIVertex>* verts);
    // `quadCount` quads of whole vertices, each quad's triangles (0, 1, 2) and (2, 3, 0); the positions
    // scaled by `scale` and, with `move`, moved by `offset` in x and y. Each list grows once.
    void AppendQuads(const TorvoEngine::UIVertex* vertices, int32_t quadCount, float scale,
                     TorvoEngine::Vector2 offset, bool move);
    // The graphics' own quads: four vertices of one colour with the default second uv, normal and
    // tangent, and the triangles (0, 1, 2) and (2, 3, 0) over them; each list grows once per quad.
    void AppendQuad(const TorvoEngine::Vector3 (&positions)[4], TorvoEngine::Color32 color,
                    const TorvoEngine::Vector2 (&uvs)[4]);
    void AddTriangleStream(rt::List<TorvoEngine::UIVertex>* verts);
    void ReadVertexStream(rt::List<TorvoEngine::UIVertex>* stream);
    void FillMesh(TorvoEngine::Mesh* mesh);
    void Release();
};

void RegisterVertexHelperClasses(rt::Image* image);
} // namespace guisystem

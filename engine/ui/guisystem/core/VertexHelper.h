// guisystem.VertexHelper: the UI library's geometry builder, one pooled list per vertex channel plus
// an index list, filled by a graphic's populate step and written into an engine mesh.
// guisystem.PooledLists<T>: per element type, a pool of reusable lists, cleared when returned.
#pragma once

#include <cstring>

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
    // The triangles (0, 1, 2) and (2, 3, 0) of the quad whose first vertex is `first`, into out[0..6).
    static void WriteQuadIndices(int32_t* out, int32_t first)
    {
        out[0] = first;
        out[1] = first + 1;
        out[2] = first + 2;
        out[3] = first + 2;
        out[4] = first + 3;
        out[5] = first;
    }

    // A graphic's quads written straight into the builder's lists: each holds what AppendQuad adds (four
    // vertices of one colour with the default second uv, normal and tangent, two triangles), every channel
    // of a quad written as one block. Room for `quads` quads is made at once and made again, doubled, when
    // it runs out; the written quads count in the lists at Commit or when the writer goes. Between a Commit
    // and the next Add the builder may be used as usual.
    class QuadWriter
    {
    public:
        QuadWriter(VertexHelper* vh, TorvoEngine::Color32 colour, int32_t quads);
        ~QuadWriter() { Commit(); }
        QuadWriter(const QuadWriter&) = delete;
        QuadWriter& operator=(const QuadWriter&) = delete;

        [[gnu::always_inline]] void Add(const TorvoEngine::Vector3 (&positions)[4],
                                        const TorvoEngine::Vector2 (&uvs)[4])
        {
            if (m_written == m_room) [[unlikely]]
                MakeRoom();
            const int64_t v = m_written * 4;
            std::memcpy(static_cast<void*>(m_positions + v), positions, sizeof positions);
            std::memcpy(static_cast<void*>(m_uv0s + v), uvs, sizeof uvs);
            Finish(v);
        }
        // The axis-aligned quad from p0 to p1 with the uvs from t0 to t1, corners as Add takes them
        // (bottom-left, top-left, top-right, bottom-right).
        [[gnu::always_inline]] void AddRect(TorvoEngine::Vector2 p0, TorvoEngine::Vector2 p1,
                                            TorvoEngine::Vector2 t0, TorvoEngine::Vector2 t1)
        {
            if (m_written == m_room) [[unlikely]]
                MakeRoom();
            const int64_t v = m_written * 4;
            TorvoEngine::Vector3* xyz = m_positions + v;
            xyz[0] = {p0.x, p0.y, 0.0f};
            xyz[1] = {p0.x, p1.y, 0.0f};
            xyz[2] = {p1.x, p1.y, 0.0f};
            xyz[3] = {p1.x, p0.y, 0.0f};
            TorvoEngine::Vector2* uv = m_uv0s + v;
            uv[0] = {t0.x, t0.y};
            uv[1] = {t0.x, t1.y};
            uv[2] = {t1.x, t1.y};
            uv[3] = {t1.x, t0.y};
            Finish(v);
        }
        // The builder's vertex count with the quads written so far.
        int32_t VertexCount() const { return m_vh->positions->m_size + static_cast<int32_t>(m_written) * 4; }
        // Counts the written quads into the lists.
        void Commit();

    private:
        void MakeRoom();
        // The channels of one value for every quad and the triangles of the quad at vertex v past the
        // room's start; the quad counts as written.
        [[gnu::always_inline]] void Finish(int64_t v)
        {
            std::memcpy(static_cast<void*>(m_colors + v), m_quadColors, sizeof m_quadColors);
            std::memset(static_cast<void*>(m_uv1s + v), 0, 4 * sizeof(TorvoEngine::Vector2));
            std::memcpy(static_cast<void*>(m_normals + v), kQuadNormals, sizeof kQuadNormals);
            std::memcpy(static_cast<void*>(m_tangents + v), kQuadTangents, sizeof kQuadTangents);
            WriteQuadIndices(m_indices + m_written * 6, static_cast<int32_t>(m_first + v));
            ++m_written;
        }

        static constexpr TorvoEngine::Vector3 kQuadNormals[4] = {
            {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}};
        static constexpr TorvoEngine::Vector4 kQuadTangents[4] = {{1.0f, 0.0f, 0.0f, -1.0f},
                                                                  {1.0f, 0.0f, 0.0f, -1.0f},
                                                                  {1.0f, 0.0f, 0.0f, -1.0f},
                                                                  {1.0f, 0.0f, 0.0f, -1.0f}};

        VertexHelper* m_vh;
        TorvoEngine::Color32 m_quadColors[4];
        int32_t m_request;
        // 64-bit counts, so that the 32-bit index stores are not taken to change them.
        int64_t m_room = 0;    // quads the room made holds
        int64_t m_written = 0; // quads written into it since the last commit
        int64_t m_first = 0;   // the vertex the room starts at
        TorvoEngine::Vector3* m_positions = nullptr;
        TorvoEngine::Color32* m_colors = nullptr;
        TorvoEngine::Vector2* m_uv0s = nullptr;
        TorvoEngine::Vector2* m_uv1s = nullptr;
        TorvoEngine::Vector3* m_normals = nullptr;
        TorvoEngine::Vector4* m_tangents = nullptr;
        int32_t* m_indices = nullptr;
    };

    void AddTriangleStream(rt::List<TorvoEngine::UIVertex>* verts);
    void ReadVertexStream(rt::List<TorvoEngine::UIVertex>* stream);
    void FillMesh(TorvoEngine::Mesh* mesh);
    void Release();
};

void RegisterVertexHelperClasses(rt::Image* image);
} // namespace guisystem

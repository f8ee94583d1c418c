#include "engine/ui/guisystem/core/VertexHelper.h"

#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/GuiSystem.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
template <class T> void AppendArray(rt::List<T>* list, rt::Array<T>* values)
{
    if (values == nullptr)
        return;
    for (int32_t i = 0; i < values->Length(); ++i)
        list->Add(values->Data()[i]);
}

// Grows a list's backing array to hold `n` more elements: doubled, or to the size needed when more.
template <class T> [[gnu::noinline]] void Grow(rt::List<T>* list, int32_t n)
{
    const int32_t size = list->m_size;
    const int32_t capacity = list->get_Capacity();
    int32_t grown = capacity == 0              ? rt::List<T>::kDefaultCapacity
                    : capacity > INT32_MAX / 2 ? INT32_MAX
                                               : capacity * 2;
    if (grown - n < size)
        grown = size + n;
    list->set_Capacity(grown);
}

// Makes room for `n` more elements at the list's end, counts them in and returns where they go; the
// caller writes every one of them. The quads of a frame's graphics land in lists already long enough:
// that path is inline, the growth (rare once the shared builder has served a few graphics) out of line.
template <class T> [[gnu::always_inline]] inline T* Extend(rt::List<T>* list, int32_t n)
{
    const int32_t size = list->m_size;
    if (size > list->get_Capacity() - n) [[unlikely]]
        Grow(list, n);
    list->m_size = size + n;
    ++list->m_version;
    return list->m_items->Data() + size;
}

// Empties a list of plain values: the elements past the count are never read again (the collector has
// nothing to find in them), so unlike List.Clear they are left as they are.
template <class T> void Empty(rt::List<T>* list)
{
    static_assert(std::is_trivially_copyable_v<T> && !rt::detail::RefTraits<T>::value);
    list->m_size = 0;
    ++list->m_version;
}
} // namespace

void VertexHelper::Ctor()
{
    positions = PooledLists<TE::Vector3>::Take();
    colors = PooledLists<TE::Color32>::Take();
    uv0s = PooledLists<TE::Vector2>::Take();
    uv1s = PooledLists<TE::Vector2>::Take();
    normals = PooledLists<TE::Vector3>::Take();
    tangents = PooledLists<TE::Vector4>::Take();
    indices = PooledLists<int32_t>::Take();
}

void VertexHelper::Ctor(TE::Mesh* mesh)
{
    Ctor();
    rt::NullCheck(mesh);
    AppendArray(positions, mesh->get_vertices());
    AppendArray(colors, mesh->get_packedColors());
    AppendArray(uv0s, mesh->get_uv());
    AppendArray(uv1s, mesh->get_uv2());
    AppendArray(normals, mesh->get_normals());
    AppendArray(tangents, mesh->get_tangents());
    AppendArray(indices, mesh->GetIndices(0));
}

void VertexHelper::Clear()
{
    Empty(rt::NullCheck(positions));
    Empty(colors);
    Empty(uv0s);
    Empty(uv1s);
    Empty(normals);
    Empty(tangents);
    Empty(indices);
}

void VertexHelper::ReadVertex(TE::UIVertex* vertex, int32_t index)
{
    rt::NullCheck(positions);
    vertex->position = positions->get_Item(index);
    vertex->color = colors->get_Item(index);
    vertex->uv0 = uv0s->get_Item(index);
    vertex->uv1 = uv1s->get_Item(index);
    vertex->normal = normals->get_Item(index);
    vertex->tangent = tangents->get_Item(index);
}

void VertexHelper::WriteVertex(TE::UIVertex vertex, int32_t index)
{
    rt::NullCheck(positions)->set_Item(index, vertex.position);
    colors->set_Item(index, vertex.color);
    uv0s->set_Item(index, vertex.uv0);
    uv1s->set_Item(index, vertex.uv1);
    normals->set_Item(index, vertex.normal);
    tangents->set_Item(index, vertex.tangent);
}

void VertexHelper::AddVertex(TE::Vector3 position, TE::Color32 color, TE::Vector2 uv0, TE::Vector2 uv1,
                             TE::Vector3 normal, TE::Vector4 tangent)
{
    rt::NullCheck(positions)->Add(position);
    colors->Add(color);
    uv0s->Add(uv0);
    uv1s->Add(uv1);
    normals->Add(normal);
    tangents->Add(tangent);
}

void VertexHelper::AddVertex(TE::Vector3 position, TE::Color32 color, TE::Vector2 uv0)
{
    AddVertex(position, color, uv0, TE::Vector2{0.0f, 0.0f}, DefaultNormal, DefaultTangent);
}

void VertexHelper::AddVertex(const TE::UIVertex& v)
{
    AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

void VertexHelper::AddTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    rt::NullCheck(indices)->Add(i0);
    indices->Add(i1);
    indices->Add(i2);
}

void VertexHelper::AddQuad(rt::Array<TE::UIVertex>* verts)
{
    if (rt::NullCheck(verts)->Length() < 4)
    {
        // The vertices the array holds are added before the missing one raises.
        for (int32_t i = 0; i < 4; ++i)
            AddVertex((*verts)[i]);
        return;
    }
    AppendQuads(verts->Data(), 1, 1.0f, TE::Vector2{0.0f, 0.0f}, false);
}

void VertexHelper::AppendQuads(const TE::UIVertex* v, int32_t quadCount, float scale, TE::Vector2 offset, bool move)
{
    if (quadCount <= 0)
        return;
    const int32_t n = quadCount * 4;
    const int32_t start = rt::NullCheck(positions)->m_size;
    TE::Vector3* xyz = Extend(positions, n);
    TE::Color32* rgba = Extend(colors, n);
    TE::Vector2* uv0 = Extend(uv0s, n);
    TE::Vector2* uv1 = Extend(uv1s, n);
    TE::Vector3* normal = Extend(normals, n);
    TE::Vector4* tangent = Extend(tangents, n);
    for (int32_t i = 0; i < n; ++i)
    {
        TE::Vector3 p = v[i].position;
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
        if (move)
        {
            p.x += offset.x;
            p.y += offset.y;
        }
        xyz[i] = p;
        rgba[i] = v[i].color;
        uv0[i] = v[i].uv0;
        uv1[i] = v[i].uv1;
        normal[i] = v[i].normal;
        tangent[i] = v[i].tangent;
    }
    int32_t* index = Extend(rt::NullCheck(indices), quadCount * 6);
    for (int32_t q = 0; q < quadCount; ++q)
        WriteQuadIndices(index + q * 6, start + q * 4);
}

void VertexHelper::AppendQuad(const TE::Vector3 (&p)[4], TE::Color32 color, const TE::Vector2 (&uvs)[4])
{
    const int32_t start = rt::NullCheck(positions)->m_size;
    TE::Vector3* xyz = Extend(positions, 4);
    TE::Color32* rgba = Extend(colors, 4);
    TE::Vector2* uv0 = Extend(uv0s, 4);
    TE::Vector2* uv1 = Extend(uv1s, 4);
    TE::Vector3* normal = Extend(normals, 4);
    TE::Vector4* tangent = Extend(tangents, 4);
    for (int i = 0; i < 4; ++i)
    {
        xyz[i] = p[i];
        rgba[i] = color;
        uv0[i] = uvs[i];
        uv1[i] = TE::Vector2{0.0f, 0.0f};
        normal[i] = DefaultNormal;
        tangent[i] = DefaultTangent;
    }
    WriteQuadIndices(Extend(indices, 6), start);
}

namespace
{
// Makes room for `n` more elements past the list's count without counting them in.
template <class T> void Reserve(rt::List<T>* list, int32_t n)
{
    if (list->m_size > list->get_Capacity() - n)
        Grow(list, n);
}

template <class T> T* End(rt::List<T>* list)
{
    return list->m_items->Data() + list->m_size;
}

// Counts in `n` elements written past the list's count.
template <class T> void CountIn(rt::List<T>* list, int32_t n)
{
    list->m_size += n;
    ++list->m_version;
}

// Room for `vertices` more in each vertex channel's list and `indices` more in the index list.
void ReserveAll(VertexHelper& vh, int32_t vertices, int32_t indices)
{
    Reserve(vh.positions, vertices);
    Reserve(vh.colors, vertices);
    Reserve(vh.uv0s, vertices);
    Reserve(vh.uv1s, vertices);
    Reserve(vh.normals, vertices);
    Reserve(vh.tangents, vertices);
    Reserve(vh.indices, indices);
}

// Counts in `vertices` written past each vertex channel's count and `indices` past the index list's.
void CountInAll(VertexHelper& vh, int32_t vertices, int32_t indices)
{
    CountIn(vh.positions, vertices);
    CountIn(vh.colors, vertices);
    CountIn(vh.uv0s, vertices);
    CountIn(vh.uv1s, vertices);
    CountIn(vh.normals, vertices);
    CountIn(vh.tangents, vertices);
    CountIn(vh.indices, indices);
}

// Quads a writer may make room for at once: the vertices of a full mesh.
constexpr int32_t kMaxWriterRoom = VertexHelper::kMaxVertices / 4 + 1;
} // namespace

VertexHelper::QuadWriter::QuadWriter(VertexHelper* vh, TE::Color32 colour, int32_t quads)
    : m_vh(vh), m_quadColors{colour, colour, colour, colour}, m_request(std::clamp(quads, 1, kMaxWriterRoom))
{
    rt::NullCheck(rt::NullCheck(vh)->positions);
}

void VertexHelper::QuadWriter::MakeRoom()
{
    if (m_written > 0)
    {
        // Out of room: what is written counts in first (a list keeps only its counted elements when it
        // grows), then twice the room.
        Commit();
        m_request = std::min(m_request * 2, kMaxWriterRoom);
    }
    VertexHelper& vh = *m_vh;
    const int32_t n = m_request;
    ReserveAll(vh, n * 4, n * 6);
    m_first = vh.positions->m_size;
    m_positions = End(vh.positions);
    m_colors = End(vh.colors);
    m_uv0s = End(vh.uv0s);
    m_uv1s = End(vh.uv1s);
    m_normals = End(vh.normals);
    m_tangents = End(vh.tangents);
    m_indices = End(vh.indices);
    m_room = n;
}

void VertexHelper::QuadWriter::Commit()
{
    if (m_written > 0)
    {
        const int32_t quads = static_cast<int32_t>(m_written);
        CountInAll(*m_vh, quads * 4, quads * 6);
    }
    // The next Add makes room again from the lists as they are then.
    m_written = 0;
    m_room = 0;
}

void VertexHelper::AddTriangleStream(rt::List<TE::UIVertex>* verts)
{
    if (verts == nullptr)
        return;
    TE::CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0s, uv1s, normals, tangents, indices);
}

void VertexHelper::ReadVertexStream(rt::List<TE::UIVertex>* stream)
{
    if (stream == nullptr)
        return;
    TE::CanvasRenderer::CreateUIVertexStream(stream, positions, colors, uv0s, uv1s, normals, tangents, indices);
}

void VertexHelper::FillMesh(TE::Mesh* mesh)
{
    rt::NullCheck(mesh)->Clear();
    if (rt::NullCheck(positions)->get_Count() > kMaxVertices)
        rt::RaiseArgumentException("vh", "A mesh cannot hold 65,000 or more UI vertices.");
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetUVs(0, uv0s);
    mesh->SetUVs(1, uv1s);
    mesh->SetNormals(normals);
    mesh->SetTangents(tangents);
    mesh->SetTriangles(indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::Release()
{
    PooledLists<TE::Vector3>::Recycle(positions);
    PooledLists<TE::Color32>::Recycle(colors);
    PooledLists<TE::Vector2>::Recycle(uv0s);
    PooledLists<TE::Vector2>::Recycle(uv1s);
    PooledLists<TE::Vector3>::Recycle(normals);
    PooledLists<TE::Vector4>::Recycle(tangents);
    PooledLists<int32_t>::Recycle(indices);
    positions = nullptr;
    colors = nullptr;
    uv0s = nullptr;
    uv1s = nullptr;
    normals = nullptr;
    tangents = nullptr;
    indices = nullptr;
}

void RegisterVertexHelperClasses(rt::Image* image)
{
    using namespace rt;
    using H = VertexHelper;
    using V3 = TE::Vector3;
    using C32 = TE::Color32;
    using V2 = TE::Vector2;
    ClassBuilder<H>(image, kNamespace, "VertexHelper", TypeAttr::Public)
        .TORVO_RT_FIELD(H, positions, FieldAttr::Private)
        .TORVO_RT_FIELD(H, colors, FieldAttr::Private)
        .TORVO_RT_FIELD(H, uv0s, FieldAttr::Private)
        .TORVO_RT_FIELD(H, uv1s, FieldAttr::Private)
        .TORVO_RT_FIELD(H, normals, FieldAttr::Private)
        .TORVO_RT_FIELD(H, tangents, FieldAttr::Private)
        .TORVO_RT_FIELD(H, indices, FieldAttr::Private)
        .constructor<static_cast<void (H::*)()>(&H::Ctor)>()
        .constructor<static_cast<void (H::*)(TE::Mesh*)>(&H::Ctor)>()
        .TORVO_RT_METHOD(H, Clear)
        .method<&H::VertexCount>("get_VertexCount")
        .TORVO_RT_METHOD(H, ReadVertex)
        .TORVO_RT_METHOD(H, WriteVertex)
        .TORVO_RT_OVERLOAD(H, AddVertex, (void (H::*)(V3, C32, V2, V2, V3, TE::Vector4)))
        .TORVO_RT_OVERLOAD(H, AddVertex, (void (H::*)(V3, C32, V2)))
        .TORVO_RT_METHOD(H, AddTriangle)
        .TORVO_RT_METHOD(H, AddQuad)
        .TORVO_RT_METHOD(H, AddTriangleStream)
        .TORVO_RT_METHOD(H, ReadVertexStream)
        .TORVO_RT_METHOD(H, FillMesh)
        .TORVO_RT_METHOD(H, Release);
}
} // namespace guisystem

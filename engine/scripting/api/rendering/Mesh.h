// TorvoEngine.Mesh and TorvoEngine.MeshFilter. Every vertex channel goes through the channel helpers, which
// pick the channel number, element format and dimension, check script access and make one of two calls;
// channel numbers 0 to 7 are positions, normals, colours, the four texture-coordinate sets and tangents.
#pragma once

#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector4.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
// Whole arrays of this type go to the engine through set_boneWeights. A changed element size would
// displace every element after the first, so the build stops instead.
static_assert(sizeof(BoneWeight) == 32);
// The same guard for CombineMeshes: at 72 bytes each, element 2 must start at byte 144.
static_assert(sizeof(CombineInstance) == 72);

// Holds no data of its own; every query goes to the engine, so calls such as get_vertexCount in a
// loop condition are repeated each time round.
struct Mesh : Object
{
    // Mesh/InternalShaderChannel and Mesh/InternalVertexChannelType.
    enum Channel : int32_t
    {
        kVertex = 0,
        kNormal = 1,
        kColor = 2,
        // This and the next three must stay consecutive, because TexCoordChannel adds the set
        // index to this value.
        kTexCoord0 = 3,
        kTexCoord1 = 4,
        kTexCoord2 = 5,
        kTexCoord3 = 6,
        kTangent = 7,
    };
    enum ChannelType : int32_t
    {
        // The format used by the short helper overloads, with the dimension counting floats per
        // vertex.
        kFloat = 0,
        // Used with dimension 1, since the whole packed colour is one element.
        kColor32 = 2,
    };

    void Ctor();
    void Clear(bool keepVertexLayout);
    // Keeps the vertex layout unless the caller says otherwise.
    void Clear() { Clear(true); }
    bool get_canAccess();
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t value);
    Bounds get_bounds();
    void set_bounds(Bounds value);
    void RecalculateBounds();
    void RecalculateNormals();
    void Optimize();
    void MarkDynamic();
    void UploadMeshData(bool markNoLongerReadable);
    void CombineMeshes(rt::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices);
    // The short form merges the submeshes and applies the matrices.
    void CombineMeshes(rt::Array<CombineInstance>* combine) { CombineMeshes(combine, true, true); }
    void set_boneWeights(rt::Array<BoneWeight>* value);
    void set_bindposes(rt::Array<Matrix4x4>* value);

    rt::Array<Vector3>* get_vertices();
    void set_vertices(rt::Array<Vector3>* value);
    rt::Array<Vector3>* get_normals();
    void set_normals(rt::Array<Vector3>* value);
    rt::Array<Vector4>* get_tangents();
    void set_tangents(rt::Array<Vector4>* value);
    rt::Array<Vector2>* get_uv();
    void set_uv(rt::Array<Vector2>* value);
    rt::Array<Vector2>* get_uv2();
    void set_colors(rt::Array<Color>* value);
    rt::Array<Color32>* get_packedColors();
    void set_packedColors(rt::Array<Color32>* value);
    void SetVertices(rt::List<Vector3>* list);
    void SetNormals(rt::List<Vector3>* list);
    void SetTangents(rt::List<Vector4>* list);
    void SetColors(rt::List<Color32>* list);
    void SetUVs(int32_t setIndex, rt::List<Vector2>* list);

    rt::Array<int32_t>* get_triangles();
    void set_triangles(rt::Array<int32_t>* value);
    rt::Array<int32_t>* GetTriangles(int32_t subMesh);
    rt::Array<int32_t>* GetIndices(int32_t subMesh);
    void SetTriangles(rt::Array<int32_t>* triangles, int32_t subMesh, bool calculateBounds);
    // Bounds are recalculated by default; pass false to the longer form to skip that. A bare
    // nullptr for the triangles is ambiguous between the array and list overloads.
    void SetTriangles(rt::Array<int32_t>* triangles, int32_t subMesh) { SetTriangles(triangles, subMesh, true); }
    void SetTriangles(rt::List<int32_t>* triangles, int32_t subMesh, bool calculateBounds);
    void SetTriangles(rt::List<int32_t>* triangles, int32_t subMesh) { SetTriangles(triangles, subMesh, true); }

private:
    static int32_t ChannelDefaultDimension(int32_t channel);
    static int32_t TexCoordChannel(int32_t setIndex);
    // Null counts as length 0, so setters can take null without a test of their own.
    static int32_t LengthOrZero(rt::ArrayBase* array) { return array == nullptr ? 0 : array->Length(); }
    // Uses the number of elements in the list, which may be smaller than the capacity behind it.
    template <class T> static int32_t LengthOrZero(rt::List<T>* list) { return list == nullptr ? 0 : list->get_Count(); }
    void WriteChannel(int32_t channel, int32_t format, int32_t dimension, rt::ArrayBase* values, int32_t count);
    bool CheckSubmeshAccess(int32_t subMesh, bool trianglesVariant);
    // This and the next wrapper apply the same test and differ only in the error reported for a
    // bad index.
    bool CheckSubmeshAccessForTriangles(int32_t subMesh) { return CheckSubmeshAccess(subMesh, true); }
    bool CheckSubmeshAccessForIndices(int32_t subMesh) { return CheckSubmeshAccess(subMesh, false); }
    void SetTrianglesImpl(int32_t subMesh, rt::ArrayBase* triangles, int32_t count)
    {
        SetTrianglesImpl(subMesh, triangles, count, true);
    }
    void SetTrianglesImpl(int32_t subMesh, rt::ArrayBase* triangles, int32_t count, bool calculateBounds);

    // The body is in Mesh.cpp, so the template can be instantiated only there; calling it from an
    // inline member used elsewhere risks a link error.
    template <class T> rt::Array<T>* GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension);
    template <class T> rt::Array<T>* GetAllocArrayFromChannel(int32_t channel)
    {
        // An unknown channel raises in ChannelDefaultDimension before the engine is asked for
        // anything.
        return GetAllocArrayFromChannel<T>(channel, kFloat, ChannelDefaultDimension(channel));
    }
    // T is deduced from the array and is not checked against the channel: a Vector2 array sent to
    // kNormal would compile but be described as three floats per vertex.
    template <class T> void SetArrayForChannel(int32_t channel, rt::Array<T>* values)
    {
        WriteChannel(channel, kFloat, ChannelDefaultDimension(channel), values, LengthOrZero(values));
    }
    // For data that is not plain floats, the caller states format and dimension, as the packed
    // colours do.
    template <class T> void SetArrayForChannel(int32_t channel, int32_t format, int32_t dimension, rt::Array<T>* values)
    {
        WriteChannel(channel, format, dimension, values, LengthOrZero(values));
    }
    template <class T> void SetListForChannel(int32_t channel, rt::List<T>* list)
    {
        SetListForChannel(channel, kFloat, ChannelDefaultDimension(channel), list);
    }
    template <class T> void SetListForChannel(int32_t channel, int32_t format, int32_t dimension, rt::List<T>* list);
    // The dimension should equal the number of floats in T, for example 2 for Vector2.
    template <class T> void SetUvsImpl(int32_t setIndex, int32_t dimension, rt::List<T>* list);
};

struct MeshFilter : Component
{
    Mesh* get_mesh();
    void set_mesh(Mesh* value);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
};

void RegisterMeshClasses(rt::Image* image);
} // namespace TorvoEngine

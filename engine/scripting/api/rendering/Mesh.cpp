/*
 * Moves vertex channels, triangle lists and other mesh settings between scripts and the engine's
 * mesh. Channel reads meet in GetAllocArrayFromChannel and channel writes in WriteChannel, whether
 * the data comes as an array or a list. Both ask get_canAccess first and have the engine report an
 * error when it says no. Triangle and index methods make the same test, and those that take a
 * submesh also check its index before any data moves. The plain members, such as bounds and bone
 * weights, go straight to the engine with no check here.
 */
#include "engine/scripting/api/rendering/Mesh.h"

#include "engine/scripting/api/core/Logging.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
// Readers return this when access is refused, a submesh index is bad or a channel is absent, so
// script loops over the result simply run zero times.
template <class T> rt::Array<T>* EmptyArray()
{
    return rt::NewArray<T>(0);
}

// Being noreturn, it lets a non-void function end a branch here without a return value. The
// message goes through "%s", so a percent sign in it is not read as a format. Note the order:
// message first here, parameter name first in the runtime call.
[[noreturn]] void RaiseArgument(const char* message, const char* parameter)
{
    rt::RaiseArgumentException(parameter, "%s", message);
}
} // namespace

// --- construction and plain members -----------------------------------------------------------------

void Mesh::Ctor()
{
    // The base part must exist before the engine is given this object to attach a new mesh to.
    Object::Ctor();
    Call<Id::Mesh_Internal_Create>(this);
}
void Mesh::Clear(bool keepVertexLayout)
{
    Call<Id::Mesh_Clear>(this, keepVertexLayout);
}
bool Mesh::get_canAccess()
{
    return Call<Id::Mesh_get_canAccess>(this);
}
int32_t Mesh::get_vertexCount()
{
    return Call<Id::Mesh_get_vertexCount>(this);
}
int32_t Mesh::get_subMeshCount()
{
    return Call<Id::Mesh_get_subMeshCount>(this);
}
void Mesh::set_subMeshCount(int32_t value)
{
    Call<Id::Mesh_set_subMeshCount>(this, value);
}
Bounds Mesh::get_bounds()
{
    // The engine fills this in through the pointer; the braces keep the result defined if it
    // writes nothing.
    Bounds value{};
    Call<Id::Mesh_INTERNAL_get_bounds>(this, &value);
    return value;
}
void Mesh::set_bounds(Bounds value)
{
    Call<Id::Mesh_INTERNAL_set_bounds>(this, &value);
}
void Mesh::RecalculateBounds()
{
    Call<Id::Mesh_RecalculateBounds>(this);
}
void Mesh::RecalculateNormals()
{
    Call<Id::Mesh_RecalculateNormals>(this);
}
void Mesh::Optimize()
{
    Call<Id::Mesh_Optimize>(this);
}
void Mesh::MarkDynamic()
{
    Call<Id::Mesh_MarkDynamic>(this);
}
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    Call<Id::Mesh_UploadMeshData>(this, markNoLongerReadable);
}
void Mesh::CombineMeshes(rt::Array<CombineInstance>* combine, bool mergeSubMeshes, bool useMatrices)
{
    Call<Id::Mesh_CombineMeshes>(this, combine, mergeSubMeshes, useMatrices);
}
void Mesh::set_boneWeights(rt::Array<BoneWeight>* value)
{
    Call<Id::Mesh_set_boneWeights>(this, value);
}
void Mesh::set_bindposes(rt::Array<Matrix4x4>* value)
{
    Call<Id::Mesh_set_bindposes>(this, value);
}

// --- the channel helpers ------------------------------------------------------------------------------

int32_t Mesh::ChannelDefaultDimension(int32_t channel)
{
    switch (channel)
    {
    case kVertex:
    case kNormal: return 3;
    case kColor:
    case kTangent: return 4;
    case kTexCoord0:
    case kTexCoord1:
    case kTexCoord2:
    case kTexCoord3: return 2;
    // Anything outside 0 to 7 raises, and since RaiseArgument does not return, no path leaves the
    // function without a value.
    default: RaiseArgument("Unknown vertex channel: the channel must be 0 to 7.", "channel");
    }
}

int32_t Mesh::TexCoordChannel(int32_t setIndex)
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295, which is above 3
    // and is rejected like 4.
    if (static_cast<uint32_t>(setIndex) > 3u)
        RaiseArgument("The texture coordinate set must be 0 to 3.", "uvIndex");
    // Works because the four sets have consecutive channel numbers: set 2 gives 3 + 2 = 5, which
    // is kTexCoord2.
    return kTexCoord0 + setIndex;
}

// The single exit for channel writes. The count travels apart from the values, so a caller can
// write fewer elements than the array holds. When access is refused, the data is dropped after the
// error report and the caller gets no result to test.
void Mesh::WriteChannel(int32_t channel, int32_t format, int32_t dimension, rt::ArrayBase* values, int32_t count)
{
    if (get_canAccess())
        Call<Id::Mesh_SetArrayForChannelImpl>(this, channel, format, dimension, values, count);
    else
        Call<Id::Mesh_PrintErrorCantAccessMesh>(this, channel);
}

// Returns true only if the mesh is accessible and the index exists; otherwise the error has
// already been reported and the caller just gives up. With two submeshes, 0 and 1 pass while -1
// and 2 fail, and with none every index fails. The flag affects only which error is reported.
bool Mesh::CheckSubmeshAccess(int32_t subMesh, bool trianglesVariant)
{
    // Access is tested first, so an inaccessible mesh reports that error whatever the index is.
    if (!get_canAccess())
    {
        Call<Id::Mesh_PrintErrorCantAccessMeshForIndices>(this);
        return false;
    }
    if (subMesh >= 0 && subMesh < get_subMeshCount())
        return true;
    if (trianglesVariant)
        Call<Id::Mesh_PrintErrorBadSubmeshIndexTriangles>(this);
    else
        Call<Id::Mesh_PrintErrorBadSubmeshIndexIndices>(this);
    return false;
}

// T must match the format and dimension, because the engine returns an untyped array that is cast
// to an array of T at the end.
template <class T> rt::Array<T>* Mesh::GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension)
{
    if (!get_canAccess())
    {
        Call<Id::Mesh_PrintErrorCantAccessMesh>(this, channel);
        return EmptyArray<T>();
    }
    // An absent channel is not an error: a mesh without tangents quietly gives an empty array.
    if (!Call<Id::Mesh_HasChannel>(this, channel))
        return EmptyArray<T>();
    rt::ArrayBase* values = Call<Id::Mesh_GetAllocArrayFromChannelImpl>(this, channel, format, dimension);
    // A null from the engine stays null and is not turned into an empty array, so this is the one
    // path on which a channel getter can return null.
    if (values == nullptr)
        return nullptr;
    return rt::Cast<rt::Array<T>>(values);
}

// The length comes from the list and not from the extracted array, so any spare slots at the end
// of that array are not written. A null list is still passed to the extract call, with a count of
// 0.
template <class T> void Mesh::SetListForChannel(int32_t channel, int32_t format, int32_t dimension, rt::List<T>* list)
{
    WriteChannel(channel, format, dimension, Call<Id::Mesh_ExtractArrayFromList>(list), LengthOrZero(list));
}

template <class T> void Mesh::SetUvsImpl(int32_t setIndex, int32_t dimension, rt::List<T>* list)
{
    // Same range test as in TexCoordChannel, but a bad index is logged and ignored instead of
    // raised. Because it runs first, the exception in TexCoordChannel cannot be reached from here.
    if (static_cast<uint32_t>(setIndex) > 3u)
    {
        Debug::LogError(rt::StringNew("The uv index is invalid. Please use 0, 1, 2, or 3."));
        return;
    }
    SetListForChannel(TexCoordChannel(setIndex), kFloat, dimension, list);
}

// --- vertex channels ---------------------------------------------------------------------------------

rt::Array<Vector3>* Mesh::get_vertices()
{
    // With no format given, the header's short form supplies floats and the channel's default
    // dimension, here 3.
    return GetAllocArrayFromChannel<Vector3>(kVertex);
}
void Mesh::set_vertices(rt::Array<Vector3>* value)
{
    SetArrayForChannel(kVertex, value);
}
rt::Array<Vector3>* Mesh::get_normals()
{
    return GetAllocArrayFromChannel<Vector3>(kNormal);
}
void Mesh::set_normals(rt::Array<Vector3>* value)
{
    SetArrayForChannel(kNormal, value);
}
rt::Array<Vector4>* Mesh::get_tangents()
{
    return GetAllocArrayFromChannel<Vector4>(kTangent);
}
void Mesh::set_tangents(rt::Array<Vector4>* value)
{
    SetArrayForChannel(kTangent, value);
}
rt::Array<Vector2>* Mesh::get_uv()
{
    return GetAllocArrayFromChannel<Vector2>(kTexCoord0);
}
void Mesh::set_uv(rt::Array<Vector2>* value)
{
    SetArrayForChannel(kTexCoord0, value);
}
rt::Array<Vector2>* Mesh::get_uv2()
{
    return GetAllocArrayFromChannel<Vector2>(kTexCoord1);
}
void Mesh::set_colors(rt::Array<Color>* value)
{
    // Float colours: four floats per vertex, written to the same channel that the packed colour
    // members use.
    SetArrayForChannel(kColor, value);
}
rt::Array<Color32>* Mesh::get_packedColors()
{
    // A Color32 counts as one element of the packed format, so the dimension is 1. The default of
    // 4 for this channel describes float colours and would be wrong here.
    return GetAllocArrayFromChannel<Color32>(kColor, kColor32, 1);
}
void Mesh::set_packedColors(rt::Array<Color32>* value)
{
    SetArrayForChannel(kColor, kColor32, 1, value);
}
void Mesh::SetVertices(rt::List<Vector3>* list)
{
    SetListForChannel(kVertex, list);
}
void Mesh::SetNormals(rt::List<Vector3>* list)
{
    SetListForChannel(kNormal, list);
}
void Mesh::SetTangents(rt::List<Vector4>* list)
{
    SetListForChannel(kTangent, list);
}
// Takes packed colours, unlike the set_colors property, which takes float ones; hence the explicit
// format and dimension.
void Mesh::SetColors(rt::List<Color32>* list)
{
    SetListForChannel(kColor, kColor32, 1, list);
}
void Mesh::SetUVs(int32_t setIndex, rt::List<Vector2>* list)
{
    // The dimension follows from Vector2. It is passed explicitly because SetUvsImpl leaves the
    // component count to its caller.
    SetUvsImpl(setIndex, 2, list);
}

// --- triangles and indices -----------------------------------------------------------------------------

rt::Array<int32_t>* Mesh::get_triangles()
{
    // Passing -1 asks for the mesh as a whole and not one submesh. CheckSubmeshAccess would reject
    // -1 as an index, so only access is tested here.
    if (get_canAccess())
        return Call<Id::Mesh_GetTrianglesImpl>(this, -1);
    Call<Id::Mesh_PrintErrorCantAccessMeshForIndices>(this);
    return EmptyArray<int32_t>();
}
void Mesh::set_triangles(rt::Array<int32_t>* value)
{
    if (!get_canAccess())
    {
        Call<Id::Mesh_PrintErrorCantAccessMeshForIndices>(this);
        return;
    }
    // Writes with the same -1 and always requests new bounds. A null array is passed on with a
    // count of 0.
    SetTrianglesImpl(-1, value, LengthOrZero(value), true);
}
rt::Array<int32_t>* Mesh::GetTriangles(int32_t subMesh)
{
    // On failure the check has already reported the reason, so an empty array is all that is left
    // to return.
    if (CheckSubmeshAccessForTriangles(subMesh))
        return Call<Id::Mesh_GetTrianglesImpl>(this, subMesh);
    return EmptyArray<int32_t>();
}
rt::Array<int32_t>* Mesh::GetIndices(int32_t subMesh)
{
    if (CheckSubmeshAccessForIndices(subMesh))
        return Call<Id::Mesh_GetIndicesImpl>(this, subMesh);
    return EmptyArray<int32_t>();
}
void Mesh::SetTriangles(rt::Array<int32_t>* triangles, int32_t subMesh, bool calculateBounds)
{
    // A failed check leaves the triangles as they were; the caller sees only the reported error.
    if (CheckSubmeshAccessForTriangles(subMesh))
        SetTrianglesImpl(subMesh, triangles, LengthOrZero(triangles), calculateBounds);
}
void Mesh::SetTriangles(rt::List<int32_t>* triangles, int32_t subMesh, bool calculateBounds)
{
    // As in SetListForChannel, the count is that of the list, not of the extracted array.
    if (CheckSubmeshAccessForTriangles(subMesh))
        SetTrianglesImpl(subMesh, Call<Id::Mesh_ExtractArrayFromList>(triangles), LengthOrZero(triangles),
                         calculateBounds);
}
// Does no checking of its own. Callers must have tested access, and the submesh index too unless
// they pass -1.
void Mesh::SetTrianglesImpl(int32_t subMesh, rt::ArrayBase* triangles, int32_t count, bool calculateBounds)
{
    Call<Id::Mesh_SetTrianglesImpl>(this, subMesh, triangles, count, calculateBounds);
}

// --- MeshFilter ---------------------------------------------------------------------------------------

Mesh* MeshFilter::get_mesh()
{
    // This and get_sharedMesh are separate engine entries, not two names for one, so do not swap
    // them.
    return Call<Id::MeshFilter_get_mesh>(this);
}
void MeshFilter::set_mesh(Mesh* value)
{
    Call<Id::MeshFilter_set_mesh>(this, value);
}
Mesh* MeshFilter::get_sharedMesh()
{
    return Call<Id::MeshFilter_get_sharedMesh>(this);
}
void MeshFilter::set_sharedMesh(Mesh* value)
{
    Call<Id::MeshFilter_set_sharedMesh>(this, value);
}

// Short forms such as Clear() and the two-argument SetTriangles are real functions in the header
// and are registered next to the full ones, so scripts can call either.
void RegisterMeshClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    const char* ns = "TorvoEngine";
    using M = Mesh;
    using Vec2List = rt::List<Vector2>;
    using IntArray = rt::Array<int32_t>;
    using IntList = rt::List<int32_t>;
    // Overloaded names carry a full signature to select one function. SetTriangles needs four
    // entries: array or list, each with and without the bounds flag.
    ClassBuilder<M, TorvoEngine::Object>(image, ns, "Mesh", TypeAttr::Public | TypeAttr::Sealed)
        .constructor<&M::Ctor>()
        .TORVO_RT_OVERLOAD(M, Clear, (void (M::*)(bool)))
        .TORVO_RT_OVERLOAD(M, Clear, (void (M::*)()))
        .TORVO_RT_METHOD(M, get_canAccess)
        .TORVO_RT_METHOD(M, get_vertexCount)
        .TORVO_RT_METHOD(M, get_subMeshCount)
        .TORVO_RT_METHOD(M, set_subMeshCount)
        .TORVO_RT_METHOD(M, get_bounds)
        .TORVO_RT_METHOD(M, set_bounds)
        .TORVO_RT_METHOD(M, RecalculateBounds)
        .TORVO_RT_METHOD(M, RecalculateNormals)
        .TORVO_RT_METHOD(M, Optimize)
        .TORVO_RT_METHOD(M, MarkDynamic)
        .TORVO_RT_METHOD(M, UploadMeshData)
        .TORVO_RT_OVERLOAD(M, CombineMeshes, (void (M::*)(rt::Array<CombineInstance>*, bool, bool)))
        .TORVO_RT_OVERLOAD(M, CombineMeshes, (void (M::*)(rt::Array<CombineInstance>*)))
        .TORVO_RT_METHOD(M, set_boneWeights)
        .TORVO_RT_METHOD(M, set_bindposes)
        .TORVO_RT_METHOD(M, get_vertices)
        .TORVO_RT_METHOD(M, set_vertices)
        .TORVO_RT_METHOD(M, get_normals)
        .TORVO_RT_METHOD(M, set_normals)
        .TORVO_RT_METHOD(M, get_tangents)
        .TORVO_RT_METHOD(M, set_tangents)
        .TORVO_RT_METHOD(M, get_uv)
        .TORVO_RT_METHOD(M, set_uv)
        .TORVO_RT_METHOD(M, get_uv2)
        .TORVO_RT_METHOD(M, set_colors)
        .TORVO_RT_METHOD(M, get_packedColors)
        .TORVO_RT_METHOD(M, set_packedColors)
        .TORVO_RT_METHOD(M, SetVertices)
        .TORVO_RT_METHOD(M, SetNormals)
        .TORVO_RT_METHOD(M, SetTangents)
        .TORVO_RT_METHOD(M, SetColors)
        .TORVO_RT_OVERLOAD(M, SetUVs, (void (M::*)(int32_t, Vec2List*)))
        .TORVO_RT_METHOD(M, get_triangles)
        .TORVO_RT_METHOD(M, set_triangles)
        .TORVO_RT_METHOD(M, GetTriangles)
        .TORVO_RT_METHOD(M, GetIndices)
        .TORVO_RT_OVERLOAD(M, SetTriangles, (void (M::*)(IntArray*, int32_t, bool)))
        .TORVO_RT_OVERLOAD(M, SetTriangles, (void (M::*)(IntArray*, int32_t)))
        .TORVO_RT_OVERLOAD(M, SetTriangles, (void (M::*)(IntList*, int32_t, bool)))
        .TORVO_RT_OVERLOAD(M, SetTriangles, (void (M::*)(IntList*, int32_t)));
    using F = MeshFilter;
    // The parent here is Component, whereas Mesh has the engine's Object, in line with the bases
    // in the header.
    ClassBuilder<F, Component>(image, ns, "MeshFilter", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(F, get_mesh)
        .TORVO_RT_METHOD(F, set_mesh)
        .TORVO_RT_METHOD(F, get_sharedMesh)
        .TORVO_RT_METHOD(F, set_sharedMesh);
}
} // namespace TorvoEngine

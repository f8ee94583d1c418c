// Native bodies of TorvoEngine.Mesh and TorvoEngine.MeshFilter: channel arrays and index lists cross into
// the engine's mesh editing, access errors are logged under the mesh's name, and a filter's `mesh` is its
// own copy of the shared mesh.
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <string>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshCombine.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/CloneObject.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/api/rendering/Mesh.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The three asserts guard the raw copies and pointer casts further down: bounds are copied as
// bytes in both directions, combine transforms are copied as bytes, and bone weights and bind
// poses are handed on as if they were engine arrays. They compare sizes, not field order, so a
// field moved on one side must be moved on the other by hand.
static_assert(sizeof(TE::Bounds) == sizeof(AABB));
static_assert(sizeof(TE::BoneWeight) == sizeof(BoneInfluence));
static_assert(sizeof(TE::Matrix4x4) == sizeof(Matrix4x4f));

// Resolves a script wrapper to the engine mesh and dereferences the result at once, so a body that
// uses it counts on the receiver check to stop a null or gone mesh. The bodies that must go on
// without a mesh ask bindings::NativeOf instead.
Mesh& Self(TE::Mesh* self)
{
    return *bindings::Receiver<Mesh>(self);
}

void LogError(const std::string& message, int32_t instanceID)
{
    // The line number is taken here, so every message sent through this helper carries the same
    // one. The text and the instance ID are what tell the callers apart.
    ReportLogEntry(message, __LINE__, kLogModeError, instanceID);
}

void Create(TE::Mesh* self)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    // Without a native mesh nothing is connected to the wrapper here, and no error is logged.
    if (mesh == nullptr)
        return;
    mesh->Reset();
    // The wrapper is connected before AfterLoad, so the mesh already has its script object when
    // the load step runs. Reset comes before both, so neither step meets a mesh that has not been
    // reset.
    Scripting::ConnectWrapper(bindings::AsScripting(self), mesh);
    mesh->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// Picks the setter by channel and passes it a pointer and an element count; an unknown channel
// changes nothing. The count is clamped on both sides: 10 asked of an array of 6 gives 6, -3 gives
// 0, and a null array gives a null pointer with 0. It counts array elements, not single floats.
void SetArrayForChannel(TE::Mesh* self, int32_t channel, int32_t format, int32_t dimension,
                        rt::ArrayBase* values, int32_t count)
{
    Mesh& mesh = Self(self);
    // Never more elements than the script array holds.
    const uint32_t n =
        values == nullptr ? 0u : static_cast<uint32_t>(std::max(0, std::min(count, values->Length())));
    const void* data = values == nullptr ? nullptr : values->Data();
    switch (channel)
    {
    case TE::Mesh::kVertex:
        SetMeshVertices(mesh, static_cast<const float*>(data), n);
        break;
    case TE::Mesh::kNormal:
        SetMeshNormals(mesh, static_cast<const float*>(data), n);
        break;
    case TE::Mesh::kColor:
        // Any format other than kFloat is read as byte colors, so a further color format would
        // need its own branch before the else.
        if (format == TE::Mesh::kFloat)
            SetMeshColors(mesh, static_cast<const float*>(data), n);
        else
            SetMeshColors32(mesh, static_cast<const uint8_t*>(data), n);
        break;
    // The subtraction below turns the channel into a UV set number, so the four constants must
    // stay consecutive: kTexCoord2 then gives set 2. A dimension outside 2 to 4 leaves the mesh as
    // it was, without a message.
    case TE::Mesh::kTexCoord0:
    case TE::Mesh::kTexCoord1:
    case TE::Mesh::kTexCoord2:
    case TE::Mesh::kTexCoord3:
        if (dimension >= 2 && dimension <= 4)
            SetMeshUVs(mesh, channel - TE::Mesh::kTexCoord0, static_cast<const float*>(data), dimension, n);
        break;
    case TE::Mesh::kTangent:
        SetMeshTangents(mesh, static_cast<const float*>(data), n);
        break;
    default:
        break;
    }
}

// From this size on a copy into a new script array streams past the cache: the array's memory was just
// handed out and is not cached, so ordinary stores would first read in every line they then overwrite.
constexpr size_t kStreamedCopyBytes = 256 * 1024;

// Copies in one of two ways, chosen by size. A large copy runs in three parts: a short head that
// brings the destination to a 16-byte boundary, blocks of 64 bytes, and a tail. The two ranges
// must not overlap.
void CopyIntoNewArray(void* to, const void* from, size_t bytes)
{
    auto* dst = static_cast<uint8_t*>(to);
    const auto* src = static_cast<const uint8_t*>(from);
    // With 12-byte vectors, 21845 vertices make 262140 bytes and take the plain copy, while 21846
    // make 262152 and are streamed. The early return also means the head below, at most 15 bytes,
    // can never exceed the bytes there are.
    if (bytes < kStreamedCopyBytes)
    {
        std::memcpy(dst, src, bytes);
        return;
    }
    // Bytes up to the next 16-byte boundary. An address whose low four bits are 8 gives 16 - 8 =
    // 8; an aligned one gives 16, which the outer mask turns into 0.
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    std::memcpy(dst, src, head);
    dst += head;
    src += head;
    bytes -= head;
    // After a head of 8, a copy of 262144 bytes has 262136 left: 4095 blocks take 262080 of them
    // and 56 remain for the tail.
    for (; bytes >= 64; bytes -= 64, dst += 64, src += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
        // The streaming store needs a 16-byte aligned destination, which the head provides and the
        // steps of 64 preserve. Aligning the destination says nothing about the source, so the
        // loads above are the unaligned kind.
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
    }
    std::memcpy(dst, src, bytes);
    // The streamed stores are ordered before the array is handed to the script.
    _mm_sfence();
}

// The copy out writes every element, so the float array is not cleared first; a channel that is not
// there leaves zeros as before. A channel stored as packed floats of the asked dimension is one run of
// bytes and goes straight into the array; any other layout goes through the channel conversion.
template <class T> rt::ArrayBase* FilledArray(const Mesh& mesh, int32_t channel, uint8_t dimension)
{
    rt::Array<T>* out = rt::NewArrayUninitialized<T>(static_cast<int32_t>(mesh.GetVertexCount()));
    if (out->Length() == 0)
        return out;
    // The direct copy needs elements that lie back to back and have the asked dimension. Vector3
    // data with stride 12 qualifies; positions interleaved with normals at stride 24 do not.
    // Stride alone would not be enough: two floats followed by a four-byte color also step by 12.
    const StridedPointer packed = mesh.GetChannelBegin(channel, kChannelFormatFloat, dimension);
    if (packed.data != nullptr && packed.stride == sizeof(T) &&
        mesh.GetSharedData().vertexData.GetChannel(channel).dimension == dimension)
    {
        CopyIntoNewArray(out->Data(), packed.data, sizeof(T) * static_cast<size_t>(out->Length()));
        return out;
    }
    // The array began uninitialized, so when the conversion reports failure the whole of it has to
    // be cleared, or leftover memory would reach the script as vertex data.
    if (!mesh.ExtractChannelFloats(channel, dimension, reinterpret_cast<float*>(out->Data())))
        std::memset(static_cast<void*>(out->Data()), 0, sizeof(T) * static_cast<size_t>(out->Length()));
    return out;
}

// Colors are chosen by format and every other channel by dimension alone; for those the format is
// not looked at and the result is floats. Each array has one element per vertex, and a mesh
// without vertices gives an empty array, not null.
rt::ArrayBase* GetAllocArrayFromChannel(TE::Mesh* self, int32_t channel, int32_t format, int32_t dimension)
{
    Mesh& mesh = Self(self);
    const int32_t count = static_cast<int32_t>(mesh.GetVertexCount());
    if (channel == TE::Mesh::kColor)
    {
        if (format == TE::Mesh::kFloat)
        {
            // What the color extraction reports is not looked at, so this array must not come from
            // the uninitialized allocation that FilledArray uses.
            rt::Array<TE::Color>* out = rt::NewArray<TE::Color>(count);
            if (count > 0)
                mesh.ExtractColors(reinterpret_cast<float*>(out->Data()));
            return out;
        }
        rt::Array<TE::Color32>* out = rt::NewArray<TE::Color32>(count);
        if (count > 0)
            mesh.ExtractColors32(reinterpret_cast<uint8_t*>(out->Data()));
        return out;
    }
    switch (dimension)
    {
    case 2:
        return FilledArray<TE::Vector2>(mesh, channel, 2);
    case 3:
        return FilledArray<TE::Vector3>(mesh, channel, 3);
    case 4:
        return FilledArray<TE::Vector4>(mesh, channel, 4);
    default:
        return nullptr;
    }
}

// Copies the indices bit for bit into a signed array. The empty case skips the copy because an
// empty vector may have no data pointer to give.
rt::Array<int32_t>* ToScriptArray(const std::vector<uint32_t>& values)
{
    rt::Array<int32_t>* out = rt::NewArray<int32_t>(static_cast<int32_t>(values.size()));
    if (!values.empty())
        std::memcpy(out->Data(), values.data(), values.size() * sizeof(uint32_t));
    return out;
}

rt::Array<int32_t>* GetTriangles(TE::Mesh* self, int32_t subMesh)
{
    Mesh& mesh = Self(self);
    std::vector<uint32_t> triangles;
    // -1 stands for the whole mesh and selects the overload without a submesh. Any other value is
    // converted to unsigned as it is, so the range has to be settled before the call.
    if (subMesh == -1)
        CollectMeshTriangles(mesh, triangles);
    else
        CollectMeshTriangles(mesh, triangles, static_cast<uint32_t>(subMesh));
    return ToScriptArray(triangles);
}

rt::Array<int32_t>* GetIndices(TE::Mesh* self, int32_t subMesh)
{
    std::vector<uint32_t> indices;
    // Here -1 has no special meaning, unlike in GetTriangles: it would be passed on as 4294967295.
    CollectMeshIndices(Self(self), indices, static_cast<uint32_t>(subMesh));
    return ToScriptArray(indices);
}

void SetTriangles(TE::Mesh* self, int32_t subMesh, rt::ArrayBase* triangles, int32_t count,
                  bool calculateBounds)
{
    Mesh& mesh = Self(self);
    // -1 replaces the mesh's whole triangle list. The submesh count has to become 1 before the
    // indices are set, so that they land in submesh 0 and no other submesh stays behind.
    if (subMesh == -1)
    {
        SetMeshSubMeshCount(mesh, 1, true);
        subMesh = 0;
    }
    // The count is in indices, not triangles: two triangles need 6. It is clamped like the channel
    // arrays, so 9 asked of an array of 6 gives 6.
    const uint32_t n =
        triangles == nullptr ? 0u : static_cast<uint32_t>(std::max(0, std::min(count, triangles->Length())));
    const uint32_t* data = triangles == nullptr ? nullptr : static_cast<const uint32_t*>(triangles->Data());
    SetMeshIndices(mesh, data, n, static_cast<uint32_t>(subMesh), kPrimitiveTriangles, calculateBounds);
}

void CombineInto(TE::Mesh* self, rt::Array<TE::CombineInstance>* combine, bool mergeSubMeshes,
                 bool useMatrices)
{
    Mesh& mesh = Self(self);
    // A null array becomes an empty input list, and CombineMeshes is still called with it.
    std::vector<CombineInstance> inputs(combine == nullptr ? 0 : static_cast<size_t>(combine->Length()));
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const TE::CombineInstance& element = combine->Data()[i];
        // The script element names its mesh by instance ID. The lookup result is stored without a
        // check, so the list keeps one entry for each script element, in the same order, whatever
        // the lookup gives.
        inputs[i].mesh = dynamic_instanceID_cast<Mesh>(Object::IDToPointer(element.m_MeshInstanceID));
        inputs[i].subMeshIndex = element.m_SubMeshIndex;
        std::memcpy(static_cast<void*>(&inputs[i].transform), &element.m_Transform, sizeof(Matrix4x4f));
    }
    CombineMeshes(inputs, mesh, mergeSubMeshes, useMatrices);
}

// --- MeshFilter ---------------------------------------------------------------------------------------

MeshFilter& Filter(TE::MeshFilter* self)
{
    return *bindings::Receiver<MeshFilter>(self);
}

TE::Mesh* FilterGetMesh(TE::MeshFilter* self)
{
    // Reading this property can make the filter's own mesh copy, depending on the playing state
    // passed in. The sharedMesh getter asks for the shared mesh directly.
    return bindings::Result<TE::Mesh>(Filter(self).GetInstantiatedMesh(IsWorldPlayingForScripts()));
}

// Serves both the mesh and the sharedMesh setter, so assigning either one replaces the shared
// mesh. The filter is given an instance ID, with 0 standing for no mesh.
void FilterSetMesh(TE::MeshFilter* self, TE::Mesh* mesh)
{
    MeshFilter& filter = Filter(self);
    Mesh* native = bindings::Argument<Mesh>(mesh);
    filter.SetSharedMesh(native != nullptr ? native->GetInstanceID() : 0);
}
} // namespace

void RegisterMeshBindings()
{
    icall::Register<Id::Mesh_Internal_Create>(&Create);
    icall::Register<Id::Mesh_Clear>([](TE::Mesh* self, bool keep) { ClearMesh(Self(self), keep); });
    icall::Register<Id::Mesh_get_canAccess>([](TE::Mesh* self) { return Self(self).IsReadable(); });
    icall::Register<Id::Mesh_PrintErrorCantAccessMesh>(
        [](TE::Mesh* self, int32_t channel)
        {
            Mesh& mesh = Self(self);
            LogError(
                Format("Not allowed to access %s on mesh '%s'", MeshChannelName(channel), mesh.GetName()),
                mesh.GetInstanceID());
        });
    icall::Register<Id::Mesh_PrintErrorCantAccessMeshForIndices>(
        [](TE::Mesh* self)
        {
            Mesh& mesh = Self(self);
            LogError(Format("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()),
                     mesh.GetInstanceID());
        });
    // These two never raise: a gone receiver logs without an object.
    icall::Register<Id::Mesh_PrintErrorBadSubmeshIndexTriangles>(
        [](TE::Mesh* self)
        {
            Object* mesh = bindings::NativeOf(self);
            LogError("Failed getting triangles. Submesh index is out of bounds.",
                     mesh ? mesh->GetInstanceID() : 0);
        });
    icall::Register<Id::Mesh_PrintErrorBadSubmeshIndexIndices>(
        [](TE::Mesh* self)
        {
            Object* mesh = bindings::NativeOf(self);
            LogError("Failed getting indices. Submesh index is out of bounds.",
                     mesh ? mesh->GetInstanceID() : 0);
        });
    icall::Register<Id::Mesh_SetArrayForChannelImpl>(&SetArrayForChannel);
    icall::Register<Id::Mesh_GetAllocArrayFromChannelImpl>(&GetAllocArrayFromChannel);
    icall::Register<Id::Mesh_HasChannel>(
        [](TE::Mesh* self, int32_t channel)
        {
            const Mesh& mesh = Self(self);
            // The range test comes first, so a channel number from outside the table answers false
            // and never reaches the vertex data.
            return channel >= 0 && channel < kShaderChannelCount &&
                   mesh.GetSharedData().vertexData.HasChannel(channel);
        });
    // The element type in the cast does not matter, since just the pointer to the backing array is
    // read. That array can be longer than the list, which is why the setters take a separate
    // count.
    icall::Register<Id::Mesh_ExtractArrayFromList>(
        [](rt::Object* list) -> rt::ArrayBase*
        {
            // A list's backing array is its first field.
            return list == nullptr ? nullptr : reinterpret_cast<rt::List<int32_t>*>(list)->m_items;
        });
    icall::Register<Id::Mesh_GetTrianglesImpl>(&GetTriangles);
    icall::Register<Id::Mesh_GetIndicesImpl>(&GetIndices);
    icall::Register<Id::Mesh_SetTrianglesImpl>(&SetTriangles);
    icall::Register<Id::Mesh_INTERNAL_get_bounds>(
        [](TE::Mesh* self, TE::Bounds* out)
        {
            const AABB& bounds = Self(self).GetBounds();
            std::memcpy(out, &bounds, sizeof(bounds));
        });
    icall::Register<Id::Mesh_INTERNAL_set_bounds>(
        [](TE::Mesh* self, TE::Bounds* in)
        {
            Mesh& mesh = Self(self);
            AABB bounds;
            std::memcpy(&bounds, in, sizeof(bounds));
            mesh.SetBounds(bounds);
        });
    icall::Register<Id::Mesh_RecalculateBounds>(
        [](TE::Mesh* self)
        {
            Mesh& mesh = Self(self);
            // An unreadable mesh logs an error and keeps its bounds; nothing is raised.
            // RecalculateNormals follows the same pattern.
            if (mesh.IsReadable())
                mesh.RecalculateBounds();
            else
                LogError(Format("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()),
                         mesh.GetInstanceID());
        });
    icall::Register<Id::Mesh_RecalculateNormals>(
        [](TE::Mesh* self)
        {
            Mesh& mesh = Self(self);
            if (mesh.IsReadable())
                RecalculateMeshNormals(mesh);
            else
                LogError(Format("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName()),
                         mesh.GetInstanceID());
        });
    // Empty on this platform: it returns at once, whatever the receiver.
    icall::Register<Id::Mesh_Optimize>([](TE::Mesh*) {});
    icall::Register<Id::Mesh_get_vertexCount>([](TE::Mesh* self)
                                              { return static_cast<int32_t>(Self(self).GetVertexCount()); });
    icall::Register<Id::Mesh_get_subMeshCount>(
        [](TE::Mesh* self) { return static_cast<int32_t>(Self(self).GetSubMeshCount()); });
    icall::Register<Id::Mesh_set_subMeshCount>(
        [](TE::Mesh* self, int32_t count)
        {
            Mesh& mesh = Self(self);
            // Negative values are refused before the conversion to unsigned, where -1 would become
            // 4294967295 submeshes.
            if (count < 0)
            {
                LogError("subMeshCount can't be set to negative value", mesh.GetInstanceID());
                return;
            }
            SetMeshSubMeshCount(mesh, static_cast<uint32_t>(count), true);
        });
    icall::Register<Id::Mesh_CombineMeshes>(&CombineInto);
    icall::Register<Id::Mesh_set_boneWeights>(
        [](TE::Mesh* self, rt::Array<TE::BoneWeight>* weights)
        {
            Mesh& mesh = Self(self);
            // A null array is passed as a null pointer with count 0. Otherwise the count is the
            // array's own length, and it is not compared with the vertex count here. Bind poses
            // are handled alike.
            SetMeshBoneWeights(
                mesh, weights == nullptr ? nullptr : reinterpret_cast<const BoneInfluence*>(weights->Data()),
                weights == nullptr ? 0u : static_cast<uint32_t>(weights->Length()));
        });
    icall::Register<Id::Mesh_set_bindposes>(
        [](TE::Mesh* self, rt::Array<TE::Matrix4x4>* poses)
        {
            Mesh& mesh = Self(self);
            SetMeshBindposes(mesh,
                             poses == nullptr ? nullptr : reinterpret_cast<const Matrix4x4f*>(poses->Data()),
                             poses == nullptr ? 0u : static_cast<uint32_t>(poses->Length()));
        });
    icall::Register<Id::Mesh_MarkDynamic>(
        [](TE::Mesh* self)
        {
            Mesh& mesh = Self(self);
            // An unreadable mesh is passed over in silence here, without the error that the
            // recalculating calls log.
            if (mesh.IsReadable())
                mesh.MarkDynamic();
        });
    icall::Register<Id::Mesh_UploadMeshData>(
        [](TE::Mesh* self, bool markNoLongerReadable)
        {
            Mesh& mesh = Self(self);
            if (!mesh.IsReadable())
                return;
            // Nothing in these bindings sets the flag back. After such an upload the bodies that
            // check it refuse to work on the mesh, and another UploadMeshData returns at once.
            if (markNoLongerReadable)
                mesh.m_IsReadable = false;
            mesh.UploadMeshData(markNoLongerReadable);
        });

    icall::Register<Id::MeshFilter_get_mesh>(&FilterGetMesh);
    icall::Register<Id::MeshFilter_set_mesh>(&FilterSetMesh);
    icall::Register<Id::MeshFilter_get_sharedMesh>(
        [](TE::MeshFilter* self) { return bindings::Result<TE::Mesh>(Filter(self).GetSharedMesh()); });
    icall::Register<Id::MeshFilter_set_sharedMesh>(&FilterSetMesh);
}

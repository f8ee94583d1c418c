/*
 * Reads and replaces the parts of a mesh: vertex channels, triangles, sub-meshes, skin weights and
 * bind poses. Setters check their input before changing contents, take writable or unshared data,
 * write, then mark the touched channels or the indices dirty. Since indices are checked against
 * the vertex count, vertices must be set before the triangles that use them, and shrinking the
 * vertices is refused while an index still needs them. All sub-meshes share one buffer of 16-bit
 * indices, so replacing one range moves others. Normals are rebuilt from triangle lists, and a
 * whole mesh can be copied under a matrix.
 */
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/MeshSkinning.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/Format.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshStrips.h"
#include "engine/meshes/SharedMeshData.h"

namespace
{
// Passes the mesh's instance ID along, which ties the log entry to that mesh.
void EditError(const std::string& message, const Mesh& mesh)
{
    ReportLogEntry(message, __LINE__, kLogModeError, mesh.GetInstanceID());
}

// The one editing message without the mesh as its context.
void EditReportOutOfBounds(int channel)
{
    ReportLogEntry(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          MeshChannelName(channel)),
                   __LINE__, kLogModeError, 0);
}

// Makes sure the channel exists in the given format and dimension, then copies `count` packed elements of
// `elementBytes` into it.
void EditWriteChannel(Mesh& mesh, int channel, uint8_t format, uint8_t dimension, const void* source,
                  uint32_t elementBytes)
{
    // This reference points into the mesh's own data and is not used again once the format has
    // changed.
    const ChannelInfo& info = mesh.GetSharedData().vertexData.GetChannel(channel);
    if (info.dimension != dimension || info.format != format)
        mesh.SetChannelFormat(channel, format, dimension);
    mesh.UnshareMeshData();
    // Fetched last, because both a new layout and an unshared copy can put the channel at another
    // address.
    StridedPointer dst = mesh.GetChannelBegin(channel, format, dimension);
    // The number of elements is the mesh's vertex count, not a parameter, so callers must have
    // matched their array to it first.
    if (dst.data != nullptr)
        CopyStridedElements(dst.data, dst.stride, static_cast<const uint8_t*>(source), elementBytes, elementBytes,
                            mesh.GetVertexCount());
    // The second argument is true only where indices or sub-meshes change; here just the one
    // channel does.
    mesh.SetChannelsDirty(ChannelBit(channel), false);
}

// The common shape of every channel other than positions.
bool EditSetChannel(Mesh& mesh, int channel, uint8_t format, uint8_t dimension, const void* data, uint32_t count,
                uint32_t elementBytes)
{
    // No data means removal and counts as success, even on a mesh with vertices. Nothing is marked
    // dirty when the channel was already absent.
    if (data == nullptr || count == 0)
    {
        if (mesh.GetSharedData().vertexData.HasChannel(channel))
        {
            mesh.RemoveChannel(channel);
            mesh.SetChannelsDirty(ChannelBit(channel), false);
        }
        return true;
    }
    // The match must be exact: a mesh of 24 vertices refuses 23 elements as well as 25.
    if (count != mesh.GetVertexCount())
    {
        EditReportOutOfBounds(channel);
        return false;
    }
    EditWriteChannel(mesh, channel, format, dimension, data, elementBytes);
    return true;
}

// The bytes are copied out because the buffer is untyped; the caller makes sure that two bytes
// exist at this offset.
uint16_t EditReadIndex(const dynamic_array<uint8_t>& bytes, uint64_t at)
{
    uint16_t index;
    std::memcpy(&index, bytes.data() + at, 2);
    return index;
}

// Computed in 64 bits so that a damaged range cannot wrap: 4,294,967,290 plus 12 bytes would
// become 6 in 32 bits and pass. A start of 12 with 6 indices needs 24 bytes.
bool EditSubMeshInside(const SubMesh& sub, const dynamic_array<uint8_t>& bytes)
{
    return uint64_t{sub.firstByte} + uint64_t{sub.indexCount} * 2 <= bytes.size();
}

// Adds to the output without clearing it, which lets callers gather several sub-meshes. Quads and
// strips come out as plain triangle lists; lines and points log an error and add nothing.
void EditAppendTriangles(const Mesh& mesh, uint32_t subMesh, std::vector<uint32_t>& out)
{
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    if (sub.topology == kPrimitiveLines || sub.topology == kPrimitiveLineStrip || sub.topology == kPrimitivePoints)
    {
        EditError("Failed getting triangles. Submesh topology is lines or points.", mesh);
        return;
    }
    // A range outside the buffer adds nothing and logs nothing.
    if (sub.indexCount == 0 || !EditSubMeshInside(sub, data.m_IndexBuffer))
        return;
    std::vector<uint16_t> indices(sub.indexCount);
    std::memcpy(indices.data(), data.m_IndexBuffer.data() + sub.firstByte, 2ull * sub.indexCount);
    const uint32_t n = sub.indexCount;
    // Rounds down to whole triangles: of 8 indices, 6 are taken.
    if (sub.topology == kPrimitiveTriangles)
        out.insert(out.end(), indices.begin(), indices.begin() + n / 3 * 3);
    else if (sub.topology == kPrimitiveQuads)
    {
        // Quad 0 1 2 3 becomes triangles 0 1 2 and 0 2 3. An incomplete quad at the end is
        // dropped, so 10 indices give two quads.
        for (uint32_t i = 0; i + 3 < n; i += 4)
            out.insert(out.end(), {indices[i], indices[i + 1], indices[i + 2], indices[i], indices[i + 2],
                                   indices[i + 3]});
    }
    else if (sub.topology == kPrimitiveTriangleStrip && n > 2)
    {
        // Counting comes first because the conversion writes into a buffer that must already have
        // its full size, three indices for each counted triangle.
        std::vector<uint16_t> triangles(3 * static_cast<size_t>(CountStripTriangles(indices.data(), (int32_t)n)));
        ConvertStripToTriangles(indices.data(), static_cast<int32_t>(n), triangles.data());
        out.insert(out.end(), triangles.begin(), triangles.end());
    }
}
} // namespace

const char* MeshChannelName(int channel)
{
    // The order must follow the channel numbers, since the channel indexes the table directly.
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "unknown channel";
}

bool SetMeshVertices(Mesh& mesh, const float* xyz, uint32_t count)
{
    // Null empties the mesh, but only once no indices are left: with a count of 0 the check below
    // refuses any index at all.
    if (xyz == nullptr)
        count = 0;
    if (count > kMaxScriptMeshVertices)
    {
        EditError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", mesh);
        return false;
    }
    const uint32_t before = mesh.GetVertexCount();
    const SharedMeshData& data = mesh.GetSharedData();
    // Only shrinking can strand an index. Going from 24 vertices to 20 is refused if any index is
    // 20 or more, and this is settled before anything is changed.
    if (count < before)
    {
        const uint32_t indexCount = data.GetIndexCount();
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            if (EditReadIndex(data.m_IndexBuffer, uint64_t{i} * 2) >= count)
            {
                EditError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                      "by the triangles array.",
                      mesh);
                return false;
            }
        }
    }
    const ChannelInfo& info = data.vertexData.GetChannel(kShaderChannelVertex);
    // A dimension of 0 means the channel is absent; it is then added by the resize below, through
    // the extra bit in the mask.
    if (info.dimension != 0 && (info.format != kChannelFormatFloat || info.dimension != 3))
        mesh.SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat, 3);
    mesh.ResizeVertices(count, mesh.GetAvailableChannels() | ChannelBit(kShaderChannelVertex));
    // New vertices are white where the mesh has colours.
    if (count > before)
    {
        // Looked up again after the resize, which may have rebuilt the channel table.
        const ChannelInfo& color = mesh.GetSharedData().vertexData.GetChannel(kShaderChannelColor);
        if (color.dimension != 0)
        {
            // Starts at the first new vertex, leaving the colours of the old ones as they were.
            StridedPointer dst = mesh.GetChannelBegin(kShaderChannelColor, color.format, 1, before);
            const float white[4] = {1, 1, 1, 1};
            for (uint32_t v = before; v < count && dst.data != nullptr; ++v, dst.data += dst.stride)
            {
                // Float colours take four bytes per component, the others one byte of 255 each.
                if (color.format == kChannelFormatFloat)
                    std::memcpy(dst.data, white, 4u * color.dimension);
                else
                    std::memset(dst.data, 0xFF, color.dimension);
            }
        }
    }
    // With no vertices there is nothing to copy, but the channel is still marked dirty.
    if (count > 0)
        EditWriteChannel(mesh, kShaderChannelVertex, kChannelFormatFloat, 3, xyz, 12);
    else
        mesh.SetChannelsDirty(ChannelBit(kShaderChannelVertex), false);
    // Replacing positions by the same number of others keeps the old bounds; a caller who moves
    // points must have them recalculated.
    if (count != before)
        mesh.RecalculateBounds();
    return true;
}

bool SetMeshNormals(Mesh& mesh, const float* xyz, uint32_t count)
{
    // The last argument is the packed size of one element, here three floats of 4 bytes.
    return EditSetChannel(mesh, kShaderChannelNormal, kChannelFormatFloat, 3, xyz, count, 12);
}

bool SetMeshTangents(Mesh& mesh, const float* xyzw, uint32_t count)
{
    return EditSetChannel(mesh, kShaderChannelTangent, kChannelFormatFloat, 4, xyzw, count, 16);
}

bool SetMeshColors(Mesh& mesh, const float* rgba, uint32_t count)
{
    return EditSetChannel(mesh, kShaderChannelColor, kChannelFormatFloat, 4, rgba, count, 16);
}

bool SetMeshColors32(Mesh& mesh, const uint8_t* rgba, uint32_t count)
{
    // Four bytes per colour instead of sixteen. Calling this after SetMeshColors, or the reverse,
    // changes the channel's format rather than converting the values.
    return EditSetChannel(mesh, kShaderChannelColor, kChannelFormatColor, 4, rgba, count, 4);
}

bool SetMeshUVs(Mesh& mesh, int set, const float* values, int components, uint32_t count)
{
    // A bad set or component count is refused without a log entry.
    if (set < 0 || set > 3 || components < 1 || components > 4)
        return false;
    // Set 1 with two components writes the channel after the first UV channel, 8 bytes per vertex.
    return EditSetChannel(mesh, kShaderChannelTexCoord0 + set, kChannelFormatFloat, static_cast<uint8_t>(components),
                      values, count, 4u * static_cast<uint32_t>(components));
}

void CollectMeshTriangles(const Mesh& mesh, std::vector<uint32_t>& out)
{
    out.clear();
    // A sub-mesh of lines or points logs its error and is passed over; the remaining ones are
    // still collected.
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        EditAppendTriangles(mesh, i, out);
}

bool CollectMeshTriangles(const Mesh& mesh, std::vector<uint32_t>& out, uint32_t subMesh)
{
    out.clear();
    if (subMesh >= mesh.GetSubMeshCount())
    {
        EditError("Failed getting triangles. Submesh index is out of bounds.", mesh);
        return false;
    }
    // True means only that the sub-mesh exists: for lines or points an error is logged and the
    // list stays empty.
    EditAppendTriangles(mesh, subMesh, out);
    return true;
}

// Gives the indices as stored, for every topology: a strip stays a strip here, unlike in
// CollectMeshTriangles.
bool CollectMeshIndices(const Mesh& mesh, std::vector<uint32_t>& out, uint32_t subMesh)
{
    out.clear();
    if (subMesh >= mesh.GetSubMeshCount())
    {
        EditError("Failed getting indices. Submesh index is out of bounds.", mesh);
        return false;
    }
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    // A range outside the buffer gives an empty list and still counts as success.
    if (!EditSubMeshInside(sub, data.m_IndexBuffer))
        return true;
    out.reserve(sub.indexCount);
    for (uint32_t i = 0; i < sub.indexCount; ++i)
        out.push_back(EditReadIndex(data.m_IndexBuffer, sub.firstByte + uint64_t{i} * 2));
    return true;
}

// Makes all its checks first, so a refusal changes nothing. Then it builds a new index buffer from
// the bytes before the old range, the new indices and the bytes after it, and corrects the starts
// of the sub-meshes that follow.
bool SetMeshIndices(Mesh& mesh, const uint32_t* indices, uint32_t count, uint32_t subMesh, int32_t topology,
                    bool calculateBounds)
{
    // A count with no indices is a caller's fault: refused, the sub-mesh kept (a null with no count clears it).
    if (indices == nullptr && count != 0)
    {
        EditError("failed setting triangles. triangles is NULL", mesh);
        return false;
    }
    if (subMesh >= mesh.GetSubMeshCount())
    {
        EditError("Failed setting triangles. Submesh index is out of bounds.", mesh);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        EditError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", mesh);
        return false;
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    // This check also protects the narrowing to 16 bits below: an index under the vertex count
    // fits as long as the mesh has at most 65,536 vertices.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            EditError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: "
                         "%u, VertexCount: %u",
                         count, vertexCount),
                  mesh);
            return false;
        }
    }
    SharedMeshData& data = mesh.GetWritableSharedData();
    SubMesh& sub = data.m_SubMeshes[subMesh];
    // A sub-mesh whose range lies outside the bytes (a damaged load) is appended afresh.
    const uint64_t oldBegin = EditSubMeshInside(sub, data.m_IndexBuffer) ? sub.firstByte : data.m_IndexBuffer.size();
    // For a range outside the buffer the end equals the beginning, so no old bytes are cut out.
    const uint64_t oldEnd = EditSubMeshInside(sub, data.m_IndexBuffer) ? oldBegin + 2ull * sub.indexCount : oldBegin;
    dynamic_array<uint8_t> bytes(data.m_IndexBuffer.get_label());
    bytes.reserve(data.m_IndexBuffer.size() - (oldEnd - oldBegin) + 2ull * count);
    for (uint64_t i = 0; i < oldBegin; ++i)
        bytes.push_back(data.m_IndexBuffer[i]);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t index = static_cast<uint16_t>(indices[i]);
        // Low byte first: index 258 is stored as 2, 1.
        bytes.push_back(static_cast<uint8_t>(index & 0xFF));
        bytes.push_back(static_cast<uint8_t>(index >> 8));
    }
    for (uint64_t i = oldEnd; i < data.m_IndexBuffer.size(); ++i)
        bytes.push_back(data.m_IndexBuffer[i]);
    // Signed, because the buffer may shrink. Replacing 6 indices by 3 gives 6 - 12 = -6, and a
    // sub-mesh starting at byte 24 moves to 18.
    const int64_t shift = 2ll * count - static_cast<int64_t>(oldEnd - oldBegin);
    for (uint32_t i = 0; i < data.m_SubMeshes.size(); ++i)
    {
        SubMesh& other = data.m_SubMeshes[i];
        // Starts are compared with the old buffer, so this loop has to run before the swap.
        if (i != subMesh && other.firstByte >= oldEnd && other.firstByte <= data.m_IndexBuffer.size())
            other.firstByte = static_cast<uint32_t>(other.firstByte + shift);
    }
    data.m_IndexBuffer.swap(bytes);
    sub.firstByte = static_cast<uint32_t>(oldBegin);
    sub.indexCount = count;
    sub.topology = topology;
    // Has to follow the swap and the new start and count, since the vertex range comes from the
    // indices now in place.
    mesh.RecalculateSubMeshVertexRange(subMesh);
    mesh.SetChannelsDirty(0, true);
    // A caller filling several sub-meshes can pass false and recalculate the bounds once at the
    // end.
    if (calculateBounds)
    {
        mesh.RecalculateSubMeshBounds(subMesh);
        mesh.SetBounds(mesh.GetBounds());
    }
    return true;
}

void SetMeshSubMeshCount(Mesh& mesh, uint32_t count, bool calculateBounds)
{
    const uint32_t current = mesh.GetSubMeshCount();
    // An unchanged count leaves the mesh untouched and not dirty.
    if (count == current)
        return;
    SharedMeshData& data = mesh.GetWritableSharedData();
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        const SubMesh& first = data.m_SubMeshes[count];
        if (first.firstByte <= data.m_IndexBuffer.size())
            data.m_IndexBuffer.resize_uninitialized(first.firstByte);
        data.m_SubMeshes.resize_uninitialized(count);
    }
    else
    {
        SubMesh empty;
        // New sub-meshes start at the end of the buffer: with six indices stored, each gets byte
        // 12. SetMeshIndices later inserts their indices there.
        empty.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        while (data.m_SubMeshes.size() < count)
            data.m_SubMeshes.push_back(empty);
    }
    mesh.SetChannelsDirty(0, true);
    if (calculateBounds)
        mesh.RecalculateBounds();
}

// Extracts the positions, gathers the triangles of all surface sub-meshes in one list, and lets
// each triangle add to its corners by area. Vertices shared between sub-meshes are therefore
// smoothed across them.
void RecalculateMeshNormals(Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return;
    std::vector<Vector3f> positions(vertexCount);
    // If the positions cannot be read, the existing normals stay.
    if (!mesh.ExtractVertices(positions.data()))
        return;
    std::vector<uint32_t> triangles;
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        // Filtered here because EditAppendTriangles would log an error for lines and points, which
        // are normal in a mixed mesh.
        const int32_t topology = mesh.GetSharedData().m_SubMeshes[i].topology;
        if (topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads)
            EditAppendTriangles(mesh, i, triangles);
    }
    std::vector<Vector3f> normals(vertexCount);
    // The strides of 12 rely on Vector3f being exactly three packed floats.
    CalculateAreaWeightedNormals(reinterpret_cast<const uint8_t*>(positions.data()), 12, triangles.data(), vertexCount,
                                 static_cast<uint32_t>(triangles.size() / 3), reinterpret_cast<uint8_t*>(normals.data()),
                                 12);
    // Creates the normal channel if the mesh has none, and turns one of another format into three
    // floats.
    EditWriteChannel(mesh, kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), 12);
}

bool SetMeshBoneWeights(Mesh& mesh, const BoneInfluence* weights, uint32_t count)
{
    SharedMeshData& data = mesh.GetWritableSharedData();
    // No weights removes the skin; otherwise there must be exactly one entry per vertex.
    if (weights == nullptr || count == 0)
    {
        data.m_Skin.clear();
    }
    else if (count != mesh.GetVertexCount())
    {
        EditError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
              "Mesh.vertices array.",
              mesh);
        return false;
    }
    else
    {
        data.m_Skin.resize_uninitialized(count);
        std::memcpy(data.m_Skin.data(), weights, sizeof(BoneInfluence) * count);
    }
    // What was derived from the old weights no longer holds, so the cache is emptied and the
    // highest bone index goes back to -1, also when the skin was removed.
    mesh.ClearSkinCache();
    mesh.m_MaxBoneIndex = -1;
    mesh.SetChannelsDirty(0, false);
    return true;
}

void SetMeshBindposes(Mesh& mesh, const Matrix4x4f* poses, uint32_t count)
{
    SharedMeshData& data = mesh.GetWritableSharedData();
    // Null means no poses, whatever the count says. The count is not compared with the bones the
    // weights refer to.
    data.m_BindPose.resize_uninitialized(poses == nullptr ? 0 : count);
    if (poses != nullptr && count > 0)
        std::memcpy(static_cast<void*>(data.m_BindPose.data()), poses, sizeof(Matrix4x4f) * count);
    // The cached bone bounds belong to the old poses and must not outlive them.
    mesh.GetBonesBoundsCache().clear();
    mesh.SetChannelsDirty(0, false);
}

void ClearMesh(Mesh& mesh, bool keepVertexLayout)
{
    // Read before clearing, because the mask is needed afterwards both to restore the layout and
    // to mark the former channels dirty.
    const uint32_t channels = mesh.GetAvailableChannels();
    mesh.ClearMeshData();
    // A resize to 0 vertices keeps the set of channels without any data.
    if (keepVertexLayout && channels != 0)
        mesh.ResizeVertices(0, channels);
    mesh.SetChannelsDirty(channels, true);
    mesh.RecalculateBounds();
}

namespace
{
// Applies `op` to the three (or four) floats of every vertex of a float channel.
template <class Op> void ForEachFloatVertex(VertexData& data, int channel, uint32_t count, Op op)
{
    const ChannelInfo& info = data.GetChannel(channel);
    uint8_t* p = data.GetChannelPointer(channel);
    // Channels of another format or with fewer than three components are left exactly as they were
    // copied.
    if (p == nullptr || info.format != kChannelFormatFloat || info.dimension < 3)
        return;
    const uint32_t stride = data.GetChannelStride(channel);
    for (uint32_t v = 0; v < count; ++v, p += stride)
    {
        // Only the first 12 bytes are read and written back, so a fourth component, such as that
        // of a tangent, survives unchanged.
        float value[3];
        std::memcpy(value, p, sizeof(value));
        const Vector3f out = op(Vector3f(value[0], value[1], value[2]));
        std::memcpy(p, &out.x, sizeof(float));
        std::memcpy(p + 4, &out.y, sizeof(float));
        std::memcpy(p + 8, &out.z, sizeof(float));
    }
}

// A zero vector is returned as it is, which avoids dividing by zero. (3, 0, 4) has length 5 and
// becomes (0.6, 0, 0.8).
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : v;
}
} // namespace

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Copying a mesh onto itself does nothing, not even apply the matrix.
    if (&source == this)
        return;
    const SharedMeshData& from = source.GetSharedData();
    SharedMeshData& to = GetWritableSharedData();
    const uint32_t channels = from.vertexData.GetChannelMask();
    const uint32_t count = from.vertexData.GetVertexCount();
    // The vertex block is copied whole first and then transformed in place, so the source keeps
    // its values.
    to.vertexData.InitCopy(from.vertexData, channels);
    ForEachFloatVertex(to.vertexData, kShaderChannelVertex, count,
                       [&](const Vector3f& p) { return matrix.MultiplyPoint3(p); });
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. With x
    // doubled, normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalized, where the plain
    // matrix would give (2, 1, 0).
    Matrix4x4f inverseTranspose;
    matrix.InvertFull(inverseTranspose);
    inverseTranspose.Transpose();
    ForEachFloatVertex(to.vertexData, kShaderChannelNormal, count,
                       [&](const Vector3f& n) { return NormalizedOrZero(inverseTranspose.MultiplyVector3(n)); });
    // Tangents lie in the surface and so follow the matrix itself, as directions without its
    // translation.
    ForEachFloatVertex(to.vertexData, kShaderChannelTangent, count,
                       [&](const Vector3f& t) { return NormalizedOrZero(matrix.MultiplyVector3(t)); });
    to.m_IndexBuffer = from.m_IndexBuffer;
    to.m_SubMeshes = from.m_SubMeshes;
    to.m_Skin = from.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

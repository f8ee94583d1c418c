/*
 * Joins sub-meshes of several meshes into one destination mesh whose vertices sit in a single
 * interleaved stream. CombineMeshes first filters the inputs into a list of usable ones, then
 * walks that list once each for the layout, vertices, skin and indices. All those walks must keep
 * the same order, because each adds up its own running offset, and indices and bones match their
 * data only while the offsets agree. The helpers above it turn matrices into direction transforms
 * and sub-meshes into plain triangle lists. Dirty marks, bounds and device formats come last, when
 * the data is complete.
 */
#include "engine/meshes/MeshCombine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshStrips.h"

namespace
{
// Used in two ways by MakeDirectionTransform: as the allowed distance of squared column lengths
// from 1, and as the allowed excess over 1 of the ratio between longest and shortest column.
constexpr float kScaleTolerance = 1e-5f;
// With at most 65,535 vertices the highest index written is 65,534, so adding the vertex base to a
// valid index never wraps in 16 bits.
constexpr uint32_t kMaxCombinedVertices = 65535;

// The rotation and scale part of a transform, applied to column vectors; it has no translation,
// which must not affect directions.
struct Matrix3
{
    float m[3][3]; // [row][column]
    Vector3f Multiply(const Vector3f& v) const
    {
        return Vector3f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                        m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    // Expanded along the first row. The sign tells whether the matrix mirrors, for instance
    // diag(-1, 1, 1) gives -1, and zero means it flattens space and has no inverse.
    float Determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

Matrix3 Upper3x3(const Matrix4x4f& t)
{
    Matrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r.m[row][column] = t.Get(row, column);
    return r;
}

// Keeps normals perpendicular to their surface under uneven scale: diag(2, 1, 1) gives diag(0.5,
// 1, 1). A determinant of exactly zero gives the all-zero matrix instead of a division by zero,
// and normals sent through it end up as zero vectors.
Matrix3 InverseTranspose(const Matrix3& a)
{
    const float det = a.Determinant();
    Matrix3 r{};
    if (det == 0.0f)
        return r;
    const float inv = 1.0f / det;
    // The cofactor matrix divided by the determinant is the inverse transposed.
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) * inv;
    r.m[0][1] = -(a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) * inv;
    r.m[0][2] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) * inv;
    r.m[1][0] = -(a.m[0][1] * a.m[2][2] - a.m[0][2] * a.m[2][1]) * inv;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) * inv;
    r.m[1][2] = -(a.m[0][0] * a.m[2][1] - a.m[0][1] * a.m[2][0]) * inv;
    r.m[2][0] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) * inv;
    r.m[2][1] = -(a.m[0][0] * a.m[1][2] - a.m[0][2] * a.m[1][0]) * inv;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) * inv;
    return r;
}

// A zero vector stays zero, so no NaN from a division by zero reaches the vertex data.
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

// How directions move under the input's matrix: unscaled, uniformly scaled or otherwise.
struct DirectionTransform
{
    Matrix3 matrix;
    // Set only when the columns differ in length or one is zero. Otherwise the matrix leaves
    // lengths as they are, and the per-vertex square root is saved.
    bool normalize = false;
};

// Picks the cheapest matrix that still gives right directions, judged by the lengths of the three
// columns. Only the uneven case treats normals and tangents differently: normals take the inverse
// transpose, tangents the matrix itself.
DirectionTransform MakeDirectionTransform(const Matrix4x4f& t, bool forNormals)
{
    const Matrix3 m = Upper3x3(t);
    float squared[3];
    // Squared column lengths are the squared scales along the input's axes; a scale of (1, 2, 1)
    // gives 1, 4, 1, a length ratio of 2, and so the uneven case.
    for (int c = 0; c < 3; ++c)
        squared[c] = m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c];
    const float smallest = std::min({squared[0], squared[1], squared[2]});
    const float largest = std::max({squared[0], squared[1], squared[2]});
    DirectionTransform d;
    if (std::fabs(smallest - 1.0f) <= kScaleTolerance && std::fabs(largest - 1.0f) <= kScaleTolerance)
        d.matrix = m;
    else if (smallest > 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + kScaleTolerance)
    {
        // With a uniform scale one column's length serves for all three. A scale of 2 gives
        // squares of 4 and a length of 2, and dividing by it leaves the plain rotation. The test
        // for a smallest square above zero keeps this divisor from being zero.
        const float first = std::sqrt(squared[0]);
        d.matrix = m;
        for (auto& row : d.matrix.m)
            for (float& value : row)
                value /= first;
    }
    else
    {
        d.matrix = forNormals ? InverseTranspose(m) : m;
        d.normalize = true;
    }
    return d;
}

// The triangles of one sub-mesh: triangles as stored, quads and strips as triangle lists; none for lines
// and points.
std::vector<uint16_t> SubMeshTriangles(const Mesh& mesh, uint32_t subMesh)
{
    std::vector<uint16_t> out;
    const SharedMeshData& data = mesh.GetSharedData();
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    const uint16_t* indices = mesh.GetSubMeshIndexPointer(subMesh);
    // The whole index range must lie inside the buffer, or the sub-mesh yields no triangles. The
    // 2ull makes the sum 64-bit, so a huge index count cannot wrap around and pass the test.
    if (indices == nullptr || sub.firstByte + 2ull * sub.indexCount > data.m_IndexBuffer.size())
        return out;
    const uint32_t n = sub.indexCount;
    // Rounds down to whole triangles: 8 indices give 6. The quad loop likewise drops an incomplete
    // last quad and splits quad 0 1 2 3 into 0 1 2 and 0 2 3, which keeps the winding.
    if (sub.topology == kPrimitiveTriangles)
        out.assign(indices, indices + n / 3 * 3);
    else if (sub.topology == kPrimitiveQuads)
        for (uint32_t i = 0; i + 3 < n; i += 4)
            out.insert(out.end(), {indices[i], indices[i + 1], indices[i + 2], indices[i], indices[i + 2],
                                   indices[i + 3]});
    else if (sub.topology == kPrimitiveTriangleStrip && n > 2)
    {
        // The conversion writes through a bare pointer, so the vector must get its full size from
        // the triangle count first.
        out.resize(3 * static_cast<size_t>(CountStripTriangles(indices, static_cast<int32_t>(n))));
        ConvertStripToTriangles(indices, static_cast<int32_t>(n), out.data());
    }
    else
        ReportLogEntry("Failed getting triangles. Submesh topology is lines or points.", __LINE__,
                       kLogModeError, mesh.GetInstanceID());
    return out;
}

// An empty result means the channel is absent; callers test for that and fall back to their
// defaults. The zero fill never stands in for a missing channel.
std::vector<float> ChannelFloats(const Mesh& mesh, int channel, uint8_t dimension)
{
    std::vector<float> out(static_cast<size_t>(mesh.GetVertexCount()) * dimension, 0.0f);
    if (!mesh.ExtractChannelFloats(channel, dimension, out.data()))
        out.clear();
    return out;
}
} // namespace

void CombineMeshes(const std::vector<CombineInstance>& inputs, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices)
{
    // This and the other refusals below return before the destination is touched, so a refused
    // combine leaves its old contents in place.
    if (!destination.IsReadable())
    {
        ReportLogEntry(
            Format("Cannot combine into mesh that does not allow access: %s", destination.GetName()),
            __LINE__, kLogModeError, destination.GetInstanceID());
        return;
    }
    // Points into the caller's inputs, in their order. A skipped input adds no vertices, bones or
    // sub-mesh, so without merging the sub-mesh numbers follow this list and not the input list.
    std::vector<const CombineInstance*> valid;
    uint64_t vertexTotal = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const CombineInstance& input = inputs[i];
        Mesh* mesh = input.mesh;
        if (mesh == nullptr)
        {
            ReportLogEntry(Format("Combine mesh instance %zu is null.", i), __LINE__, kLogModeWarning);
            continue;
        }
        // The destination is emptied before the inputs are read, so using it as an input would
        // lose that input's data. This ends the whole combine, where a bad input is merely
        // skipped.
        if (mesh == &destination)
        {
            ReportLogEntry(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                  destination.GetName()),
                           __LINE__, kLogModeError, destination.GetInstanceID());
            return;
        }
        if (input.subMeshIndex < 0 || static_cast<uint32_t>(input.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            ReportLogEntry(
                Format("Submesh index %d is invalid for mesh %s.", input.subMeshIndex, mesh->GetName()),
                __LINE__, kLogModeWarning, mesh->GetInstanceID());
            continue;
        }
        if (!mesh->IsReadable())
        {
            ReportLogEntry(Format("Cannot combine mesh that does not allow access: %s", mesh->GetName()),
                           __LINE__, kLogModeWarning, mesh->GetInstanceID());
            continue;
        }
        if (mesh->GetVertexCount() == 0)
            continue;
        if (mesh->GetSharedData().vertexData.m_Data == nullptr)
        {
            ReportLogEntry(Format("Cannot combine mesh: %s", mesh->GetName()), __LINE__, kLogModeWarning,
                           mesh->GetInstanceID());
            continue;
        }
        valid.push_back(&input);
        // Every input brings all vertices of its mesh, even those its sub-mesh does not use. Two
        // sub-meshes of one 100-vertex mesh, given as two inputs, count 200 vertices.
        vertexTotal += mesh->GetVertexCount();
    }
    // 16-bit indices cannot reach past vertex 65,535: refused rather than wrapped.
    if (vertexTotal > kMaxCombinedVertices)
    {
        ReportLogEntry(
            Format("Cannot combine meshes into %s: the result would have %llu vertices, more than %u.",
                   destination.GetName(), static_cast<unsigned long long>(vertexTotal), kMaxCombinedVertices),
            __LINE__, kLogModeError, destination.GetInstanceID());
        return;
    }

    // The layout: position, every channel an input has, UV sets as wide as the widest (non-decreasing).
    uint32_t channels = ChannelBit(kShaderChannelVertex);
    // The copy loops below ask GetChannelBegin for float data, and for kChannelFormatColor in the
    // colour channel. It returns null for another format, so only the dimensions of the UV sets
    // are changed here.
    ChannelFormat formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    for (const CombineInstance* input : valid)
    {
        const VertexData& data = input->mesh->GetSharedData().vertexData;
        channels |= data.GetChannelMask();
        for (int uv = 0; uv < 4; ++uv)
            if (data.HasChannel(kShaderChannelTexCoord0 + uv))
                formats[kShaderChannelTexCoord0 + uv].dimension =
                    std::max(formats[kShaderChannelTexCoord0 + uv].dimension,
                             data.GetChannel(kShaderChannelTexCoord0 + uv).dimension);
    }
    // An input without a UV set gets its nearest lower set copied there, so a set must be at least
    // as wide as those below it or components would be cut off. With set 0 at 3 and set 1 at 2,
    // set 1 becomes 3.
    for (int uv = 1; uv < 4; ++uv)
        formats[kShaderChannelTexCoord0 + uv].dimension =
            std::max(formats[kShaderChannelTexCoord0 + uv].dimension,
                     formats[kShaderChannelTexCoord0 + uv - 1].dimension);

    const std::string name = destination.GetName();
    destination.ClearMeshData();
    StreamsLayout layout;
    // Puts all channels into stream 0, interleaved; the other three masks stay 0.
    layout.channelMasks[0] = 0xFF;
    destination.ResizeVertices(static_cast<uint32_t>(vertexTotal), channels, channels, formats, layout);
    destination.SetName(name.c_str());
    // Makes the data private before the loops below write into it, since another holder may share
    // the record. The reference is used until the index data is finished.
    SharedMeshData& out = destination.GetWritableSharedData();

    // First destination vertex of the current input. Inputs of 100 and 50 vertices start at 0 and
    // 100, and every channel block below begins its writes there.
    uint32_t base = 0;
    for (const CombineInstance* input : valid)
    {
        const Mesh& mesh = *input->mesh;
        const uint32_t count = mesh.GetVertexCount();
        const Matrix4x4f& t = input->transform;
        // Positions.
        {
            std::vector<Vector3f> positions(count);
            mesh.ExtractVertices(positions.data());
            StridedPointer dst =
                destination.GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, base);
            for (uint32_t v = 0; v < count; ++v, dst.data += dst.stride)
            {
                const Vector3f p = useMatrices ? t.MultiplyPoint3(positions[v]) : positions[v];
                std::memcpy(dst.data, &p, sizeof(p));
            }
        }
        // Normals and tangents.
        for (int channel : {kShaderChannelNormal, kShaderChannelTangent})
        {
            if ((channels & ChannelBit(channel)) == 0)
                continue;
            const bool normal = channel == kShaderChannelNormal;
            const uint8_t dimension = normal ? 3 : 4;
            std::vector<float> values = ChannelFloats(mesh, channel, dimension);
            const DirectionTransform d = MakeDirectionTransform(t, normal);
            StridedPointer dst = destination.GetChannelBegin(channel, kChannelFormatFloat, dimension, base);
            for (uint32_t v = 0; v < count; ++v, dst.data += dst.stride)
            {
                // Default for an input without the channel: normal (0, 1, 0) or tangent (1, 0, 0,
                // 1). Defaults are written as they are, without the matrix.
                float value[4] = {normal ? 0.0f : 1.0f, normal ? 1.0f : 0.0f, 0.0f, 1.0f};
                if (!values.empty())
                    std::copy(values.begin() + v * dimension, values.begin() + (v + 1) * dimension, value);
                if (useMatrices && !values.empty())
                {
                    Vector3f xyz = d.matrix.Multiply(Vector3f(value[0], value[1], value[2]));
                    if (d.normalize)
                        xyz = Normalized(xyz);
                    // Only three components are replaced, so a tangent's w passes through
                    // unchanged.
                    value[0] = xyz.x;
                    value[1] = xyz.y;
                    value[2] = xyz.z;
                }
                std::memcpy(dst.data, value, dimension * sizeof(float));
            }
        }
        // Texture coordinates: the same set, else the nearest lower one, else zeros; missing components 0.
        for (int uv = 0; uv < 4; ++uv)
        {
            const int channel = kShaderChannelTexCoord0 + uv;
            if ((channels & ChannelBit(channel)) == 0)
                continue;
            int source = -1;
            // Searches downwards from the wanted set and stops at the first hit. An input with
            // only set 0 repeats it in set 1, while one with only set 1 gets zeros in set 0.
            for (int s = uv; s >= 0 && source < 0; --s)
                if (mesh.GetSharedData().vertexData.HasChannel(kShaderChannelTexCoord0 + s))
                    source = kShaderChannelTexCoord0 + s;
            const uint8_t outDim = formats[channel].dimension;
            const uint8_t inDim =
                source >= 0 ? mesh.GetSharedData().vertexData.GetChannel(source).dimension : 0;
            std::vector<float> values =
                source >= 0 ? ChannelFloats(mesh, source, inDim) : std::vector<float>();
            StridedPointer dst = destination.GetChannelBegin(channel, kChannelFormatFloat, outDim, base);
            for (uint32_t v = 0; v < count; ++v, dst.data += dst.stride)
            {
                float value[4] = {0, 0, 0, 0};
                for (uint8_t c = 0; c < inDim && c < outDim && !values.empty(); ++c)
                    value[c] = values[v * inDim + c];
                std::memcpy(dst.data, value, outDim * sizeof(float));
            }
        }
        // Colours as four bytes; white where the input has none.
        if ((channels & ChannelBit(kShaderChannelColor)) != 0)
        {
            std::vector<uint8_t> colors(static_cast<size_t>(count) * 4, 0xFF);
            if (mesh.GetSharedData().vertexData.HasChannel(kShaderChannelColor))
                mesh.ExtractColors32(colors.data());
            StridedPointer dst =
                destination.GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, base);
            for (uint32_t v = 0; v < count; ++v, dst.data += dst.stride)
                std::memcpy(dst.data, &colors[v * 4], 4);
        }
        base += count;
    }

    // Skin: when an input is skinned and has bind poses, every input's bone indices move past the bind poses
    // of the inputs before it; unskinned inputs get empty influences and unmatched hash lists zeros.
    bool skinned = false;
    // Counts the bind poses of unskinned inputs too, because the copy loop below moves its pose
    // offset past them as well.
    size_t bindPoseTotal = 0;
    for (const CombineInstance* input : valid)
    {
        const SharedMeshData& data = input->mesh->GetSharedData();
        skinned = skinned || (!data.m_Skin.empty() && !data.m_BindPose.empty());
        bindPoseTotal += data.m_BindPose.size();
    }
    out.m_Skin.clear();
    out.m_BindPose.clear();
    destination.m_BoneNameHashes.clear();
    if (skinned)
    {
        out.m_Skin.resize_initialized(static_cast<size_t>(vertexTotal), BoneInfluence{});
        out.m_BindPose.resize_initialized(bindPoseTotal, Matrix4x4f(Matrix4x4f::kIdentity));
        destination.m_BoneNameHashes.resize_initialized(bindPoseTotal, 0u);
        size_t vertexOffset = 0, poseOffset = 0;
        for (const CombineInstance* input : valid)
        {
            const Mesh& mesh = *input->mesh;
            const SharedMeshData& data = mesh.GetSharedData();
            // Influences are copied only when there is one per vertex; otherwise this input's
            // range keeps the empty ones set above.
            if (data.m_Skin.size() == mesh.GetVertexCount())
                for (size_t v = 0; v < data.m_Skin.size(); ++v)
                {
                    BoneInfluence influence = data.m_Skin[v];
                    // If the inputs before this one hold 20 bind poses, its bone 3 becomes bone
                    // 23. All indices of an influence move, whatever their weights.
                    for (int32_t& bone : influence.boneIndex)
                        bone += static_cast<int32_t>(poseOffset);
                    out.m_Skin[vertexOffset + v] = influence;
                }
            for (size_t b = 0; b < data.m_BindPose.size(); ++b)
            {
                out.m_BindPose[poseOffset + b] = data.m_BindPose[b];
                if (mesh.m_BoneNameHashes.size() == data.m_BindPose.size())
                    destination.m_BoneNameHashes[poseOffset + b] = mesh.m_BoneNameHashes[b];
            }
            vertexOffset += mesh.GetVertexCount();
            poseOffset += data.m_BindPose.size();
        }
        // The combined mesh has room for one root bone, so the first usable input supplies it. The
        // list cannot be empty here, since an input in it set the skinned flag.
        destination.m_RootBoneNameHash = valid.front()->mesh->m_RootBoneNameHash;
    }

    // Indices: one sub-mesh for all, or one per valid input; a mirroring matrix reverses the winding.
    out.m_IndexBuffer.clear();
    out.m_SubMeshes.clear();
    // Without a usable input the result still gets one sub-mesh, empty, so the mesh is never left
    // with none.
    if (mergeSubMeshes || valid.empty())
        out.m_SubMeshes.push_back(SubMesh{});
    uint32_t vertexBase = 0;
    for (const CombineInstance* input : valid)
    {
        std::vector<uint16_t> triangles =
            SubMeshTriangles(*input->mesh, static_cast<uint32_t>(input->subMeshIndex));
        // Moves the indices to where this input's vertices were written: after 100 earlier
        // vertices, index 5 becomes 105.
        for (uint16_t& index : triangles)
            index = static_cast<uint16_t>(index + vertexBase);
        // Reversing the whole list flips every triangle and also their order: 0 1 2 3 4 5 becomes
        // 5 4 3 2 1 0. This works because the list holds whole triangles only.
        if (Upper3x3(input->transform).Determinant() < 0.0f)
            std::reverse(triangles.begin(), triangles.end());
        if (!mergeSubMeshes)
        {
            SubMesh sub;
            // The offset is in bytes and is taken before this input's indices are appended. After
            // a first input of 6 indices, the second sub-mesh starts at byte 12.
            sub.firstByte = static_cast<uint32_t>(out.m_IndexBuffer.size());
            out.m_SubMeshes.push_back(sub);
        }
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(triangles.data());
        for (size_t b = 0; b < triangles.size() * 2; ++b)
            out.m_IndexBuffer.push_back(bytes[b]);
        // Adds to the latest sub-mesh: the single shared one when merging, else the one just
        // pushed. An input that gave no triangles still keeps its sub-mesh, with a count of 0.
        out.m_SubMeshes.back().indexCount += static_cast<uint32_t>(triangles.size());
        // Moves on even when no triangles came out, because this input's vertices were copied all
        // the same.
        vertexBase += input->mesh->GetVertexCount();
    }
    // Reads the finished index bytes, so it must follow the loop that fills them.
    for (uint32_t s = 0; s < destination.GetSubMeshCount(); ++s)
        destination.RecalculateSubMeshVertexRange(s);
    // Tells the users of the mesh that vertices and indices changed and drops what derived from
    // the old ones; the bounds step then sends its own messages.
    destination.SetChannelsDirty(channels, true);
    destination.RecalculateBounds();
    // Stays behind the copy loops, which rely on the formats chosen for the layout.
    destination.ConvertToDeviceFormats();
}

/*
 * Packs a mesh's vertex channels, 16-bit indices and skin weights into bit vectors, and rebuilds a
 * mesh from them. Compress fills a vector when the mesh has that data, so an empty one stands for
 * an absent channel. Decompress takes the vertex count from the positions, checks the other
 * vectors against it, unpacks into temporary arrays and then resizes and fills the mesh. Both
 * methods must agree on the layouts: UV sets one after another as m_UVInfo describes, tangent
 * signs in z, w pairs, and skin weights that end a vertex once their parts reach 31.
 */
#include "engine/meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"

// The columns follow MeshCompressionBits, so level 1 spends 20 bits on a position component, 8 on
// a normal component, 16 on a texture coordinate and 8 on a colour component.
const MeshCompressionBits kMeshCompressionBits[4] = {
    {0, 0, 0, 0}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

namespace
{
// Indices are 16-bit, and this cap also keeps the 32-bit products in Decompress, such as 4 * n,
// from wrapping: 4 * 65535 is 262140.
constexpr uint32_t kMaxVertices = 65535;
// Indices beyond this many are refused: a zero bit size would otherwise let a few stored bytes ask for
// any number of indices.
constexpr uint32_t kMaxIndices = 1u << 26;

// m_UVInfo holds four bits a set: the low two are the dimension minus one, the third marks the set
// as present. A two-component set 1 is stored as (1 | 4) << 4 = 0x50.
uint32_t UVDimension(uint32_t uvInfo, int set)
{
    return ((uvInfo >> (4 * set)) & 3) + 1;
}

// A one-component set has dimension bits of 0, the same as an absent set, so presence needs its
// own bit.
bool UVPresent(uint32_t uvInfo, int set)
{
    return ((uvInfo >> (4 * set)) & 4) != 0;
}

// Unit (x, y, z) from stored x, y and the sign of z; a stored pair past the unit circle is scaled onto it.
void DecodeUnitXY(float& x, float& y, float& z, bool positive)
{
    // Quantising can push a pair outside the unit circle. For x = 0.9, y = 0.6, s is -0.17 and the
    // length about 1.08, giving roughly 0.83, 0.55 and z = 0. A negative s means a length above 1,
    // so the division cannot meet a zero.
    const float s = 1.0f - x * x - y * y;
    if (s >= 0.0f)
        z = std::sqrt(s);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    if (!positive)
        z = -z;
}
} // namespace

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh{};
    const SharedMeshData& data = mesh.GetSharedData();
    const uint32_t n = mesh.GetVertexCount();
    const VertexData& vertices = data.vertexData;

    dynamic_array<float> scratch(kMemTempAlloc);
    // Four floats a vertex although positions need three, because the colours further down reuse
    // this buffer.
    scratch.resize_initialized(uint64_t{n} * 4);
    if (n > 0 && mesh.ExtractVertices(reinterpret_cast<Vector3f*>(scratch.data())))
        m_Vertices.PackFloats(scratch.data(), 3, 12, n, bits.positions, false);

    const uint32_t indexCount = data.GetIndexCount();
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(indexCount);
    if (indexCount > 0)
        std::memcpy(indices.data(), data.m_IndexBuffer.data(), uint64_t{indexCount} * 2);
    m_Triangles.PackInts(indices.data(), indexCount);

    uint32_t totalDimension = 0;
    for (int set = 0; set < 4; ++set)
    {
        const uint32_t d = vertices.GetChannel(kShaderChannelTexCoord0 + set).dimension;
        if (d > 0 && vertices.HasChannel(kShaderChannelTexCoord0 + set))
        {
            m_UVInfo |= ((d - 1) | 4) << (4 * set);
            totalDimension += d;
        }
    }
    if (uint64_t{n} * totalDimension > 0)
    {
        dynamic_array<float> uvs(kMemTempAlloc);
        uvs.resize_initialized(uint64_t{n} * totalDimension);
        uint64_t offset = 0;
        for (int set = 0; set < 4; ++set)
        {
            if (!UVPresent(m_UVInfo, set))
                continue;
            const uint32_t d = UVDimension(m_UVInfo, set);
            mesh.ExtractUVs(set, static_cast<uint8_t>(d), uvs.data() + offset);
            offset += uint64_t{n} * d;
        }
        // The values of one set for the whole mesh come before those of the next, and the sets are
        // packed as one run, so they share one range: a set with large coordinates lowers the
        // precision of the others.
        m_UV.PackFloats(uvs.data(), n * totalDimension, n * totalDimension * 4, 1, bits.uvs, true);
    }

    // Stores x and y plus the sign of z, relying on unit length to get z back. Tangents add the
    // sign of w, interleaved as z, w for each vertex, so 3 tangents give 6 floats and 6 signs. A
    // value of exactly 0 gets sign 0, which decodes as negative.
    auto packXYSigns = [&](int channel, PackedBitVector& xy, PackedBitVector& signs, bool tangent)
    {
        if (!vertices.HasChannel(channel) || n == 0)
            return;
        dynamic_array<float> values(kMemTempAlloc);
        values.resize_initialized(uint64_t{n} * 4);
        mesh.ExtractChannelFloats(channel, tangent ? 4 : 3, values.data());
        dynamic_array<float> pairs(kMemTempAlloc);
        pairs.resize_uninitialized(uint64_t{n} * 2);
        dynamic_array<uint32_t> signBits(kMemTempAlloc);
        signBits.resize_uninitialized(uint64_t{n} * (tangent ? 2 : 1));
        const uint32_t stride = tangent ? 4 : 3;
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* p = values.data() + uint64_t{v} * stride;
            pairs[2 * v] = p[0];
            pairs[2 * v + 1] = p[1];
            if (tangent)
            {
                signBits[2 * v] = p[2] > 0 ? 1 : 0;
                signBits[2 * v + 1] = p[3] > 0 ? 1 : 0;
            }
            else
                signBits[v] = p[2] > 0 ? 1 : 0;
        }
        xy.PackFloats(pairs.data(), 2, 8, n, bits.normals, false);
        signs.PackInts(signBits.data(), static_cast<uint32_t>(signBits.size()));
    };
    packXYSigns(kShaderChannelNormal, m_Normals, m_NormalSigns, false);
    packXYSigns(kShaderChannelTangent, m_Tangents, m_TangentSigns, true);

    if (vertices.HasChannel(kShaderChannelColor) && n > 0 && mesh.ExtractColors(scratch.data()))
        m_FloatColors.PackFloats(scratch.data(), 4, 16, n, bits.colors, false);

    if (!data.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneInfluence& influence : data.m_Skin)
        {
            // Finds the highest slot in use, not the number of used slots. Zero weights below it
            // are still stored, so each bone index keeps its slot.
            int last = 0;
            for (int j = 1; j < 4; ++j)
            {
                if (influence.weight[j] != 0.0f)
                    last = j;
            }
            uint32_t total = 0;
            int appended = 0;
            // Weights become whole parts of 31, rounded down. The loop ends as soon as the parts
            // reach 31, because the decoder moves to the next vertex at that total and would take
            // a further weight for the next vertex's first.
            for (int j = 0; j < 3 && j <= last && total <= 30; ++j)
            {
                const uint32_t q = static_cast<uint32_t>(influence.weight[j] * 31.0f);
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
                total += q;
                ++appended;
            }
            // A fourth weight is never stored, just its bone, since the decoder derives it as the
            // remainder: 0.4, 0.3, 0.2, 0.1 give 12, 9, 6 and leave 4. With up to three weights
            // the rounding loss goes to the last one so the sum is exactly 31: 0.5, 0.3, 0.2 give
            // 15, 9, 6, and the 6 becomes 7.
            if (last == 3 && appended == 3 && total <= 30)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
            else if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), static_cast<uint32_t>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<uint32_t>(bones.size()));
    }
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // Every check and every unpack runs before the mesh is touched, so a refused mesh stays as it was.
    bool valid = m_Vertices.m_NumItems % 3 == 0 && m_Vertices.m_NumItems / 3 <= kMaxVertices;
    // The products of n below are 32-bit. They matter only while valid still holds, and by then n
    // is known to be at most 65535.
    const uint32_t n = m_Vertices.m_NumItems / 3;
    valid = valid && (m_Normals.m_NumItems == 0 || (m_Normals.m_NumItems == 2 * n && m_NormalSigns.m_NumItems == n));
    valid = valid && (m_Tangents.m_NumItems == 0 ||
                      (m_Tangents.m_NumItems == 2 * n && m_TangentSigns.m_NumItems == 2 * n));
    valid = valid && (m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n);

    uint32_t uvDimensions[4] = {0, 0, 0, 0};
    // Without set descriptions the item count decides: for 100 vertices, 200 floats are a
    // two-component set 0 and 400 are sets 0 and 1. Other counts are refused.
    if (m_UVInfo != 0)
    {
        uint32_t total = 0;
        for (int set = 0; set < 4; ++set)
        {
            if (UVPresent(m_UVInfo, set))
            {
                uvDimensions[set] = UVDimension(m_UVInfo, set);
                total += uvDimensions[set];
            }
        }
        valid = valid && uint64_t{m_UV.m_NumItems} == uint64_t{n} * total;
    }
    else if (m_UV.m_NumItems != 0)
    {
        valid = valid && (m_UV.m_NumItems == 2 * n || m_UV.m_NumItems == 4 * n);
        uvDimensions[0] = 2;
        if (m_UV.m_NumItems == 4 * n)
            uvDimensions[1] = 2;
    }
    valid = valid && m_Triangles.m_NumItems <= kMaxIndices && m_Weights.m_NumItems <= 4 * n &&
            m_BoneIndices.m_NumItems <= 4 * n;
    // Signs without their normals or tangents are still bounded by the vertex count.
    valid = valid && m_NormalSigns.m_NumItems <= n && m_TangentSigns.m_NumItems <= 2 * n;

    dynamic_array<float> positions(kMemTempAlloc), uvs(kMemTempAlloc), normals(kMemTempAlloc),
        tangents(kMemTempAlloc), colors(kMemTempAlloc);
    dynamic_array<uint32_t> normalSigns(kMemTempAlloc), tangentSigns(kMemTempAlloc), weights(kMemTempAlloc),
        bones(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Nothing is allocated for a vector whose data cannot hold its items.
    auto unpackFloats = [&](const PackedBitVector& v, dynamic_array<float>& out)
    {
        // An empty vector succeeds with an empty array, which the code below reads as an absent
        // channel.
        if (v.m_NumItems != 0 && !v.CanUnpack(0, v.m_NumItems))
            return false;
        out.resize_initialized(v.m_NumItems);
        return v.m_NumItems == 0 || v.UnpackFloats(out.data(), 1, 4);
    };
    auto unpackInts = [&](const PackedBitVector& v, dynamic_array<uint32_t>& out)
    {
        if (v.m_NumItems != 0 && !v.CanUnpack(0, v.m_NumItems))
            return false;
        out.resize_initialized(v.m_NumItems);
        return v.UnpackInts(out.data());
    };
    if (valid)
    {
        valid = unpackFloats(m_Vertices, positions) && unpackFloats(m_UV, uvs) && unpackFloats(m_Normals, normals) &&
                unpackFloats(m_Tangents, tangents) && unpackFloats(m_FloatColors, colors) &&
                unpackInts(m_NormalSigns, normalSigns) && unpackInts(m_TangentSigns, tangentSigns) &&
                unpackInts(m_Weights, weights) && unpackInts(m_BoneIndices, bones);
        valid = valid && (m_Triangles.m_NumItems == 0 || m_Triangles.CanUnpack(0, m_Triangles.m_NumItems));
        if (valid)
            indices.resize_initialized(m_Triangles.m_NumItems);
        valid = valid && m_Triangles.UnpackInts(indices.data());
        // An index at or past the vertex count refuses the whole mesh, so a mesh without vertices
        // can have no indices either.
        for (size_t i = 0; valid && i < indices.size(); ++i)
            valid = indices[i] < n;
    }
    if (!valid)
    {
        TORVO_ERROR("Corrupt compressed mesh");
        return false;
    }

    SharedMeshData& data = mesh.GetWritableSharedData();
    data.m_IndexBuffer.resize_initialized(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(data.m_IndexBuffer.data(), indices.data(), indices.size() * 2);

    uint32_t channels = 0;
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    if (n > 0)
        channels |= ChannelBit(kShaderChannelVertex);
    if (!normals.empty())
        channels |= ChannelBit(kShaderChannelNormal);
    if (!tangents.empty())
        channels |= ChannelBit(kShaderChannelTangent);
    // Colours return as four floats when their stored range leaves 0 to 1, for example start 0
    // with range 2. Otherwise the default format stays and they are written as bytes.
    const bool floatColors =
        m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (!colors.empty())
    {
        channels |= ChannelBit(kShaderChannelColor);
        if (floatColors)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }
    for (int set = 0; set < 4; ++set)
    {
        if (uvDimensions[set] == 0)
            continue;
        channels |= ChannelBit(kShaderChannelTexCoord0 + set);
        formats[kShaderChannelTexCoord0 + set] = {kChannelFormatFloat, static_cast<uint8_t>(uvDimensions[set])};
    }
    // The channel pointers fetched below depend on this layout, so it has to be set before any
    // channel is written.
    mesh.ResizeVertices(n, channels, channels, formats, mesh.GetStreamsLayoutForResize());

    // The source is tightly packed while the mesh's vertices lie a stride apart, so values are
    // copied one vertex at a time.
    auto writeFloats = [&](int channel, const float* values, uint32_t dimension)
    {
        const StridedPointer p = mesh.GetChannelBegin(channel, kChannelFormatFloat, static_cast<uint8_t>(dimension));
        if (p.data == nullptr)
            return;
        for (uint32_t v = 0; v < n; ++v)
            std::memcpy(p.data + uint64_t{p.stride} * v, values + uint64_t{v} * dimension, dimension * 4);
    };
    writeFloats(kShaderChannelVertex, positions.data(), 3);
    uint64_t offset = 0;
    for (int set = 0; set < 4; ++set)
    {
        if (uvDimensions[set] == 0)
            continue;
        writeFloats(kShaderChannelTexCoord0 + set, uvs.data() + offset, uvDimensions[set]);
        // Moves on in the same set order Compress used. With 100 vertices, a two-component set 0
        // and a three-component set 1, set 1 starts at float 200.
        offset += uint64_t{n} * uvDimensions[set];
    }
    if (!normals.empty())
    {
        dynamic_array<float> xyz(kMemTempAlloc);
        xyz.resize_uninitialized(uint64_t{n} * 3);
        for (uint32_t v = 0; v < n; ++v)
        {
            float x = normals[2 * v], y = normals[2 * v + 1], z;
            DecodeUnitXY(x, y, z, normalSigns[v] != 0);
            xyz[3 * v] = x;
            xyz[3 * v + 1] = y;
            xyz[3 * v + 2] = z;
        }
        writeFloats(kShaderChannelNormal, xyz.data(), 3);
    }
    if (!tangents.empty())
    {
        dynamic_array<float> xyzw(kMemTempAlloc);
        xyzw.resize_uninitialized(uint64_t{n} * 4);
        for (uint32_t v = 0; v < n; ++v)
        {
            float x = tangents[2 * v], y = tangents[2 * v + 1], z;
            DecodeUnitXY(x, y, z, tangentSigns[2 * v] != 0);
            xyzw[4 * v] = x;
            xyzw[4 * v + 1] = y;
            xyzw[4 * v + 2] = z;
            // Only the sign of w was stored, so it comes back as exactly 1 or -1.
            xyzw[4 * v + 3] = tangentSigns[2 * v + 1] != 0 ? 1.0f : -1.0f;
        }
        writeFloats(kShaderChannelTangent, xyzw.data(), 4);
    }
    if (!colors.empty())
    {
        if (floatColors)
            writeFloats(kShaderChannelColor, colors.data(), 4);
        else
        {
            const StridedPointer p = mesh.GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4);
            for (uint32_t v = 0; p.data != nullptr && v < n; ++v)
            {
                for (int k = 0; k < 4; ++k)
                {
                    // Stored floats may be anything, NaN included: it reads as 0, as below 0 does.
                    const float stored = colors[4 * v + k];
                    const float c = stored > 0.0f ? std::min(stored, 1.0f) : 0.0f;
                    p.data[uint64_t{p.stride} * v + k] = static_cast<uint8_t>(c * 255.0f + 0.5f);
                }
            }
        }
    }

    if (!weights.empty())
    {
        SharedMeshData& skinned = mesh.GetWritableSharedData();
        skinned.m_Skin.clear();
        // Starts from default influences, which vertices keep if the stored weights run out before
        // reaching them.
        skinned.m_Skin.resize_initialized(n, BoneInfluence{});
        size_t bone = 0;
        // Bones are read in step with the weights, and a list that ends early yields bone 0.
        auto nextBone = [&]() { return bone < bones.size() ? static_cast<int32_t>(bones[bone++]) : 0; };
        // The stream has no vertex marks. A vertex ends when its parts reach 31 or after its third
        // weight. For 12, 9, 6 the third slot leaves a total of 27, so slot 3 gets 4/31 and the
        // next bone. A lone 31 ends its vertex at once, with one bone.
        uint32_t vertex = 0, total = 0, slot = 0;
        for (size_t w = 0; w < weights.size() && vertex < n; ++w)
        {
            const uint32_t q = weights[w];
            BoneInfluence& influence = skinned.m_Skin[vertex];
            influence.weight[slot] = static_cast<float>(q) / 31.0f;
            influence.boneIndex[slot] = nextBone();
            total += q;
            if (total >= 31)
            {
                ++vertex;
                total = slot = 0;
            }
            else if (slot == 2)
            {
                // The total is below 31 in this branch, so the unsigned difference cannot wrap.
                influence.weight[3] = static_cast<float>(31 - total) / 31.0f;
                influence.boneIndex[3] = nextBone();
                ++vertex;
                total = slot = 0;
            }
            else
                ++slot;
        }
    }
    mesh.SetChannelsDirty(channels, true);
    return true;
}

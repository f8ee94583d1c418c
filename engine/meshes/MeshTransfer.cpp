// The stored record of a mesh (class 43, "Mesh" version 8) in every transfer kind, and the load check
// that every read ends in. Every field node carries meta flag 1, every "Vector3f" node also 0x200000.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/meshes/CompressedMesh.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/VertexDataTransfer.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/serialize/SerializeTraits.h"

namespace
{
// Wraps a reference, so a read lands straight in the caller's vector and the wrapper must not
// outlive it. StoredVector3 below has the same stored type name but owns its floats, as array
// elements must.
struct Vector3Field
{
    Vector3f& v;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

// Blend-shape vertices and bounding boxes send their vectors through here, so the compound-value
// flag on the node is set in one place.
template <class TransferFunction> void TransferVector3(TransferFunction& transfer, Vector3f& v, const char* name)
{
    Vector3Field field{v};
    transfer.Transfer(field, name, kMetaFlagCompoundValue);
}

struct AABBField
{
    AABB& box;
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The box is only reachable as centre and extent, so copies of both are transferred. A
        // read builds a new box from them; a write leaves the box untouched.
        Vector3f center = box.GetCenter();
        Vector3f extent = box.GetExtent();
        TransferVector3(transfer, center, "m_Center");
        TransferVector3(transfer, extent, "m_Extent");
        if constexpr (TransferFunction::IsReading())
            box = AABB(center, extent);
    }
};

// One float-form or integer-form packed vector (one type name for both).
struct PackedField
{
    PackedBitVector& v;
    // Decides whether range and start are part of the record. Each vector must use the same value
    // for writing and reading, or a reader that goes by position takes the fields after the count
    // from the wrong place.
    bool floatForm;
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.m_NumItems, "m_NumItems");
        if (floatForm)
        {
            transfer.Transfer(v.m_Range, "m_Range");
            transfer.Transfer(v.m_Start, "m_Start");
        }
        transfer.Transfer(v.m_Data, "m_Data");
        // Both alignments belong to the stored layout. The data can end at any byte, so without
        // the padding the fields that follow would be read from shifted positions.
        transfer.Align();
        transfer.Transfer(v.m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct CompressedMeshField
{
    CompressedMesh& c;
    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Wraps one vector for the transfer. The order of the calls below is the order of the
        // stored fields, and the last argument picks the form: positions, UVs, normals, tangents
        // and float colours need a range and start to turn integers back into floats, while
        // weights, signs, bone indices and triangles are plain integers.
        auto packed = [&](PackedBitVector& v, const char* name, bool floatForm)
        {
            PackedField field{v, floatForm};
            transfer.Transfer(field, name);
        };
        packed(c.m_Vertices, "m_Vertices", true);
        packed(c.m_UV, "m_UV", true);
        packed(c.m_Normals, "m_Normals", true);
        packed(c.m_Tangents, "m_Tangents", true);
        packed(c.m_Weights, "m_Weights", false);
        packed(c.m_NormalSigns, "m_NormalSigns", false);
        packed(c.m_TangentSigns, "m_TangentSigns", false);
        packed(c.m_FloatColors, "m_FloatColors", true);
        packed(c.m_BoneIndices, "m_BoneIndices", false);
        packed(c.m_Triangles, "m_Triangles", false);
        transfer.Transfer(c.m_UVInfo, "m_UVInfo");
    }
};

// Elements of the attribute arrays of records of version 5 and older.
struct StoredVector2
{
    // The three vector structs hold nothing but their floats (8, 12 and 16 bytes, no padding).
    // ReadAttributeArrays relies on that when it copies elements byte for byte into the vertex
    // channels.
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
    }
};
struct StoredVector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
    }
};
struct StoredVector4
{
    float x = 0, y = 0, z = 0, w = 0;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(w);
    }
};
// A packed colour: four bytes r, g, b, a held as one "unsigned int", in stored byte order in every stream.
struct StoredColorRGBA
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t value = rgba;
        transfer.Transfer(value, "rgba");
        if constexpr (TransferFunction::IsReading())
        {
            // A swapping reader has already reversed the 32-bit value, which would turn r, g, b, a
            // into a, b, g, r. Reversing it again restores the stored order: bytes 10 20 30 40
            // arrive as 40 30 20 10 and leave as 10 20 30 40.
            if (transfer.IsSwappingBytes())
                value = __builtin_bswap32(value);
        }
        rgba = value;
    }
};

// The four arrays refer to each other by index: a channel names a run of shapes and full weights,
// a shape names a run of vertices, and a vertex names a mesh vertex. Nothing is checked while
// reading; CheckLoadedData tests these links once everything is in.
struct BlendShapeDataField
{
    BlendShapeData& d;
    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(d.vertices, "vertices");
        transfer.Transfer(d.shapes, "shapes");
        transfer.Transfer(d.channels, "channels");
        transfer.Transfer(d.fullWeights, "fullWeights");
    }
};
} // namespace

// The triangle-copy range of a sub-mesh is not part of the record. CreateMesh works it out again
// when it uploads the indices.
template <> struct SerializeTraits<SubMesh>
{
    typedef SubMesh value_type;
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(SubMesh& s, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(s.firstByte, "firstByte");
        transfer.Transfer(s.indexCount, "indexCount");
        transfer.Transfer(s.topology, "topology");
        transfer.Transfer(s.firstVertex, "firstVertex");
        transfer.Transfer(s.vertexCount, "vertexCount");
        AABBField box{s.localAABB};
        transfer.Transfer(box, "localAABB");
        if constexpr (TransferFunction::IsSafeBinaryReader())
        {
            // Version 1 held a strip flag instead of the primitive kind; without the flag it is a list.
            if (transfer.IsVersion(1))
            {
                // Runs after the topology transfer above, so its result replaces whatever that
                // left in the field. The variable starts at 0 so that a missing flag gives the
                // list, and any nonzero value counts as a strip.
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                s.topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
    }
};

template <> struct SerializeTraits<BlendShapeVertex>
{
    typedef BlendShapeVertex value_type;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(BlendShapeVertex& v, TransferFunction& transfer)
    {
        TransferVector3(transfer, v.vertex, "vertex");
        TransferVector3(transfer, v.normal, "normal");
        TransferVector3(transfer, v.tangent, "tangent");
        // Names the mesh vertex these deltas belong to, which lets a shape store only the vertices
        // it moves. It must lie below the mesh's vertex count, which CheckLoadedData enforces.
        transfer.Transfer(v.index, "index");
    }
};

template <> struct SerializeTraits<MeshBlendShape>
{
    typedef MeshBlendShape value_type;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(MeshBlendShape& s, TransferFunction& transfer)
    {
        transfer.Transfer(s.firstVertex, "firstVertex");
        transfer.Transfer(s.vertexCount, "vertexCount");
        transfer.Transfer(s.hasNormals, "hasNormals");
        transfer.Transfer(s.hasTangents, "hasTangents");
        // Pads after the two flags so that the next element of the array starts aligned.
        transfer.Align();
    }
};

template <> struct SerializeTraits<MeshBlendShapeChannel>
{
    typedef MeshBlendShapeChannel value_type;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(MeshBlendShapeChannel& c, TransferFunction& transfer)
    {
        // The channel's own string type is transferred by way of a std::string copy. Only a read
        // assigns it back, with the string memory label.
        std::string name = c.name.c_str();
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::IsReading())
            c.name.Assign(name.c_str(), kMemString);
        // The hash is stored beside the name and taken as read, not computed again from the name.
        transfer.Transfer(c.nameHash, "nameHash");
        transfer.Transfer(c.frameIndex, "frameIndex");
        transfer.Transfer(c.frameCount, "frameCount");
    }
};

template <> struct SerializeTraits<Matrix4x4f>
{
    typedef Matrix4x4f value_type;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        // Row by row: "eRC" is row R, column C, at float 4C + R of the column-major matrix.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // The loops fix the order of the stored fields, so they can't be exchanged to follow
        // memory order. For example "e03" is the fourth field but float 12, and "e30" is the
        // thirteenth field but float 3.
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.m_Data[4 * column + row], kNames[4 * row + column]);
        }
    }
};

template <> struct SerializeTraits<BoneInfluence>
{
    typedef BoneInfluence value_type;
    static const char* GetTypeString() { return "BoneInfluence"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(BoneInfluence& b, TransferFunction& transfer)
    {
        // The bracketed names are literal field names of eight separate values, not arrays. All
        // four weights come before the four bone indices, so one loop over both would change the
        // layout.
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(b.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(b.boneIndex[i], kBones[i]);
    }
};

// Carries the mesh through its stored fields in a fixed order. Uncompressed geometry goes through
// the raw index, skin and vertex fields, compressed geometry through the packed field, and both
// sets of fields are present in either case. A read then either passes CheckLoadedData or ends
// with the geometry cleared, so later code never sees indices or ranges that failed the check.
template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        UnshareMeshData(); // the record holds no references
        return;
    }
    else
    {
        transfer.SetVersion(8);
        // Must come before the reference below is taken. A read fills the record in place, so a
        // record still shared with another mesh would change that mesh too, and a reference taken
        // earlier would name the old record.
        UnshareMeshData();
        SharedMeshData& data = *m_SharedData;

        transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kMetaFlagHidden);
        BlendShapeDataField shapes{m_Shapes};
        transfer.Transfer(shapes, "m_Shapes", kMetaFlagHidden);
        transfer.Transfer(data.m_BindPose, "m_BindPose", kMetaFlagHidden);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMetaFlagHidden);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMetaFlagHidden);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMetaFlagHidden);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaFlagHidden);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaFlagHidden);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaFlagHidden);
        // Closes the run of small settings above so that the index buffer starts aligned.
        transfer.Align();

        // A live-object copy carries the raw arrays even at a nonzero compression level, so the
        // geometry isn't squeezed into fewer bits on the way. The same test steers writing and
        // reading, so both ends of such a copy need the flag.
        const bool raw = m_MeshCompression == 0 || transfer.HasFlag(TransferCopyLiveObject);
        if (raw)
        {
            transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kMetaFlagHidden);
            transfer.Align();
            // The indices are transferred as plain bytes, so the reader can't know that they are
            // 16-bit values and the swap is done here. If the field was missing, the buffer still
            // holds indices in native order, and swapping would scramble them.
            if (transfer.IsSwappingBytes() && transfer.DidReadLastProperty())
                SwapIndexBytes();
            transfer.Transfer(data.m_Skin, "m_Skin", kMetaFlagHidden);
            if (transfer.IsVersionAtMost(5))
                ReadAttributeArrays(transfer);
            else
            {
                transfer.Transfer(m_SharedData->vertexData, "m_VertexData", kMetaFlagHidden);
                // Follows the rule of the index buffer: only vertex data that this read brought in
                // is swapped.
                if (transfer.IsSwappingBytes() && transfer.DidReadLastProperty())
                    m_SharedData->vertexData.SwapEndianness();
            }
        }
        else
        {
            // Compressed: the raw fields are written empty and read into temporaries that are dropped.
            dynamic_array<uint8_t> indices(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData vertices;
            vertices.UpdateStreams(0, 0, 0xFF, kSingleStreamMasks, kDefaultChannelFormats);
            transfer.Transfer(indices, "m_IndexBuffer", kMetaFlagHidden);
            transfer.Align();
            transfer.Transfer(skin, "m_Skin", kMetaFlagHidden);
            transfer.Transfer(vertices, "m_VertexData", kMetaFlagHidden);
        }
        transfer.Align();

        CompressedMesh compressed;
        if constexpr (TransferFunction::IsWriting())
        {
            // Levels 1 to 3 select an entry of the bits table. A higher level is never used as an
            // index; it writes an empty packed mesh, and on reading CheckLoadedData refuses it.
            if (!raw && m_MeshCompression <= 3)
                compressed.Compress(*this, kMeshCompressionBits[m_MeshCompression]);
        }
        CompressedMeshField compressedField{compressed};
        transfer.Transfer(compressedField, "m_CompressedMesh", kMetaFlagHidden);
        // Starts as true so that raw meshes, and records without the packed field, go on to the
        // normal load check instead of being reported as corrupt.
        bool decompressed = true;
        if constexpr (TransferFunction::IsReading())
        {
            // A stored record without the field restores nothing.
            if (!raw && m_MeshCompression <= 3 && transfer.DidReadLastProperty())
                decompressed = compressed.Decompress(*this);
        }

        AABBField bounds{m_LocalAABB};
        transfer.Transfer(bounds, "m_LocalAABB", kMetaFlagHidden);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaFlagHidden);
        // Baked collision bytes become the physics module's collision meshes on reading (its cooker builds
        // and checks them); they are always written empty.
        dynamic_array<uint8_t> convex(kMemTempAlloc);
        dynamic_array<uint8_t> triangles(kMemTempAlloc);
        transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMetaFlagHidden);
        transfer.Align();
        transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kMetaFlagHidden);
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            // A failed decompression skips the check, because the half-filled data would be
            // cleared anyway and this message names the real cause. Either fault leaves an empty
            // mesh and one logged error, and the read itself carries on.
            const char* fault = decompressed ? CheckLoadedData() : "its compressed data is corrupt";
            if (fault != nullptr)
            {
                const std::string message = std::string("Mesh '") + GetName() + "' has corrupt data (" + fault +
                                            "); its data was cleared";
                TORVO_ERROR_OBJ(message.c_str(), GetInstanceID());
                ClearMeshData();
            }
            // Asks for the channels after any clearing, so the mask describes the data that was
            // kept. Marking them dirty also has to wait for decompression, which can change which
            // channels exist.
            SetChannelsDirty(GetAvailableChannels(), true);
            SetBakedCollisionMeshes(convex.data(), convex.size(), triangles.data(), triangles.size());
        }
    }
}

// Converts the separate attribute arrays of old records into the current vertex data: read every
// array, derive the vertex count and channel mask, resize, then copy channel by channel. For
// transfers that don't read, the body is empty.
template <class TransferFunction> void Mesh::ReadAttributeArrays(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        dynamic_array<StoredVector3> positions(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<StoredVector2> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
        dynamic_array<StoredVector4> tangents(kMemTempAlloc);
        dynamic_array<StoredColorRGBA> colors(kMemTempAlloc);
        // All arrays are read before any is used, in the order of the old record, which puts
        // tangents ahead of normals. The copies below can run in any order.
        transfer.Transfer(positions, "m_Vertices", kMetaFlagHidden);
        transfer.Transfer(uv0, "m_UV", kMetaFlagHidden);
        transfer.Transfer(uv1, "m_UV1", kMetaFlagHidden);
        transfer.Transfer(tangents, "m_Tangents", kMetaFlagHidden);
        transfer.Transfer(normals, "m_Normals", kMetaFlagHidden);
        transfer.Transfer(colors, "m_Colors", kMetaFlagHidden);
        // More vertices than a mesh can index are refused by the load check, not allocated.
        const uint32_t n = positions.size() <= 0xFFFF ? static_cast<uint32_t>(positions.size()) : 0;
        // The position array alone sets the vertex count; each other array only decides whether
        // its channel exists. With 100 positions and 40 normals the mesh gets 100 vertices and a
        // normal channel, and 40 normals are copied.
        uint32_t channels = n != 0 ? ChannelBit(kShaderChannelVertex) : 0;
        channels |= normals.empty() ? 0 : ChannelBit(kShaderChannelNormal);
        channels |= colors.empty() ? 0 : ChannelBit(kShaderChannelColor);
        channels |= uv0.empty() ? 0 : ChannelBit(kShaderChannelTexCoord0);
        channels |= uv1.empty() ? 0 : ChannelBit(kShaderChannelTexCoord1);
        channels |= tangents.empty() ? 0 : ChannelBit(kShaderChannelTangent);
        // An existing layout with the same count and channels is kept and overwritten in place;
        // the vertices are resized only when one of the two differs.
        if (GetVertexCount() != n || GetAvailableChannels() != channels)
            ResizeVertices(n, channels, 0, kDefaultChannelFormats, GetStreamsLayoutForResize());
        // Copies one tightly packed array into a channel whose elements lie a stride apart. A
        // channel that gives no pointer is skipped, and elements beyond the vertex count are
        // ignored.
        auto copy = [&](int channel, uint8_t format, uint8_t dimension, const void* source, size_t count, size_t size)
        {
            const StridedPointer p = GetChannelBegin(channel, format, dimension);
            if (p.data == nullptr)
                return;
            const uint8_t* bytes = static_cast<const uint8_t*>(source);
            // The smaller of the two counts bounds the loop, which protects both the source array
            // and the vertex block. The offset is computed in 64 bits so that stride times vertex
            // can't wrap.
            for (size_t v = 0; v < std::min<size_t>(n, count); ++v)
                std::memcpy(p.data + uint64_t{p.stride} * v, bytes + v * size, size);
        };
        // In each call the format and dimension must describe as many bytes as the last argument:
        // three floats are 12, two are 8, four are 16, and a packed colour is 4.
        copy(kShaderChannelVertex, kChannelFormatFloat, 3, positions.data(), positions.size(), 12);
        copy(kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), normals.size(), 12);
        copy(kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv0.data(), uv0.size(), 8);
        copy(kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1.data(), uv1.size(), 8);
        copy(kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data(), tangents.size(), 16);
        copy(kShaderChannelColor, kChannelFormatColor, 4, colors.data(), colors.size(), 4);
        // With 65536 positions, for instance, the count above became 0 and the empty result would
        // look valid. The flag carries the refusal on to the load check.
        if (positions.size() > 0xFFFF)
            m_SharedData->vertexData.m_StoredLayoutInvalid = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Mesh)

const char* Mesh::CheckLoadedData() const
{
    // Returns the first fault found as a string literal, which the caller need not free, or null
    // when the data can be used. It changes nothing; Transfer does the clearing. The checks run
    // from the vertices outward, since the later ones compare against the vertex count.
    const SharedMeshData& data = *m_SharedData;
    const VertexData& vertices = data.vertexData;
    if (m_MeshCompression > 3)
        return "the compression level is above 3";
    // Comes before the count is read, because every index and range below is measured against that
    // count.
    if (const char* fault = vertices.CheckConsistency())
        return fault;
    const uint64_t n = vertices.GetVertexCount();
    const uint64_t indexBytes = data.m_IndexBuffer.size();
    for (const SubMesh& sub : data.m_SubMeshes)
    {
        // The sum is made in 64 bits because a 32-bit one could wrap: a first byte of 0xFFFFFFF0
        // with 8 indices would come to 0 and pass. A valid range may end exactly at the buffer's
        // end, as 12 + 6 * 2 does in 24 bytes.
        if (uint64_t{sub.firstByte} + uint64_t{sub.indexCount} * 2 > indexBytes)
            return "a sub-mesh's indices lie outside the index buffer";
        if (sub.topology < 0 || sub.topology > 5)
            return "a sub-mesh has an unknown topology";
        // Here too the sum is widened first, and an empty range that starts at the vertex count
        // passes.
        if (uint64_t{sub.firstVertex} + sub.vertexCount > n)
            return "a sub-mesh's vertex range lies outside the vertices";
    }
    // Tests the whole buffer, including indices that no sub-mesh uses. The form i + 1 < indexBytes
    // copes with an empty buffer, where a subtraction would wrap, and ignores an odd last byte: 7
    // bytes give the indices at 0, 2 and 4.
    for (uint64_t i = 0; i + 1 < indexBytes; i += 2)
    {
        uint16_t index;
        std::memcpy(&index, data.m_IndexBuffer.data() + i, 2);
        if (index >= n)
            return "an index lies outside the vertices";
    }
    // An empty skin means an unskinned mesh and passes. Otherwise entry and vertex pair up by
    // position, so the sizes must be equal. Bone indices are not compared with a bone count here.
    if (!data.m_Skin.empty() && data.m_Skin.size() != n)
        return "the skin does not have one entry per vertex";
    for (const BlendShapeVertex& v : m_Shapes.vertices)
    {
        if (v.index >= n)
            return "a blend-shape vertex lies outside the vertices";
    }
    for (const MeshBlendShape& shape : m_Shapes.shapes)
    {
        // The range is counted in blend-shape vertices, not mesh vertices, so it is compared with
        // the size of the delta array.
        if (uint64_t{shape.firstVertex} + shape.vertexCount > m_Shapes.vertices.size())
            return "a blend shape's range lies outside its vertices";
    }
    for (const MeshBlendShapeChannel& channel : m_Shapes.channels)
    {
        // Negative values are refused first, since a negative start could still give a sum in
        // range. The run must fit both arrays: a first frame of 2 with 3 frames needs at least 5
        // shapes and 5 full weights.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            int64_t{channel.frameIndex} + channel.frameCount > static_cast<int64_t>(m_Shapes.shapes.size()) ||
            int64_t{channel.frameIndex} + channel.frameCount > static_cast<int64_t>(m_Shapes.fullWeights.size()))
            return "a blend-shape channel's frames lie outside the shapes";
    }
    for (float weight : m_Shapes.fullWeights)
    {
        // The comparison is exact, so +0 and -0 are refused while very small or negative weights
        // pass.
        if (weight == 0.0f)
            return "a blend-shape frame has a full weight of 0";
    }
    return nullptr;
}

// Puts the geometry back to an empty state that is consistent in itself, including everything
// derived from it. The bounds, bone name hashes and readability settings stay as they are.
void Mesh::ClearMeshData()
{
    // Other meshes that hold the same record keep their data; only this mesh's own record is
    // emptied.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    data.vertexData.Clear();
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    // Leaves one default sub-mesh, so the list is not empty after a clear.
    data.m_SubMeshes.push_back(SubMesh{});
    data.m_BindPose.clear();
    data.m_Skin.clear();
    // The two-bone and one-bone forms are caches of the skin. Left in place, they would describe
    // vertices that no longer exist.
    data.skin2Cache.clear();
    data.skin1Cache.clear();
    m_Shapes.Clear();
    // An empty mesh has nothing to pack, so later transfers take the raw path. It also removes a
    // level above 3 that made the load check fail.
    m_MeshCompression = 0;
    m_MaxBoneIndex = -1;
    m_BonesBoundsCache.clear();
}

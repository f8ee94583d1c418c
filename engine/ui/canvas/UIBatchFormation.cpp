/*
 * Turns depth-sorted UI items into batches, sub-batches and one merged vertex and index stream.
 * FormBatches opens a batch at each change of material or nested canvas, opens a sub-batch where
 * the draw properties change or the vertex limit would be passed, and keeps one draw item per
 * sorted item. MeasureGeometry totals those draw items and WriteGeometry walks them in the same
 * order, so the offsets it reaches match the ones recorded while forming. FillSubBatchSheets gives
 * the formed sub-batches their shader property sheets. Forming therefore comes first, and the draw
 * items must keep their order until the geometry is written.
 */
#include "engine/ui/canvas/UIBatchFormation.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/math/Color.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/SharedMeshData.h"

namespace UI
{
namespace
{
// Shared by every build on every thread; the atomic exchange in FormBatches lets the warning
// through once per run of the program.
std::atomic<bool> g_ReportedLargeItem{false};

// Gives the float a colour channel has after being stored as a byte: 0.5 becomes 128, then 128 /
// 255 = 0.50196.
float ToByteAndBack(float v)
{
    // Written so that not a number fails the first comparison and becomes 0; converting it to a
    // byte would be undefined.
    const float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<float>(static_cast<uint8_t>(clamped * 255.0f + 0.5f)) / 255.0f;
}

uint8_t ToByte(float v)
{
    const float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    // Adding a half before truncation rounds to nearest; 1.0 gives 255.5 and so 255, which still
    // fits the byte.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void FillProperties(const UIRenderItem& p, UISubBatchProperties& properties)
{
    // Starts from the defaults, because the two branches below write their fields only when the
    // item needs them.
    properties = UISubBatchProperties();
    properties.mainTextureID = p.mainTextureID;
    std::copy(p.textureSize, p.textureSize + 4, properties.mainTexelSize);
    properties.alphaTextureID = p.alphaTextureID;
    if (p.alphaOnly)
    {
        // Added to the sample, this lifts red, green and blue to white at least and leaves alpha
        // as sampled, so the colour comes from the vertices.
        const float add[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        std::copy(add, add + 4, properties.textureSampleAdd);
    }
    if (p.rectClipping)
    {
        properties.useClipRect = 1.0f;
        // The item holds a corner and a size, the properties hold two corners: {10, 20, 100, 50}
        // becomes {10, 20, 110, 70}.
        const float rect[4] = {p.clipRect[0], p.clipRect[1], p.clipRect[0] + p.clipRect[2],
                               p.clipRect[1] + p.clipRect[3]};
        std::copy(rect, rect + 4, properties.clipRect);
    }
}
} // namespace

float SRGBDecode(float v)
{
    return GammaToLinearSpace(v);
}

namespace
{
// The canvas colour as it is stored, each channel rounded through a byte.
void RoundCanvasColor(const float canvasColor[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = ToByteAndBack(canvasColor[i]);
}

// ComputeDrawColor from the rounded canvas colour, which a build rounds once for all its items.
[[gnu::always_inline]] inline void DrawColorFromRounded(const float c[4], const UIRenderItem& item, bool linear,
                                                     float out[4])
{
    // In linear mode both colours are decoded before they are multiplied, since a product of
    // encoded values would differ. Alpha is not a gamma-encoded quantity and is multiplied as it
    // is.
    for (int i = 0; i < 3; ++i)
        out[i] = linear ? SRGBDecode(c[i]) * SRGBDecode(item.color[i]) : c[i] * item.color[i];
    out[3] = c[3] * item.color[3] * item.groupAlpha;
}
} // namespace

// Takes the same two steps as FormBatches, so a colour computed here for one item equals the one a
// full build stores in its draw item.
void ComputeDrawColor(const float canvasColor[4], const UIRenderItem& item, bool linear, float out[4])
{
    float c[4];
    RoundCanvasColor(canvasColor, c);
    DrawColorFromRounded(c, item, linear, out);
}

namespace
{
// b / 255 for every byte value b, the same floats the division gives, without a division per channel.
struct ByteToUnit
{
    float values[256];
    ByteToUnit()
    {
        for (int b = 0; b < 256; ++b)
            values[b] = static_cast<float>(b) / 255.0f;
    }
};
// Must stay above g_WhiteKeepsBytes: globals of one source file are initialised in the order they
// are defined, and that check reads this table.
const ByteToUnit g_ByteToUnit;

// Whether tinting by 1.0 gives every byte value back, so that a white draw colour may copy the vertex
// colours as they are; checked once at start-up with the conversions the tint uses.
const bool g_WhiteKeepsBytes = []
{
    for (int b = 0; b < 256; ++b)
        if (ToByte(g_ByteToUnit.values[b] * 1.0f) != b)
            return false;
    return true;
}();

bool IsWhite(const float color[4])
{
    // Exact comparison is intended: a colour that is only nearly white can change a byte and has
    // to go through the tint.
    return color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
}

// The body of TintVertexColor, kept inline for the vertex loop of the geometry writer.
inline void TintColor(const uint8_t source[4], const float drawColor[4], bool linear, uint8_t out[4])
{
    // Per channel: byte to unit float, decode for red, green and blue in linear mode, multiply,
    // round back to a byte. Without decoding, source 128 with draw colour 0.5 gives 0.25098, then
    // 64.5, and is stored as 64.
    for (int i = 0; i < 4; ++i)
    {
        float v = g_ByteToUnit.values[source[i]];
        if (linear && i < 3)
            v = SRGBDecode(v);
        out[i] = ToByte(v * drawColor[i]);
    }
}
} // namespace

void TintVertexColor(const uint8_t source[4], const float drawColor[4], bool linear, uint8_t out[4])
{
    TintColor(source, drawColor, linear, out);
}

const UIShaderProperties& UIShaderProperties::Initialize()
{
    // Built on the first call and shared afterwards; the language makes this initialisation safe
    // when several threads arrive together.
    static const UIShaderProperties properties;
    return properties;
}

void FillSubBatchSheet(const UISubBatchProperties& properties, ShaderPropertySheet& sheet)
{
    const UIShaderProperties& names = UIShaderProperties::Initialize();
    constexpr int32_t kTexture2D = 2;
    // Sheets are reused between builds, so values left from an earlier use are dropped before the
    // new ones are set.
    sheet.Clear();
    sheet.SetTextureID(names.mainTex, static_cast<uint32_t>(properties.mainTextureID), kTexture2D);
    sheet.SetVector(names.mainTexTexelSize, properties.mainTexelSize);
    sheet.SetTextureID(names.alphaTex, static_cast<uint32_t>(properties.alphaTextureID), kTexture2D);
    sheet.SetVector(names.textureSampleAdd, properties.textureSampleAdd);
    sheet.SetFloat(names.useClipRect, properties.useClipRect);
    sheet.SetVector(names.clipRect, properties.clipRect);
}

// Answers the lowest sheet that is neither busy in the set nor already taken in this pass, and
// appends one if there is none. With three sheets, sheetBusy {1, 0} and taken {0, 1}, it answers
// 2. The result is an index because appending may move the sheets in memory.
uint32_t AcquireSheet(UIBatchSet& set, std::vector<uint8_t>& taken)
{
    for (size_t i = 0; i < set.sheets.size(); ++i)
    {
        // sheetBusy may be shorter than sheets; a sheet beyond its end counts as free.
        const bool busy = i < set.sheetBusy.size() && set.sheetBusy[i] != 0;
        if (!busy && (i >= taken.size() || taken[i] == 0))
        {
            if (taken.size() <= i)
                taken.resize(i + 1, 0);
            taken[i] = 1;
            return static_cast<uint32_t>(i);
        }
    }
    set.sheets.emplace_back();
    taken.resize(set.sheets.size(), 0);
    taken.back() = 1;
    return static_cast<uint32_t>(set.sheets.size() - 1);
}

// Every sub-batch gets a sheet of its own, even when two have equal properties. The taken marks
// last for this call only, and the busy flags are read but not changed.
void FillSubBatchSheets(UIBatchSet& set)
{
    std::vector<uint8_t> taken(set.sheets.size(), 0);
    for (UISubBatch& sub : set.subBatches)
    {
        sub.sheetIndex = AcquireSheet(set, taken);
        FillSubBatchSheet(sub.properties, set.sheets[sub.sheetIndex]);
    }
}

// Gives the buffer sizes WriteGeometry needs. Both skip the same disabled items and count the full
// vertexCount and indexCount of the others, even where the mesh turns out to hold less, so the two
// must be changed together.
UIGeometrySize MeasureGeometry(const std::vector<UIDrawItem>& drawItems)
{
    UIGeometrySize size;
    for (const UIDrawItem& d : drawItems)
    {
        if (!d.enabled)
            continue;
        size.vertexCount += d.vertexCount;
        size.indexCount += d.indexCount;
    }
    return size;
}

namespace
{
// Four floats handled as one 16-byte value, through the vector extension of GCC and Clang.
typedef float Lanes __attribute__((vector_size(16)));
// WriteItem stores 16 bytes at the 12-byte position; this guarantees that the spill lands on the
// normal, which is written right after, and not on some other field.
static_assert(offsetof(TorvoEngine::UIVertex, normal) == offsetof(TorvoEngine::UIVertex, position) + 12,
              "a vertex's normal follows its position");

// One float channel of the mesh read as `wanted` components, or null when it is absent or not float.
struct FloatChannel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    uint32_t dimension = 0;
};

FloatChannel GetFloatChannel(const VertexData& vertexData, int channel)
{
    FloatChannel out;
    const ChannelInfo& info = vertexData.GetChannel(channel);
    // An unusable channel is answered with null data, which the readers take as a request for
    // default values.
    if (!vertexData.HasChannel(channel) || info.format != kChannelFormatFloat)
        return out;
    out.data = vertexData.GetChannelPointer(channel);
    out.stride = vertexData.GetChannelStride(channel);
    out.dimension = info.dimension;
    return out;
}

// Reads vertex v of the channel into out[0..count), leaving the defaults in place for absent components.
// Inline in the vertex loop, where the count of components a channel gives is known before the loop.
[[gnu::always_inline]] inline void ReadFloats(const FloatChannel& channel, uint32_t v, float* out, uint32_t count)
{
    if (channel.data == nullptr)
        return;
    // A channel may have fewer components than wanted: a position of dimension 2 fills x and y and
    // leaves z at the caller's default.
    const uint32_t n = std::min(channel.dimension, count);
    // Widened before multiplying, so that a large vertex number times the stride does not wrap at
    // 32 bits.
    const uint8_t* from = channel.data + static_cast<size_t>(v) * channel.stride;
    // Component by component, unrolled: a copy of at most four floats, not a call to memcpy.
    if (n > 0)
        std::memcpy(out, from, sizeof(float));
    if (n > 1)
        std::memcpy(out + 1, from + sizeof(float), sizeof(float));
    if (n > 2)
        std::memcpy(out + 2, from + 2 * sizeof(float), sizeof(float));
    if (n > 3)
        std::memcpy(out + 3, from + 3 * sizeof(float), sizeof(float));
}

// The matrix is stored column by column, so n[0], n[3] and n[6] form its first row. There is no
// translation, as directions must not be shifted.
[[gnu::always_inline]] inline Vector3f MultiplyNormal(const float n[9], const float v[3])
{
    return Vector3f(n[0] * v[0] + n[3] * v[1] + n[6] * v[2], n[1] * v[0] + n[4] * v[1] + n[7] * v[2],
                    n[2] * v[0] + n[5] * v[1] + n[8] * v[2]);
}

// Where a mesh's channels and indices lie; read once for a run of draw items of the same mesh.
struct MeshChannels
{
    uint32_t meshVertices = 0;
    FloatChannel position, normal, uv0, uv1, tangent;
    const uint8_t* color = nullptr;
    uint32_t colorStride = 0;
    const uint8_t* indices = nullptr;
    size_t indexBytes = 0;
};

// Keeps pointers into the mesh's own buffers and copies nothing, so the result is good only while
// the mesh data stays alive and unchanged.
MeshChannels ReadMeshChannels(const SharedMeshData& mesh)
{
    const VertexData& vertexData = mesh.vertexData;
    MeshChannels out;
    out.meshVertices = vertexData.GetVertexCount();
    out.position = GetFloatChannel(vertexData, kShaderChannelVertex);
    out.normal = GetFloatChannel(vertexData, kShaderChannelNormal);
    out.uv0 = GetFloatChannel(vertexData, kShaderChannelTexCoord0);
    out.uv1 = GetFloatChannel(vertexData, kShaderChannelTexCoord1);
    out.tangent = GetFloatChannel(vertexData, kShaderChannelTangent);
    // Colours are taken only in the packed byte format; in any other format the pointer stays null
    // and the vertices are read as white.
    if (vertexData.HasChannel(kShaderChannelColor) &&
        vertexData.GetChannel(kShaderChannelColor).format == kChannelFormatColor)
    {
        out.color = vertexData.GetChannelPointer(kShaderChannelColor);
        out.colorStride = vertexData.GetChannelStride(kShaderChannelColor);
    }
    out.indices = mesh.GetIndexBytes();
    out.indexBytes = mesh.m_IndexBuffer.size();
    return out;
}

// What an item's normals and tangents are moved by: its transform's upper 3x3 scaled by the inverse
// length of the first column, and the default normal and tangent moved by it. Items drawn with the same
// rotation and scale (the usual canvas, whose elements differ by their translation) share it.
struct NormalBasis
{
    // Kept unscaled as the key for MadeFrom; n cannot serve, because different scales can lead to
    // the same n.
    float upper[9]; // the transform's upper 3x3 it was made from, column by column
    float n[9];
    Vector3f itemNormal;
    Vector3f itemTangent;

    void From(const Matrix4x4f& m)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                upper[c * 3 + r] = m.Get(r, c);
        const float column =
            std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
        // With a uniform scale of 2 the first column has length 2, s is 0.5 and the columns return
        // to unit length. A column of nearly no length keeps the factor 1, which avoids a division
        // by zero.
        const float s = column > 1e-6f ? 1.0f / column : 1.0f;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                n[c * 3 + r] = m.Get(r, c) * s;
        // A mesh without normals or tangents gives every vertex the same ones, moved once for the item.
        const float defaultNormal[3] = {0.0f, 0.0f, -1.0f};
        const float defaultTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
        itemNormal = MultiplyNormal(n, defaultNormal);
        itemTangent = MultiplyNormal(n, defaultTangent);
    }
    // Whether it was made from the same upper 3x3, bit for bit.
    bool MadeFrom(const Matrix4x4f& m) const
    {
        // Each column takes four floats in the matrix, hence the offsets 0, 4 and 8; the fourth of
        // each and the translation are left out. Comparing bits treats 0.0 and -0.0 as different,
        // which costs only a rebuild.
        const float* data = m.GetPtr();
        return std::memcmp(upper, data, 3 * sizeof(float)) == 0 &&
               std::memcmp(upper + 3, data + 4, 3 * sizeof(float)) == 0 &&
               std::memcmp(upper + 6, data + 8, 3 * sizeof(float)) == 0;
    }
};

// Writes one draw item. The two outputs are addressed differently: out is the start of the whole
// vertex buffer and vc the item's place in it, while outIndices already points at the item's first
// index.
void WriteItem(const UIDrawItem& d, const MeshChannels& channels, const NormalBasis& basis, bool linear,
               TorvoEngine::UIVertex* out, uint16_t* outIndices, uint32_t vc)
{
    const uint32_t meshVertices = channels.meshVertices;
    const FloatChannel& position = channels.position;
    const FloatChannel& normal = channels.normal;
    const FloatChannel& uv0 = channels.uv0;
    const FloatChannel& uv1 = channels.uv1;
    const FloatChannel& tangent = channels.tangent;
    const uint8_t* color = channels.color;
    const uint32_t colorStride = channels.colorStride;

    const Matrix4x4f& m = d.transform;
    const float* n = basis.n;
    const Vector3f itemNormal = basis.itemNormal;
    const Vector3f itemTangent = basis.itemTangent;
    // In linear mode even a white draw colour changes the bytes, because the vertex colours are
    // decoded, so copying is limited to the other mode.
    const bool copyColors = !linear && g_WhiteKeepsBytes && IsWhite(d.color);

    // The usual mesh: no normals or tangents, positions of three components or more, texture
    // coordinates of two or more, each channel there or not. An absent channel is read as its defaults
    // from a stride of nothing, so every vertex takes the same steps.
    const auto fits = [](const FloatChannel& c, uint32_t wanted) { return c.data == nullptr || c.dimension >= wanted; };
    if (normal.data == nullptr && tangent.data == nullptr && fits(position, 3) && fits(uv0, 2) && fits(uv1, 2))
    {
        static constexpr float kZeros[3] = {0.0f, 0.0f, 0.0f};
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        const auto zeros = reinterpret_cast<const uint8_t*>(kZeros);
        const uint8_t* const pos = position.data != nullptr ? position.data : zeros;
        const size_t posStride = position.data != nullptr ? position.stride : 0;
        const uint8_t* const first = uv0.data != nullptr ? uv0.data : zeros;
        const size_t firstStride = uv0.data != nullptr ? uv0.stride : 0;
        const uint8_t* const second = uv1.data != nullptr ? uv1.data : zeros;
        const size_t secondStride = uv1.data != nullptr ? uv1.stride : 0;
        const uint8_t* const colors = color != nullptr ? color : kWhite;
        const size_t colorStep = color != nullptr ? colorStride : 0;
        // Stops at the mesh's last vertex: firstVertex 90 and vertexCount 20 in a mesh of 100 give
        // min(20, 10) and end at 100. The comparison guards the unsigned subtraction against
        // wrapping.
        const uint32_t end = d.firstVertex + std::min(d.vertexCount, meshVertices > d.firstVertex
                                                                          ? meshVertices - d.firstVertex
                                                                          : 0u);
        // The matrix's columns as four lanes, read once: each lane sums its products in MultiplyPoint3's
        // order, so the positions are the same floats.
        const float* e = m.GetPtr();
        const Lanes c0 = {e[0], e[1], e[2], 0.0f};
        const Lanes c1 = {e[4], e[5], e[6], 0.0f};
        const Lanes c2 = {e[8], e[9], e[10], 0.0f};
        const Lanes c3 = {e[12], e[13], e[14], 0.0f};
        const TorvoEngine::Vector3 movedNormal{itemNormal.x, itemNormal.y, itemNormal.z};
        const TorvoEngine::Vector4 movedTangent{itemTangent.x, itemTangent.y, itemTangent.z, -1.0f};
        const bool tint = !copyColors;
        TorvoEngine::UIVertex* w = out + vc;
        for (uint32_t v = d.firstVertex; v < end; ++v, ++w)
        {
            const uint8_t* at = pos + v * posStride;
            float x, y, z;
            std::memcpy(&x, at, sizeof(float));
            std::memcpy(&y, at + sizeof(float), sizeof(float));
            std::memcpy(&z, at + 2 * sizeof(float), sizeof(float));
            uint8_t source[4];
            std::memcpy(source, colors + v * colorStep, sizeof(source));
            const Lanes moved = c0 * x + c1 * y + c2 * z + c3;
            // All four lanes stored at once: the fourth lands on the normal, written next.
            std::memcpy(reinterpret_cast<unsigned char*>(w) + offsetof(TorvoEngine::UIVertex, position), &moved,
                        sizeof(moved));
            // Must follow the position store, whose fourth lane has just overwritten normal.x.
            w->normal = movedNormal;
            uint8_t tinted[4];
            if (!tint)
                std::memcpy(tinted, source, 4);
            else if (linear)
                TintColor(source, d.color, true, tinted);
            else
                for (int k = 0; k < 4; ++k)
                    tinted[k] = ToByte(g_ByteToUnit.values[source[k]] * d.color[k]);
            std::memcpy(&w->color, tinted, sizeof(tinted));
            std::memcpy(&w->uv0, first + v * firstStride, sizeof(w->uv0));
            std::memcpy(&w->uv1, second + v * secondStride, sizeof(w->uv1));
            w->tangent = movedTangent;
        }
    }
    else
    {
        // The general path, for meshes with normals or tangents or with short channels. Vertices
        // past the mesh's end are not written, though their places in the output stay reserved.
        for (uint32_t t = 0; t < d.vertexCount; ++t)
        {
            const uint32_t v = d.firstVertex + t;
            if (v >= meshVertices)
                break;
            float p[3] = {0.0f, 0.0f, 0.0f};
            float a[2] = {0.0f, 0.0f};
            float b[2] = {0.0f, 0.0f};
            // The fourth component is passed through untransformed: the mesh's own where it has
            // one, otherwise -1.
            float tv[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            uint8_t source[4] = {255, 255, 255, 255};
            ReadFloats(position, v, p, 3);
            ReadFloats(uv0, v, a, 2);
            ReadFloats(uv1, v, b, 2);
            if (color != nullptr)
                std::memcpy(source, color + static_cast<size_t>(v) * colorStride, 4);
            Vector3f wn = itemNormal;
            if (normal.data != nullptr)
            {
                float nv[3] = {0.0f, 0.0f, -1.0f};
                ReadFloats(normal, v, nv, 3);
                wn = MultiplyNormal(n, nv);
            }
            Vector3f wt = itemTangent;
            if (tangent.data != nullptr)
            {
                ReadFloats(tangent, v, tv, 4);
                wt = MultiplyNormal(n, tv);
            }

            TorvoEngine::UIVertex& w = out[vc + t];
            const Vector3f wp = m.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
            w.position = {wp.x, wp.y, wp.z};
            w.normal = {wn.x, wn.y, wn.z};
            uint8_t tinted[4];
            if (copyColors)
                std::memcpy(tinted, source, 4);
            else if (linear)
                TintColor(source, d.color, true, tinted);
            else
                for (int i = 0; i < 4; ++i)
                    tinted[i] = ToByte(g_ByteToUnit.values[source[i]] * d.color[i]);
            w.color = {tinted[0], tinted[1], tinted[2], tinted[3]};
            w.uv0 = {a[0], a[1]};
            w.uv1 = {b[0], b[1]};
            w.tangent = {wt.x, wt.y, wt.z, tv[3]};
        }
    }

    // Indices past the mesh's index bytes are not read.
    const size_t indexBytes = channels.indexBytes;
    const uint8_t* sourceIndices = channels.indices;
    // Moves a mesh index to its place within the sub-batch. With vc 70000, firstVertex 8 and
    // vertexBase 69900, mesh index 10 becomes 102. The unsigned sum may wrap below zero, but the
    // wrap cancels when the result is cut to 16 bits.
    const uint32_t rebase = vc - d.firstVertex - d.vertexBase;
    const size_t fromByte = d.firstIndexByte;
    // Whole 16-bit indices left after the start: 100 bytes read from byte 90 give 5. An offset
    // past the end gives 0 instead of a wrapped difference.
    const size_t readable = indexBytes > fromByte ? (indexBytes - fromByte) / 2 : 0;
    const size_t indexCount = std::min<size_t>(d.indexCount, readable);
    for (size_t k = 0; k < indexCount; ++k)
    {
        uint16_t index;
        // Copied bytewise because the offset is in bytes and need not be aligned for a 16-bit
        // read.
        std::memcpy(&index, sourceIndices + fromByte + k * 2, 2);
        outIndices[k] = static_cast<uint16_t>(index + rebase);
    }
}
} // namespace

// Both buffers must hold at least what MeasureGeometry gives for the same draw items; if either is
// null, nothing is written.
void WriteGeometry(const std::vector<UIDrawItem>& drawItems, bool linear, TorvoEngine::UIVertex* vertices,
                   uint16_t* indices)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    uint32_t vc = 0;
    uint32_t ic = 0;
    // Remembers only the last mesh, so the saving comes from neighbouring items that share one.
    const SharedMeshData* read = nullptr;
    MeshChannels channels;
    NormalBasis basis;
    bool haveBasis = false;
    for (const UIDrawItem& d : drawItems)
    {
        if (!d.enabled)
            continue;
        if (d.meshData != nullptr)
        {
            if (d.meshData != read)
            {
                channels = ReadMeshChannels(*d.meshData);
                read = d.meshData;
            }
            // haveBasis is tested first because the basis is uninitialised until From has run
            // once.
            if (!haveBasis || !basis.MadeFrom(d.transform))
            {
                basis.From(d.transform);
                haveBasis = true;
            }
            WriteItem(d, channels, basis, linear, vertices, indices + ic, vc);
        }
        // Advances for items without mesh data too, since FormBatches counted them; otherwise
        // every later item would miss its sub-batch's base vertex.
        vc += d.vertexCount;
        ic += d.indexCount;
    }
}

// Expects the items in sorted order and replaces the batches, sub-batches, draw items and bounds
// in out. The property sheets are left alone.
void FormBatches(const UIRenderItem* sorted, int32_t count, const float canvasColor[4], bool linear,
                 UIBatchSet& out)
{
    out.batches.clear();
    out.subBatches.clear();
    // One draw item per sorted item, at the same position; entries of items that are not drawn
    // keep their default state. A negative count gives none.
    out.drawItems.assign(static_cast<size_t>(std::max(count, 0)), UIDrawItem());
    out.bounds = CanvasBounds();
    float roundedCanvasColor[4];
    RoundCanvasColor(canvasColor, roundedCanvasColor);
    // Running totals over all batches, never reset, which WriteGeometry repeats with its own two
    // counters.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    int32_t p = 0;
    while (p < count)
    {
        out.batches.push_back(UIBatch());
        UIBatch& batch = out.batches.back();
        if (sorted[p].nestedCanvas)
        {
            // A nested canvas is a batch by itself without sub-batches, and it separates the items
            // around it even if they share a material.
            batch.kind = kBatchNestedCanvas;
            ++p;
            continue;
        }
        batch.materialID = static_cast<uint32_t>(sorted[p].materialID);
        batch.firstSubBatch = static_cast<uint32_t>(out.subBatches.size());
        const int32_t material = sorted[p].materialID;
        uint32_t made = 0;
        while (p < count && !sorted[p].nestedCanvas && sorted[p].materialID == material)
        {
            const UIRenderItem& first = sorted[p];
            UISubBatch sub;
            FillProperties(first, sub.properties);
            sub.primitiveKind = 0;
            // Indices are 16 bits wide, so the byte offset is twice the index count so far.
            sub.firstIndexByte = indices * 2;
            sub.baseVertex = vertices;
            uint32_t sum = 0;
            int32_t q = p;
            for (; q < count; ++q)
            {
                const UIRenderItem& item = sorted[q];
                // Compared with the first item of the run rather than the previous one, so small
                // clip differences within the tolerance cannot add up along it. The first item is
                // exempt, which lets a nonflat element open a sub-batch.
                if (q != p && !CanShareBatch(first, item))
                    break;
                UIDrawItem& draw = out.drawItems[static_cast<size_t>(q)];
                // An invisible item does not end the run; it only adds no geometry.
                if (!item.visible)
                    continue;
                const uint32_t c = item.subMesh.vertexCount;
                if (c > kMaxSubBatchVertices)
                {
                    // No sub-batch can index it: left out rather than starting sub-batches without end.
                    if (!g_ReportedLargeItem.exchange(true))
                        ReportLogEntry("A UI element has more than 65535 vertices; it is not drawn.", __LINE__,
                                       kLogModeWarning);
                    continue;
                }
                // A full sub-batch ends here and this item opens the next one. With a limit of
                // 65535, 60000 vertices gathered and 6000 more would make 66000.
                if (sum + c > kMaxSubBatchVertices)
                    break;
                draw.meshData = item.meshData;
                draw.firstVertex = item.subMesh.firstVertex;
                draw.vertexCount = c;
                draw.firstIndexByte = item.subMesh.firstByte;
                draw.indexCount = item.subMesh.indexCount;
                draw.transform = item.transform;
                draw.vertexBase = sub.baseVertex;
                DrawColorFromRounded(roundedCanvasColor, item, linear, draw.color);
                draw.enabled = 1;
                vertices += c;
                indices += item.subMesh.indexCount;
                sum += c;
                out.bounds.Encapsulate(item.canvasBounds);
            }
            sub.vertexCount = vertices - sub.baseVertex;
            sub.indexCount = indices - sub.firstIndexByte / 2;
            out.subBatches.push_back(sub);
            ++made;
            // Always moves forward: the first item is either skipped or fits an empty sub-batch,
            // so q is at least p + 1 and the loop ends.
            p = q;
        }
        out.batches[out.batches.size() - 1].subBatchCount = made;
    }
}
} // namespace UI

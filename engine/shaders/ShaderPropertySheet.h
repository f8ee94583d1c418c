#pragma once
// A set of shader properties as the graphics device applies them: parallel arrays of names and
// descriptors grouped by kind (floats, vectors, matrices, textures, buffers), with the start of each
// kind's group. Properties added while the sheet is in use are queued and merged in one step.
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/math/Color.h"
#include "engine/shaders/FastPropertyName.h"

enum ShaderPropertyKind : uint32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector,
    kShaderPropMatrix,
    kShaderPropTexture,
    kShaderPropBuffer,
    kShaderPropKindCount
};

// Descriptor bits: byte offset of the value (0-19), array size (20-29, 0 meaning 1), a colour held
// linear while the colour space is linear (30), a texture's auxiliary companion value (31).
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropFlagColor = 0x40000000u,
    kShaderPropFlagAuxiliary = 0x80000000u,
    kShaderPropFlagMask = 0xC0000000u
};
constexpr uint32_t kShaderPropMaxOffset = 0xFFFFFu;

// Whether colour-flagged values are held in linear space (the shader host's colour space).
bool IsShaderColorSpaceLinear();

// The value of a texture property: the bound texture and its dimension, the dimension the property
// accepts (6 any), the built-in texture used while nothing is bound (-1 none), and the links to its
// "_ST", "_TexelSize" and "_HDR" vectors. Links count from the first vector, so adding floats keeps them.
struct ShaderTextureSlot
{
    uint32_t textureID;
    int32_t dimension;
    int32_t requiredDimension;
    int32_t defaultTextureName;
    int32_t scaleOffsetLink;
    int32_t texelSizeLink;
    int32_t hdrLink;
};
static_assert(sizeof(ShaderTextureSlot) == 28);
using ShaderSheetTextureValue = ShaderTextureSlot;
constexpr int32_t kShaderTextureDimensionAny = 6;

// A texture as a sheet binds it: its ID and dimension, texel size (1/w, 1/h, w, h) and HDR decode values.
struct ShaderTextureInfo
{
    uint32_t textureID;
    int32_t dimension;
    float texelSize[4];
    float hdrDecode[4];
};

// A sheet owns its arrays, except after ReadFlat of a word-aligned blob: it then reads the blob in place
// (neither copied nor freed; the blob must outlive that use) until a writer makes it own a copy first.
class ShaderPropertySheet
{
public:
    ShaderPropertySheet() = default;
    // A copy always owns its arrays, also when the source views a flat form.
    ShaderPropertySheet(const ShaderPropertySheet& other);
    ShaderPropertySheet(ShaderPropertySheet&& other) noexcept;
    ShaderPropertySheet& operator=(const ShaderPropertySheet& other);
    ShaderPropertySheet& operator=(ShaderPropertySheet&& other) noexcept;
    ~ShaderPropertySheet() = default;

    // Queues one property for the next merge; a kind outside the known ones is refused.
    bool QueueProperty(uint32_t kind, FastPropertyName name, uint32_t descriptor);
    // Merges the queued properties into the arrays by a stable counting sort on the kind: every
    // kind's properties keep their order, queued ones after those already merged; the queue empties.
    void MergeQueuedProperties();

    int32_t GetPropertyCount() const { return (int32_t)m_Count; }
    int32_t GetKindStart(uint32_t kind) const { return m_KindStart[kind]; }
    int32_t GetKindCount(uint32_t kind) const { return m_KindStart[kind + 1] - m_KindStart[kind]; }
    // The position of `name` among the properties of `kind`, or -1.
    [[gnu::always_inline]] int32_t FindProperty(uint32_t kind, FastPropertyName name) const;
    // Where the value of the float (or four-float vector) property of that name lies in the value
    // buffer: its descriptor's byte offset, or -1 when the sheet has no such property of that kind.
    int32_t FindFloatValueOffset(FastPropertyName name) const
    {
        return FindValueOffset(kShaderPropFloat, name);
    }
    int32_t FindVectorValueOffset(FastPropertyName name) const
    {
        return FindValueOffset(kShaderPropVector, name);
    }
    FastPropertyName GetName(int32_t i) const { return m_NameAt[i]; }
    uint32_t GetDescriptor(int32_t i) const { return m_DescriptorAt[i]; }
    size_t GetQueuedCount() const { return m_Queue.size(); }
    void Clear();

    // Values. A descriptor holds the byte offset of the value in the value buffer (bits 0 to 19) and the
    // array size (bits 20 to 29, 0 meaning 1). Each setter replaces the value of a property of that kind
    // and name, or adds the property (merged at once).
    // With kShaderPropFlagColor (or on a property already flagged so) the value is a gamma-space colour
    // value, held converted to linear while the colour space is linear.
    void SetFloat(FastPropertyName name, float value, uint32_t flags = 0);
    // With kShaderPropFlagColor (or on a property already flagged so) the value is a gamma-space colour:
    // x, y and z are held converted to linear while the colour space is linear (never w).
    void SetVector(FastPropertyName name, const float value[4], uint32_t flags = 0);
    // One component (0..3) of a vector; an absent vector is first added with `initial` (converted when
    // `flags` mark it a colour). The component is converted whenever the vector is a colour, w included.
    void SetVectorComponent(FastPropertyName name, int32_t component, const float initial[4], uint32_t flags,
                            float value);
    // An array of `count` vectors, floats or matrices (16 floats each); a count of 0 or less changes
    // nothing. An existing array keeps its length (a longer write is cut to it, with a warning); a new
    // one holds at most 1023 elements.
    void SetVectorArray(FastPropertyName name, const float* values, int32_t count);
    void SetFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetMatrixArray(FastPropertyName name, const float* values, int32_t count);
    void SetMatrix(FastPropertyName name, const float value[16]);
    // A texture value: texture ID, dimension and the name of its default texture (-1 keeps the slot's).
    // An absent texture is added bare (without companion vectors).
    void SetTexture(FastPropertyName name, uint32_t textureID, int32_t dimension,
                    int32_t defaultTextureName = -1);

    // The byte offset of the value of `name` among one kind's properties, or -1.
    int32_t FindFloatOffset(FastPropertyName name) const { return FindOffset(kShaderPropFloat, name); }
    int32_t FindVectorOffset(FastPropertyName name) const { return FindOffset(kShaderPropVector, name); }
    int32_t FindMatrixOffset(FastPropertyName name) const { return FindOffset(kShaderPropMatrix, name); }
    // Texture slots. The byte offset of the slot of `name`, or -1.
    int32_t FindTextureOffset(FastPropertyName name) const { return FindOffset(kShaderPropTexture, name); }
    // Adds a texture with a fresh slot and its three companions at their initial values; answers the
    // slot's offset (-1 when the sheet is full).
    int32_t AddTexture(FastPropertyName name, int32_t requiredDimension = kShaderTextureDimensionAny,
                       int32_t defaultTextureName = -1);
    // Finds the slot or adds a bare one, then binds the ID and dimension.
    void SetTextureID(FastPropertyName name, uint32_t textureID, int32_t dimension);
    // Find or add: binds the info's texture with its texel size and decode values; null or ID 0 binds
    // nothing with texel size (1, 1, 1, 1) and the default decode values.
    void SetTextureWithInfo(FastPropertyName name, const ShaderTextureInfo* info);
    // The same binding, then "_ST" from scale and offset.
    void SetTextureWithScaleOffset(FastPropertyName name, const ShaderTextureInfo* info, const float scale[2],
                                   const float offset[2]);
    void SetTexture2DByID(FastPropertyName name, uint32_t textureID, int32_t width, int32_t height,
                          float texelX, float texelY);
    // Overwrites the whole slot.
    void SetTextureSlot(FastPropertyName name, const ShaderTextureSlot& slot);
    // "_ST" with snapping: a scale within 1e-6 of (1, 1) becomes exactly that, an offset near (0, 0) too.
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value);
    // The "_ST" vector a scale-offset link names; (1, 1, 0, 0) for -1 or a link past the vectors.
    void GetTextureScaleOffset(int32_t link, float out[4]) const;
    // Copies a texture the source holds, with the companion vectors it has linked.
    void CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source);
    const ShaderTextureSlot* GetTextureSlot(int32_t byteOffset) const;

    // Hashes: the layout hash runs over the names then the descriptors (seed 0x9747b28c), the full hash
    // carries on over the value bytes. Both are 0 for an empty sheet; answers the full hash.
    uint32_t ComputeHashes();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The flat form the device command stream carries, little-endian without padding: the six kind
    // boundaries, n names, n descriptors, the value bytes, the full hash and the layout hash.
    size_t GetFlatSize() const;
    void WriteFlat(void* destination) const;
    // Replaces the sheet with a flat form: a word-aligned blob is read in place (the sheet's own arrays are
    // freed), any other is copied. A blob whose counts, boundaries or value offsets do not fit its size is
    // refused (false, with an error) and leaves the sheet empty.
    bool ReadFlat(const void* blob, size_t size);
    // Whether the sheet reads a flat form in place rather than arrays of its own.
    bool IsViewingFlatForm() const { return m_Viewing; }
    void SetBuffer(FastPropertyName name, uint32_t handle);
    // Reads by name: false (out unchanged) when the sheet has no such property. A colour-flagged vector
    // is answered back in gamma space.
    bool GetFloat(FastPropertyName name, float& out) const;
    bool GetVector(FastPropertyName name, float out[4]) const;
    bool HasProperty(FastPropertyName name) const;
    // The value of property i (its descriptor's offset); null for a descriptor outside the buffer.
    const void* GetValue(int32_t i) const;
    static uint32_t DescriptorOffset(uint32_t descriptor) { return descriptor & kShaderPropMaxOffset; }
    static bool IsColorDescriptor(uint32_t descriptor) { return (descriptor & kShaderPropFlagColor) != 0; }
    static int32_t DescriptorArraySize(uint32_t descriptor)
    {
        const int32_t n = (int32_t)((descriptor >> 20) & 0x3FFu);
        return n == 0 ? 1 : n;
    }

private:
    struct QueuedProperty
    {
        uint32_t kind;
        FastPropertyName name;
        uint32_t descriptor;
    };

    // The arrays the sheet owns. Writers change only these, after Own().
    std::vector<FastPropertyName> m_Names;
    std::vector<uint32_t> m_Descriptors;
    int32_t m_KindStart[kShaderPropKindCount + 1] = {};
    std::vector<QueuedProperty> m_Queue;
    std::vector<uint32_t> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    // What readers read: the owned arrays, or the flat form ReadFlat views.
    const FastPropertyName* m_NameAt = nullptr;
    const uint32_t* m_DescriptorAt = nullptr;
    const uint32_t* m_ValueAt = nullptr;
    size_t m_Count = 0;      // names and descriptors
    size_t m_ValueWords = 0; // 32-bit words of values
    bool m_Viewing = false;

    // The first of names [i, end) that is `name`, or -1: the scan of kinds the windows do not cover.
    int32_t ScanProperty(int32_t i, int32_t end, FastPropertyName name) const;
    // Points the readers at the owned arrays (after any change that may move them).
    void Sync();
    // A sheet viewing a flat form copies it into arrays of its own; nothing otherwise.
    void Own()
    {
        if (m_Viewing)
            OwnViewedArrays();
    }
    void OwnViewedArrays();

    int32_t FindValueOffset(uint32_t kind, FastPropertyName name) const
    {
        const int32_t i = FindProperty(kind, name);
        return i < 0 ? -1 : (int32_t)DescriptorOffset(m_DescriptorAt[i]);
    }
    void SetArray(uint32_t kind, size_t elementWords, FastPropertyName name, const float* values,
                  int32_t count);
    // Answers the property's position, or -1 when refused (its value would lie past the offset range).
    int32_t SetWords(uint32_t kind, FastPropertyName name, const uint32_t* words, size_t count,
                     uint32_t flags = 0, uint32_t arraySize = 0);
    int32_t FindOffset(uint32_t kind, FastPropertyName name) const
    {
        const int32_t i = FindProperty(kind, name);
        return i < 0 ? -1 : (int32_t)DescriptorOffset(m_DescriptorAt[i]);
    }
    // The slot at a byte offset, or null past the values; the writable one makes the sheet own its arrays.
    ShaderTextureSlot* SlotAt(int32_t byteOffset);
    const ShaderTextureSlot* SlotAt(int32_t byteOffset) const;
    int32_t FindOrAddTexture(FastPropertyName name);
    void BindSlot(int32_t byteOffset, FastPropertyName name, uint32_t textureID, int32_t dimension);
    // Writes one companion ("_ST" 0, "_TexelSize" 1, "_HDR" 2) of the slot, linking it first when needed.
    void WriteCompanion(int32_t byteOffset, FastPropertyName name, int32_t which, const float value[4]);
};

#if defined(__SSE2__)
namespace ShaderSheetScan
{
// Bit j set when names[j] is the key, for sixteen names.
inline uint32_t Match16(const FastPropertyName* names, __m128i key)
{
    const __m128i* at = reinterpret_cast<const __m128i*>(names);
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(at), key),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), key));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(at + 2), key),
                                         _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), key));
    return (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(low, high));
}
} // namespace ShaderSheetScan
#endif

// Inline: every value a draw reads is looked up through it.
[[gnu::always_inline]] inline int32_t ShaderPropertySheet::FindProperty(uint32_t kind,
                                                                        FastPropertyName name) const
{
    if (kind >= kShaderPropKindCount)
        return -1;
    static_assert(sizeof(FastPropertyName) == 4);
#if defined(__SSE2__)
    // Sixteen names a step: sheets hold tens of properties, and this lookup runs for every value a draw
    // reads. The last few names of the kind are matched as the sixteen that end it (dropping the bits of
    // names before i), so only kinds ending within the first sixteen names are scanned one by one.
    const int32_t end = m_KindStart[kind + 1];
    int32_t i = m_KindStart[kind];
    const FastPropertyName* names = m_NameAt;
    const __m128i key = _mm_set1_epi32(name.index);
    while (end - i >= 16)
    {
        const uint32_t match = ShaderSheetScan::Match16(names + i, key);
        if (match != 0)
        {
            const int32_t found = i + __builtin_ctz(match);
            if (found < 0) // never: positions count from 0
                __builtin_unreachable();
            return found;
        }
        i += 16;
    }
    if (i == end)
        return -1;
    if (end >= 16)
    {
        const uint32_t match =
            ShaderSheetScan::Match16(names + (end - 16), key) >> (uint32_t)(i - (end - 16));
        return match != 0 ? i + __builtin_ctz(match) : -1;
    }
    return ScanProperty(i, end, name);
#else
    return ScanProperty(m_KindStart[kind], m_KindStart[kind + 1], name);
#endif
}

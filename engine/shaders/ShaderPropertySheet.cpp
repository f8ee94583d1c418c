/*
 * Stores named shader values as names and 32-bit descriptors grouped by kind, plus one buffer of
 * value words that the descriptors address by byte offset. Setters overwrite a known name's words
 * in place, or append words and merge a new entry in at the end of its kind. A texture is a
 * 28-byte slot in the same buffer, linked to vectors for its scale and offset, texel size and HDR
 * decode. The sheet can be hashed, written as one flat blob and read back; it reads a word-aligned
 * blob in place until a write makes it copy the arrays.
 */
#include "engine/shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/TextureBinding.h"

namespace
{
// With a count of 0 `from` is never read, so it may be null. It must not point into `to`, since
// assign may overwrite or free what it is reading.
template <typename T> void AssignArray(std::vector<T>& to, const T* from, size_t count)
{
    if (count > 0)
        to.assign(from, from + count);
    else
        to.clear();
}
} // namespace

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other)
{
    *this = other;
}

ShaderPropertySheet::ShaderPropertySheet(ShaderPropertySheet&& other) noexcept
{
    *this = std::move(other);
}

// Reads through the other sheet's view pointers and not its vectors, so a copy of a sheet that
// views a blob owns its arrays. Queued entries come along unmerged.
ShaderPropertySheet& ShaderPropertySheet::operator=(const ShaderPropertySheet& other)
{
    if (this == &other)
        return *this;
    AssignArray(m_Names, other.m_NameAt, other.m_Count);
    AssignArray(m_Descriptors, other.m_DescriptorAt, other.m_Count);
    AssignArray(m_Values, other.m_ValueAt, other.m_ValueWords);
    m_Queue = other.m_Queue;
    std::memcpy(m_KindStart, other.m_KindStart, sizeof(m_KindStart));
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    Sync();
    return *this;
}

// Takes the vectors, or just the blob pointers when the other sheet is viewing; the blob must then
// outlive this sheet too. The other sheet ends up empty and usable.
ShaderPropertySheet& ShaderPropertySheet::operator=(ShaderPropertySheet&& other) noexcept
{
    if (this == &other)
        return *this;
    m_Names = std::move(other.m_Names);
    m_Descriptors = std::move(other.m_Descriptors);
    m_Values = std::move(other.m_Values);
    m_Queue = std::move(other.m_Queue);
    std::memcpy(m_KindStart, other.m_KindStart, sizeof(m_KindStart));
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    // Sync points at the vectors and clears m_Viewing, so it has to run before the viewing case
    // sets the pointers to the blob.
    Sync();
    if (other.m_Viewing)
    {
        // The same blob, viewed in place by this sheet now.
        m_NameAt = other.m_NameAt;
        m_DescriptorAt = other.m_DescriptorAt;
        m_ValueAt = other.m_ValueAt;
        m_Count = other.m_Count;
        m_ValueWords = other.m_ValueWords;
        m_Viewing = true;
    }
    other.Clear();
    return *this;
}

// Index of the first entry in [i, end) with this name, or -1. Names are compared 16, then 4, then
// one at a time, and no step reads past `end`. With i = 32 and a match mask of 0x20 the lowest set
// bit is 5, so the answer is 37.
int32_t ShaderPropertySheet::ScanProperty(int32_t i, int32_t end, FastPropertyName name) const
{
    const FastPropertyName* names = m_NameAt;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(name.index);
    for (; i + 16 <= end; i += 16)
    {
        const uint32_t mask = ShaderSheetScan::Match16(names + i, key);
        if (mask != 0)
            return i + __builtin_ctz(mask);
    }
    for (; i + 4 <= end; i += 4)
    {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, key)));
        if (mask != 0)
            return i + __builtin_ctz((unsigned)mask);
    }
#endif
    for (; i < end; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

// Makes the sheet read its own vectors. It must run after anything that may reallocate or resize
// them, since the readers go through these pointers.
void ShaderPropertySheet::Sync()
{
    m_NameAt = m_Names.data();
    m_DescriptorAt = m_Descriptors.data();
    m_ValueAt = m_Values.data();
    m_Count = m_Names.size();
    m_ValueWords = m_Values.size();
    m_Viewing = false;
}

// Copies a viewed blob into the sheet's vectors so that they can be written. The pointers must not
// already show these same vectors, as AssignArray would then copy a vector onto itself.
void ShaderPropertySheet::OwnViewedArrays()
{
    AssignArray(m_Names, m_NameAt, m_Count);
    AssignArray(m_Descriptors, m_DescriptorAt, m_Count);
    AssignArray(m_Values, m_ValueAt, m_ValueWords);
    Sync();
}

// The kind is checked here because MergeQueuedProperties uses it as an array index. No search is
// made for the name, so the caller must know that it is new to its kind, as SetWords does.
bool ShaderPropertySheet::QueueProperty(uint32_t kind, FastPropertyName name, uint32_t descriptor)
{
    if (kind >= kShaderPropKindCount)
    {
        TORVO_ERROR(Format("Unknown shader property kind %u", kind).c_str());
        return false;
    }
    m_Queue.push_back(QueuedProperty{kind, name, descriptor});
    return true;
}

// Folds the queue into the grouped arrays with a counting sort. New entries go to the end of their
// kind, which keeps texture links (positions within the vector kind) valid. Plain indices do
// change: with starts 0, 2, 3 and one queued entry of kind 0, that entry lands at index 2 and the
// one that was at 2 moves to 3.
void ShaderPropertySheet::MergeQueuedProperties()
{
    if (m_Queue.empty())
        return;
    Own();

    // Per-kind totals after the merge, then their running starts.
    int32_t count[kShaderPropKindCount];
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        count[k] = m_KindStart[k + 1] - m_KindStart[k];
    for (const QueuedProperty& q : m_Queue)
        ++count[q.kind];
    int32_t start[kShaderPropKindCount + 1];
    start[0] = 0;
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        start[k + 1] = start[k] + count[k];

    std::vector<FastPropertyName> names((size_t)start[kShaderPropKindCount]);
    std::vector<uint32_t> descriptors(names.size());
    int32_t next[kShaderPropKindCount];
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        next[k] = start[k];
    // Merged entries first (already grouped by kind), then the queue, each in order: a stable sort.
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
    {
        for (int32_t i = m_KindStart[k]; i < m_KindStart[k + 1]; ++i)
        {
            names[next[k]] = m_Names[i];
            descriptors[next[k]++] = m_Descriptors[i];
        }
    }
    for (const QueuedProperty& q : m_Queue)
    {
        names[next[q.kind]] = q.name;
        descriptors[next[q.kind]++] = q.descriptor;
    }

    m_Names.swap(names);
    m_Descriptors.swap(descriptors);
    for (uint32_t k = 0; k <= kShaderPropKindCount; ++k)
        m_KindStart[k] = start[k];
    m_Queue.clear();
    Sync();
}

// Writes `count` words as the value of a name and returns the entry's index, or -1 when the buffer
// is full. `arraySize` is the element count of an array, 0 for a plain value. Flags are added to
// those already there, never removed. The index holds only until the next new entry is merged, so
// callers that go on adding keep the byte offset instead. The hashes are not touched.
int32_t ShaderPropertySheet::SetWords(uint32_t kind, FastPropertyName name, const uint32_t* words,
                                      size_t count, uint32_t flags, uint32_t arraySize)
{
    Own();
    const int32_t found = FindProperty(kind, name);
    if (found >= 0)
    {
        const uint32_t descriptor = m_Descriptors[(size_t)found];
        const uint32_t offset = DescriptorOffset(descriptor) / 4;
        // The words the present value has room for. SetVector on a stored array of 3 vectors gives
        // 3 * 4 = 12, so its 4 words go over the first element and the array keeps its length.
        const size_t stored =
            (size_t)DescriptorArraySize(descriptor) * (count / std::max<uint32_t>(arraySize, 1));
        if (count <= stored && (size_t)offset + count <= m_Values.size())
        {
            if (count > 0)
                std::memcpy(&m_Values[offset], words, count * 4);
            m_Descriptors[(size_t)found] = descriptor | flags;
            return found;
        }
    }
    // New words go at the end of the buffer, also for a known name whose value was too short; its
    // old words stay behind unused. The offset must fit the descriptor's low 20 bits, which limits
    // how far the buffer can grow.
    const size_t byteOffset = m_Values.size() * 4;
    if (byteOffset > kShaderPropMaxOffset)
    {
        TORVO_WARNING(
            Format("Shader property sheet is full: property '%s' was not set", name.GetName()).c_str());
        return -1;
    }
    m_Values.insert(m_Values.end(), words, words + count);
    Sync();
    // Offset in the low 20 bits, array length in the next ten, then the flags. Three elements
    // starting at byte 40 without flags give 40 | 3 << 20 = 0x300028.
    const uint32_t descriptor = (uint32_t)byteOffset | ((arraySize & 0x3FFu) << 20) |
                                (found >= 0 ? (m_Descriptors[(size_t)found] & kShaderPropFlagMask) : 0) |
                                flags;
    if (found >= 0)
    {
        m_Descriptors[(size_t)found] = descriptor;
        return found;
    }
    QueueProperty(kind, name, descriptor);
    MergeQueuedProperties();
    return FindProperty(kind, name);
}

// A colour is converted from gamma to linear before it is stored when the colour space is linear.
// A property once flagged as a colour stays one: a later call with flags of 0 still converts.
// GetFloat converts back.
void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int32_t existing = FindProperty(kShaderPropFloat, name);
    const bool color =
        (flags & kShaderPropFlagColor) != 0 || (existing >= 0 && IsColorDescriptor(m_DescriptorAt[existing]));
    if (color && IsShaderColorSpaceLinear())
        value = GammaToLinearSpace(value);
    uint32_t word;
    std::memcpy(&word, &value, 4);
    SetWords(kShaderPropFloat, name, &word, 1, flags & kShaderPropFlagMask);
}

// Converts like SetFloat, but only the first three components; the fourth is stored as given.
void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4], uint32_t flags)
{
    const int32_t existing = FindProperty(kShaderPropVector, name);
    const bool color =
        (flags & kShaderPropFlagColor) != 0 || (existing >= 0 && IsColorDescriptor(m_DescriptorAt[existing]));
    float v[4] = {value[0], value[1], value[2], value[3]};
    if (color && IsShaderColorSpaceLinear())
        for (int i = 0; i < 3; ++i)
            v[i] = GammaToLinearSpace(v[i]);
    uint32_t words[4];
    std::memcpy(words, v, 16);
    SetWords(kShaderPropVector, name, words, 4, flags & kShaderPropFlagMask);
}

// Changes one component and leaves the other three. A missing vector is first created from
// `initial` with `flags`; for an existing one both are ignored.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int32_t component, const float initial[4],
                                             uint32_t flags, float value)
{
    if (component < 0 || component > 3)
        return;
    if (FindProperty(kShaderPropVector, name) < 0)
        SetVector(name, initial, flags);
    Own();
    const int32_t i = FindProperty(kShaderPropVector, name);
    // A vector that could not be added gets the buffer's size as its position, so the one range
    // test below catches both cases and no descriptor is read with index -1.
    const size_t at = i >= 0 ? DescriptorOffset(m_Descriptors[(size_t)i]) / 4 + (size_t)component : m_Values.size();
    if (at >= m_Values.size())
        return;
    if (IsColorDescriptor(m_Descriptors[(size_t)i]) && IsShaderColorSpaceLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(&m_Values[at], &value, 4);
}

void ShaderPropertySheet::SetVectorArray(FastPropertyName name, const float* values, int32_t count)
{
    SetArray(kShaderPropVector, 4, name, values, count);
}

void ShaderPropertySheet::SetFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    SetArray(kShaderPropFloat, 1, name, values, count);
}

void ShaderPropertySheet::SetMatrixArray(FastPropertyName name, const float* values, int32_t count)
{
    SetArray(kShaderPropMatrix, 16, name, values, count);
}

// Writes `count` elements of `elementWords` words, or zeros when `values` is null. Writing 5
// vectors over a stored length of 3 copies 3 of them, 12 words. A shorter write leaves the
// elements beyond it as they were.
void ShaderPropertySheet::SetArray(uint32_t kind, size_t elementWords, FastPropertyName name,
                                   const float* values, int32_t count)
{
    // An empty write adds nothing: a property without value bytes would be read past the values' end.
    if (count <= 0)
        return;
    Own();
    const int32_t found = FindProperty(kind, name);
    if (found >= 0)
    {
        // An array keeps its length and place: a longer write is cut to it (a plain value has length 0).
        const uint32_t descriptor = m_Descriptors[(size_t)found];
        const int32_t length = (int32_t)((descriptor >> 20) & 0x3FFu);
        if (length < count)
        {
            TORVO_WARNING(
                Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                       name.GetName(), count, length)
                    .c_str());
            count = length;
        }
        const size_t at = DescriptorOffset(descriptor) / 4;
        if (count == 0 || at + (size_t)count * elementWords > m_Values.size())
            return;
        if (values != nullptr)
            std::memcpy(&m_Values[at], values, (size_t)count * elementWords * 4);
        else
            std::fill_n(&m_Values[at], (size_t)count * elementWords, 0u);
        return;
    }
    // The length field has ten bits. Without the cut, 1024 would be stored as 0 and read back as a
    // plain value.
    if (count > 0x3FF)
    {
        TORVO_WARNING(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                             name.GetName(), count, 0x3FF)
                          .c_str());
        count = 0x3FF;
    }
    std::vector<uint32_t> words((size_t)count * elementWords, 0u);
    if (values != nullptr)
        std::memcpy(words.data(), values, words.size() * 4);
    SetWords(kind, name, words.data(), words.size(), 0, (uint32_t)count);
}

bool ShaderPropertySheet::GetFloat(FastPropertyName name, float& out) const
{
    const int32_t i = FindProperty(kShaderPropFloat, name);
    const void* value = i >= 0 ? GetValue(i) : nullptr;
    if (value == nullptr)
        return false;
    std::memcpy(&out, value, 4);
    if (IsColorDescriptor(m_DescriptorAt[i]) && IsShaderColorSpaceLinear())
        out = LinearToGammaSpace(out);
    return true;
}

bool ShaderPropertySheet::GetVector(FastPropertyName name, float out[4]) const
{
    const int32_t i = FindProperty(kShaderPropVector, name);
    const void* value = i >= 0 ? GetValue(i) : nullptr;
    // GetValue only makes sure of the first word; the other three are checked here before 16 bytes
    // are copied.
    if (value == nullptr || (size_t)DescriptorOffset(m_DescriptorAt[i]) / 4 + 4 > m_ValueWords)
        return false;
    std::memcpy(out, value, 16);
    if (IsColorDescriptor(m_DescriptorAt[i]) && IsShaderColorSpaceLinear())
        for (int c = 0; c < 3; ++c)
            out[c] = LinearToGammaSpace(out[c]);
    return true;
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        if (FindProperty(k, name) >= 0)
            return true;
    return false;
}

bool IsShaderColorSpaceLinear()
{
    Tintwork::ShaderHost* host = Tintwork::GetShaderHost();
    return host != nullptr && host->IsLinearColorSpace();
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const float value[16])
{
    uint32_t words[16];
    std::memcpy(words, value, 64);
    SetWords(kShaderPropMatrix, name, words, 16);
}

namespace
{
// The decode values of usage mode 0 in colour space 0: what a sheet holds while nothing is bound.
constexpr float kDefaultHDRDecode[4] = {1.0f, 0.01f, 0.0f, 0.0f};
constexpr float kUnitTexelSize[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kIdentityScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
// Indexed by the same 0, 1, 2 that SlotLink and WriteCompanion take as `which`; the three must
// stay in step.
constexpr const char* kCompanionSuffix[3] = {"_ST", "_TexelSize", "_HDR"};

int32_t& SlotLink(ShaderTextureSlot& slot, int32_t which)
{
    return which == 0 ? slot.scaleOffsetLink : which == 1 ? slot.texelSizeLink : slot.hdrLink;
}

// Makes a near-identity scale exactly 1 and a near-zero offset exactly 0, so that such transforms
// store the same bits and hash alike. Each pair changes only as a whole: scale (1.0000005, 2)
// keeps its x, since y is not near 1.
void SnapScaleOffset(float v[4])
{
    if (std::fabs(v[0] - 1.0f) <= 1e-6f && std::fabs(v[1] - 1.0f) <= 1e-6f)
        v[0] = v[1] = 1.0f;
    if (std::fabs(v[2]) <= 1e-6f && std::fabs(v[3]) <= 1e-6f)
        v[2] = v[3] = 0.0f;
}
} // namespace

// The writable slot at a byte offset, or null when its 7 words do not fit. A failed search's -1
// gives null too, so offsets can be passed straight in. A viewed blob is copied first, so writes
// do not reach it. The pointer lasts only until values are next appended, as that may move the
// buffer.
ShaderTextureSlot* ShaderPropertySheet::SlotAt(int32_t byteOffset)
{
    if (byteOffset < 0 || (size_t)byteOffset / 4 + 7 > m_ValueWords)
        return nullptr;
    Own();
    return reinterpret_cast<ShaderTextureSlot*>(&m_Values[(size_t)byteOffset / 4]);
}

// Reads in place and never copies a viewed blob.
const ShaderTextureSlot* ShaderPropertySheet::SlotAt(int32_t byteOffset) const
{
    if (byteOffset < 0 || (size_t)byteOffset / 4 + 7 > m_ValueWords)
        return nullptr;
    return reinterpret_cast<const ShaderTextureSlot*>(m_ValueAt + (size_t)byteOffset / 4);
}

const ShaderTextureSlot* ShaderPropertySheet::GetTextureSlot(int32_t byteOffset) const
{
    return SlotAt(byteOffset);
}

// Stores a slot and its three companion vectors and returns the slot's byte offset, which stays
// put while indices shift. In an empty sheet the slot takes bytes 0 to 27, and the `_ST`,
// `_TexelSize` and `_HDR` vectors start at 28, 44 and 60 with links 0, 1 and 2.
int32_t ShaderPropertySheet::AddTexture(FastPropertyName name, int32_t requiredDimension,
                                        int32_t defaultTextureName)
{
    const ShaderTextureSlot slot = {0, 0, requiredDimension, defaultTextureName, -1, -1, -1};
    uint32_t words[7];
    std::memcpy(words, &slot, sizeof(slot));
    const int32_t i = SetWords(kShaderPropTexture, name, words, 7);
    if (i < 0)
        return -1;
    const int32_t offset = (int32_t)DescriptorOffset(m_DescriptorAt[i]);
    WriteCompanion(offset, name, 0, kIdentityScaleOffset);
    WriteCompanion(offset, name, 1, kUnitTexelSize);
    WriteCompanion(offset, name, 2, kDefaultHDRDecode);
    return offset;
}

int32_t ShaderPropertySheet::FindOrAddTexture(FastPropertyName name)
{
    const int32_t offset = FindTextureOffset(name);
    return offset >= 0 ? offset : AddTexture(name);
}

// TextureBinding::Assign gets the slot's required dimension along with the new texture. Only the
// ID and dimension are copied back, so the slot's required dimension, default name and links stay
// as they are.
void ShaderPropertySheet::BindSlot(int32_t byteOffset, FastPropertyName name, uint32_t textureID,
                                   int32_t dimension)
{
    ShaderTextureSlot* slot = SlotAt(byteOffset);
    if (slot == nullptr)
        return;
    TextureBinding binding{slot->textureID, slot->dimension, slot->requiredDimension};
    TextureBinding::Assign(binding, textureID, dimension, name);
    slot->textureID = binding.textureID;
    slot->dimension = binding.textureDimension;
}

// Writes one of a slot's companion vectors, finding or creating it by name on the first write and
// using the stored link from then on. The value goes in without colour conversion. If the sheet is
// full the link stays unset, and a later call tries again.
void ShaderPropertySheet::WriteCompanion(int32_t byteOffset, FastPropertyName name, int32_t which,
                                         const float value[4])
{
    ShaderTextureSlot* slot = SlotAt(byteOffset);
    if (slot == nullptr)
        return;
    const int32_t vectorCount = GetKindCount(kShaderPropVector);
    int32_t link = SlotLink(*slot, which);
    // A link outside the vector kind counts as none. ReadFlat does not look at links, so the range
    // is tested before use.
    if (link < 0 || link >= vectorCount)
    {
        // For a texture `_MainTex` and `which` 0 this is `_MainTex_ST`. A vector already set under
        // that name is adopted, and its value is replaced below.
        const FastPropertyName companion((std::string(name.GetName()) + kCompanionSuffix[which]).c_str());
        int32_t i = FindProperty(kShaderPropVector, companion);
        if (i >= 0)
            m_Descriptors[(size_t)i] |= kShaderPropFlagAuxiliary;
        else
        {
            uint32_t words[4];
            std::memcpy(words, value, 16);
            i = SetWords(kShaderPropVector, companion, words, 4, kShaderPropFlagAuxiliary);
            if (i < 0)
                return;
        }
        // Kept relative to the start of the vectors, so it stays right when kinds stored before
        // them grow.
        link = i - m_KindStart[kShaderPropVector];
        // Adding the vector may have moved the value buffer.
        slot = SlotAt(byteOffset);
        SlotLink(*slot, which) = link;
    }
    const uint32_t at = DescriptorOffset(m_Descriptors[(size_t)(m_KindStart[kShaderPropVector] + link)]);
    if ((size_t)at / 4 + 4 <= m_Values.size())
        std::memcpy(&m_Values[at / 4], value, 16);
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, uint32_t textureID, int32_t dimension,
                                     int32_t defaultTextureName)
{
    SetTextureID(name, textureID, dimension);
    // Built-in names ("white", "bump", ...) have their top bits set and read negative: only -1 means none.
    if (defaultTextureName == kFastPropertyNameUninitialized)
        return;
    if (ShaderTextureSlot* slot = SlotAt(FindTextureOffset(name)))
        slot->defaultTextureName = defaultTextureName;
}

// Adds a bare slot for a new name: unlike AddTexture it makes no companion vectors and leaves the
// links at -1. A later setter that calls WriteCompanion fills them in.
void ShaderPropertySheet::SetTextureID(FastPropertyName name, uint32_t textureID, int32_t dimension)
{
    int32_t offset = FindTextureOffset(name);
    if (offset < 0)
    {
        const ShaderTextureSlot slot = {0, 0, kShaderTextureDimensionAny, -1, -1, -1, -1};
        uint32_t words[7];
        std::memcpy(words, &slot, sizeof(slot));
        const int32_t i = SetWords(kShaderPropTexture, name, words, 7);
        if (i < 0)
            return;
        offset = (int32_t)DescriptorOffset(m_DescriptorAt[i]);
    }
    BindSlot(offset, name, textureID, dimension);
}

// For null or ID 0 nothing is bound and the default texel size and decode values go back in, so
// none of the former texture's values remain. An existing scale and offset is left alone in both
// cases.
void ShaderPropertySheet::SetTextureWithInfo(FastPropertyName name, const ShaderTextureInfo* info)
{
    const int32_t offset = FindOrAddTexture(name);
    if (offset < 0)
        return;
    if (info != nullptr && info->textureID != 0)
    {
        BindSlot(offset, name, info->textureID, info->dimension);
        WriteCompanion(offset, name, 1, info->texelSize);
        WriteCompanion(offset, name, 2, info->hdrDecode);
        return;
    }
    BindSlot(offset, name, 0, 0);
    WriteCompanion(offset, name, 1, kUnitTexelSize);
    WriteCompanion(offset, name, 2, kDefaultHDRDecode);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const ShaderTextureInfo* info,
                                                    const float scale[2], const float offset[2])
{
    SetTextureWithInfo(name, info);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTexture2DByID(FastPropertyName name, uint32_t textureID, int32_t width,
                                           int32_t height, float texelX, float texelY)
{
    const int32_t offset = FindOrAddTexture(name);
    if (offset < 0)
        return;
    if (textureID != 0)
    {
        BindSlot(offset, name, textureID, 2);
        const float texel[4] = {texelX, texelY, (float)width, (float)height};
        WriteCompanion(offset, name, 1, texel);
    }
    else
    {
        BindSlot(offset, name, 0, 0);
        WriteCompanion(offset, name, 1, kUnitTexelSize);
    }
    WriteCompanion(offset, name, 2, kDefaultHDRDecode);
}

// Replaces the whole slot, links included. Links are positions among this sheet's own vectors, or
// -1, so a slot from another sheet has to go through CopyTextureFrom instead.
void ShaderPropertySheet::SetTextureSlot(FastPropertyName name, const ShaderTextureSlot& slot)
{
    if (ShaderTextureSlot* s = SlotAt(FindOrAddTexture(name)))
        *s = slot;
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const float scale[2],
                                                const float offset[2])
{
    const int32_t at = FindOrAddTexture(name);
    if (at < 0)
        return;
    float v[4] = {scale[0], scale[1], offset[0], offset[1]};
    SnapScaleOffset(v);
    WriteCompanion(at, name, 0, v);
}

// Reads the current vector, changes one component and writes all four back, since snapping looks
// at pairs. Components 0 and 1 are the scale, 2 and 3 the offset. Setting y to 1 while x is within
// 1e-6 of 1 makes both exactly 1.
void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component,
                                                         float value)
{
    const int32_t at = FindOrAddTexture(name);
    const ShaderTextureSlot* slot = SlotAt(at);
    if (slot == nullptr || component < 0 || component > 3)
        return;
    float v[4];
    GetTextureScaleOffset(slot->scaleOffsetLink, v);
    if (slot->scaleOffsetLink < 0)
    {
        // A bare slot: the vector may exist by name without a link yet.
        const FastPropertyName st((std::string(name.GetName()) + "_ST").c_str());
        const int32_t i = FindProperty(kShaderPropVector, st);
        if (const void* p = i >= 0 ? GetValue(i) : nullptr)
            std::memcpy(v, p, 16);
    }
    v[component] = value;
    SnapScaleOffset(v);
    WriteCompanion(at, name, 0, v);
}

void ShaderPropertySheet::GetTextureScaleOffset(int32_t link, float out[4]) const
{
    std::memcpy(out, kIdentityScaleOffset, 16);
    if (link < 0 || link >= GetKindCount(kShaderPropVector))
        return;
    if (const void* p = GetValue(m_KindStart[kShaderPropVector] + link))
        std::memcpy(out, p, 16);
}

// Copies a texture and the vectors linked to it; if the source lacks the texture nothing changes.
// The vectors are found through the source's links but written here by name.
void ShaderPropertySheet::CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    const ShaderTextureSlot* from = source.GetTextureSlot(source.FindTextureOffset(name));
    if (from == nullptr)
        return;
    const ShaderTextureSlot copied = *from;
    const int32_t at = FindOrAddTexture(name);
    ShaderTextureSlot* to = SlotAt(at);
    if (to == nullptr)
        return;
    to->textureID = copied.textureID;
    to->dimension = copied.dimension;
    to->requiredDimension = copied.requiredDimension;
    to->defaultTextureName = copied.defaultTextureName;
    // The source's links count among the source's vectors and mean nothing here. With -1, the next
    // WriteCompanion finds the copied vectors by name and links them.
    to->scaleOffsetLink = to->texelSizeLink = to->hdrLink = -1;
    const int32_t links[3] = {copied.scaleOffsetLink, copied.texelSizeLink, copied.hdrLink};
    for (int32_t link : links)
    {
        if (link < 0 || link >= source.GetKindCount(kShaderPropVector))
            continue;
        const int32_t si = source.GetKindStart(kShaderPropVector) + link;
        const void* value = source.GetValue(si);
        if (value == nullptr)
            continue;
        const uint32_t flags = source.GetDescriptor(si) & kShaderPropFlagMask;
        float v[4];
        std::memcpy(v, value, 16);
        // Stored as held: the colour flag goes on afterwards so no conversion happens on the way.
        SetVector(source.GetName(si), v, 0);
        const int32_t di = FindProperty(kShaderPropVector, source.GetName(si));
        if (di >= 0)
            m_Descriptors[(size_t)di] |= flags;
    }
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle)
{
    SetWords(kShaderPropBuffer, name, &handle, 1);
}

// The first word of an entry's value, or null for a bad index or an offset past the words. The
// rest of the value is not checked. The pointer goes stale when the buffer moves or the viewed
// blob is freed.
const void* ShaderPropertySheet::GetValue(int32_t i) const
{
    if (i < 0 || (size_t)i >= m_Count)
        return nullptr;
    const uint32_t offset = DescriptorOffset(m_DescriptorAt[i]) / 4;
    return offset < m_ValueWords ? m_ValueAt + offset : nullptr;
}

void ShaderPropertySheet::Clear()
{
    m_Values.clear();
    m_Names.clear();
    m_Descriptors.clear();
    m_Queue.clear();
    for (int32_t& s : m_KindStart)
        s = 0;
    m_Hash = m_LayoutHash = 0;
    Sync();
}

namespace
{
constexpr uint32_t kSheetHashSeed = 0x9747b28cu;
// Six kind boundaries of 4 bytes each, 24 bytes in all; ReadFlat counts on this number when it
// loads 16 and then 8 bytes.
constexpr size_t kFlatHeaderSize = 4 * (kShaderPropKindCount + 1);
// SlotAt, the seven-word copies and the 28-byte element of DescriptorsFit rely on this size.
static_assert(sizeof(ShaderTextureSlot) == 28);

// Whether every descriptor of [begin, end) is word-aligned and its value ends within `limit` value bytes.
// An element holds 1 << Shift bytes, or with Shift 0 the 28 of a texture slot; an array of length 0
// holds one element. The checks do not stop at the first bad descriptor. An end fits 31 bits (offset
// below 2^20, at most 1023 elements of at most 64 bytes).
template <int Shift>
bool DescriptorsFit(const uint8_t* descriptors, int32_t begin, int32_t end, int32_t limit)
{
    constexpr int32_t element = Shift > 0 ? 1 << Shift : 28;
    int32_t i = begin;
    uint32_t bad = 0;
#if defined(__SSE2__)
    if (end - begin >= 4)
    {
        const __m128i limits = _mm_set1_epi32(limit);
        const __m128i limitsOfOne = _mm_set1_epi32(limit - element);
        const __m128i offsetMask = _mm_set1_epi32((int32_t)kShaderPropMaxOffset);
        auto check = [&](const uint8_t* at, __m128i& badLanes, __m128i& odd)
        {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i offset = _mm_and_si128(d, offsetMask);
            __m128i bytes;
            // Length times element size without a multiply: the length starts at bit 20, so
            // shifting right by 20 - Shift leaves it already scaled. For Shift 4 and length 3 that
            // is 3 << 20 >> 16 = 48. For slots, length 3 gives 96 - 12 = 84.
            if constexpr (Shift > 0)
                bytes = _mm_and_si128(_mm_srli_epi32(d, 20 - Shift), _mm_set1_epi32(0x3FF << Shift));
            else // 28 = 32 - 4
                bytes = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(d, 15), _mm_set1_epi32(0x3FF << 5)),
                                      _mm_and_si128(_mm_srli_epi32(d, 18), _mm_set1_epi32(0x3FF << 2)));
            // A length of 0 makes `bytes` 0, so the second compare makes sure that one element
            // fits. With 16-byte elements and a limit of 64, offset 48 with length 0 passes and 52
            // fails; 48 with length 2 ends at 80 and fails the first compare.
            badLanes =
                _mm_or_si128(badLanes, _mm_or_si128(_mm_cmpgt_epi32(_mm_add_epi32(offset, bytes), limits),
                                                    _mm_cmpgt_epi32(offset, limitsOfOne)));
            odd = _mm_or_si128(odd, d);
        };
        __m128i bad0 = _mm_setzero_si128(), bad1 = _mm_setzero_si128();
        __m128i odd0 = _mm_setzero_si128(), odd1 = _mm_setzero_si128();
        for (; i + 8 <= end; i += 8)
        {
            check(descriptors + 4 * (size_t)i, bad0, odd0);
            check(descriptors + 4 * (size_t)i + 16, bad1, odd1);
        }
        // Eleven descriptors run as one round of 8, none here, and then the last four, 7 to 10. As
        // the kind has at least four, end - 4 does not go before `begin`.
        for (; i + 4 <= end; i += 4)
            check(descriptors + 4 * (size_t)i, bad0, odd0);
        // The last few again as the four that end the kind: checking a descriptor twice changes nothing.
        if (i < end)
            check(descriptors + 4 * (size_t)(end - 4), bad1, odd1);
        i = end;
        const __m128i any = _mm_or_si128(_mm_or_si128(bad0, bad1),
                                         _mm_and_si128(_mm_or_si128(odd0, odd1), _mm_set1_epi32(3)));
        bad = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) ^ 0xFFFFu;
    }
#endif
    for (; i < end; ++i)
    {
        uint32_t d;
        std::memcpy(&d, descriptors + 4 * (size_t)i, 4);
        const uint32_t valueEnd = ShaderPropertySheet::DescriptorOffset(d) +
                                  (uint32_t)element * (uint32_t)ShaderPropertySheet::DescriptorArraySize(d);
        bad |= (uint32_t)(valueEnd > (uint32_t)limit) | (d & 3u);
    }
    return bad == 0;
}

#if defined(__x86_64__)
// Eight descriptors at `at` into the bad lanes (value past the end) and the or of their bits (alignment).
template <int Shift>
__attribute__((target("avx2"), always_inline)) inline void
CheckEightDescriptors(const uint8_t* at, __m256i limits, __m256i limitsOfOne, __m256i& bad, __m256i& odd)
{
    // Same arithmetic as `check` in DescriptorsFit, on eight lanes; a change to one must be made
    // in both.
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i offset = _mm256_and_si256(d, _mm256_set1_epi32((int32_t)kShaderPropMaxOffset));
    __m256i bytes;
    if constexpr (Shift > 0)
        bytes = _mm256_and_si256(_mm256_srli_epi32(d, 20 - Shift), _mm256_set1_epi32(0x3FF << Shift));
    else // 28 = 32 - 4
        bytes = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(d, 15), _mm256_set1_epi32(0x3FF << 5)),
                                 _mm256_and_si256(_mm256_srli_epi32(d, 18), _mm256_set1_epi32(0x3FF << 2)));
    bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(offset, bytes), limits),
                                               _mm256_cmpgt_epi32(offset, limitsOfOne)));
    odd = _mm256_or_si256(odd, d);
}

// DescriptorsFit eight at a time, on processors with AVX2.
template <int Shift>
__attribute__((target("avx2"), always_inline)) inline bool
DescriptorsFitAvx2(const uint8_t* descriptors, int32_t begin, int32_t end, int32_t limit)
{
    // True here means not checked, not that they fit: AllDescriptorsFit must pass such a kind to
    // DescriptorsFit. Eight are also needed for `end - 8` below to stay inside the kind.
    if (end - begin < 8) // checked four at a time outside the AVX code
        return true;
    constexpr int32_t element = Shift > 0 ? 1 << Shift : 28;
    const __m256i limits = _mm256_set1_epi32(limit);
    const __m256i limitsOfOne = _mm256_set1_epi32(limit - element);
    __m256i bad = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
    int32_t i = begin;
    for (; i + 8 <= end; i += 8)
        CheckEightDescriptors<Shift>(descriptors + 4 * (size_t)i, limits, limitsOfOne, bad, odd);
    if (i < end) // the last few again as the eight that end the kind
        CheckEightDescriptors<Shift>(descriptors + 4 * (size_t)(end - 8), limits, limitsOfOne, bad, odd);
    const __m256i any = _mm256_or_si256(bad, _mm256_and_si256(odd, _mm256_set1_epi32(3)));
    return _mm256_testz_si256(any, any) != 0;
}

bool HasAvx2()
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The template argument is the shift for each kind's element size: 2 for 4 bytes, 4 for 16, 6 for
// 64, and 0 for the 28-byte slot. Call it only when HasAvx2 is true.
__attribute__((target("avx2"))) bool AllDescriptorsFitAvx2(const uint8_t* descriptors, const int32_t* start,
                                                           int32_t limit)
{
    // Every kind is checked (no early exit), so the answers combine as integers.
    const int floats =
        DescriptorsFitAvx2<2>(descriptors, start[kShaderPropFloat], start[kShaderPropFloat + 1], limit);
    const int vectors =
        DescriptorsFitAvx2<4>(descriptors, start[kShaderPropVector], start[kShaderPropVector + 1], limit);
    const int matrices =
        DescriptorsFitAvx2<6>(descriptors, start[kShaderPropMatrix], start[kShaderPropMatrix + 1], limit);
    const int textures =
        DescriptorsFitAvx2<0>(descriptors, start[kShaderPropTexture], start[kShaderPropTexture + 1], limit);
    const int buffers =
        DescriptorsFitAvx2<2>(descriptors, start[kShaderPropBuffer], start[kShaderPropBuffer + 1], limit);
    return (floats & vectors & matrices & textures & buffers) != 0;
}
#endif

// Whether the descriptors of every kind fit the value bytes (see DescriptorsFit).
bool AllDescriptorsFit(const uint8_t* descriptors, const int32_t* start, int32_t limit)
{
#if defined(__x86_64__)
    if (HasAvx2())
    {
        // Kinds of eight or more descriptors there, the others here: legacy SSE code run inside the AVX
        // code would pay for the switch between them.
        bool fit = AllDescriptorsFitAvx2(descriptors, start, limit);
        // The 8 in these tests must equal the one in DescriptorsFitAvx2. With a lower number here,
        // some kinds would go unchecked.
        if (start[kShaderPropFloat + 1] - start[kShaderPropFloat] < 8)
            fit &=
                DescriptorsFit<2>(descriptors, start[kShaderPropFloat], start[kShaderPropFloat + 1], limit);
        if (start[kShaderPropVector + 1] - start[kShaderPropVector] < 8)
            fit &=
                DescriptorsFit<4>(descriptors, start[kShaderPropVector], start[kShaderPropVector + 1], limit);
        if (start[kShaderPropMatrix + 1] - start[kShaderPropMatrix] < 8)
            fit &=
                DescriptorsFit<6>(descriptors, start[kShaderPropMatrix], start[kShaderPropMatrix + 1], limit);
        if (start[kShaderPropTexture + 1] - start[kShaderPropTexture] < 8)
            fit &= DescriptorsFit<0>(descriptors, start[kShaderPropTexture], start[kShaderPropTexture + 1],
                                     limit);
        if (start[kShaderPropBuffer + 1] - start[kShaderPropBuffer] < 8)
            fit &=
                DescriptorsFit<2>(descriptors, start[kShaderPropBuffer], start[kShaderPropBuffer + 1], limit);
        return fit;
    }
#endif
    // Every kind is checked (no early exit), so the answers combine as integers.
    const int floats =
        DescriptorsFit<2>(descriptors, start[kShaderPropFloat], start[kShaderPropFloat + 1], limit);
    const int vectors =
        DescriptorsFit<4>(descriptors, start[kShaderPropVector], start[kShaderPropVector + 1], limit);
    const int matrices =
        DescriptorsFit<6>(descriptors, start[kShaderPropMatrix], start[kShaderPropMatrix + 1], limit);
    const int textures =
        DescriptorsFit<0>(descriptors, start[kShaderPropTexture], start[kShaderPropTexture + 1], limit);
    const int buffers =
        DescriptorsFit<2>(descriptors, start[kShaderPropBuffer], start[kShaderPropBuffer + 1], limit);
    return (floats & vectors & matrices & textures & buffers) != 0;
}
} // namespace

// Hashes names, then descriptors, then values, each seeded with the result before. m_LayoutHash is
// taken ahead of the values, so sheets with the same names and descriptors share it whatever they
// hold. An empty sheet gives 0. The setters do not call this, so run it after changes and before
// WriteFlat if the written hashes are to match.
uint32_t ShaderPropertySheet::ComputeHashes()
{
    m_Hash = m_LayoutHash = 0;
    if (m_Count == 0)
        return 0;
    static_assert(sizeof(FastPropertyName) == 4);
    uint32_t h = MurmurHash2A(m_NameAt, m_Count * 4, kSheetHashSeed);
    m_LayoutHash = MurmurHash2A(m_DescriptorAt, m_Count * 4, h);
    m_Hash = MurmurHash2A(m_ValueAt, m_ValueWords * 4, m_LayoutHash);
    return m_Hash;
}

// Boundaries, 8 bytes per entry for name and descriptor, the values, then 8 bytes for the two
// hashes. One vector takes 24 + 8 + 16 + 8 = 56. Queued entries do not count until merged.
size_t ShaderPropertySheet::GetFlatSize() const
{
    return kFlatHeaderSize + 8 * m_Count + 4 * m_ValueWords + 8;
}

// Writes exactly GetFlatSize bytes, which the destination must have room for. Any alignment will
// do here, but ReadFlat reads in place only from a word boundary.
void ShaderPropertySheet::WriteFlat(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t n = m_Count;
    std::memcpy(out, m_KindStart, kFlatHeaderSize);
    out += kFlatHeaderSize;
    if (n > 0)
    {
        std::memcpy(out, m_NameAt, 4 * n);
        std::memcpy(out + 4 * n, m_DescriptorAt, 4 * n);
    }
    out += 8 * n;
    if (m_ValueWords > 0)
        std::memcpy(out, m_ValueAt, 4 * m_ValueWords);
    out += 4 * m_ValueWords;
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Loads a blob laid out by WriteFlat. A refused blob leaves the sheet empty, not as it was before.
// A word-aligned one is viewed, not copied: it must stay alive and in place until the sheet is
// written, cleared or given other contents.
bool ShaderPropertySheet::ReadFlat(const void* blob, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(blob);
    auto refuse = [this]()
    {
        Clear();
        TORVO_ERROR("Shader property sheet: the flat form does not fit its size");
        return false;
    };
    if (in == nullptr || size < kFlatHeaderSize + 8)
        return refuse();
    // The boundaries are read as the 16 and 8 bytes WriteFlat stores them and kept in registers: word loads
    // of bytes just stored in wider pieces cannot be forwarded from the stores and wait for them.
    uint64_t head[2], tail;
    std::memcpy(head, in, 16);
    std::memcpy(&tail, in + 16, 8);
    const int32_t start[kShaderPropKindCount + 1] = {
        (int32_t)(uint32_t)head[0], (int32_t)(uint32_t)(head[0] >> 32),
        (int32_t)(uint32_t)head[1], (int32_t)(uint32_t)(head[1] >> 32),
        (int32_t)(uint32_t)tail,    (int32_t)(uint32_t)(tail >> 32)};
    const int32_t n = start[kShaderPropKindCount];
    // The product is taken in 64 bits so that a large count cannot wrap round, and the subtraction
    // cannot go below zero because `size` was tested first.
    if (start[0] != 0 || n < 0 || (uint64_t)n * 8 > size - kFlatHeaderSize - 8)
        return refuse();
    // With start[0] at 0 and the last boundary equal to n, rising order puts every kind inside the
    // n entries, so AllDescriptorsFit reads no descriptor beyond them.
    if ((start[1] < start[0]) | (start[2] < start[1]) | (start[3] < start[2]) | (start[4] < start[3]) |
        (start[5] < start[4]))
        return refuse();
    // What the header, entries and hashes leave over is values: 56 bytes with one entry leave 56 -
    // 24 - 8 - 8 = 16, or four words.
    const size_t valueBytes = size - kFlatHeaderSize - 8 - 8 * (size_t)n;
    if (valueBytes % 4 != 0)
        return refuse();
    const uint8_t* names = in + kFlatHeaderSize;
    const uint8_t* descriptors = names + 4 * (size_t)n;
    // Every value must lie inside the value bytes, as the readers take it on trust: any misaligned offset or
    // end past the values refuses the whole blob.
    const int32_t limit = valueBytes > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)valueBytes;
    const bool fit = AllDescriptorsFit(descriptors, start, limit);
    if (!fit)
        return refuse();
    // Entries queued before the load belong to the old contents and must not be merged into the
    // new.
    m_Queue.clear();
    if ((reinterpret_cast<uintptr_t>(in) & 3u) == 0)
    {
        // Word-aligned: the sheet reads the blob in place (texture slots and values are read as words),
        // and frees the arrays it owned (a sheet that views a blob owns none).
        if (!m_Viewing)
        {
            std::vector<FastPropertyName>().swap(m_Names);
            std::vector<uint32_t>().swap(m_Descriptors);
            std::vector<uint32_t>().swap(m_Values);
        }
        m_NameAt = reinterpret_cast<const FastPropertyName*>(names);
        m_DescriptorAt = reinterpret_cast<const uint32_t*>(descriptors);
        m_ValueAt = reinterpret_cast<const uint32_t*>(descriptors + 4 * (size_t)n);
        m_Count = (size_t)n;
        m_ValueWords = valueBytes / 4;
        m_Viewing = true;
    }
    else
    {
        // Off a word boundary the words cannot be read in place: the sheet copies them into its own
        // arrays, overwriting arrays of the same sizes as before in place.
        m_Names.resize((size_t)n);
        m_Descriptors.resize((size_t)n);
        m_Values.resize(valueBytes / 4);
        if (n > 0)
        {
            std::memcpy(static_cast<void*>(m_Names.data()), names, 4 * (size_t)n);
            std::memcpy(m_Descriptors.data(), descriptors, 4 * (size_t)n);
        }
        if (valueBytes > 0)
            std::memcpy(m_Values.data(), descriptors + 4 * (size_t)n, valueBytes);
        Sync();
    }
    std::memcpy(m_KindStart, head, 16);
    std::memcpy(m_KindStart + 4, &tail, 8);
    // Both hashes are taken from the blob as they stand, not computed again.
    std::memcpy(&m_Hash, in + size - 8, 4);
    std::memcpy(&m_LayoutHash, in + size - 4, 4);
    return true;
}

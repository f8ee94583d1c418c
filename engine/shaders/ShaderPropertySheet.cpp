#include "engine/shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/shaders/ShaderHost.h"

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

void ShaderPropertySheet::MergeQueuedProperties()
{
    if (m_Queue.empty())
        return;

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
}

int32_t ShaderPropertySheet::SetWords(uint32_t kind, FastPropertyName name, const uint32_t* words,
                                      size_t count, uint32_t flags, uint32_t arraySize)
{
    const int32_t found = FindProperty(kind, name);
    if (found >= 0)
    {
        const uint32_t descriptor = m_Descriptors[(size_t)found];
        const uint32_t offset = DescriptorOffset(descriptor) / 4;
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
    const size_t byteOffset = m_Values.size() * 4;
    if (byteOffset > kShaderPropMaxOffset)
    {
        TORVO_WARNING(
            Format("Shader property sheet is full: property '%s' was not set", name.GetName()).c_str());
        return -1;
    }
    m_Values.insert(m_Values.end(), words, words + count);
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

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    SetWords(kShaderPropFloat, name, &word, 1);
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4], uint32_t flags)
{
    const int32_t existing = FindProperty(kShaderPropVector, name);
    const bool color = (flags & kShaderPropFlagColor) != 0 ||
                       (existing >= 0 && IsColorDescriptor(m_Descriptors[(size_t)existing]));
    float v[4] = {value[0], value[1], value[2], value[3]};
    if (color && IsShaderColorSpaceLinear())
        for (int i = 0; i < 3; ++i)
            v[i] = GammaToLinearSpace(v[i]);
    uint32_t words[4];
    std::memcpy(words, v, 16);
    SetWords(kShaderPropVector, name, words, 4, flags & kShaderPropFlagMask);
}

void ShaderPropertySheet::SetVectorArray(FastPropertyName name, const float* values, int32_t count)
{
    if (count < 0)
        count = 0;
    const int32_t found = FindProperty(kShaderPropVector, name);
    if (found >= 0)
    {
        // An array keeps its length and place: a longer write is cut to it (a plain vector has length 0).
        const uint32_t descriptor = m_Descriptors[(size_t)found];
        const int32_t length = (int32_t)((descriptor >> 20) & 0x3FFu);
        if (length < count)
        {
            TORVO_WARNING(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                                 name.GetName(), count, length)
                              .c_str());
            count = length;
        }
        const size_t at = DescriptorOffset(descriptor) / 4;
        if (count == 0 || at + (size_t)count * 4 > m_Values.size())
            return;
        if (values != nullptr)
            std::memcpy(&m_Values[at], values, (size_t)count * 16);
        else
            std::fill_n(&m_Values[at], (size_t)count * 4, 0u);
        return;
    }
    if (count > 0x3FF)
    {
        TORVO_WARNING(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(),
                             count, 0x3FF)
                          .c_str());
        count = 0x3FF;
    }
    std::vector<uint32_t> words((size_t)count * 4, 0u);
    if (count > 0 && values != nullptr)
        std::memcpy(words.data(), values, words.size() * 4);
    SetWords(kShaderPropVector, name, words.data(), words.size(), 0, (uint32_t)count);
}

bool ShaderPropertySheet::GetFloat(FastPropertyName name, float& out) const
{
    const int32_t i = FindProperty(kShaderPropFloat, name);
    const void* value = i >= 0 ? GetValue(i) : nullptr;
    if (value == nullptr)
        return false;
    std::memcpy(&out, value, 4);
    if (IsColorDescriptor(m_Descriptors[(size_t)i]) && IsShaderColorSpaceLinear())
        out = LinearToGammaSpace(out);
    return true;
}

bool ShaderPropertySheet::GetVector(FastPropertyName name, float out[4]) const
{
    const int32_t i = FindProperty(kShaderPropVector, name);
    const void* value = i >= 0 ? GetValue(i) : nullptr;
    if (value == nullptr || (size_t)DescriptorOffset(m_Descriptors[(size_t)i]) / 4 + 4 > m_Values.size())
        return false;
    std::memcpy(out, value, 16);
    if (IsColorDescriptor(m_Descriptors[(size_t)i]) && IsShaderColorSpaceLinear())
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

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    return std::pow(value, 0.45454547f);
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
constexpr const char* kCompanionSuffix[3] = {"_ST", "_TexelSize", "_HDR"};

const char* TextureDimensionName(int32_t dimension)
{
    static const char* const names[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < 6 ? names[dimension] : "any";
}

int32_t& SlotLink(ShaderTextureSlot& slot, int32_t which)
{
    return which == 0 ? slot.scaleOffsetLink : which == 1 ? slot.texelSizeLink : slot.hdrLink;
}

void SnapScaleOffset(float v[4])
{
    if (std::fabs(v[0] - 1.0f) <= 1e-6f && std::fabs(v[1] - 1.0f) <= 1e-6f)
        v[0] = v[1] = 1.0f;
    if (std::fabs(v[2]) <= 1e-6f && std::fabs(v[3]) <= 1e-6f)
        v[2] = v[3] = 0.0f;
}
} // namespace

ShaderTextureSlot* ShaderPropertySheet::SlotAt(int32_t byteOffset)
{
    if (byteOffset < 0 || (size_t)byteOffset / 4 + 7 > m_Values.size())
        return nullptr;
    return reinterpret_cast<ShaderTextureSlot*>(&m_Values[(size_t)byteOffset / 4]);
}

const ShaderTextureSlot* ShaderPropertySheet::GetTextureSlot(int32_t byteOffset) const
{
    return const_cast<ShaderPropertySheet*>(this)->SlotAt(byteOffset);
}

int32_t ShaderPropertySheet::AddTexture(FastPropertyName name, int32_t requiredDimension, int32_t defaultTextureName)
{
    const ShaderTextureSlot slot = {0, 0, requiredDimension, defaultTextureName, -1, -1, -1};
    uint32_t words[7];
    std::memcpy(words, &slot, sizeof(slot));
    const int32_t i = SetWords(kShaderPropTexture, name, words, 7);
    if (i < 0)
        return -1;
    const int32_t offset = (int32_t)DescriptorOffset(m_Descriptors[(size_t)i]);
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

void ShaderPropertySheet::BindSlot(int32_t byteOffset, FastPropertyName name, uint32_t textureID, int32_t dimension)
{
    ShaderTextureSlot* slot = SlotAt(byteOffset);
    if (slot == nullptr)
        return;
    slot->textureID = textureID;
    slot->dimension = dimension;
    if (textureID == 0 && dimension == 0)
        return;
    if (slot->requiredDimension != kShaderTextureDimensionAny && slot->requiredDimension != dimension)
        TORVO_ERROR(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           TextureDimensionName(dimension), TextureDimensionName(slot->requiredDimension),
                           name.GetName())
                        .c_str());
}

void ShaderPropertySheet::WriteCompanion(int32_t byteOffset, FastPropertyName name, int32_t which,
                                         const float value[4])
{
    ShaderTextureSlot* slot = SlotAt(byteOffset);
    if (slot == nullptr)
        return;
    const int32_t vectorCount = GetKindCount(kShaderPropVector);
    int32_t link = SlotLink(*slot, which);
    if (link < 0 || link >= vectorCount)
    {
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
        offset = (int32_t)DescriptorOffset(m_Descriptors[(size_t)i]);
    }
    BindSlot(offset, name, textureID, dimension);
}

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

void ShaderPropertySheet::SetTexture2DByID(FastPropertyName name, uint32_t textureID, int32_t width, int32_t height,
                                           float texelX, float texelY)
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

void ShaderPropertySheet::SetTextureSlot(FastPropertyName name, const ShaderTextureSlot& slot)
{
    if (ShaderTextureSlot* s = SlotAt(FindOrAddTexture(name)))
        *s = slot;
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    const int32_t at = FindOrAddTexture(name);
    if (at < 0)
        return;
    float v[4] = {scale[0], scale[1], offset[0], offset[1]};
    SnapScaleOffset(v);
    WriteCompanion(at, name, 0, v);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value)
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

const void* ShaderPropertySheet::GetValue(int32_t i) const
{
    if (i < 0 || (size_t)i >= m_Descriptors.size())
        return nullptr;
    const uint32_t offset = DescriptorOffset(m_Descriptors[(size_t)i]) / 4;
    return offset < m_Values.size() ? &m_Values[offset] : nullptr;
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
}

namespace
{
constexpr uint32_t kSheetHashSeed = 0x9747b28cu;
constexpr size_t kFlatHeaderSize = 4 * (kShaderPropKindCount + 1);
// Bytes one element of each kind holds.
constexpr uint32_t kKindElementSize[kShaderPropKindCount] = {4, 16, 64, sizeof(ShaderTextureSlot), 4};
} // namespace

uint32_t ShaderPropertySheet::ComputeHashes()
{
    m_Hash = m_LayoutHash = 0;
    if (m_Names.empty())
        return 0;
    static_assert(sizeof(FastPropertyName) == 4);
    uint32_t h = MurmurHash2A(m_Names.data(), m_Names.size() * 4, kSheetHashSeed);
    m_LayoutHash = MurmurHash2A(m_Descriptors.data(), m_Descriptors.size() * 4, h);
    m_Hash = MurmurHash2A(m_Values.data(), m_Values.size() * 4, m_LayoutHash);
    return m_Hash;
}

size_t ShaderPropertySheet::GetFlatSize() const
{
    return kFlatHeaderSize + 8 * m_Names.size() + 4 * m_Values.size() + 8;
}

void ShaderPropertySheet::WriteFlat(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t n = m_Names.size();
    std::memcpy(out, m_KindStart, kFlatHeaderSize);
    out += kFlatHeaderSize;
    if (n > 0)
    {
        std::memcpy(out, m_Names.data(), 4 * n);
        std::memcpy(out + 4 * n, m_Descriptors.data(), 4 * n);
    }
    out += 8 * n;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), 4 * m_Values.size());
    out += 4 * m_Values.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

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
    int32_t start[kShaderPropKindCount + 1];
    std::memcpy(start, in, kFlatHeaderSize);
    const int32_t n = start[kShaderPropKindCount];
    if (start[0] != 0 || n < 0 || (uint64_t)n * 8 > size - kFlatHeaderSize - 8)
        return refuse();
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
        if (start[k + 1] < start[k])
            return refuse();
    const size_t valueBytes = size - kFlatHeaderSize - 8 - 8 * (size_t)n;
    if (valueBytes % 4 != 0)
        return refuse();
    const uint8_t* names = in + kFlatHeaderSize;
    const uint8_t* descriptors = names + 4 * (size_t)n;
    // Every value must lie inside the value bytes, as the readers take it on trust. The checks do not stop
    // at the first bad property: any misaligned offset or end past the values refuses the whole blob. An
    // end fits 32 bits (offset < 2^20, at most 1023 elements of at most 64 bytes).
    uint32_t misaligned = 0;
    uint32_t pastEnd = 0;
    const uint32_t limit = valueBytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)valueBytes;
    for (uint32_t k = 0; k < kShaderPropKindCount; ++k)
    {
        const uint32_t element = kKindElementSize[k];
        int32_t i = start[k];
#if defined(__SSE2__)
        // element = (1 << a) - (b ? 1 << b : 0): 4, 16, 64 and 28 bytes.
        const int a = element == 28 ? 5 : __builtin_ctz(element);
        const int b = element == 28 ? 2 : -1;
        const __m128i shiftA = _mm_cvtsi32_si128(a);
        const __m128i shiftB = _mm_cvtsi32_si128(b < 0 ? 32 : b);
        const __m128i offsetMask = _mm_set1_epi32((int32_t)kShaderPropMaxOffset);
        const __m128i countMask = _mm_set1_epi32(0x3FF);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i limits = _mm_set1_epi32((int32_t)limit);
        __m128i bad = _mm_setzero_si128();
        __m128i odd = _mm_setzero_si128();
        for (; i + 4 <= start[k + 1]; i += 4)
        {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(descriptors + 4 * (size_t)i));
            __m128i count = _mm_and_si128(_mm_srli_epi32(d, 20), countMask);
            count = _mm_or_si128(count, _mm_and_si128(_mm_cmpeq_epi32(count, _mm_setzero_si128()), one));
            const __m128i bytes = _mm_sub_epi32(_mm_sll_epi32(count, shiftA), _mm_sll_epi32(count, shiftB));
            const __m128i end = _mm_add_epi32(_mm_and_si128(d, offsetMask), bytes);
            bad = _mm_or_si128(bad, _mm_cmpgt_epi32(end, limits));
            odd = _mm_or_si128(odd, d);
        }
        pastEnd |= (uint32_t)_mm_movemask_epi8(bad);
        misaligned |= (uint32_t)_mm_cvtsi128_si32(_mm_or_si128(odd, _mm_srli_si128(odd, 8))) |
                      (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(_mm_or_si128(odd, _mm_srli_si128(odd, 8)), 4));
#endif
        for (; i < start[k + 1]; ++i)
        {
            uint32_t d;
            std::memcpy(&d, descriptors + 4 * (size_t)i, 4);
            const uint32_t end = DescriptorOffset(d) + element * (uint32_t)DescriptorArraySize(d);
            pastEnd |= (uint32_t)(end > limit);
            misaligned |= d;
        }
    }
    if ((misaligned & 3u) != 0 || pastEnd != 0)
        return refuse();
    // The sheet keeps its own copy, so the blob need not outlive it; arrays of the same sizes as before
    // are overwritten in place.
    m_Queue.clear();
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
    std::memcpy(m_KindStart, start, kFlatHeaderSize);
    std::memcpy(&m_Hash, in + size - 8, 4);
    std::memcpy(&m_LayoutHash, in + size - 4, 4);
    return true;
}

#include "engine/shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/utilities/Format.h"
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

int32_t ShaderPropertySheet::FindProperty(uint32_t kind, FastPropertyName name) const
{
    if (kind >= kShaderPropKindCount)
        return -1;
    for (int32_t i = m_KindStart[kind]; i < m_KindStart[kind + 1]; ++i)
    {
        if (m_Names[i] == name)
            return i;
    }
    return -1;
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
    if (count <= 0 || values == nullptr)
        count = 0;
    if (count > 0x3FF)
        count = 0x3FF;
    std::vector<uint32_t> words((size_t)count * 4);
    if (count > 0)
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

void ShaderPropertySheet::SetTexture(FastPropertyName name, uint32_t textureID, int32_t dimension,
                                     int32_t defaultTextureName)
{
    const uint32_t words[4] = {textureID, (uint32_t)dimension, (uint32_t)defaultTextureName, 0};
    SetWords(kShaderPropTexture, name, words, 4);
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
}

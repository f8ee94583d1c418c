#include "engine/shaders/ShaderPropertySheet.h"

#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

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

void ShaderPropertySheet::SetWords(uint32_t kind, FastPropertyName name, const uint32_t* words, size_t count)
{
    const int32_t found = FindProperty(kind, name);
    if (found >= 0)
    {
        const uint32_t offset = DescriptorOffset(m_Descriptors[(size_t)found]) / 4;
        if ((size_t)offset + count <= m_Values.size())
        {
            std::memcpy(&m_Values[offset], words, count * 4);
            return;
        }
    }
    const uint32_t offset = (uint32_t)m_Values.size() * 4;
    m_Values.insert(m_Values.end(), words, words + count);
    if (found >= 0)
    {
        m_Descriptors[(size_t)found] = offset;
        return;
    }
    QueueProperty(kind, name, offset);
    MergeQueuedProperties();
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    SetWords(kShaderPropFloat, name, &word, 1);
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4])
{
    uint32_t words[4];
    std::memcpy(words, value, 16);
    SetWords(kShaderPropVector, name, words, 4);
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

#include "engine/shaders/ShaderPropertySheet.h"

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

void ShaderPropertySheet::Clear()
{
    m_Names.clear();
    m_Descriptors.clear();
    m_Queue.clear();
    for (int32_t& s : m_KindStart)
        s = 0;
}

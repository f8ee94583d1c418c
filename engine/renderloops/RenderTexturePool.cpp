#include "engine/renderloops/RenderTexturePool.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
RenderTexturePool* g_RenderTexturePool = nullptr;
}

RenderTexturePool::~RenderTexturePool()
{
    m_InUse.clear();
    m_Pooled.clear();
}

bool RenderTexturePool::EntryMatches(const Entry& entry, const RenderTextureDesc& desc)
{
    return entry.texture.Dereference() != nullptr && entry.desc == desc;
}

RenderTexture* RenderTexturePool::GetTempBuffer(const RenderTextureDesc& desc)
{
    for (auto it = m_Pooled.begin(); it != m_Pooled.end();)
    {
        RenderTexture* texture = it->texture.Dereference();
        if (texture == nullptr)
        {
            // Destroyed while pooled: the entry can never serve again.
            it = m_Pooled.erase(it);
            continue;
        }
        if (it->desc == desc)
        {
            m_InUse.emplace(it->texture.GetInstanceID(), *it);
            m_Pooled.erase(it);
            ++m_ReusedCount;
            return texture;
        }
        ++it;
    }

    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->SetDesc(desc);
    Entry entry;
    entry.texture = texture;
    entry.desc = desc;
    m_InUse.emplace(entry.texture.GetInstanceID(), entry);
    ++m_CreatedCount;
    return texture;
}

void RenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    const int32_t instanceID = GetInstanceIdOfObject(texture);
    auto it = m_InUse.find(instanceID);
    if (instanceID == 0 || it == m_InUse.end())
    {
        TORVO_ERROR("Attempting to release RenderTexture that was not gotten as a temp buffer");
        return;
    }
    m_Pooled.push_back(it->second);
    m_InUse.erase(it);
    ++m_ReleasedCount;
}

void CreateRenderTexturePool()
{
    if (g_RenderTexturePool == nullptr)
        g_RenderTexturePool = new RenderTexturePool();
}

void DestroyRenderTexturePool()
{
    delete g_RenderTexturePool;
    g_RenderTexturePool = nullptr;
}

RenderTexturePool* GetRenderTexturePool()
{
    return g_RenderTexturePool;
}

/*
 * Borrows textures from the shared render-texture pool, describes each in a GrabTexture record,
 * and keeps the pair in m_Lent until the loan ends. Release finds a loan by the address of its
 * record, while ReleaseAll, which the destructor also runs, ends those that remain. The record is
 * destroyed with its loan, so a pointer from Acquire must not be used after either call.
 */
#include "engine/renderloops/GrabTexturePool.h"

#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/ShaderHost.h"

PooledGrabTextures::PooledGrabTextures() = default;

PooledGrabTextures::~PooledGrabTextures()
{
    ReleaseAll();
}

Tintwork::GrabTexture* PooledGrabTextures::Acquire(int32_t width, int32_t height, int32_t format)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr || width < 1 || height < 1)
        return nullptr;
    // Only 9 is passed through; another value, 13 for example, becomes 7.
    RenderTexture* texture = pool->GetTempBuffer(width, height, 0, format == 9 ? 9 : 7, 0, 0, 0, 1);
    if (texture == nullptr)
        return nullptr;
    if (!texture->EnsureCreated() || texture->GetColorSurface() == nullptr)
    {
        // Nothing is in m_Lent yet, so the texture has to go back here or no later release would
        // find it.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    texture->SetName("GrabPass Temp");
    texture->CorrectVerticalTexelSize(false);
    auto grab = std::make_unique<Tintwork::GrabTexture>();
    grab->texture = texture->GetTextureID();
    // An anti-aliased target is read through its resolved surface.
    grab->color = texture->GetResolveSurface() != nullptr ? texture->GetResolveSurface() : texture->GetColorSurface();
    grab->width = texture->GetDataWidth();
    grab->height = texture->GetDataHeight();
    m_Lent.push_back(Lent{std::move(grab), PPtr<RenderTexture>(texture)});
    return m_Lent.back().grab.get();
}

void PooledGrabTextures::GiveBack(const Lent& lent)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool != nullptr && pool->IsTaken(lent.texture.GetInstanceID()))
        pool->ReleaseTempBuffer(lent.texture.Dereference());
}

void PooledGrabTextures::Release(Tintwork::GrabTexture* texture)
{
    for (auto it = m_Lent.begin(); it != m_Lent.end(); ++it)
    {
        if (it->grab.get() != texture)
            continue;
        GiveBack(*it);
        m_Lent.erase(it);
        return;
    }
}

void PooledGrabTextures::ReleaseAll()
{
    for (const Lent& lent : m_Lent)
        GiveBack(lent);
    m_Lent.clear();
}

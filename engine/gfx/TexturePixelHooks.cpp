/*
 * Keeps one process-wide copy of the pixel hooks, which each install replaces whole.
 */
#include "engine/gfx/TexturePixelHooks.h"

namespace
{
TexturePixelHooks g_TexturePixelHooks;
}

void SetTexturePixelHooks(const TexturePixelHooks& hooks)
{
    g_TexturePixelHooks = hooks;
}

const TexturePixelHooks& GetTexturePixelHooks()
{
    return g_TexturePixelHooks;
}

#include "engine/gfx/GraphicsCaps.h"

#include <algorithm>

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps* caps = new GraphicsCaps();
    return *caps;
}

void FinalizeGraphicsCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTargets = std::max(caps.maxRenderTargets, 1);
    caps.maxRenderBufferSize = std::max(caps.maxRenderBufferSize, 1);
    caps.maxTextureSize = std::max(caps.maxTextureSize, 1);
    caps.finalized = true;
}

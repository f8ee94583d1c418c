// guisystem.RawImage: one quad over the element's rect, textured with any texture through a rectangle of
// normalized texture coordinates (given as it is: no clamping, a negative width mirrors). It is masked
// and clipped like every mask-aware graphic.
#pragma once

#include "engine/ui/guisystem/core/MaskAwareGraphic.h"

namespace guisystem
{
struct RawImage : MaskAwareGraphic
{
    static constexpr const char* kComponentMenu = "UI/Raw Image";
    static constexpr int32_t kComponentMenuOrder = 12;

    TorvoEngine::Texture* m_Texture;
    TorvoEngine::Rect m_UVRect;

    void Ctor();

    TorvoEngine::Texture* get_texture() { return m_Texture; }
    void set_texture(TorvoEngine::Texture* value);
    TorvoEngine::Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(TorvoEngine::Rect value);

    // The overrides of the graphic base.
    TorvoEngine::Texture* DrawTextureOverride();
    void SnapToNativeSizeOverride();
    void PopulateVerticesOverride(VertexHelper* vh);
};

void RegisterRawImageClasses(rt::Image* image);
} // namespace guisystem

// guisystem.Mask: limits what the elements below it draw to the shape of the graphic on its own object.
// The graphic draws with a material copy that writes the mask's stencil bit; after the children the
// renderer draws a pop material that clears it again. Nested masks take one bit per level, up to 8.
#pragma once

#include "engine/ui/guisystem/core/Graphic.h"

namespace guisystem
{
struct Mask : UIComponent
{
    TorvoEngine::RectTransform* m_RectTransform;
    bool m_ShowMaskGraphic;
    Graphic* m_Graphic;
    TorvoEngine::Material* m_MaskMaterial;
    TorvoEngine::Material* m_UnmaskMaterial;

    static constexpr const char* kComponentMenu = "UI/Mask";
    static constexpr int32_t kComponentMenuOrder = 13;
    static constexpr int32_t kMaxDepth = 8;
    static constexpr const char* kTooDeepMessage =
        "A stencil mask is nested 8 or more masks deep; its graphic draws without masking";

    void Ctor();

    TorvoEngine::RectTransform* get_rectTransform();
    Graphic* get_graphic();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    // Virtual: each calls the override of the object's class.
    bool MaskEnabled();
    bool MaskEnabledBody();

    // IHitFilter and IMaterialAdjuster.
    bool AcceptsHit(TorvoEngine::Vector2 screenPoint, TorvoEngine::Camera* eventCamera);
    TorvoEngine::Material* AdjustMaterial(TorvoEngine::Material* baseMaterial);

    void OnEnableOverride();
    void OnDisableOverride();
};

void RegisterMaskClasses(rt::Image* image);
} // namespace guisystem

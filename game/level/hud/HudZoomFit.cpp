/*
 * Holds a HUD object at a steady apparent size under a zooming orthographic camera. Start finds
 * the camera once, and LateUpdate then rescales the object from the camera's current size.
 */
#include "game/level/hud/HudZoomFit.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/ui/ScreenViewFit.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void HudZoomFit::Ctor()
{
    MonoBehaviour::Ctor();
    m_referenceSize = kReferenceSize;
}

void HudZoomFit::Start()
{
    // The search begins at this object and goes up through its parents.
    TE::Camera* camera = get_gameObject()->GetComponentInParent<TE::Camera>();
    m_camera = TE::Object::op_Implicit(camera) ? camera : nullptr;
}

void HudZoomFit::LateUpdate()
{
    // The camera is tested again each frame, as it may be destroyed after Start. The negated
    // comparison also turns away a reference size that isn't a number, before the division.
    if (m_camera == nullptr || !TE::Object::op_Implicit(m_camera) || !(m_referenceSize > 0.0f))
        return;
    const float fit = HudViewFit::FitScale(16.0f / 9.0f, static_cast<float>(TE::Screen::get_width()),
                                           static_cast<float>(TE::Screen::get_height()));
    // At size 14 with a reference of 7 and a fit of 1, the scale is 2, which cancels the doubled
    // view.
    const float scale = m_camera->get_orthographicSize() / m_referenceSize * fit;
    if (!(scale > 0.0f))
        return;
    const TE::Vector3 now = get_transform()->get_localScale();
    // An unchanged scale isn't written again.
    if (now.x != scale || now.y != scale || now.z != scale)
        get_transform()->set_localScale(TE::Vector3{scale, scale, scale});
}

void HudZoomFit::RegisterClass(rt::Image* image)
{
    using H = HudZoomFit;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "HudZoomFit",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_referenceSize, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_camera, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, LateUpdate);
}

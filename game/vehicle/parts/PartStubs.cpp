/*
 * Switches the renderers below a chosen object on or off, and registers the small behaviours that
 * parts carry, the glue classes before the rest.
 */
#include "game/vehicle/parts/PartStubs.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void FaceRendererSwitch::SetRenderersVisible(bool visible)
{
    if (!Object::op_Implicit(m_target))
        return;
    // The true argument takes in inactive objects too, so a child that is hidden now already has
    // the right renderer state when it is activated later.
    rt::Array<Renderer*>* renderers = m_target->GetComponentsInChildren<Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        (*renderers)[i]->set_enabled(visible);
}

void RegisterPartStubClasses(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    const char* ns = game::kGameNamespace;
    RegisterGlueClasses(image);
    // This type adds no fields or methods of its own, so the bare registration is enough for it to
    // be attached as a component.
    rt::ClassBuilder<CorePowerUp, MonoBehaviour>(image, ns, "CorePowerUp", T);
    rt::ClassBuilder<LevelFeature, MonoBehaviour>(image, ns, "LevelFeature", T)
        .TORVO_RT_FIELD(LevelFeature, m_initialized, P)
        .TORVO_RT_METHOD(LevelFeature, Initialize)
        .TORVO_RT_METHOD(LevelFeature, get_Initialized);
    rt::ClassBuilder<FaceRendererSwitch, MonoBehaviour>(image, ns, "FaceRendererSwitch", T)
        .TORVO_RT_FIELD(FaceRendererSwitch, m_target, P)
        .TORVO_RT_METHOD(FaceRendererSwitch, SetRenderersVisible);
}

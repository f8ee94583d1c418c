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
    rt::ClassBuilder<CorePowerUp, MonoBehaviour>(image, ns, "CorePowerUp", T);
    rt::ClassBuilder<LevelFeature, MonoBehaviour>(image, ns, "LevelFeature", T)
        .field("m_initialized", &LevelFeature::m_initialized, P)
        .method<&LevelFeature::Initialize>("Initialize")
        .method<&LevelFeature::get_Initialized>("get_Initialized");
    rt::ClassBuilder<FaceRendererSwitch, MonoBehaviour>(image, ns, "FaceRendererSwitch", T)
        .field("m_target", &FaceRendererSwitch::m_target, P)
        .method<&FaceRendererSwitch::SetRenderersVisible>("SetRenderersVisible");
}

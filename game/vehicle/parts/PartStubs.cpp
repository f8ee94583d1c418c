#include "game/vehicle/parts/PartStubs.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void GlueEffect::Apply(Contraption* vehicle, int32_t kind)
{
    if (kind < 2)
        return;
    m_kind = kind;
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (!BasePart::IsLive(part) || (part->m_partType != 5 && part->m_partType != 18))
            continue;
        auto* visual = part->GetComponent<GlueVisual>();
        if (!BasePart::IsLive(visual))
            visual = part->get_gameObject()->AddComponent<GlueVisual>();
        const int32_t x = part->m_coordX, y = part->m_coordY;
        int32_t sides = 0;
        if (BasePart::IsLive(vehicle->FindPartAt(x - 1, y)))
            sides |= 1;
        if (BasePart::IsLive(vehicle->FindPartAt(x + 1, y)))
            sides |= 2;
        if (BasePart::IsLive(vehicle->FindPartAt(x, y + 1)))
            sides |= 4;
        if (BasePart::IsLive(vehicle->FindPartAt(x, y - 1)))
            sides |= 8;
        visual->m_sides = sides;
    }
}

void GlueEffect::RemoveFrom(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (!BasePart::IsLive(part) || (part->m_partType != 5 && part->m_partType != 18))
            continue;
        auto* visual = part->GetComponent<GlueVisual>();
        if (BasePart::IsLive(visual))
            Object::Destroy(visual);
    }
}

bool GlueEffect::AnyPartGlued(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (BasePart::IsLive(part) && (part->m_partType == 5 || part->m_partType == 18) &&
            BasePart::IsLive(part->GetComponent<GlueVisual>()))
            return true;
    }
    return false;
}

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
    rt::ClassBuilder<GlueVisual, MonoBehaviour>(image, ns, "GlueVisual", T)
        .field("m_sides", &GlueVisual::m_sides, P);
    rt::ClassBuilder<GlueEffect, MonoBehaviour>(image, ns, "GlueEffect", T)
        .field("m_kind", &GlueEffect::m_kind, P)
        .method<&GlueEffect::get_Kind>("get_Kind")
        .method<&GlueEffect::Apply>("Apply")
        .method<&GlueEffect::RemoveFrom>("RemoveFrom", rt::MethodAttr::Public | rt::MethodAttr::Static);
    rt::ClassBuilder<CorePowerUp, MonoBehaviour>(image, ns, "CorePowerUp", T);
    rt::ClassBuilder<LevelFeature, MonoBehaviour>(image, ns, "LevelFeature", T)
        .field("m_initialized", &LevelFeature::m_initialized, P)
        .method<&LevelFeature::Initialize>("Initialize")
        .method<&LevelFeature::get_Initialized>("get_Initialized");
    rt::ClassBuilder<FaceRendererSwitch, MonoBehaviour>(image, ns, "FaceRendererSwitch", T)
        .field("m_target", &FaceRendererSwitch::m_target, P)
        .method<&FaceRendererSwitch::SetRenderersVisible>("SetRenderersVisible");
}

/*
 * Connects raycasters to one shared static list and sends their priority queries to the overriding
 * class. Enabling a component adds it to the list and disabling removes it, so the list holds
 * those that can currently be asked for hits. The list is created on first use.
 */
#include "engine/ui/guisystem/events/Raycaster.h"

#include <string>

#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

int32_t Raycaster::get_legacyPriority()
{
    return rt::Virtual<&Raycaster::LegacyPriorityBody>(this);
}

int32_t Raycaster::get_sortOrderPriority()
{
    return rt::Virtual<&Raycaster::SortOrderPriorityBody>(this);
}

int32_t Raycaster::get_renderOrderPriority()
{
    return rt::Virtual<&Raycaster::RenderOrderPriorityBody>(this);
}

// Registered as OnEnable, this replaces the base's version, so the base body has to be called
// explicitly.
void Raycaster::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    RaycasterRegistry::Add(this);
}

void Raycaster::OnDisableOverride()
{
    UIComponent::OnDisableBody();
    RaycasterRegistry::Remove(this);
}

rt::String* Raycaster::ToString()
{
    const std::string s = "Name: " + TextOf(get_gameObject()) + "\n" +
                          "eventCamera: " + TextOf(get_hitCamera()) + "\n" +
                          "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n" +
                          "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return rt::StringNew(s.c_str());
}

void RaycasterRegistry::Add(Raycaster* raycaster)
{
    rt::List<Raycaster*>* list = All();
    // Guards against duplicates: a raycaster listed twice would be asked twice and report its hits
    // twice.
    if (!list->Contains(raycaster))
        list->Add(raycaster);
}

void RaycasterRegistry::Remove(Raycaster* raycaster)
{
    All()->Remove(raycaster);
}

rt::List<Raycaster*>* RaycasterRegistry::All()
{
    // Add and Remove both go through here, so either may come first.
    if (s_raycasters == nullptr)
        s_raycasters = rt::NewList<Raycaster*>();
    return s_raycasters;
}

void RegisterRaycasterClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using R = Raycaster;
    // Raycast and get_hitCamera have no body here. Their calls dispatch through s_Raycast and
    // s_HitCamera, which start as null and are handed over here, so registration must come before
    // the first call.
    ClassBuilder<R, UIComponent>(image, kNamespace, "Raycaster", TypeAttr::Public | TypeAttr::Abstract)
        .constructor<&R::Ctor>(MethodAttr::Family)
        .abstractMethod<void(PointerEventRecord*, rt::List<RaycastResult>*)>("Raycast", &R::s_Raycast)
        .abstractMethod<TE::Camera*()>("get_hitCamera", &R::s_HitCamera)
        .method<&R::LegacyPriorityBody>("get_legacyPriority", V,
                                        {Attr<ObsoleteAttribute>(&ObsoleteWith<R::kLegacyPriorityObsolete>)})
        .method<&R::SortOrderPriorityBody>("get_sortOrderPriority", V)
        .method<&R::RenderOrderPriorityBody>("get_renderOrderPriority", V)
        .method<&R::OnEnableOverride>("OnEnable", V)
        .method<&R::OnDisableOverride>("OnDisable", V)
        .TORVO_RT_METHOD(R, ToString, V);
}
} // namespace guisystem

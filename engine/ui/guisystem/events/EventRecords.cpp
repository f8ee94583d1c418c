#include "engine/ui/guisystem/events/EventRecords.h"

#include <string>

#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/events/Raycaster.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

template <class V> std::string TextOfValue(V value)
{
    return rt::StringToUtf8(value.ToString());
}
} // namespace

// --- RaycastResult ----------------------------------------------------------------------------------

bool RaycastResult::IsValid()
{
    return Exists(raycaster) && Exists(m_GameObject);
}

rt::String* RaycastResult::ToString()
{
    if (!IsValid())
        return rt::StringNew("");
    std::string text = "Name: " + TextOf(m_GameObject) + "\n";
    text += "module: " + TextOf(raycaster) + "\n";
    text += "camera: " + TextOf(raycaster->get_gameObject()->GetComponent<TE::Camera>()) + "\n";
    text += "distance: " + std::to_string(hitDistance) + "\n";
    text += "index: " + std::to_string(hitIndex) + "\n";
    text += "depth: " + std::to_string(graphicDepth) + "\n";
    text += "worldNormal: " + TextOfValue(hitNormal) + "\n";
    text += "worldPosition: " + TextOfValue(hitPoint) + "\n";
    text += "screenPosition: " + TextOfValue(screenPoint) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(raycaster->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(raycaster->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortLayerId) + "\n";
    text += "sortingOrder: " + std::to_string(sortOrder);
    return rt::StringNew(text.c_str());
}

// --- EventRecord ------------------------------------------------------------------------------------

void EventRecord::MarkUnused()
{
    rt::Virtual<&EventRecord::MarkUnusedBody>(this);
}

void EventRecord::MarkUsed()
{
    rt::Virtual<&EventRecord::MarkUsedBody>(this);
}

bool EventRecord::IsUsed()
{
    return rt::Virtual<&EventRecord::IsUsedBody>(this);
}

void UIEventRecord::SetSelection(TE::GameObject* obj)
{
    rt::NullCheck(owner)->ChangeSelection(obj, this);
}

// --- PointerEventRecord -----------------------------------------------------------------------------

void PointerEventRecord::Ctor(EventSystem* system)
{
    UIEventRecord::Ctor(system);
    hoverPath = rt::NewList<TE::GameObject*>();
    pointerNumber = -1;
    applyDragThreshold = true;
    whichButton = PointerButton::Left;
}

void PointerEventRecord::set_pressTarget(TE::GameObject* value)
{
    if (TE::Object::op_Equality(pressTarget, value))
        return;
    lastPressTarget = pressTarget;
    pressTarget = value;
}

// A raycaster destroyed since the hit counts as none.
TE::Camera* PointerEventRecord::get_hoverCamera()
{
    return Exists(currentHit.raycaster) ? currentHit.raycaster->get_hitCamera() : nullptr;
}

TE::Camera* PointerEventRecord::get_pressCamera()
{
    return Exists(pressHit.raycaster) ? pressHit.raycaster->get_hitCamera() : nullptr;
}

rt::String* PointerEventRecord::ToString()
{
    std::string text = "<b>Position</b>: " + TextOfValue(pointerPosition) + "\n";
    text += "<b>delta</b>: " + TextOfValue(frameDelta) + "\n";
    text += "<b>eligibleForClick</b>: " + BoolText(clickEligible) + "\n";
    text += "<b>pointerEnter</b>: " + TextOf(hoverTarget) + "\n";
    text += "<b>pointerPress</b>: " + TextOf(pressTarget) + "\n";
    text += "<b>lastPointerPress</b>: " + TextOf(lastPressTarget) + "\n";
    text += "<b>pointerDrag</b>: " + TextOf(dragTarget) + "\n";
    text += "<b>Use Drag Threshold</b>: " + BoolText(applyDragThreshold) + "\n";
    text += "<b>Current Raycast:</b>\n";
    text += rt::StringToUtf8(currentHit.ToString()) + "\n";
    text += "<b>Press Raycast:</b>\n";
    text += rt::StringToUtf8(pressHit.ToString());
    return rt::StringNew(text.c_str());
}

void RegisterEventRecordClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<NavDirection>(image, kNamespace, "NavDirection")
        .value("Left", NavDirection::Left)
        .value("Up", NavDirection::Up)
        .value("Right", NavDirection::Right)
        .value("Down", NavDirection::Down)
        .value("None", NavDirection::None);
    ClassBuilder<PointerButton>(image, kNamespace, "PointerButton")
        .value("Left", PointerButton::Left)
        .value("Right", PointerButton::Right)
        .value("Middle", PointerButton::Middle);
    using H = RaycastResult;
    ClassBuilder<H>(image, kNamespace, "RaycastResult")
        .field("m_GameObject", &H::m_GameObject, FieldAttr::Private)
        .field("raycaster", &H::raycaster)
        .field("hitDistance", &H::hitDistance)
        .field("hitIndex", &H::hitIndex)
        .field("graphicDepth", &H::graphicDepth)
        .field("sortLayerId", &H::sortLayerId)
        .field("sortOrder", &H::sortOrder)
        .field("hitPoint", &H::hitPoint)
        .field("hitNormal", &H::hitNormal)
        .field("screenPoint", &H::screenPoint)
        .method<&H::get_gameObject>("get_gameObject")
        .method<&H::set_gameObject>("set_gameObject")
        .method<&H::IsValid>("IsValid")
        .method<&H::ToString>("ToString", V);
    using E = EventRecord;
    ClassBuilder<E>(image, kNamespace, "EventRecord")
        .field("consumed", &E::consumed, FieldAttr::Private)
        .method<&E::MarkUnusedBody>("MarkUnused", V)
        .method<&E::MarkUsedBody>("MarkUsed", V)
        .method<&E::IsUsedBody>("IsUsed", V);
    using U = UIEventRecord;
    ClassBuilder<U, EventRecord>(image, kNamespace, "UIEventRecord")
        .field("owner", &U::owner, FieldAttr::Private)
        .constructor<&U::Ctor>()
        .method<&U::get_owner>("get_owner")
        .method<&U::SetSelection>("SetSelection");
    using M = MoveEventRecord;
    ClassBuilder<M, UIEventRecord>(image, kNamespace, "MoveEventRecord")
        .field("axisVector", &M::axisVector, FieldAttr::Private)
        .field("direction", &M::direction, FieldAttr::Private)
        .constructor<&M::Ctor>()
        .method<&M::get_axisVector>("get_axisVector")
        .method<&M::set_axisVector>("set_axisVector")
        .method<&M::get_direction>("get_direction")
        .method<&M::set_direction>("set_direction");
    using P = PointerEventRecord;
    constexpr uint32_t F = FieldAttr::Private;
    ClassBuilder<P, UIEventRecord>(image, kNamespace, "PointerEventRecord")
        .field("pressTarget", &P::pressTarget, F)
        .field("hoverPath", &P::hoverPath)
        .field("hoverTarget", &P::hoverTarget)
        .field("lastPressTarget", &P::lastPressTarget, F)
        .field("rawPressTarget", &P::rawPressTarget)
        .field("dragTarget", &P::dragTarget)
        .field("currentHit", &P::currentHit)
        .field("pressHit", &P::pressHit)
        .field("clickEligible", &P::clickEligible)
        .field("pointerNumber", &P::pointerNumber)
        .field("pointerPosition", &P::pointerPosition)
        .field("frameDelta", &P::frameDelta)
        .field("pressPoint", &P::pressPoint)
        .field("lastClickTime", &P::lastClickTime)
        .field("clickStreak", &P::clickStreak)
        .field("wheelDelta", &P::wheelDelta)
        .field("applyDragThreshold", &P::applyDragThreshold)
        .field("isDragging", &P::isDragging)
        .field("whichButton", &P::whichButton)
        .constructor<&P::Ctor>()
        .method<&P::get_pressTarget>("get_pressTarget")
        .method<&P::set_pressTarget>("set_pressTarget")
        .method<&P::IsMoving>("IsMoving")
        .method<&P::get_hoverCamera>("get_hoverCamera")
        .method<&P::get_pressCamera>("get_pressCamera")
        .method<&P::ToString>("ToString", V);
}
} // namespace guisystem

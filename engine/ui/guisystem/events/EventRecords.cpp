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
        .TORVO_RT_FIELD(H, m_GameObject, FieldAttr::Private)
        .TORVO_RT_FIELD(H, raycaster)
        .TORVO_RT_FIELD(H, hitDistance)
        .TORVO_RT_FIELD(H, hitIndex)
        .TORVO_RT_FIELD(H, graphicDepth)
        .TORVO_RT_FIELD(H, sortLayerId)
        .TORVO_RT_FIELD(H, sortOrder)
        .TORVO_RT_FIELD(H, hitPoint)
        .TORVO_RT_FIELD(H, hitNormal)
        .TORVO_RT_FIELD(H, screenPoint)
        .TORVO_RT_METHOD(H, get_gameObject)
        .TORVO_RT_METHOD(H, set_gameObject)
        .TORVO_RT_METHOD(H, IsValid)
        .TORVO_RT_METHOD(H, ToString, V);
    using E = EventRecord;
    ClassBuilder<E>(image, kNamespace, "EventRecord")
        .TORVO_RT_FIELD(E, consumed, FieldAttr::Private)
        .method<&E::MarkUnusedBody>("MarkUnused", V)
        .method<&E::MarkUsedBody>("MarkUsed", V)
        .method<&E::IsUsedBody>("IsUsed", V);
    using U = UIEventRecord;
    ClassBuilder<U, EventRecord>(image, kNamespace, "UIEventRecord")
        .TORVO_RT_FIELD(U, owner, FieldAttr::Private)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, get_owner)
        .TORVO_RT_METHOD(U, SetSelection);
    using M = MoveEventRecord;
    ClassBuilder<M, UIEventRecord>(image, kNamespace, "MoveEventRecord")
        .TORVO_RT_FIELD(M, axisVector, FieldAttr::Private)
        .TORVO_RT_FIELD(M, direction, FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, get_axisVector)
        .TORVO_RT_METHOD(M, set_axisVector)
        .TORVO_RT_METHOD(M, get_direction)
        .TORVO_RT_METHOD(M, set_direction);
    using P = PointerEventRecord;
    constexpr uint32_t F = FieldAttr::Private;
    ClassBuilder<P, UIEventRecord>(image, kNamespace, "PointerEventRecord")
        .TORVO_RT_FIELD(P, pressTarget, F)
        .TORVO_RT_FIELD(P, hoverPath)
        .TORVO_RT_FIELD(P, hoverTarget)
        .TORVO_RT_FIELD(P, lastPressTarget, F)
        .TORVO_RT_FIELD(P, rawPressTarget)
        .TORVO_RT_FIELD(P, dragTarget)
        .TORVO_RT_FIELD(P, currentHit)
        .TORVO_RT_FIELD(P, pressHit)
        .TORVO_RT_FIELD(P, clickEligible)
        .TORVO_RT_FIELD(P, pointerNumber)
        .TORVO_RT_FIELD(P, pointerPosition)
        .TORVO_RT_FIELD(P, frameDelta)
        .TORVO_RT_FIELD(P, pressPoint)
        .TORVO_RT_FIELD(P, lastClickTime)
        .TORVO_RT_FIELD(P, clickStreak)
        .TORVO_RT_FIELD(P, wheelDelta)
        .TORVO_RT_FIELD(P, applyDragThreshold)
        .TORVO_RT_FIELD(P, isDragging)
        .TORVO_RT_FIELD(P, whichButton)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, get_pressTarget)
        .TORVO_RT_METHOD(P, set_pressTarget)
        .TORVO_RT_METHOD(P, IsMoving)
        .TORVO_RT_METHOD(P, get_hoverCamera)
        .TORVO_RT_METHOD(P, get_pressCamera)
        .TORVO_RT_METHOD(P, ToString, V);
}
} // namespace guisystem

/*
 * Supplies the shared half of an input source: overridable operations, two reusable event records,
 * and the hover bookkeeping for a pointer. The public operations go through the runtime's virtual
 * call to the matching Body function, so a derived class can replace any of them. Enabling binds
 * the module to the EventSystem found beside it and asks that system to refresh its modules;
 * disabling asks again through the same pointer. The static helpers keep no state, while
 * UpdateHover works on the target and path stored in the pointer record it is given.
 */
#include "engine/ui/guisystem/events/InputModule.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
} // namespace

void InputModule::Ctor()
{
    UIComponent::Ctor();
    hitCache = rt::NewList<RaycastResult>();
}

// Callers use this wrapper rather than the Body, since calling the Body directly would skip an
// override in a derived class. The wrappers below follow the same pattern.
MoveEventRecord* InputModule::MakeMoveRecord(float x, float y, float deadZone)
{
    return rt::Virtual<&InputModule::MakeMoveRecordBody>(this, x, y, deadZone);
}

UIEventRecord* InputModule::MakeUIRecord()
{
    return rt::Virtual<&InputModule::MakeUIRecordBody>(this);
}

bool InputModule::IsPointerOverObject(int32_t pointerNumber)
{
    return rt::Virtual<&InputModule::IsPointerOverObjectBody>(this, pointerNumber);
}

bool InputModule::WantsActivation()
{
    return rt::Virtual<&InputModule::WantsActivationBody>(this);
}

void InputModule::Deactivate()
{
    rt::Virtual<&InputModule::DeactivateBody>(this);
}

void InputModule::Activate()
{
    rt::Virtual<&InputModule::ActivateBody>(this);
}

void InputModule::Tick()
{
    rt::Virtual<&InputModule::TickBody>(this);
}

bool InputModule::IsSupported()
{
    return rt::Virtual<&InputModule::IsSupportedBody>(this);
}

MoveEventRecord* InputModule::MakeMoveRecordBody(float x, float y, float deadZone)
{
    // One record is made on first use and handed out again on each later call, so a caller that
    // keeps the pointer sees its values replaced by the next move. It is built with ownerSystem,
    // which OnEnableOverride fills in.
    if (moveRecord == nullptr)
        moveRecord = rt::NewObject<MoveEventRecord>(ownerSystem);
    // The record may still be marked as used from the previous event, so the mark is cleared
    // before it goes out again.
    moveRecord->MarkUnused();
    moveRecord->set_axisVector(TE::Vector2{x, y});
    moveRecord->set_direction(DirectionOf(x, y, deadZone));
    return moveRecord;
}

UIEventRecord* InputModule::MakeUIRecordBody()
{
    if (uiRecord == nullptr)
        uiRecord = rt::NewObject<UIEventRecord>(ownerSystem);
    uiRecord->MarkUnused();
    return uiRecord;
}

bool InputModule::WantsActivationBody()
{
    // activeInHierarchy also covers the parents: an enabled module under an inactive parent does
    // not ask to be activated.
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

void InputModule::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    // The binding comes before RefreshModules, which is called through it. An EventSystem must
    // therefore sit on the same object.
    ownerSystem = GetComponent<EventSystem>();
    rt::NullCheck(ownerSystem)->RefreshModules();
}

void InputModule::OnDisableOverride()
{
    UIComponent::OnDisableBody();
    rt::NullCheck(ownerSystem)->RefreshModules();
}

RaycastResult InputModule::FirstValidHit(rt::List<RaycastResult>* hits)
{
    // List order decides, so the hits should arrive already sorted by preference. Entries whose
    // object has since been destroyed are passed over, and with no usable entry the caller gets a
    // value-initialized result.
    for (int32_t i = 0; i < hits->get_Count(); ++i)
        if (Exists((*hits)[i].m_GameObject))
            return hits->get_Item(i);
    return RaycastResult{};
}

NavDirection InputModule::DirectionOf(float x, float y, float deadZone)
{
    // Squared lengths are compared, which avoids a square root. With a dead zone of 0.6 the limit
    // is 0.36: (0.3, 0.4) gives 0.25 and counts as None, while (0.5, 0.5) gives 0.5, passes, and
    // as a tie goes to the vertical axis as Up.
    if (x * x + y * y < deadZone * deadZone)
        return NavDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavDirection::Right : NavDirection::Left;
    return y > 0.0f ? NavDirection::Up : NavDirection::Down;
}

TE::GameObject* InputModule::SharedAncestor(TE::GameObject* a, TE::GameObject* b)
{
    if (!Exists(a) || !Exists(b))
        return nullptr;
    // Each step up from a is compared with b's whole chain, so the first match is the nearest
    // common ancestor. The objects themselves count: if a is the parent of b, the answer is a.
    for (TE::Transform* t1 = a->get_transform(); Exists(t1); t1 = t1->get_parent())
        for (TE::Transform* t2 = b->get_transform(); Exists(t2); t2 = t2->get_parent())
            if (TE::Object::op_Equality(t1, t2))
                return t1->get_gameObject();
    return nullptr;
}

void InputModule::UpdateHover(PointerEventRecord* record, TE::GameObject* target)
{
    // Without a living old target there is no parent chain to walk, so exits go to the objects
    // remembered in hoverPath. If a new target exists, the code continues and enters its whole
    // chain, because SharedAncestor then finds no root.
    if (!Exists(target) || !Exists(record->hoverTarget))
    {
        for (int32_t i = 0; i < record->hoverPath->get_Count(); ++i)
            EventDispatch::Send<IPointerExitReceiver>(record->hoverPath->get_Item(i), record,
                                                      EventDispatch::get_PointerExitFunctor());
        record->hoverPath->Clear();
        if (!Exists(target))
        {
            record->hoverTarget = nullptr;
            return;
        }
    }
    if (Exists(record->hoverTarget) && TE::Object::op_Equality(record->hoverTarget, target))
        return;
    // Objects from the common ancestor upward stay hovered and receive neither event. Moving from
    // A to B, both children of P, sends exit to A and enter to B, and P hears nothing.
    TE::GameObject* root = SharedAncestor(record->hoverTarget, target);
    if (Exists(record->hoverTarget))
    {
        TE::Transform* stop = Exists(root) ? root->get_transform() : nullptr;
        for (TE::Transform* t = record->hoverTarget->get_transform();
             Exists(t) && !(stop != nullptr && TE::Object::op_Equality(t, stop)); t = t->get_parent())
        {
            EventDispatch::Send<IPointerExitReceiver>(t->get_gameObject(), record,
                                                      EventDispatch::get_PointerExitFunctor());
            // hoverPath must list just the objects entered and not yet left, as the branch above
            // relies on it once the target is destroyed.
            record->hoverPath->Remove(t->get_gameObject());
        }
    }
    // Set after the exits and before the enters: exit receivers still see the old target in the
    // record, enter receivers the new one.
    record->hoverTarget = target;
    for (TE::Transform* t = target->get_transform(); Exists(t); t = t->get_parent())
    {
        TE::GameObject* obj = t->get_gameObject();
        if (Exists(root) && TE::Object::op_Equality(obj, root))
            break;
        EventDispatch::Send<IPointerEnterReceiver>(obj, record, EventDispatch::get_PointerEnterFunctor());
        record->hoverPath->Add(obj);
    }
}

void RegisterInputModuleClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using M = InputModule;
    // The Body functions are registered under the plain operation names, which are the names a
    // derived class overrides. ProcessFrame has no base body, so a concrete module must provide
    // one.
    ClassBuilder<M, UIComponent>(image, kNamespace, "InputModule", TypeAttr::Public | TypeAttr::Abstract)
        .TORVO_RT_FIELD(M, hitCache, FieldAttr::Family)
        .TORVO_RT_FIELD(M, moveRecord, FieldAttr::Private)
        .TORVO_RT_FIELD(M, ownerSystem, FieldAttr::Private)
        .TORVO_RT_FIELD(M, uiRecord, FieldAttr::Private)
        .constructor<&M::Ctor>(MethodAttr::Family)
        .abstractMethod<void()>("ProcessFrame", &M::s_ProcessFrame)
        .method<&M::MakeMoveRecordBody>("MakeMoveRecord", V)
        .method<&M::MakeUIRecordBody>("MakeUIRecord", V)
        .method<&M::IsPointerOverObjectBody>("IsPointerOverObject", V)
        .method<&M::WantsActivationBody>("WantsActivation", V)
        .method<&M::DeactivateBody>("Deactivate", V)
        .method<&M::ActivateBody>("Activate", V)
        .method<&M::TickBody>("Tick", V)
        .method<&M::IsSupportedBody>("IsSupported", V)
        .method<&M::OnEnableOverride>("OnEnable", V)
        .method<&M::OnDisableOverride>("OnDisable", V)
        .TORVO_RT_METHOD(M, get_OwnerSystem)
        .TORVO_RT_METHOD(M, FirstValidHit, S)
        .TORVO_RT_OVERLOAD(M, DirectionOf, (NavDirection (*)(float, float)), S)
        .TORVO_RT_OVERLOAD(M, DirectionOf, (NavDirection (*)(float, float, float)), S)
        .TORVO_RT_METHOD(M, SharedAncestor, S)
        .TORVO_RT_METHOD(M, UpdateHover, MethodAttr::Family);
}
} // namespace guisystem

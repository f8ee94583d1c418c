#include "engine/scripting/api/input/SendMouseEvents.h"

#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/PointerMessages.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
namespace msg = pointer_messages;
using HitInfo = SendMouseEvents::HitInfo;

void HitInfo::SendToTarget(rt::String* message)
{
    if (target == nullptr)
        rt::RaiseNullReferenceException();
    target->SendMessage(message, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::op_Implicit(HitInfo exists)
{
    return TorvoEngine::Object::op_Implicit(exists.target) && TorvoEngine::Object::op_Implicit(exists.camera);
}

bool HitInfo::SameTarget(HitInfo lhs, HitInfo rhs)
{
    return TorvoEngine::Object::op_Equality(lhs.target, rhs.target) && TorvoEngine::Object::op_Equality(lhs.camera, rhs.camera);
}

void SendMouseEvents::StaticCtor()
{
    s_MouseOverGui = false;
    s_LastHits = rt::NewArray<HitInfo>(kSlotCount);
    s_DownHits = rt::NewArray<HitInfo>(kSlotCount);
    s_CurrentHits = rt::NewArray<HitInfo>(kSlotCount);
}

void SendMouseEvents::SetMouseMoved()
{
    rt::ClassRunStaticConstructor(rt::ClassOf<SendMouseEvents>());
    s_MouseOverGui = true;
}

void SendMouseEvents::SendSlotEvents(int32_t i, HitInfo hit)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<SendMouseEvents>());
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& pressed = s_DownHits->Data()[i];
    HitInfo& last = s_LastHits->Data()[i];
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            pressed.SendToTarget(RT_STR(msg::kPressed));
        }
    }
    else if (!held)
    {
        if (HitInfo::op_Implicit(pressed))
        {
            if (HitInfo::SameTarget(hit, pressed))
                pressed.SendToTarget(RT_STR(msg::kClicked));
            pressed.SendToTarget(RT_STR(msg::kReleased));
            pressed = HitInfo{};
        }
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        pressed.SendToTarget(RT_STR(msg::kDragged));
    }

    if (HitInfo::SameTarget(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            hit.SendToTarget(RT_STR(msg::kHovered));
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            last.SendToTarget(RT_STR(msg::kLeft));
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendToTarget(RT_STR(msg::kEntered));
            hit.SendToTarget(RT_STR(msg::kHovered));
        }
    }
    last = hit;
}

void RegisterSendMouseEventsClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using E = SendMouseEvents;
    ClassBuilder<E>(image, "TorvoEngine", "SendMouseEvents", TypeAttr::Public | TypeAttr::Sealed)
        .staticField("s_MouseOverGui", &E::s_MouseOverGui, FieldAttr::Private)
        .staticField("s_LastHits", &E::s_LastHits, FieldAttr::Private)
        .staticField("s_DownHits", &E::s_DownHits, FieldAttr::Private)
        .staticField("s_CurrentHits", &E::s_CurrentHits, FieldAttr::Private)
        .staticConstructor(&E::StaticCtor)
        .method<&E::SetMouseMoved>("SetMouseMoved", S)
        .method<&E::SendSlotEvents>("SendSlotEvents", MethodAttr::Private | MethodAttr::Static);
    ClassBuilder<HitInfo>(image, "TorvoEngine", "HitInfo")
        .nestedIn<E>()
        .field("target", &HitInfo::target)
        .field("camera", &HitInfo::camera)
        .method<&HitInfo::SendToTarget>("SendToTarget")
        .method<&HitInfo::op_Implicit>("op_Implicit", S)
        .method<&HitInfo::SameTarget>("SameTarget", S);
}
} // namespace TorvoEngine

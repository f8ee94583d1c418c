/*
 * Turns the mouse position and button 0 into pointer messages for the objects under the pointer.
 * DoSendMouseEvents clears the current hits, lets each eligible camera cast a ray into the 3D and
 * 2D slots, then hands every slot to SendSlotEvents. That method compares the new hit with two
 * remembered ones per slot, the last hovered and the last pressed, so the state in the static
 * arrays has to survive from one call to the next. SetMouseMoved makes the next pass skip the ray
 * casts.
 */
#include "engine/scripting/api/input/SendMouseEvents.h"

#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/PointerMessages.h"
#include "engine/scripting/api/math/Mathf.h"
#include "platform/runtime/ClassBuilder.h"

#include <cmath>
#include <limits>

namespace TorvoEngine
{
namespace msg = pointer_messages;
using HitInfo = SendMouseEvents::HitInfo;

void HitInfo::SendToTarget(rt::String* message)
{
    // Raises the runtime's null reference error for an empty hit, so callers test the hit first. A
    // target without a method for the message is fine, because no receiver is required.
    if (target == nullptr)
        rt::RaiseNullReferenceException();
    target->SendMessage(message, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::op_Implicit(HitInfo exists)
{
    // A hit counts only when both the object and the camera pass the engine object's own
    // conversion to bool.
    return TorvoEngine::Object::op_Implicit(exists.target) && TorvoEngine::Object::op_Implicit(exists.camera);
}

bool HitInfo::SameTarget(HitInfo lhs, HitInfo rhs)
{
    // The camera is part of the identity: the same object seen through another camera is a
    // different hit. Two empty hits compare as equal.
    return TorvoEngine::Object::op_Equality(lhs.target, rhs.target) && TorvoEngine::Object::op_Equality(lhs.camera, rhs.camera);
}

void SendMouseEvents::StaticCtor()
{
    // s_Cameras is not created here; DoSendMouseEvents allocates it once the number of cameras is
    // known.
    s_MouseOverGui = false;
    s_LastHits = rt::NewArray<HitInfo>(kSlotCount);
    s_DownHits = rt::NewArray<HitInfo>(kSlotCount);
    s_CurrentHits = rt::NewArray<HitInfo>(kSlotCount);
}

void SendMouseEvents::SetMouseMoved()
{
    // Must come before the assignment: if StaticCtor ran afterwards, it would set the flag back to
    // false.
    rt::ClassRunStaticConstructor(rt::ClassOf<SendMouseEvents>());
    s_MouseOverGui = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<SendMouseEvents>());
    const Vector3 p = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The camera array is reused between passes and replaced only when the count changes, which
    // avoids an allocation per frame.
    if (s_Cameras == nullptr || s_Cameras->Length() != count)
        s_Cameras = rt::NewArray<Camera*>(count);
    Camera::GetAllCameras(s_Cameras);
    HitInfo* current = s_CurrentHits->Data();
    // Without this reset, an object hit in the previous pass would still look hovered when no
    // camera hits anything now.
    for (int32_t i = 0; i < kSlotCount; ++i)
        current[i] = HitInfo{};

    if (!s_MouseOverGui)
    {
        for (int32_t k = 0; k < s_Cameras->Length(); ++k)
        {
            Camera* c = s_Cameras->Data()[k];
            if (!TorvoEngine::Object::op_Implicit(c))
                continue;
            // A nonzero skipRTCameras leaves out cameras that render into a texture.
            if (skipRTCameras != 0 && TorvoEngine::Object::op_Implicit(c->get_targetTexture()))
                continue;
            const Rect r = c->get_pixelRect();
            // The lower edges are inclusive and the upper ones exclusive. With x = 0 and width =
            // 100, position 99 is inside and 100 is not, so two viewports side by side never both
            // claim the shared edge.
            if (!(r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height))
                continue;
            // The legacy screen-space GUI slot needs a script GUI layer class to hit-test; without one a
            // camera has no layer and the slot keeps its value.
            if (c->get_eventMask() == 0)
                continue;
            Ray ray = c->ScreenPointToRay(p);
            const float dz = ray.m_Direction.z;
            // The length at which z has changed by the depth between the clip planes: near 1, far
            // 101 and dz 0.5 give 100 / 0.5 = 200. The absolute value covers rays towards negative
            // z, and a dz close to zero gives infinity instead of a division by almost nothing.
            const float distance = Mathf::Approximately(0.0f, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((c->get_farClipPlane() - c->get_nearClipPlane()) / dz);
            // An object's layer must be in both masks: 0b0110 and 0b0011 leave 0b0010.
            const int32_t mask = c->get_cullingMask() & c->get_eventMask();
            const CameraClearFlags flags = c->get_clearFlags();
            // Later cameras override earlier ones. If the first camera hits an object and the
            // second misses, the hit is erased when the second clears to skybox or colour, and
            // kept otherwise.
            const bool missClears = flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor;
            if (GameObject* go = c->RaycastTry(&ray, distance, mask))
                current[1] = HitInfo{go, c};
            else if (missClears)
                current[1] = HitInfo{};
            if (GameObject* go = c->RaycastTry2D(&ray, distance, mask))
                current[2] = HitInfo{go, c};
            else if (missClears)
                current[2] = HitInfo{};
        }
    }
    // Messages go out only after all cameras are done, so an object found by one camera and then
    // overridden by another receives nothing.
    for (int32_t i = 0; i < kSlotCount; ++i)
        SendSlotEvents(i, s_CurrentHits->Data()[i]);
    // The flag holds for one pass only. During that pass the hits stay empty, so hovered objects
    // get their leave message.
    s_MouseOverGui = false;
}

// Handles the button first and hovering second, so on the frame of a press the pressed message
// precedes the entered and hovered ones.
void SendMouseEvents::SendSlotEvents(int32_t i, HitInfo hit)
{
    rt::ClassRunStaticConstructor(rt::ClassOf<SendMouseEvents>());
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // References into the static arrays: assigning to them is what carries the state over to the
    // next pass.
    HitInfo& pressed = s_DownHits->Data()[i];
    HitInfo& last = s_LastHits->Data()[i];
    // A press takes priority over the held state. If the button goes down and up within one frame,
    // the release is handled in a later pass where both queries are false.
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
            // A click needs the release to happen over the pressed hit; pressing A and releasing
            // over B sends A only the released message.
            if (HitInfo::SameTarget(hit, pressed))
                pressed.SendToTarget(RT_STR(msg::kClicked));
            pressed.SendToTarget(RT_STR(msg::kReleased));
            // Cleared after both messages have used it, so a release is reported once.
            pressed = HitInfo{};
        }
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        pressed.SendToTarget(RT_STR(msg::kDragged));
    }

    if (HitInfo::SameTarget(hit, last))
    {
        // Needed because two empty hits also count as the same target, and sending to one would
        // raise an error.
        if (HitInfo::op_Implicit(hit))
            hit.SendToTarget(RT_STR(msg::kHovered));
    }
    else
    {
        // Moving from A to B sends left to A, then entered and hovered to B. Moving from A to
        // nothing sends only the left message.
        if (HitInfo::op_Implicit(last))
            last.SendToTarget(RT_STR(msg::kLeft));
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendToTarget(RT_STR(msg::kEntered));
            hit.SendToTarget(RT_STR(msg::kHovered));
        }
    }
    // Stored last, since the comparison above needs the previous hit. Empty hits are stored too,
    // so coming back to an object counts as entering again.
    last = hit;
}

void RegisterSendMouseEventsClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using E = SendMouseEvents;
    // StaticCtor is attached here as the class's static constructor, which ties it to the
    // ClassRunStaticConstructor calls above.
    ClassBuilder<E>(image, "TorvoEngine", "SendMouseEvents", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(E, s_MouseOverGui, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_LastHits, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_DownHits, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_CurrentHits, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(E, s_Cameras, FieldAttr::Private)
        .staticConstructor(&E::StaticCtor)
        .TORVO_RT_METHOD(E, SetMouseMoved, S)
        .TORVO_RT_METHOD(E, DoSendMouseEvents, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(E, SendSlotEvents, MethodAttr::Private | MethodAttr::Static);
    ClassBuilder<HitInfo>(image, "TorvoEngine", "HitInfo")
        .nestedIn<E>()
        .TORVO_RT_FIELD(HitInfo, target)
        .TORVO_RT_FIELD(HitInfo, camera)
        .TORVO_RT_METHOD(HitInfo, SendToTarget)
        .TORVO_RT_METHOD(HitInfo, op_Implicit, S)
        .TORVO_RT_METHOD(HitInfo, SameTarget, S);
}
} // namespace TorvoEngine

/*
 * Moves a HUD handle between a rest pose and an end pose and fires when it reaches the end.
 * Pointer events arrive through OnInputBody and go to OnPointer, which drags the handle or, on a
 * quick release, starts PullRoutine; both ways end in Fire. Update eases the handle back to rest,
 * and m_dragging and m_locked decide who may move it: either flag stops the easing, and m_locked
 * also shuts out the pointer. Start has to run before the first pointer event, since it picks the
 * camera that turns screen points into world points.
 */
#include "game/ui/level/PullHandle.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace pull_handle
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace pull_handle

void PullHandle::Ctor()
{
    HudElement::Ctor();
    m_tapTime = 0.1f;
    m_dragFactor = 1.0f;
}

void PullHandle::Start()
{
    TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(kCameraObjectName));
    m_hudCamera = pull_handle::Live(holder) ? holder->GetComponent<TE::Camera>() : nullptr;
    // A scene without a HUD camera of its own shows its HUD through the main camera.
    if (!pull_handle::Live(m_hudCamera))
        m_hudCamera = TE::Camera::get_main();
}

float PullHandle::CurrentAngle()
{
    // Brings the angle into the range the poses use: 330 becomes -30 and 0 stays 0, so a pull from
    // 0 towards -60 counts steadily downwards instead of jumping from 0 to 359. Rest and end
    // angles must be given in the same range for the comparisons in OnPointer to hold.
    float z = TE::Deref(m_handle)->get_localEulerAngles().z;
    if (z > 0.0f)
        z -= 360.0f;
    return z;
}

void PullHandle::ApplyPose(Vector3 pose)
{
    if (!pull_handle::Live(m_handle))
        return;
    if (m_motion == kTurn)
        m_handle->set_localEulerAngles(pose);
    else
        m_handle->set_localPosition(pose);
}

Vector3 PullHandle::PoseBetween(float t)
{
    if (m_motion == kTurn)
        return Vector3::Slerp(m_endPose, m_restPose, t);
    return Vector3::Lerp(m_endPose, m_restPose, t);
}

void PullHandle::SetPoseOffset(Vector3 offset)
{
    // The offset counts from the rest pose and not from the current one, so repeated calls do not
    // add up. Unless the handle is locked or held, Update eases the offset away again.
    ApplyPose(m_restPose + offset);
}

void PullHandle::Update()
{
    if (m_dragging || m_locked || !pull_handle::Live(m_handle))
        return;
    // The share of the remaining way covered in this frame: at 0.02 s it is 0.4, so the handle
    // slows down as it nears rest, and at 0.05 s it reaches 1, the whole way.
    const float k = TE::Time::get_deltaTime() * kEaseRate;
    if (m_motion == kTurn)
        m_handle->set_localEulerAngles(Vector3::Slerp(Vector3{0.0f, 0.0f, CurrentAngle()}, m_restPose, k));
    else
        m_handle->set_localPosition(Vector3::Lerp(m_handle->get_localPosition(), m_restPose, k));
}

Vector3 PullHandle::PointerInWorld(Vector3 screenPoint)
{
    return pull_handle::Live(m_hudCamera) ? m_hudCamera->ScreenToWorldPoint(screenPoint) : screenPoint;
}

void PullHandle::OnInputBody(int32_t kind, rt::Object* data)
{
    HudElement::OnInputBody(kind, data);
    // Data that is not a WidgetInputEvent still passes its kind on, with the zero point as its
    // position.
    auto* event = rt::As<WidgetInputEvent>(data);
    OnPointer(kind, event != nullptr ? event->position : Vector3{0.0f, 0.0f, 0.0f});
}

void PullHandle::OnPointer(int32_t kind, Vector3 screenPoint)
{
    // A locked handle ignores releases as well as presses, so m_dragging keeps its value while the
    // lock is on. Kinds 2 and 4 pass this check but do nothing below.
    if (m_locked || kind < 0 || kind > 5)
        return;
    switch (kind)
    {
    case 0:
        m_pressTime = TE::Time::get_realtimeSinceStartup();
        m_lastPointer = PointerInWorld(screenPoint);
        m_dragging = true;
        break;
    case 1:
        // A press at 10.00 s released at 10.06 s lasted 0.06 s, under the default 0.1 s, and
        // counts as a tap.
        if (TE::Time::get_realtimeSinceStartup() - m_pressTime < m_tapTime)
        {
            rt::IEnumerator* pull = PullRoutine();
            if (pull != nullptr)
                StartCoroutine(pull);
        }
        m_dragging = false;
        break;
    case 3:
        m_dragging = false;
        break;
    case 5:
    {
        if (!m_dragging || !pull_handle::Live(m_handle))
            break;
        const Vector3 p = PointerInWorld(screenPoint);
        const float delta = (p.y - m_lastPointer.y) * m_dragFactor;
        // Stored even when the handle is then held at a stop, so movement beyond the stop is not
        // saved up: the handle follows at once when the pointer turns back.
        m_lastPointer = p;
        if (m_motion == kTurn)
        {
            const float a = CurrentAngle() + delta;
            // The end angle is the smaller one. With rest 0 and end -60, a handle at -55 dragged
            // by -10 gives -65, so it is set to exactly -60 and fires; dragged by +70 it gives 15
            // and is held at 0.
            if (a < m_endPose.z)
            {
                m_handle->set_localEulerAngles(m_endPose);
                Fire();
            }
            else if (a > m_restPose.z)
                m_handle->set_localEulerAngles(m_restPose);
            else
                m_handle->set_localEulerAngles(Vector3{0.0f, 0.0f, a});
        }
        else
        {
            Vector3 local = m_handle->get_localPosition();
            // Only y follows the pointer. The end position must lie below the rest position, as
            // the lower bound is the one that fires.
            local.y += delta;
            m_handle->set_localPosition(local);
            if (local.y < m_endPose.y)
            {
                m_handle->set_localPosition(m_endPose);
                Fire();
            }
            else if (local.y > m_restPose.y)
                m_handle->set_localPosition(m_restPose);
        }
        break;
    }
    default:
        break;
    }
}

void PullHandle::PlaySound(TE::GameObject* prefab)
{
    if (!pull_handle::Live(prefab))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (pull_handle::Live(audio))
        audio->SpawnOneShotAttached(prefab, get_transform());
}

void PullHandle::Fire()
{
    // Ends the drag, so further moves of the same press cannot fire again; a new press is needed.
    // It also lets Update ease the handle back once it is unlocked.
    m_dragging = false;
    if (pull_handle::Live(m_messageReceiver) && m_messageName != nullptr && m_messageName->Length() > 0)
        m_messageReceiver->SendMessage(m_messageName, nullptr, TE::SendMessageOptions::DontRequireReceiver);
    PlaySound(m_triggerSound);
}

rt::IEnumerator* PullHandle::PullRoutine()
{
    if (m_locked)
        return nullptr;
    auto* routine = rt::New<PullHandleRoutine>();
    routine->m_handle = this;
    // PullHandleRoutine does not derive from IEnumerator, so the cast has to go through
    // rt::Object.
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

bool PullHandleRoutine::MoveNext()
{
    PullHandle* h = m_handle;
    switch (m_state)
    {
    case 0:
        // PullRoutine checked the lock when it made the routine, but the handle may have been
        // locked before this first step, for instance by another pull.
        if (h->m_locked)
        {
            m_state = -1;
            return false;
        }
        h->PlaySound(h->m_pullSound);
        // From here until the pull ends, OnPointer and Update leave the handle alone, so the
        // routine alone drives the pose.
        h->m_locked = true;
        h->m_isPulling = true;
        m_current = nullptr;
        m_state = 1;
        return true;
    case 1:
        h->m_dragging = true;
        m_t = 1.0f;
        m_state = 2;
        [[fallthrough]];
    case 2:
        if (m_t > 0.0f)
        {
            // At 0.1 s a frame m_t goes 0.7, 0.4, 0.1, -0.2. The next call then finds it no longer
            // above zero and fires, one frame after the last pose was set.
            m_t -= PullHandle::kPullRate * TE::Time::get_deltaTime();
            h->ApplyPose(h->PoseBetween(m_t));
            m_current = nullptr;
            return true;
        }
        h->m_isPulling = false;
        h->Fire();
        // Unlocked after Fire has returned and cleared m_dragging, so the next Update can start
        // easing back from the end pose.
        h->m_locked = false;
        m_state = -1;
        return false;
    default:
        return false;
    }
}

void PullHandleRoutine::Reset()
{
    part_routine::RefuseReset();
}

void PullHandle::RegisterClass(rt::Image* image)
{
    using P = PullHandle;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // OnInputBody is registered as the virtual method OnInput, so its registered name differs from
    // its C++ name.
    rt::ClassBuilder<P, HudElement>(image, game::kGameNamespace, "PullHandle", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_motion, F)
        .TORVO_RT_FIELD(P, m_messageReceiver, F)
        .TORVO_RT_FIELD(P, m_messageName, F)
        .TORVO_RT_FIELD(P, m_handle, F)
        .TORVO_RT_FIELD(P, m_restPose, F)
        .TORVO_RT_FIELD(P, m_endPose, F)
        .TORVO_RT_FIELD(P, m_tapTime, F)
        .TORVO_RT_FIELD(P, m_dragFactor, F)
        .TORVO_RT_FIELD(P, m_pullSound, F)
        .TORVO_RT_FIELD(P, m_triggerSound, F)
        .TORVO_RT_FIELD(P, m_dragging, H)
        .TORVO_RT_FIELD(P, m_locked, H)
        .TORVO_RT_FIELD(P, m_lastPointer, H)
        .TORVO_RT_FIELD(P, m_hudCamera, H)
        .TORVO_RT_FIELD(P, m_pressTime, H)
        .TORVO_RT_FIELD(P, m_isPulling, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update)
        .method<&P::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(P, OnPointer)
        .TORVO_RT_METHOD(P, SetLocked)
        .TORVO_RT_METHOD(P, SetPoseOffset)
        .TORVO_RT_METHOD(P, IsPulling)
        .TORVO_RT_METHOD(P, Fire)
        .TORVO_RT_METHOD(P, CurrentAngle)
        .TORVO_RT_METHOD(P, PullRoutine);
    part_routine::RegisterClass<PullHandleRoutine>(
        image, "PullHandleRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(PullHandleRoutine, m_handle, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(PullHandleRoutine, m_t, rt::FieldAttr::Private);
        });
}

void RegisterPullHandleClasses(rt::Image* image)
{
    PullHandle::RegisterClass(image);
}

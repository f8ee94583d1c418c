/*
 * Attaches the driver's face to a vehicle part: the class holds the state, and the shared rules in
 * driver_face::Rules do nearly all the work on it. Start finds the part and the face objects, and
 * OnEnable and OnDisable connect and disconnect the scene events, which mostly leave flags and
 * values for a later frame. Update then runs the face step every frame and the expression step
 * while the part's contraption runs. Timed expressions run as a coroutine that locks out the
 * automatic choice until it ends.
 */
#include "game/audio/DriverFace.h"

#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/DriverFaceRules.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
using FaceRules = driver_face::Rules<DriverFace>;
} // namespace

void DriverFace::Ctor()
{
    GameBehaviour::Ctor();
    // SetExpression writes this pitch to the voice sources, so it starts at 1, which plays a sound
    // unchanged.
    m_voicePitch = 1.0f;
}

void DriverFace::Start()
{
    m_part = GetComponent<BasePart>();
    FaceRules::Start(this);
}

bool DriverFace::Running()
{
    return Object::op_Implicit(m_part) && Object::op_Implicit(m_part->m_contraption) &&
           m_part->m_contraption->get_StateFlag();
}

Vector3 DriverFace::Velocity()
{
    // A part without a rigid body reads as standing still, so it never counts as fast or falling.
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    return Object::op_Implicit(body) ? body->get_velocity() : Vector3{0.0f, 0.0f, 0.0f};
}

float DriverFace::ContactTime()
{
    // The contact record is looked up by the part's index in its contraption. Without a
    // contraption the time is 0, which ChooseExpression soon treats as a contact long past.
    return Object::op_Implicit(m_part) && Object::op_Implicit(m_part->m_contraption)
               ? m_part->m_contraption->GetComponentContactTime(m_part->m_assignedIndex)
               : 0.0f;
}

void DriverFace::Update()
{
    // Runs before the Running test, so the blink and gaze also work while the contraption stands
    // idle. The result is kept because a blink must not be overwritten by this frame's expression.
    const bool blinked = FaceRules::StepFace(this);
    if (!Running())
        return;
    const Vector3 velocity = Velocity();
    FaceRules::StepExpression(this, velocity.get_magnitude(), velocity, ContactTime(), blinked);
}

void DriverFace::SetExpression(int32_t expression)
{
    FaceRules::SetExpression(this, expression);
}

int32_t DriverFace::ChooseExpression()
{
    return FaceRules::ChooseExpression(this, Velocity(), ContactTime());
}

void DriverFace::StartTimedExpression(int32_t expression, float seconds)
{
    StartCoroutine(CreateTimedExpression(expression, seconds));
}

rt::Iterator DriverFace::CreateTimedExpression(int32_t expression, float seconds)
{
    // While locked, StepExpression neither picks an automatic expression nor starts a startled
    // one.
    m_expressionLocked = true;
    SetExpression(expression);
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    // Going back to rest stamps a new expression time, so after the unlock the automatic choice
    // still holds rest for one second.
    SetExpression(DriverCharacter::kRest);
    m_expressionLocked = false;
}

void DriverFace::UpdateMood()
{
    FaceRules::UpdateMood(this);
}

void DriverFace::UpdateEyes()
{
    FaceRules::UpdateEyes(this);
}

void DriverFace::OnEnable()
{
    FaceRules::AddListeners(this);
    // Disarming makes the next idle roll draw a new delay, instead of using a due time that may
    // have passed while the face was disabled.
    m_idleRollArmed = false;
}

void DriverFace::OnDisable()
{
    FaceRules::RemoveListeners(this);
}

void DriverFace::OnPartRemoved(PartRemovedEvent event)
{
    FaceRules::PartRemoved(this, event);
}

void DriverFace::OnPartAdded(PartPlacedEvent event)
{
    FaceRules::PartAdded(this, event);
}

void DriverFace::OnLookAtPoint(PartDraggedEvent event)
{
    FaceRules::LookAt(this, event);
}

void DriverFace::OnCheer(ObjectTriggeredEvent)
{
    StartTimedExpression(DriverCharacter::kCheerful, 3.0f);
}

void DriverFace::OnPickStareRadius(PointerPressEvent)
{
    FaceRules::PickStareRadius(this);
}

void DriverFace::RegisterClass(rt::Image* image)
{
    using S = DriverFace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, GameBehaviour> builder(image, game::kGameNamespace, "DriverFace",
                                               rt::TypeAttr::Public | rt::TypeAttr::Serializable);
    driver_face::AddFaceFields<S>(builder)
        .TORVO_RT_FIELD(S, m_speed, P)
        .TORVO_RT_FIELD(S, m_lastSpeed, P)
        .TORVO_RT_FIELD(S, m_part, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, SetExpression)
        .TORVO_RT_METHOD(S, ChooseExpression)
        .TORVO_RT_METHOD(S, StartTimedExpression)
        .TORVO_RT_METHOD(S, CreateTimedExpression)
        .TORVO_RT_METHOD(S, UpdateMood)
        .TORVO_RT_METHOD(S, UpdateEyes)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnPartRemoved)
        .TORVO_RT_METHOD(S, OnPartAdded)
        .TORVO_RT_METHOD(S, OnLookAtPoint)
        .TORVO_RT_METHOD(S, OnCheer)
        .TORVO_RT_METHOD(S, OnPickStareRadius);
}

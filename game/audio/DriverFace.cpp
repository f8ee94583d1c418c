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
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    return Object::op_Implicit(body) ? body->get_velocity() : Vector3{0.0f, 0.0f, 0.0f};
}

float DriverFace::ContactTime()
{
    return Object::op_Implicit(m_part) && Object::op_Implicit(m_part->m_contraption)
               ? m_part->m_contraption->GetComponentContactTime(m_part->m_assignedIndex)
               : 0.0f;
}

void DriverFace::Update()
{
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
    m_expressionLocked = true;
    SetExpression(expression);
    co_yield rt::NewObject<WaitForSeconds>(seconds);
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
    using F = DriverFace;
    EventManager::AddListener<PartRemovedEvent>(
        EventManager::Handler<PartRemovedEvent, &F::OnPartRemoved>(this));
    EventManager::AddListener<PartPlacedEvent>(EventManager::Handler<PartPlacedEvent, &F::OnPartAdded>(this));
    EventManager::AddListener<PartDraggedEvent>(
        EventManager::Handler<PartDraggedEvent, &F::OnLookAtPoint>(this));
    EventManager::AddListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &F::OnCheer>(this));
    EventManager::AddListener<PointerPressEvent>(
        EventManager::Handler<PointerPressEvent, &F::OnPickStareRadius>(this));
    m_idleRollArmed = false;
}

void DriverFace::OnDisable()
{
    using F = DriverFace;
    EventManager::RemoveListener<PartRemovedEvent>(
        EventManager::Handler<PartRemovedEvent, &F::OnPartRemoved>(this));
    EventManager::RemoveListener<PartPlacedEvent>(
        EventManager::Handler<PartPlacedEvent, &F::OnPartAdded>(this));
    EventManager::RemoveListener<PartDraggedEvent>(
        EventManager::Handler<PartDraggedEvent, &F::OnLookAtPoint>(this));
    EventManager::RemoveListener<ObjectTriggeredEvent>(
        EventManager::Handler<ObjectTriggeredEvent, &F::OnCheer>(this));
    EventManager::RemoveListener<PointerPressEvent>(
        EventManager::Handler<PointerPressEvent, &F::OnPickStareRadius>(this));
}

void DriverFace::OnPartRemoved(PartRemovedEvent event)
{
    m_moodDropPending = true;
    m_dropKind = event.partType;
}

void DriverFace::OnPartAdded(PartPlacedEvent event)
{
    m_placedPosition = event.position;
    m_placedTime = Time::get_time();
    m_moodRaisePending = true;
    m_raiseKind = event.partType;
}

void DriverFace::OnLookAtPoint(PartDraggedEvent event)
{
    m_hasLookTarget = true;
    m_lookTarget = event.position;
}

void DriverFace::OnCheer(ObjectTriggeredEvent)
{
    StartTimedExpression(DriverCharacter::kCheerful, 3.0f);
}

void DriverFace::OnPickStareRadius(PointerPressEvent)
{
    m_stareRadius = Random::Range(0.0f, 10.0f);
}

void DriverFace::RegisterClass(rt::Image* image)
{
    using S = DriverFace;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "DriverFace",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_expressionSounds", &S::m_expressionSounds, F)
        .field("m_fallSpeedThreshold", &S::m_fallSpeedThreshold, F)
        .field("m_slowSpeed", &S::m_slowSpeed, F)
        .field("m_fastSpeed", &S::m_fastSpeed, F)
        .field("m_expression", &S::m_expression, P)
        .field("m_expressionTime", &S::m_expressionTime, P)
        .field("m_voice", &S::m_voice, P)
        .field("m_blinkTimer", &S::m_blinkTimer, P)
        .field("m_expressionLocked", &S::m_expressionLocked, P)
        .field("m_faceSprite", &S::m_faceSprite, P)
        .field("m_pupils", &S::m_pupils, P)
        .field("m_muteVoice", &S::m_muteVoice, F)
        .field("m_voicePitch", &S::m_voicePitch, F)
        .field("m_eyeRig", &S::m_eyeRig, P)
        .field("m_eyeDirection", &S::m_eyeDirection, P)
        .field("m_eyeGoal", &S::m_eyeGoal, P)
        .field("m_nextGlanceTime", &S::m_nextGlanceTime, P)
        .field("m_hasLookTarget", &S::m_hasLookTarget, P)
        .field("m_lookTarget", &S::m_lookTarget, P)
        .field("m_staring", &S::m_staring, P)
        .field("m_stareRadius", &S::m_stareRadius, P)
        .field("m_stareTime", &S::m_stareTime, P)
        .field("m_placedPosition", &S::m_placedPosition, P)
        .field("m_placedTime", &S::m_placedTime, P)
        .field("m_moodRaisePending", &S::m_moodRaisePending, P)
        .field("m_raiseKind", &S::m_raiseKind, P)
        .field("m_moodDropPending", &S::m_moodDropPending, P)
        .field("m_dropKind", &S::m_dropKind, P)
        .field("m_moodA", &S::m_moodA, P)
        .field("m_moodB", &S::m_moodB, P)
        .field("m_idleRollArmed", &S::m_idleRollArmed, P)
        .field("m_nextIdleRoll", &S::m_nextIdleRoll, P)
        .field("m_chorusTemplate", &S::m_chorusTemplate, P)
        .field("m_distortionTemplate", &S::m_distortionTemplate, P)
        .field("m_echoTemplate", &S::m_echoTemplate, P)
        .field("m_highPassTemplate", &S::m_highPassTemplate, P)
        .field("m_lowPassTemplate", &S::m_lowPassTemplate, P)
        .field("m_reverbTemplate", &S::m_reverbTemplate, P)
        .field("m_face", &S::m_face, P)
        .field("m_speed", &S::m_speed, P)
        .field("m_lastSpeed", &S::m_lastSpeed, P)
        .field("m_part", &S::m_part, P)
        .constructor<&S::Ctor>()
        .method<&S::Start>("Start")
        .method<&S::Update>("Update")
        .method<&S::SetExpression>("SetExpression")
        .method<&S::ChooseExpression>("ChooseExpression")
        .method<&S::StartTimedExpression>("StartTimedExpression")
        .method<&S::CreateTimedExpression>("CreateTimedExpression")
        .method<&S::UpdateMood>("UpdateMood")
        .method<&S::UpdateEyes>("UpdateEyes")
        .method<&S::OnEnable>("OnEnable")
        .method<&S::OnDisable>("OnDisable")
        .method<&S::OnPartRemoved>("OnPartRemoved")
        .method<&S::OnPartAdded>("OnPartAdded")
        .method<&S::OnLookAtPoint>("OnLookAtPoint")
        .method<&S::OnCheer>("OnCheer")
        .method<&S::OnPickStareRadius>("OnPickStareRadius");
}

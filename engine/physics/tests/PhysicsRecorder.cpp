/*
 * Turns physics messages delivered to a recorder component into entries of one shared log.
 * RegisterPhysicsRecorderClass hands the engine the class and its handler registration; each
 * handler then builds an entry from the message's payload and passes it to Record, which stamps
 * step and receiver, appends it and calls the hook. Log, step and hook are static, so entries of
 * several recorders interleave in arrival order.
 */
#include "engine/physics/tests/PhysicsRecorder.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

TORVO_IMPLEMENT_CLASS(PhysicsRecorder, "PhysicsRecorder")

std::vector<RecordedPhysicsMessage>& PhysicsRecorder::Log()
{
    static std::vector<RecordedPhysicsMessage> s_Log;
    return s_Log;
}

void PhysicsRecorder::SetMask(uint32_t mask)
{
    m_Mask = mask;
    // The mask is stored first, so a refresh that asks GetWantedMessageFlags gets the new value.
    GetGameObject().RefreshWantedMessageUnion();
}

namespace
{
void Record(PhysicsRecorder& self, RecordedPhysicsMessage m)
{
    m.step = PhysicsRecorder::s_Step;
    m.receiver = self.GetGameObject().GetName();
    PhysicsRecorder::Log().push_back(m);
    // Runs after the append, so the hook finds its entry at Log().back(). The name comes from the
    // local copy and stays valid even if the hook clears the log.
    if (PhysicsRecorder::s_OnMessage)
        PhysicsRecorder::s_OnMessage(self, m.message);
}

// The message is a template argument, so each instantiation is a plain callback that knows which
// name to record.
template <const EngineMessage* M> void OnCollision(Object* receiver, int32_t, MessageData& data)
{
    const CollisionReport* report = static_cast<const CollisionReport*>(data.GetRecord());
    RecordedPhysicsMessage m;
    m.message = M->name;
    // Side 0 means the receiver is A and the other is B.
    const bool first = report->side == 0;
    Collider* other = first ? report->colliderB : report->colliderA;
    m.other =
        other != nullptr && other->GetGameObjectPtr() != nullptr ? other->GetGameObject().GetName() : "";
    m.otherHasBody = (first ? report->bodyB : report->bodyA) != nullptr;
    // Velocity flips for side 0, the normal below for side 1: a reported velocity of (0, -3, 0) is
    // logged as (0, 3, 0) on side 0 and unchanged on side 1. The impulse is not flipped.
    m.relativeVelocity = first ? -report->relativeVelocity : report->relativeVelocity;
    m.impulse = report->impulse;
    m.points = report->points.size();
    // Without contact points, firstNormal stays zero.
    if (!report->points.empty())
        m.firstNormal = first ? report->points[0].normal : -report->points[0].normal;
    Record(*static_cast<PhysicsRecorder*>(receiver), m);
}

template <const EngineMessage* M> void OnTrigger(Object* receiver, int32_t, MessageData& data)
{
    Collider* other = static_cast<Collider*>(data.GetObject());
    RecordedPhysicsMessage m;
    m.message = M->name;
    m.other =
        other != nullptr && other->GetGameObjectPtr() != nullptr ? other->GetGameObject().GetName() : "";
    Record(*static_cast<PhysicsRecorder*>(receiver), m);
}

void OnJointBreak(Object* receiver, int32_t, MessageData& data)
{
    RecordedPhysicsMessage m;
    m.message = kOnJointBreak.name;
    m.value = data.GetFloat();
    Record(*static_cast<PhysicsRecorder*>(receiver), m);
}

void RegisterRecorderHandlers()
{
    // The last argument names the payload type and must match what the handler reads from
    // MessageData.
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnJointBreak, &OnJointBreak, kMessageParamFloat);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnCollisionEnter, &OnCollision<&kOnCollisionEnter>,
                            kMessageParamCollision);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnCollisionStay, &OnCollision<&kOnCollisionStay>,
                            kMessageParamCollision);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnCollisionExit, &OnCollision<&kOnCollisionExit>,
                            kMessageParamCollision);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnTriggerEnter, &OnTrigger<&kOnTriggerEnter>,
                            Collider::kClassID);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnTriggerStay, &OnTrigger<&kOnTriggerStay>,
                            Collider::kClassID);
    RegisterMessageCallback(PhysicsRecorder::kClassID, kOnTriggerExit, &OnTrigger<&kOnTriggerExit>,
                            Collider::kClassID);
}
} // namespace

void RegisterPhysicsRecorderClass()
{
    RegisterClassCallbacks(PhysicsRecorder::kClassID, &PhysicsRecorder::RegisterClassInfoStatic, nullptr,
                           &RegisterRecorderHandlers, nullptr);
}

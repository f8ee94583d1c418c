// The particle component tests: the engine core's start-up with the transform, behaviour, mesh, renderer and
// particle classes, and a transform handler that logs the particle messages.
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/tests/ParticleMessageLog.h"

// The vector is created on the first call and shared by the handler and the tests. Nothing here
// empties it, so records pile up across tests until a caller clears it.
std::vector<ParticleMessageRecord>& ParticleMessageLog()
{
    static std::vector<ParticleMessageRecord> s_Log;
    return s_Log;
}

namespace
{
void LogParticleMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    // The object travels as an integer in the message data, so it is cast back only when the type
    // says it is a GameObject; otherwise the argument is null. The cast of the receiver below
    // relies on the handler being registered for Transform alone.
    GameObject* argument = data.type == GameObject::kClassID ? reinterpret_cast<GameObject*>(static_cast<uintptr_t>(data.data)) : nullptr;
    ParticleMessageLog().push_back(
        ParticleMessageRecord{messageID, static_cast<Transform*>(receiver)->GetGameObjectPtr(), argument});
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterParticlesClassCallbacks();
    };
    startup.registerMessageHandlers = []
    {
        // The last argument declares the parameter each message carries: a GameObject for
        // collisions, none for triggers.
        RegisterMessageCallback(Transform::kClassID, kOnParticleCollision, &LogParticleMessage, GameObject::kClassID);
        RegisterMessageCallback(Transform::kClassID, kOnParticleTrigger, &LogParticleMessage, kMessageParamNone);
    };
    return startup;
}

// The program's start-up in the player's order: the module registrar's callbacks create the 2D manager,
// then the classes register (the settings class creates the world); Recorder2D's message handlers.
#include "engine/physics2d/tests/Physics2DTestWorld.h"

TORVO_IMPLEMENT_CLASS(Recorder2D, "Recorder2D")

namespace
{
template <const EngineMessage* M> void RecordCollision(Object* receiver, int32_t, MessageData& data)
{
    const ContactRecord2D* record = static_cast<const ContactRecord2D*>(data.GetRecord());
    Collider2D* other = record->flipped ? record->colliderB : record->colliderA;
    static_cast<Recorder2D*>(receiver)->Record(M->name, other != nullptr ? &other->GetGameObject() : nullptr);
}
template <const EngineMessage* M> void RecordTrigger(Object* receiver, int32_t, MessageData& data)
{
    Collider2D* other = static_cast<Collider2D*>(data.GetObject());
    static_cast<Recorder2D*>(receiver)->Record(M->name, other != nullptr ? &other->GetGameObject() : nullptr);
}

void RecordJointBreak(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Recorder2D*>(receiver)->Record("OnJointBreak2D", data.GetObject());
}

void RegisterRecorderHandlers()
{
    RegisterMessageCallback(Recorder2D::kClassID, kOnJointBreak2D, &RecordJointBreak, Joint2D::kClassID);
    RegisterMessageCallback(Recorder2D::kClassID, kOnCollisionEnter2D, &RecordCollision<&kOnCollisionEnter2D>,
                            kMessageParamCollision2D);
    RegisterMessageCallback(Recorder2D::kClassID, kOnCollisionStay2D, &RecordCollision<&kOnCollisionStay2D>,
                            kMessageParamCollision2D);
    RegisterMessageCallback(Recorder2D::kClassID, kOnCollisionExit2D, &RecordCollision<&kOnCollisionExit2D>,
                            kMessageParamCollision2D);
    RegisterMessageCallback(Recorder2D::kClassID, kOnTriggerEnter2D, &RecordTrigger<&kOnTriggerEnter2D>,
                            Collider2D::kClassID);
    RegisterMessageCallback(Recorder2D::kClassID, kOnTriggerStay2D, &RecordTrigger<&kOnTriggerStay2D>,
                            Collider2D::kClassID);
    RegisterMessageCallback(Recorder2D::kClassID, kOnTriggerExit2D, &RecordTrigger<&kOnTriggerExit2D>,
                            Collider2D::kClassID);
}

void RegisterClasses2D()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterPhysics2DClassCallbacks();
    // Meshes and their renderers: colliders fit the renderer they are added beside.
    RegisterMeshClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterSpriteClassCallbacks();
    RegisterClassCallbacks(Recorder2D::kClassID, &Recorder2D::RegisterClassInfoStatic, nullptr,
                           &RegisterRecorderHandlers, nullptr);
}
} // namespace

// The player's order: the module registrar's start-up callbacks create the manager before the class
// initialisers run (the settings class then creates the world).
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses2D;
    startup.registerMessageHandlers = []
    {
        RegisterPhysics2DModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

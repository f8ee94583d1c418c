// The 2D physics bridge driven as the player drives it: the module registrar creates the manager, the
// settings class creates the world and fills the two player-loop slots, objects are built in code and
// each fixed step goes through the 2D step slot. Recorder2D components log the messages they receive.
#include <gtest/gtest.h>

#include <box2d/box2d.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/math/Plane.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Sprite.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/player/ModuleInterfaces.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/TimeManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/SpriteOutline.h"

using objects_test::LogCapture;

// One received message.
struct Message2D
{
    // The step the message was logged in: 1 for the first step of a world, and 0 for anything sent
    // before it, because the counter is raised ahead of each step.
    int step;
    std::string receiver;
    std::string message;
    // Name of the object on the other side, or an empty string when the handler had none to give.
    std::string other;
};

// The log shared by the recorder, the counting helpers and the tests. It is one list for the whole
// process, so World2D empties it at both ends of its life; two worlds alive together would write
// into the same log.
std::vector<Message2D>& Messages2D()
{
    static std::vector<Message2D> s_Messages;
    return s_Messages;
}
// Set back to 0 by World2D and raised only by Steps. A test that calls the step slot directly
// leaves it as it is, and the messages of such a step are logged under the previous number.
int g_Step2D = 0;

// Records every 2D collision and trigger message its game object receives.
class Recorder2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Recorder2D, Torvo::Component, 1990)

public:
    Recorder2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    // Handlers end up here with the message's name and the other object. Names are copied at once,
    // so the tests can compare them after a joint, collider or game object is gone.
    void Record(const char* message, Object* other)
    {
        Messages2D().push_back({g_Step2D, GetGameObject().GetName(), message,
                                other != nullptr ? other->GetName() : std::string()});
        // The entry is in the log before the hook runs. A hook that disables or deactivates
        // something therefore cannot lose the message that caused it.
        if (s_OnMessage != nullptr)
            s_OnMessage(*this, message);
    }
    // Called after each recorded message (tests that change the world from a callback).
    static inline void (*s_OnMessage)(Recorder2D& self, const char* message) = nullptr;
};
TORVO_IMPLEMENT_CLASS(Recorder2D, "Recorder2D")

namespace
{
// One body serves enter, stay and exit. The message is a template argument, so each instance knows
// its name at compile time and the handler needs no extra parameter to tell which message it got.
template <const EngineMessage* M> void RecordCollision(Object* receiver, int32_t, MessageData& data)
{
    // The record comes untyped and the cast checks nothing. It holds because the handler is
    // registered with the collision parameter code; registering it for a message with other data
    // would read the wrong type.
    const ContactRecord2D* record = static_cast<const ContactRecord2D*>(data.GetRecord());
    // One record serves both sides. With flipped off the other collider is colliderA, so the
    // receiver is on colliderB's side; with flipped on it is the reverse. Exchanging the two would
    // make each object log itself as the other.
    Collider2D* other = record->flipped ? record->colliderB : record->colliderA;
    static_cast<Recorder2D*>(receiver)->Record(M->name, other != nullptr ? &other->GetGameObject() : nullptr);
}
// Trigger messages carry the other collider itself instead of a contact record, so no side has to
// be picked. Hence the separate handler and the separate parameter type at registration.
template <const EngineMessage* M> void RecordTrigger(Object* receiver, int32_t, MessageData& data)
{
    Collider2D* other = static_cast<Collider2D*>(data.GetObject());
    static_cast<Recorder2D*>(receiver)->Record(M->name, other != nullptr ? &other->GetGameObject() : nullptr);
}

// The object carried is the joint that breaks, and its name goes into the log's other field. It is
// read while the message is being delivered, when the joint still exists.
void RecordJointBreak(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Recorder2D*>(receiver)->Record("OnJointBreak2D", data.GetObject());
}

// Binds each message to its handler and to the type of its parameter. The message named in the
// template argument must be the one in the second argument: with two different ones the log would
// show a message under another's name.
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
    // The handlers are handed over as a callback of the class registration and not bound here, so
    // they are registered when the engine calls it.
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
        // First the module puts its start-up callbacks in the list, then the list is invoked. The
        // other way round the module's callback would miss the call and the manager would not be
        // created.
        RegisterPhysics2DModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    // The counterpart of the initialize call above, run through the same callback table once the
    // engine has stopped.
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
// Lists of component class names, each closed by nullptr. A list without Rigidbody2D makes a
// static collider; its fixtures hang on the world's ground body, which the world reset test relies
// on.
const char* const kStaticBox[] = {"Transform", "BoxCollider2D", "Recorder2D", nullptr};
const char* const kBodyBox[] = {"Transform", "Rigidbody2D", "BoxCollider2D", "Recorder2D", nullptr};
const char* const kBodyCircle[] = {"Transform", "Rigidbody2D", "CircleCollider2D", "Recorder2D", nullptr};
const char* const kBodyOnly[] = {"Transform", "Rigidbody2D", "Recorder2D", nullptr};
// Without Recorder2D the object logs nothing itself, which suits tests that look only at shapes,
// mass or queries.
const char* const kBoxOnly[] = {"Transform", "BoxCollider2D", nullptr};

// A time manager and 2D settings in their slots; objects made here are destroyed at the end.
struct World2D
{
    // Fresh instances for each world, so settings changed by one test do not reach the next. They
    // are made by hand and are not in the objects list; the destructor deletes them separately.
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    Physics2DSettings* settings = CreateObjectOfClass<Physics2DSettings>();
    // The managers in force before this world, read while they are still in their slots: member
    // initialisers run before the constructor's body, which puts the new ones in.
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldSettings = GetManagerFromContext(kPhysics2DSettings);
    // IDs of what Make created, plus what a test adds for the teardown to destroy. An ID may
    // outlive its object; looking it up then gives null, where a kept pointer would dangle.
    std::vector<int32_t> objects;

    World2D()
    {
        time->Reset();
        // One step is 0.02 s, the figure behind the distances in the tests: 50 steps are one
        // second, and a body at 10 units per second moves 0.2 per step.
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(kTimeManager, time);
        settings->Reset();
        SetManagerPtrInContext(kPhysics2DSettings, settings);
        // Called once the settings are filled with defaults and already in their slot, so whatever
        // looks them up during the call finds these and not the former ones.
        settings->AfterLoad(0);
        Messages2D().clear();
        g_Step2D = 0;
    }
    ~World2D()
    {
        // Newest first. Make takes the parent as an argument, so a child is always created after
        // it and is destroyed before it here. Objects the test has already destroyed are skipped.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // Objects go first, while the test's settings are still in place. Then the slots are
        // restored, and only then are the two managers deleted, so a slot does not hold a deleted
        // pointer in between.
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysics2DSettings, oldSettings);
        Object::DeleteInstance(settings);
        Object::DeleteInstance(time);
        // Destroying the objects above may still have added messages; the next user of the log
        // starts from an empty one.
        Messages2D().clear();
    }
    // Creates an object, notes it for the teardown and places it at depth 0. A test that needs
    // another z sets the position again afterwards.
    GameObject* Make(const char* name, const char* const* components, float x, float y,
                     Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, components);
        EXPECT_NE(go, nullptr);
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent);
        // World position, set once the parent is known. In the mass test the child asked for (0,
        // 2) under a body at the origin lies two units above it; under a raised parent the same
        // call still gives (0, 2).
        go->GetTransform()->SetPosition(Vector3f(x, y, 0));
        return go;
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Raised ahead of the hook so that messages sent inside the step carry its number.
            // After Steps(40) in a new world the counter is 40, and the next step logs under 41.
            ++g_Step2D;
            CallPlayerLoopHook(kPhysics2DStepSlot);
        }
    }
};

template <class T> T* Get(GameObject* go)
{
    return go->QueryComponent<T>();
}

// Counts entries that match receiver and message exactly, with both ends of the step range
// included. The default upper end is 1 << 30, far above any step number used here, so leaving it
// out means up to now.
int Count(const std::string& receiver, const std::string& message, int fromStep = 0, int toStep = 1 << 30)
{
    int n = 0;
    for (const Message2D& m : Messages2D())
        if (m.receiver == receiver && m.message == message && m.step >= fromStep && m.step <= toStep)
            ++n;
    return n;
}

// Gives the step of the first match, or -1 when there is none. Two missing messages therefore
// compare equal, so a comparison of two results proves something only beside a check that the
// messages came.
int FirstStep(const std::string& receiver, const std::string& message)
{
    for (const Message2D& m : Messages2D())
        if (m.receiver == receiver && m.message == message)
            return m.step;
    return -1;
}
} // namespace

// Makes no World2D: it looks at what the start-up alone has left behind, which the other tests
// then build on.
TEST(Physics2DStartUp, ManagerWorldAndSlotsFollowThePlayerOrder)
{
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    // The module seen through its interface and the manager that owns the world must be one and
    // the same object.
    EXPECT_EQ(GetPhysics2DWorld()->GetManager(), GetPhysics2DModule());
    ASSERT_NE(GetPhysics2DWorld()->GetB2World(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetGroundBody()->GetType(), b2_staticBody);
    EXPECT_NE(GetPlayerLoopHooks().m_Slots[kPhysics2DStepSlot], nullptr);
    EXPECT_NE(GetPlayerLoopHooks().m_Slots[kPhysics2DInterpolateSlot], nullptr);
    // At least one and not exactly one, since other parts of the engine may register here too. The
    // world reset test needs the physics callback in this list.
    EXPECT_TRUE(GetGlobalCallbacks().afterUnloadUnusedAssets.GetNumRegistered() >= 1);
}

TEST(Physics2DContacts, BoxOntoGroundEntersStaysWhileAwakeAndExits)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    // The ground is 20 wide and 1 high around the origin, so its top is at y = 0.5. A box of side
    // 1 comes to rest on it with its centre at 1.0.
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* box = w.Make("Box", kBodyBox, 0, 2);
    Rigidbody2D* body = Get<Rigidbody2D>(box);
    ASSERT_NE(body->GetBody(), nullptr);

    int awakeSteps = 0;
    int enterStep = -1;
    for (int i = 0; i < 400; ++i)
    {
        // Stepped one at a time, because the sleep state has to be read after each step to know
        // how many stays are due.
        w.Steps(1);
        // The step of the enter takes the first branch and is not counted as an awake step. That
        // matches the messages: the first step of contact gives an enter, and stays begin with the
        // step after it.
        if (enterStep < 0 && Count("Box", "OnCollisionEnter2D") == 1)
            enterStep = g_Step2D;
        else if (enterStep >= 0 && !body->IsSleeping())
            ++awakeSteps;
    }
    ASSERT_GT(enterStep, 0);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_NEAR(body->GetPosition().y, 1.0f, 0.02f);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);
    // One stay per awake step after the enter, none once asleep.
    EXPECT_EQ(Count("Box", "OnCollisionStay2D"), awakeSteps);
    EXPECT_EQ(Count("Ground", "OnCollisionStay2D"), awakeSteps);
    // Guards the two equalities above: with no awake step after the enter, zero stays would equal
    // zero steps and prove nothing.
    EXPECT_GT(awakeSteps, 5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);

    // Lifted away by a script: one exit on each side in the next step.
    box->GetTransform()->SetPosition(Vector3f(0, 10, 0));
    w.Steps(1);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionExit2D"), 1);
    // Both exits have to name the opposite object, which also checks the choice of side in the
    // collision handler.
    for (const Message2D& m : Messages2D())
    {
        if (m.message == "OnCollisionExit2D")
        {
            EXPECT_EQ(m.other, m.receiver == "Box" ? "Ground" : "Box");
        }
    }
    // Further steps apart must not repeat the exit, since the pair has already been given up.
    w.Steps(5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 1);
}

TEST(Physics2DContacts, ChildColliderAndItsBodyEachGetEveryCallback)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    // The body object has no collider of its own, so any collision message it receives must come
    // through the child's collider.
    GameObject* parent = w.Make("Body", kBodyOnly, 0, 2);
    const char* const childComponents[] = {"Transform", "BoxCollider2D", "Recorder2D", nullptr};
    // World position equal to the parent's, so the child's box lies centred on the body.
    GameObject* child = w.Make("Child", childComponents, 0, 2, parent->GetTransform());
    // The collider has no body on its own object; the one it is attached to is found on the
    // parent. The messages expected below depend on that link.
    ASSERT_EQ(Get<BoxCollider2D>(child)->GetAttachedRigidbody(false), Get<Rigidbody2D>(parent));
    w.Steps(60);
    EXPECT_EQ(Count("Body", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Child", "OnCollisionEnter2D"), 1);
    EXPECT_GT(Count("Body", "OnCollisionStay2D"), 0);
    // Equal counts mean that one contact gives each of the three objects one message per step. The
    // ground is told once, even though body and child both listen on the other side.
    EXPECT_EQ(Count("Body", "OnCollisionStay2D"), Count("Child", "OnCollisionStay2D"));
    EXPECT_EQ(Count("Ground", "OnCollisionStay2D"), Count("Child", "OnCollisionStay2D"));
    // The ground sees the child's collider as the other side.
    EXPECT_EQ(FirstStep("Ground", "OnCollisionEnter2D"), FirstStep("Child", "OnCollisionEnter2D"));
}

namespace
{
// One row of the trigger table. The mover crosses the stander, and the flags choose which of them
// has a body and which carries the trigger.
struct TriggerCase
{
    const char* name;
    // True in each row below, and it has to be: the test sets a velocity on the mover's body
    // without asking whether there is one.
    bool moverKinematic;   // the moving object has a kinematic body (otherwise it stays static)
    bool moverTrigger;     // the trigger is on the moving object
    bool standerKinematic; // the object passed over has a kinematic body
};
} // namespace

// Box2D makes no contact between two bodies when neither is dynamic, so the messages expected for
// these pairs depend on the engine treating triggers specially.
TEST(Physics2DTriggers, PairsWithoutADynamicBodyEnterAndExit)
{
    const TriggerCase cases[] = {
        {"kinematic trigger over a static collider", true, true, false},
        {"static trigger over a kinematic body", true, false, false},
        {"two kinematic bodies with a trigger", true, true, true},
    };
    for (const TriggerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        GameObject* mover = w.Make("Mover", c.moverKinematic ? kBodyBox : kStaticBox, -5, 0);
        GameObject* stander = w.Make("Stander", c.standerKinematic ? kBodyBox : kStaticBox, 0, 0);
        // A static box has no Rigidbody2D and the lookup gives null, so the kinematic flag is set
        // only where a body exists.
        if (Rigidbody2D* b = Get<Rigidbody2D>(mover))
            b->SetIsKinematic(true);
        if (Rigidbody2D* b = Get<Rigidbody2D>(stander))
            b->SetIsKinematic(true);
        if (c.moverTrigger)
            Get<BoxCollider2D>(mover)->SetIsTrigger(true);
        else
        {
            // The trigger sits on the static side; the kinematic body moves through it.
            Get<BoxCollider2D>(stander)->SetIsTrigger(true);
        }
        // At 10 units per second the mover advances 0.2 per step. From x = -5 the unit boxes begin
        // to overlap near x = -1, after about 20 steps, and part near x = 1, after about 30. The
        // 100 steps end near x = 15, well clear.
        Get<Rigidbody2D>(mover)->GetBody()->SetLinearVelocity(b2Vec2(10, 0));
        w.Steps(100);
        EXPECT_EQ(Count("Mover", "OnTriggerEnter2D"), 1);
        EXPECT_EQ(Count("Stander", "OnTriggerEnter2D"), 1);
        EXPECT_EQ(Count("Mover", "OnTriggerExit2D"), 1);
        EXPECT_EQ(Count("Stander", "OnTriggerExit2D"), 1);
        // The enter count alone would not show the order, so the first steps are compared as well:
        // the exit has to come in a later step.
        EXPECT_GT(FirstStep("Mover", "OnTriggerExit2D"), FirstStep("Mover", "OnTriggerEnter2D"));
        // A pair with a trigger sends trigger messages only.
        EXPECT_EQ(Count("Mover", "OnCollisionEnter2D"), 0);
    }
}

TEST(Physics2DTriggers, TwoKinematicBodiesWithoutATriggerNeverTouch)
{
    World2D w;
    GameObject* a = w.Make("A", kBodyBox, -5, 0);
    GameObject* b = w.Make("B", kBodyBox, 0, 0);
    Get<Rigidbody2D>(a)->SetIsKinematic(true);
    Get<Rigidbody2D>(b)->SetIsKinematic(true);
    Get<Rigidbody2D>(a)->GetBody()->SetLinearVelocity(b2Vec2(10, 0));
    w.Steps(100);
    // The same sweep as in the trigger table, but with no trigger on either side. The whole log is
    // checked, so a stray message of any kind fails the test.
    EXPECT_TRUE(Messages2D().empty());
}

TEST(Physics2DContacts, BodyMadeKinematicWhileTouchingKeepsItsContact)
{
    World2D w;
    GameObject* lower = w.Make("Lower", kBodyBox, 0, 0);
    Rigidbody2D* lowerBody = Get<Rigidbody2D>(lower);
    // Nothing holds the lower box up, so its own weight is switched off; the upper one falls the
    // half unit between them and lands on it.
    lowerBody->SetGravityScale(0);
    GameObject* upper = w.Make("Upper", kBodyBox, 0, 1.5f);
    Get<Rigidbody2D>(upper)->SetSleepingMode(0); // never sleeps, so stays keep coming
    w.Steps(40);
    // Fatal if it fails: the rest of the test is about a pair that already touches.
    ASSERT_EQ(Count("Upper", "OnCollisionEnter2D"), 1);
    const int before = g_Step2D;
    // Changing the body's type must not look like parting. If the contact were dropped and made
    // anew, an exit and a second enter would turn up in the steps counted below.
    lowerBody->SetIsKinematic(true);
    w.Steps(20);
    EXPECT_EQ(Count("Upper", "OnCollisionEnter2D", before + 1), 0);
    EXPECT_EQ(Count("Upper", "OnCollisionExit2D", before + 1), 0);
    EXPECT_EQ(Count("Lower", "OnCollisionExit2D", before + 1), 0);
    // Exactly one stay for each of the 20 steps, so the contact is not interrupted for even one
    // step.
    EXPECT_EQ(Count("Upper", "OnCollisionStay2D", before + 1), 20);
    EXPECT_EQ(Count("Lower", "OnCollisionStay2D", before + 1), 20);
}

TEST(Physics2DMass, AutoMassAndTheScaledCentralInertia)
{
    World2D w;
    GameObject* go = w.Make("Body", kBodyOnly, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    // Switched on before the colliders exist, so each later change of shape, size or trigger state
    // has to be carried into the mass.
    body->SetUseAutoMass(true);
    GameObject* left = w.Make("Left", kBoxOnly, 0, 0, go->GetTransform());
    GameObject* right = w.Make("Right", kBoxOnly, 0, 2, go->GetTransform());
    Get<BoxCollider2D>(left)->SetSize(Vector2f(2, 1));
    Get<BoxCollider2D>(right)->SetSize(Vector2f(3, 1));
    // Mass is area times density: 2 × 1 plus 3 × 1 makes 5 at density 1.
    EXPECT_NEAR(body->GetMass(), 5.0f, 1e-3f);
    EXPECT_NEAR(body->GetBody()->GetMass(), 5.0f, 1e-3f);
    // The colliders' own central inertia, from their shapes at density 1.
    const float autoInertia =
        body->GetBody()->GetInertia() - 5.0f * body->GetBody()->GetLocalCenter().LengthSquared();
    // Box2D reports inertia about the body's origin. Taking off mass times the squared distance to
    // the centre of mass leaves the inertia about that centre; a zero here would make the scaling
    // check below empty.
    EXPECT_GT(autoInertia, 0.0f);

    LogCapture log;
    // In auto-mass mode the setter only logs, and the mass stays at the 5 taken from the
    // colliders.
    body->SetMass(3);
    EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
    EXPECT_NEAR(body->GetMass(), 5.0f, 1e-3f);

    // Auto mass has to be off first, or the next call would be refused like the one above.
    body->SetUseAutoMass(false);
    body->SetMass(10);
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 10.0f);
    const float central =
        body->GetBody()->GetInertia() - 10.0f * body->GetBody()->GetLocalCenter().LengthSquared();
    // Doubling the mass from 5 to 10 doubles the inertia about the centre and leaves the centre
    // where it was: a mass set by hand scales what the shapes give.
    EXPECT_NEAR(central, 2.0f * autoInertia, 1e-3f * autoInertia);
    EXPECT_NEAR(body->GetBody()->GetLocalCenter().y, 1.2f, 1e-4f); // (2·0 + 3·2) / 5

    // Clamps, NaN kept out, fixed rotation without inertia, triggers without mass.
    body->SetMass(0);
    EXPECT_FLOAT_EQ(body->GetMass(), 0.0001f);
    body->SetMass(5000000);
    EXPECT_FLOAT_EQ(body->GetMass(), 1000000.0f);
    // The expected value is the one the previous call left, so this line only makes sense after
    // the clamp to one million.
    body->SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(body->GetMass(), 1000000.0f);
    // Without inertia about the centre, what Box2D still reports is the mass times the squared
    // distance from the origin to the centre.
    body->SetConstraints(Rigidbody2D::kFreezeRotation);
    const b2Body* b2 = body->GetBody();
    EXPECT_FLOAT_EQ(b2->GetInertia(),
                    b2->GetMass() * b2->GetLocalCenter().LengthSquared()); // none about the centre
    // The constraints are lifted and auto mass is back on before the trigger check, so the result
    // comes from the colliders again.
    body->SetConstraints(0);
    body->SetUseAutoMass(true);
    Get<BoxCollider2D>(left)->SetIsTrigger(true);
    Get<BoxCollider2D>(right)->SetIsTrigger(true);
    // With both boxes turned into triggers no shape adds mass. The body then falls back to 1 and
    // not to 0.
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
}

TEST(Physics2DMass, FrozenAxesHoldTheBodyOnItsLine)
{
    World2D w;
    GameObject* go = w.Make("Body", kBodyBox, 3, 5);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->SetConstraints(Rigidbody2D::kFreezePositionY);
    // One unit per second for 50 steps, which is one second, would bring x from 3 to about 4.
    // Meanwhile y has to stay at 5 although gravity acts.
    body->GetBody()->SetLinearVelocity(b2Vec2(1, 0));
    w.Steps(50);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-3f);
    EXPECT_GT(body->GetPosition().x, 3.5f);
    // Replaces the whole set of constraints and adds nothing to it, so y is free again and the
    // body starts to fall.
    body->SetConstraints(Rigidbody2D::kFreezePositionX);
    const float x = body->GetPosition().x;
    w.Steps(50);
    EXPECT_NEAR(body->GetPosition().x, x, 1e-3f);
    EXPECT_LT(body->GetPosition().y, 3.0f);
}

TEST(Physics2DWorldReset, UnloadRecreatesAnEmptyWorldOnly)
{
    World2D w;
    // Written into the field and not through the setter, so the living world keeps its old
    // gravity. Only a world created later from the settings can show -3.
    w.settings->m_Gravity = Vector2f(0, -3);
    b2World* before = GetPhysics2DWorld()->GetB2World();
    UnloadUnusedAssets(false);
    b2World* after = GetPhysics2DWorld()->GetB2World();
    EXPECT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->GetGravity().y, -3.0f);
    (void)before;

    w.Make("Ground", kStaticBox, 0, 0);
    b2World* kept = GetPhysics2DWorld()->GetB2World();
    UnloadUnusedAssets(false);
    // One static collider is enough for the world to count as in use. Here the pointer can be
    // compared, since the same world has to survive.
    EXPECT_EQ(GetPhysics2DWorld()->GetB2World(), kept);
    // The static box has no body of its own; its fixture sits on the ground body, and it is still
    // there after the unload.
    EXPECT_NE(GetPhysics2DWorld()->GetGroundBody()->GetFixtureList(), nullptr);
}

TEST(Physics2DFilter, IgnoredPairCollidesAgainFromTheNextStep)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    // At 0.9 the box overlaps the ground, whose halves add up to 1.0. The pair would touch in the
    // very first step, so silence can only come from the ignore.
    GameObject* box = w.Make("Box", kBodyBox, 0, 0.9f);
    Collider2D* a = Get<BoxCollider2D>(ground);
    Collider2D* b = Get<BoxCollider2D>(box);
    Physics2DManager* manager = GetPhysics2DManager();
    manager->IgnoreCollision(a, b, true);
    // Set as (a, b) and asked as (b, a): a pair has no order. The removal below uses the reversed
    // order too.
    EXPECT_TRUE(manager->IsCollisionIgnored(b, a));
    // Without gravity the box stays in the overlap and does not sink through the ignored ground
    // during the five steps.
    Get<Rigidbody2D>(box)->SetGravityScale(0);
    w.Steps(5);
    EXPECT_TRUE(Messages2D().empty());
    manager->IgnoreCollision(b, a, false);
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    // A single step is enough: the boxes already overlap, and the filter is asked again without
    // either of them moving.
    w.Steps(1);
    EXPECT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionEnter2D"), 1);

    // Same collider twice or a null collider: nothing.
    manager->IgnoreCollision(a, a, true);
    manager->IgnoreCollision(a, nullptr, true);
    // Neither call stores a pair, so the number stays 0 and no entry holds a null or doubled
    // collider.
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    // A deactivated collider loses its pairs.
    manager->IgnoreCollision(a, b, true);
    box->SetActive(false);
    // Deactivating drops the pair from the table, which keeps it from holding a collider that has
    // left the world.
    EXPECT_EQ(manager->GetIgnoredPairCount(), 0u);
    box->SetActive(true);
}

TEST(Physics2DFilter, LayerMatrixIsReadAsEntryAThenBitB)
{
    World2D w;
    // Only three entries are given here; the consistency check has to bring the matrix to one
    // entry for each of the 32 layers.
    w.settings->m_LayerCollisionMatrix.assign(3, 0xFFFFFFFFu);
    // Clears bit 2 of entry 1 and nothing else, which makes the matrix lopsided on purpose: asking
    // (1, 2) finds the cleared bit, asking (2, 1) reads bit 1 of entry 2, which is still set.
    w.settings->m_LayerCollisionMatrix[1] &= ~(1u << 2);
    w.settings->CheckConsistency(); // a short matrix is padded with every bit set
    ASSERT_EQ(w.settings->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(w.settings->m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
    EXPECT_TRUE(w.settings->GetIgnoreLayerCollision(1, 2));
    EXPECT_FALSE(w.settings->GetIgnoreLayerCollision(2, 1));
    LogCapture log;
    // 32 is the first number past the last layer. The answer is false with one logged error, and
    // the matrix is not read beyond its end.
    EXPECT_FALSE(w.settings->GetIgnoreLayerCollision(32, 0));
    EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);

    // Set before the objects exist. The layers are assigned only after creation, so the change of
    // layer has to reach the filter as well.
    w.settings->SetIgnoreLayerCollision(8, 9, true);
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    ground->SetLayer(8);
    GameObject* box = w.Make("Box", kBodyBox, 0, 3);
    box->SetLayer(9);
    w.Steps(60);
    EXPECT_TRUE(Messages2D().empty());
    // No message alone could mean that the box never arrived. Its position below the ground shows
    // that it fell from 3 right through.
    EXPECT_LT(Get<Rigidbody2D>(box)->GetPosition().y, 0.0f);
}

TEST(Physics2DStep, MoveCapIsTwoUnitsPerStep)
{
    World2D w;
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* go = w.Make("Shot", kBodyCircle, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    // At 150 units per second the body would cover 3 units in a step of 0.02 s. The cap cuts that
    // to 2, so it stands at 2, 4, 6 and 8 after the four steps.
    body->GetBody()->SetLinearVelocity(b2Vec2(150, 0));
    for (int i = 1; i <= 4; ++i)
    {
        // Checked after each step, so a step that moved too far could not be balanced by a later
        // shorter one.
        w.Steps(1);
        EXPECT_NEAR(go->GetTransform()->GetPosition().x, 2.0f * static_cast<float>(i), 1e-4f) << i;
    }
    // A setting asking for another cap is reported once and changes nothing.
    LogCapture log;
    w.settings->m_MaxTranslationSpeed = 50;
    w.settings->ApplyBox2DSettings();
    w.settings->ApplyBox2DSettings();
    // Applied twice but logged once, so a setting that stays out of line does not fill the log.
    EXPECT_EQ(log.Count("m_MaxTranslationSpeed"), 1u);
}

TEST(Physics2DStep, PosesAreWrittenBackKeepingZAndTilt)
{
    World2D w;
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* go = w.Make("Spinner", kBodyBox, 1, 2);
    // Make puts objects at z = 0; the depth under test has to be set afterwards.
    go->GetTransform()->SetPosition(Vector3f(1, 2, 7));
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->GetBody()->SetAngularVelocity(1.0f);
    w.Steps(10);
    // The 2D body knows only x, y and an angle. The step has to write these into the transform and
    // leave the z it finds there.
    const Vector3f p = go->GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    EXPECT_NEAR(ZAngleOfRotation(go->GetTransform()->GetRotation()), body->GetBody()->GetAngle(), 1e-4f);

    // A NaN pose after a step is put back at the origin.
    body->GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0), 0);
    // The step after the NaN was planted both finds and mends it. The transform's depth survives
    // the mend, so only the 2D part is replaced.
    w.Steps(1);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().z, 7.0f);
}

TEST(Physics2DStep, AnimatorRootMotionPlacesKinematicBodiesAndDrivesDynamicOnes)
{
    World2D w;
    // Gives the time manager a frame with a known duration, since the velocity expected further
    // down is the animator's delta divided by the frame time.
    w.time->ResetTime(true);
    // Inverse of the frame time: a delta of 0.1 in this frame asks for a velocity of 0.1 × s. At 0
    // the comparison would mean nothing, hence the check that follows.
    const float s = w.time->GetInvDeltaTime();
    ASSERT_GT(s, 0.0f);
    // The animator's record of this frame: the root's delta and a quarter turn about z.
    auto moveRoot = [](GameObject* go, const Vector3f& delta, AnimatorMoveRecord& record)
    {
        record.positionDelta = delta;
        // For a turn about z the quaternion holds the sine and cosine of half the angle. Both are
        // 0.7071 at 45 degrees, so the turn is 90 degrees, the 1.5707964 radians checked below.
        record.targetRotation = Quaternionf(0, 0, 0.70710677f, 0.70710677f);
        MessageData data = MessageData::Record(100006, &record);
        go->SendMessage(kOnAnimatorMoveBuiltin, data);
    };

    // Kinematic: moved by the delta and turned to the target at once; a handled record moves nothing.
    GameObject* rider = w.Make("Rider", kBodyBox, 1, 2);
    Rigidbody2D* kinematic = Get<Rigidbody2D>(rider);
    kinematic->SetIsKinematic(true);
    AnimatorMoveRecord record;
    moveRoot(rider, Vector3f(0.5f, 0.25f, 0), record);
    EXPECT_TRUE(record.handled);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(kinematic->GetPosition().y, 2.25f, 1e-5f);
    EXPECT_NEAR(kinematic->GetBody()->GetAngle(), 1.5707964f, 1e-5f);
    // The same record again, with its handled flag already set. A second move would bring x to
    // 2.0; it stays at 1.5.
    moveRoot(rider, Vector3f(0.5f, 0.25f, 0), record);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-5f);

    // Dynamic, gravity weight 0: the velocity covers the delta this frame and gravity is cancelled for
    // the step, so the body does not fall.
    GameObject* walker = w.Make("Walker", kBodyBox, 5, 0);
    Rigidbody2D* dynamic = Get<Rigidbody2D>(walker);
    AnimatorMoveRecord walk;
    moveRoot(walker, Vector3f(0.1f, 0, 0), walk);
    EXPECT_TRUE(walk.handled);
    // A dynamic body is not placed. It gets the velocity that covers the delta in this frame, and
    // the solver moves it, so it can still be stopped by what it meets.
    EXPECT_NEAR(dynamic->GetVelocity().x, 0.1f * s, 1e-4f);
    EXPECT_NEAR(dynamic->GetVelocity().y, 0.0f, 1e-5f);
    // The vertical speed is still about 0 after a full step, which shows that gravity was
    // cancelled for it.
    w.Steps(1);
    EXPECT_NEAR(dynamic->GetVelocity().x, 0.1f * s, 1e-3f);
    EXPECT_NEAR(dynamic->GetVelocity().y, 0.0f, 1e-4f);
    // The turn is driven through the body's motion too: it has begun after one step and is not
    // finished at once as for the kinematic body.
    EXPECT_GT(dynamic->GetBody()->GetAngle(), 0.0f);
}

// A box or circle added to a game object that draws a mesh takes its size and offset from the
// renderer's local bounds; "OnSetPolygon2D" fits a box around the paths it carries.
TEST(Physics2DShapes, BoxAndCircleFitTheRendererAndTheBoxFitsPolygonPaths)
{
    World2D w;
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    // The corners span x from -1 to 3 and y from 0 to 1. The bounds therefore have their centre at
    // (1, 0.5) and the size (4, 1), the figures both colliders are compared with.
    const Vector3f vertices[] = {Vector3f(-1, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 1, 0), Vector3f(-1, 1, 0)};
    mesh->ResizeVertices(4, ChannelBit(kShaderChannelVertex));
    // Vertices are copied one by one at the mesh's stride, because neighbouring vertices in the
    // buffer need not lie a bare Vector3f apart.
    StridedPointer p = mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    for (int i = 0; i < 4; ++i)
        std::memcpy(p.data + i * p.stride, &vertices[i], sizeof(Vector3f));
    // The fit reads the bounds, so they have to be brought up to date after the raw copy and
    // before a collider is added.
    mesh->RecalculateBounds();
    const char* const kDrawn[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    // Expected results per collider class. The size is read only for the box and the radius only
    // for the circle; the other value in a row is a filler.
    struct Case
    {
        const char* collider;
        Vector2f size;
        float radius;
    };
    // The circle's 2 is half the longer side of the bounds: max(4, 1) / 2.
    const Case cases[] = {{"BoxCollider2D", Vector2f(4, 1), 0}, {"CircleCollider2D", Vector2f(0, 0), 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.collider);
        GameObject* go = w.Make(c.collider, kDrawn, 0, 0);
        // The mesh is assigned first, because the collider takes its size at the moment it is
        // added.
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        Collider2D* collider = static_cast<Collider2D*>(AddComponentByName(*go, c.collider, nullptr));
        ASSERT_NE(collider, nullptr);
        EXPECT_FLOAT_EQ(collider->m_Offset.x, 1.0f);
        EXPECT_FLOAT_EQ(collider->m_Offset.y, 0.5f);
        if (BoxCollider2D* box = dynamic_instanceID_cast<BoxCollider2D>(collider))
        {
            EXPECT_FLOAT_EQ(box->m_Size.x, c.size.x);
            EXPECT_FLOAT_EQ(box->m_Size.y, c.size.y);
            // All points of all paths count together: they span x from 0 to 2 and y from 0 to 6,
            // so the box gets the offset (1, 3) and the size (2, 6). The message holds only the
            // address of the list, which has to live until the send returns.
            std::vector<std::vector<Vector2f>> paths = {{{0, 0}, {2, 0}}, {{2, 6}}};
            MessageData data = MessageData::Record(kOnSetPolygon2D.parameterCode, &paths);
            go->SendMessage(kOnSetPolygon2D, data);
            EXPECT_FLOAT_EQ(box->m_Offset.x, 1.0f);
            EXPECT_FLOAT_EQ(box->m_Offset.y, 3.0f);
            EXPECT_FLOAT_EQ(box->m_Size.x, 2.0f);
            EXPECT_FLOAT_EQ(box->m_Size.y, 6.0f);
        }
        if (CircleCollider2D* circle = dynamic_instanceID_cast<CircleCollider2D>(collider))
        {
            EXPECT_FLOAT_EQ(circle->m_Radius, c.radius);
        }
        // Fitting the fields is not enough; the collider must have put shapes into the world as
        // well.
        EXPECT_FALSE(collider->GetFixtures().empty());
    }
    // The objects still refer to the mesh, so they are destroyed here and not by the world's
    // destructor, which runs only after the mesh has been destroyed below.
    for (int32_t id : w.objects)
        if (Object* o = Object::IDToPointer(id))
            DestroyObject(o);
    w.objects.clear();
    DestroyObject(mesh);
}

TEST(Physics2DShapes, ValidatePolygonShapeCases)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        bool valid;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Either winding is accepted. Nine corners exceed the eight a Box2D polygon can hold. Points
    // nearer to each other than Box2D's small welding distance count as one, which leaves too few
    // corners in the welded case and only two in the thin box. The NaN row keeps three good
    // corners, a triangle.
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points",
         {{1, 0},
          {0.77f, 0.64f},
          {0.17f, 0.98f},
          {-0.5f, 0.87f},
          {-0.94f, 0.34f},
          {-0.94f, -0.34f},
          {-0.5f, -0.87f},
          {0.17f, -0.98f},
          {0.77f, -0.64f}},
         false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"welded", {{0, 0}, {0.001f, 0}, {0, 0.001f}, {0.001f, 0.001f}}, false},
        {"thin box", {{0, 0}, {1, 0}, {1, 0.0001f}, {0, 0.0001f}}, false},
        {"NaN corner", {{0, 0}, {nan, 0}, {1, 1}, {0, 1}}, true}, // the NaN point welds away
        {"infinite", {{0, 0}, {inf, 0}, {inf, inf}, {0, inf}}, false},
    };
    // The row's name is printed on a mismatch, and the loop goes on, so one run shows every wrong
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(ValidatePolygonShape(c.points.data(), static_cast<int32_t>(c.points.size())), c.valid)
            << c.name;
}

TEST(Physics2DShapes, DegenerateBoxesNeverReachBox2D)
{
    // Box2D stops the process on a polygon it cannot build: the table runs in a child that must exit
    // normally.
    World2D w;
    // The child gets a copy of the whole process, world included. Whatever it creates or breaks
    // stays there, and the parent's world is untouched.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Nine scales with four sizes give 36 pairs: zero, negative, tiny, infinite, NaN and huge
        // scales meet normal, flat, zero and nearly zero sizes.
        const Vector3f scales[] = {{0, 0, 1},     {0, 1, 1},   {1, 0, 1},   {-2, 3, 1},       {-1, -1, 1},
                                   {1e-6f, 1, 1}, {inf, 1, 1}, {nan, 1, 1}, {1e30f, 1e30f, 1}};
        const Vector2f sizes[] = {{1, 1}, {1, 0}, {0, 0}, {1e-9f, 1e-9f}};
        for (const Vector3f& s : scales)
            for (const Vector2f& size : sizes)
            {
                // Each pair is tried on a static collider and then on one with a body, because the
                // two attach their shapes to different bodies and only the second is simulated.
                // Scale and size are set separately, so the shape is also rebuilt from the state
                // in between.
                GameObject* go = CreateGameObject("Degenerate", kBoxOnly);
                go->GetTransform()->SetLocalScale(s);
                go->QueryComponent<BoxCollider2D>()->SetSize(size);
                DestroyObject(go);
                go = CreateGameObject("DegenerateBody", kBodyBox);
                go->GetTransform()->SetLocalScale(s);
                go->QueryComponent<BoxCollider2D>()->SetSize(size);
                CallPlayerLoopHook(kPhysics2DStepSlot);
                DestroyObject(go);
            }
        // Leaves without exit handlers or static destructors. A normal exit would run the parent's
        // copied test framework and stream state a second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A process stopped by an abort ends through a signal and not through an exit, so this check
    // fails in that case; the next one asks for status 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A mirrored scale still gives a valid box of the same area.
    GameObject* mirrored = w.Make("Mirrored", kBoxOnly, 0, 0);
    mirrored->GetTransform()->SetLocalScale(Vector3f(-2, 3, 1));
    // Fatal if there is no fixture, since the next lines index the first one.
    ASSERT_EQ(Get<BoxCollider2D>(mirrored)->GetFixtures().size(), 1u);
    b2MassData md;
    Get<BoxCollider2D>(mirrored)->GetFixtures()[0]->GetShape()->ComputeMass(&md, 1.0f);
    // The unit box scaled by (-2, 3) covers 2 × 3 = 6, and at density 1 the mass is the area. A
    // mirrored shape with reversed winding would show up here as a wrong or negative mass.
    EXPECT_NEAR(md.mass, 6.0f, 0.1f); // the skin radius adds a little
}

TEST(Physics2DSettingsData, ClampsAndNaNMends)
{
    World2D w;
    Physics2DSettings& s = *w.settings;
    // The fields are written directly, as loaded data would fill them, so only the consistency
    // check stands between these values and the solver.
    s.m_VelocityIterations = -3;
    s.m_PositionIterations = 0;
    s.m_MinPenetrationForPenalty = 5;
    s.m_TimeToSleep = -1;
    s.m_BaumgarteScale = 1e9f;
    s.CheckConsistency();
    // Values outside their range move to the nearest limit: -3 and 0 iterations both become 1, a
    // penetration of 5 becomes 1, and a negative time becomes the smallest positive one allowed.
    EXPECT_EQ(s.m_VelocityIterations, 1);
    EXPECT_EQ(s.m_PositionIterations, 1);
    EXPECT_FLOAT_EQ(s.m_MinPenetrationForPenalty, 1.0f);
    EXPECT_FLOAT_EQ(s.m_TimeToSleep, 0.0001f);
    EXPECT_FLOAT_EQ(s.m_BaumgarteScale, 1000000.0f);

    GameObject* go = w.Make("Body", kBodyCircle, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    // A NaN has no nearest limit, so it is replaced by the field's default: 1 for the mass, 0 for
    // the drag.
    body->m_Mass = std::numeric_limits<float>::quiet_NaN();
    body->m_LinearDrag = std::numeric_limits<float>::quiet_NaN();
    // A mode number outside the known ones falls back to a fixed mode, and the two fields do not
    // share it: 0 for interpolation, 1 for sleeping.
    body->m_Interpolate = 7;
    body->m_SleepingMode = 9;
    body->CheckConsistency();
    EXPECT_FLOAT_EQ(body->m_Mass, 1.0f);
    EXPECT_FLOAT_EQ(body->m_LinearDrag, 0.0f);
    EXPECT_EQ(body->m_Interpolate, 0);
    EXPECT_EQ(body->m_SleepingMode, 1);
    LogCapture log;
    // The setter acts differently from the consistency check: it refuses the NaN, logs an error
    // and keeps the old value.
    body->SetGravityScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(body->m_GravityScale, 1.0f);
    CircleCollider2D* circle = Get<CircleCollider2D>(go);
    circle->SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(circle->m_Radius, 0.5f);
    circle->m_Density = -3;
    circle->m_Offset = Vector2f(std::numeric_limits<float>::infinity(), 0);
    // Mends silently, where the setters log. The count of two below therefore covers just the two
    // setter calls with NaN.
    circle->CheckConsistency();
    EXPECT_FLOAT_EQ(circle->m_Density, 0.0f);
    EXPECT_FLOAT_EQ(circle->m_Offset.x, 0.0f);
    EXPECT_EQ(log.Count("must be a number"), 2u);

    // A path list without a point leaves the box as it was.
    BoxCollider2D* box = Get<BoxCollider2D>(w.Make("Box", kBoxOnly, 0, 0));
    box->SetPolygonPaths({});
    // An empty list has no bounds to fit, so the defaults of size 1 and offset 0 remain.
    EXPECT_FLOAT_EQ(box->m_Size.x, 1.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.x, 0.0f);
    box->SetPolygonPaths({{Vector2f(1, 1), Vector2f(3, 2)}});
    // The points (1, 1) and (3, 2) span 2 × 1 around the centre (2, 1.5).
    EXPECT_FLOAT_EQ(box->m_Size.x, 2.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.y, 1.5f);
}

namespace
{
// Folds one value into a running hash. The old hash is shifted into the result, so the same values
// in another order give another hash; unsigned arithmetic wraps, which is well defined.
uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t MixFloat(uint64_t h, float f)
{
    // Hashes the bit pattern and allows no tolerance: two poses must agree to the last bit. memcpy
    // reads the bits without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Mix(h, bits);
}
uint64_t MixText(uint64_t h, const std::string& s)
{
    // Goes through unsigned char, so a character above 127 gives the same value whether or not
    // plain char is signed.
    for (char c : s)
        h = Mix(h, static_cast<unsigned char>(c));
    return h;
}

// A pile of boxes and circles onto ground boxes, with a kinematic trigger sweeping through.
uint64_t RunScene300()
{
    World2D w;
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 3; ++i)
    {
        // The three grounds stand at x = -6, 0 and 6 and are 5 wide, which leaves gaps of one unit
        // between them. Bodies can rest on an edge or drop through.
        GameObject* g = w.Make(("Ground" + std::to_string(i)).c_str(), kStaticBox, -6.0f + 6.0f * i, 0);
        Get<BoxCollider2D>(g)->SetSize(Vector2f(5, 1));
    }
    for (int i = 0; i < 12; ++i)
    {
        // Boxes and circles alternate along a rising slant, from (-5, 2) to (4.9, 9.7). They land
        // at different times and pile onto each other.
        GameObject* b = w.Make(("Body" + std::to_string(i)).c_str(), i % 2 ? kBodyCircle : kBodyBox,
                               -5.0f + 0.9f * i, 2.0f + 0.7f * i);
        bodies.push_back(b);
    }
    GameObject* sweeper = w.Make("Sweeper", kBodyBox, -12, 1.5f);
    Get<Rigidbody2D>(sweeper)->SetIsKinematic(true);
    Get<BoxCollider2D>(sweeper)->SetIsTrigger(true);
    // At 4 units per second the sweeper covers 24 units in the 300 steps of 0.02 s. It runs from x
    // = -12 to 12, through the pile and through the gate at 8.
    Get<Rigidbody2D>(sweeper)->GetBody()->SetLinearVelocity(b2Vec2(4, 0));
    GameObject* gate = w.Make("Gate", kStaticBox, 8, 1.5f);
    Get<BoxCollider2D>(gate)->SetIsTrigger(true);
    w.Steps(300);
    uint64_t h = 1469598103934665603ull;
    for (GameObject* b : bodies)
    {
        const Vector3f p = b->GetTransform()->GetPosition();
        // Position and rotation are taken from the transforms, so the write-back after a step is
        // part of what is compared, not just the solver.
        h = MixFloat(MixFloat(h, p.x), p.y);
        h = MixFloat(h, b->GetTransform()->GetRotation().z);
    }
    // The order between pairs of one step follows the contact table; the log is hashed per step in a
    // fixed order of its own.
    std::vector<std::string> lines;
    // Every field of a message goes into its line; two runs that differ in a step, a receiver, a
    // kind or a partner give different text.
    for (const Message2D& m : Messages2D())
        lines.push_back(std::to_string(m.step) + " " + m.receiver + " " + m.message + " " + m.other);
    // Sorted as text, so step 10 comes before step 2. That does no harm: the order only has to be
    // the same in every run.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        h = MixText(h, line);
    // Two scenes in which nothing happens would hash equal as well. These checks make sure that
    // there were contacts and triggers to compare.
    EXPECT_GT(lines.size(), 50u);
    EXPECT_GT(Count("Sweeper", "OnTriggerEnter2D"), 0);
    return h;
}
} // namespace

TEST(Physics2DDeterminism, PosesAndMessagesHashEqualAcrossRunsAndWorkerCounts)
{
    // The reference for all later runs. The next line repeats the scene unchanged, which shows
    // that one run leaves nothing behind that alters the following one.
    const uint64_t noWorkers = RunScene300();
    EXPECT_EQ(RunScene300(), noWorkers);
    // The step runs on the main thread: job queues of 1 and 7 workers busy beside it change nothing.
    for (uint32_t workers : {1u, 7u})
    {
        // Lives for one pass of the loop, so its threads are gone before the next queue with
        // another number of workers is made.
        JobQueue queue(workers, 0, -1, 0, "Physics2D test", "Worker Thread");
        EXPECT_EQ(RunScene300(), noWorkers) << workers;
    }
    // Now with the engine's shared queue in place, which code inside the step can reach. The
    // comparison does not end the test when it fails, so the queue is destroyed either way.
    CreateJobQueue();
    EXPECT_EQ(RunScene300(), noWorkers);
    DestroyJobQueue();
}

TEST(Physics2DContacts, StopRuleSkipsTheRestOfARecordAfterADisableOrDeactivate)
{
    // A destroy is refused during the dispatch, so the callbacks change the world by disabling the
    // trigger's collider or deactivating its game object.
    for (bool deactivate : {false, true})
        for (bool stop : {false, true})
        {
            // Four combinations: two ways of taking the trigger out of the world, each with the
            // stop rule on and off.
            SCOPED_TRACE(std::string(deactivate ? "deactivate" : "disable") +
                         (stop ? ", stop on" : ", stop off"));
            World2D w;
            w.settings->m_ChangeStopsCallbacks = stop;
            GameObject* gate = w.Make("Gate", kStaticBox, 0, 0);
            Get<BoxCollider2D>(gate)->SetIsTrigger(true);
            w.Make("Faller", kBodyBox, 0, 2);
            // The hook is a plain function pointer, so the lambda cannot capture locals. Static
            // variables carry the gate and the mode to it.
            static GameObject* s_Gate;
            static bool s_Deactivate;
            // Assigned in each pass. An initialiser on the static would run once only and leave
            // the gate of the first, already destroyed world in place.
            s_Gate = gate;
            s_Deactivate = deactivate;
            Recorder2D::s_OnMessage = [](Recorder2D&, const char* message)
            {
                // Acts on the enter only; any other message leaves the world alone.
                if (std::strcmp(message, "OnTriggerEnter2D") != 0)
                    return;
                if (s_Deactivate)
                    s_Gate->SetActive(false);
                else
                    s_Gate->QueryComponent<BoxCollider2D>()->SetEnabled(false);
            };
            w.Steps(60);
            // Taken off before the world ends: the hook would otherwise stay for later tests and
            // use a gate that no longer exists.
            Recorder2D::s_OnMessage = nullptr;
            // The first receiver's hook removes the trigger. With the rule on, the other side's
            // message is skipped and one enter is logged; with it off, both sides are still told.
            EXPECT_EQ(Count("Gate", "OnTriggerEnter2D") + Count("Faller", "OnTriggerEnter2D"), stop ? 1 : 2);
            // The record went with the collider: no exit follows.
            EXPECT_EQ(Count("Gate", "OnTriggerExit2D") + Count("Faller", "OnTriggerExit2D"), 0);
            gate->SetActive(true);
        }
}

TEST(Physics2DContacts, DisabledColliderDropsItsRecordWithoutExit)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* box = w.Make("Box", kBodyBox, 0, 1.2f);
    w.Steps(20);
    // The box starts 0.2 above its resting height of 1.0, so 20 steps are enough to bring it into
    // contact. Without that contact the rest would test nothing.
    ASSERT_EQ(Count("Box", "OnCollisionEnter2D"), 1);
    // Removing a collider differs from moving away: the pair's record is dropped and neither side
    // hears of an end.
    Get<BoxCollider2D>(box)->SetEnabled(false);
    w.Steps(5);
    EXPECT_EQ(Count("Box", "OnCollisionExit2D"), 0);
    // No exit could also mean that a stale record is kept. The count of 0 shows that it is really
    // gone.
    EXPECT_EQ(GetPhysics2DWorld()->GetListener().GetRecordCount(), 0u);
}

TEST(Physics2DTriggers, NoTriggerStayWhileTheBodySleeps)
{
    World2D w;
    GameObject* ground = w.Make("Ground", kStaticBox, 0, 0);
    Get<BoxCollider2D>(ground)->SetSize(Vector2f(20, 1));
    GameObject* zone = w.Make("Zone", kStaticBox, 0, 1);
    // The zone is 2 high around y = 1 and covers 0 to 2, so a box resting at 1.0 lies well inside
    // it.
    Get<BoxCollider2D>(zone)->SetSize(Vector2f(4, 2));
    Get<BoxCollider2D>(zone)->SetIsTrigger(true);
    GameObject* box = w.Make("Box", kBodyBox, 0, 1.2f);
    // Four seconds, time enough for the box to land and fall asleep inside the zone; the next
    // check stops the test if it did not.
    w.Steps(200);
    ASSERT_TRUE(Get<Rigidbody2D>(box)->IsSleeping());
    const int stays = Count("Zone", "OnTriggerStay2D");
    EXPECT_GT(stays, 0);
    w.Steps(20);
    // A sleeping body is still in the zone but gives no more stays. One enter and no exit show
    // that falling asleep does not count as leaving.
    EXPECT_EQ(Count("Zone", "OnTriggerStay2D"), stays);
    EXPECT_EQ(Count("Zone", "OnTriggerEnter2D"), 1);
    EXPECT_EQ(Count("Zone", "OnTriggerExit2D"), 0);

    // Gravity (0, 0) leaves it asleep; another gravity wakes it.
    w.settings->SetGravity(Vector2f(0, 0));
    EXPECT_TRUE(Get<Rigidbody2D>(box)->IsSleeping());
    w.settings->SetGravity(Vector2f(0, -5));
    EXPECT_FALSE(Get<Rigidbody2D>(box)->IsSleeping());
}

TEST(Physics2DJoints, BreakLoopComparesForceMagnitudeAndSignedTorque)
{
    // A row gives the two break limits and the motor that loads the joint. Infinity switches a
    // limit off.
    struct Case
    {
        const char* name;
        float breakForce;
        float breakTorque;
        float motorSpeed;
        bool breaks;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The motor can apply up to 50 against a limit of 10, so it is strong enough to break the
    // joint. With the speed reversed the torque is below zero; it is compared with its sign and so
    // never exceeds 10.
    const Case cases[] = {
        {"weight above the break force", 1.0f, inf, 0.0f, true},
        {"weight below the break force", 1000.0f, inf, 0.0f, false},
        {"torque above the break torque", inf, 10.0f, 10.0f, true},
        {"negative torque never above it", inf, 10.0f, -10.0f, false},
        {"unbreakable", inf, inf, 10.0f, false},
    };
    const char* const jointComponents[] = {"Transform",    "Rigidbody2D", "CircleCollider2D",
                                           "HingeJoint2D", "Recorder2D",  nullptr};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        GameObject* go = w.Make("Hanging", jointComponents, 0, 0);
        Rigidbody2D* body = Get<Rigidbody2D>(go);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        ASSERT_NE(hinge, nullptr);
        b2RevoluteJointDef def;
        // The joint is built by hand, with the ground as its first body. The engine's own hinge
        // has the ground as the second, so the sign of the torque here belongs to this order.
        def.Initialize(GetPhysics2DWorld()->GetGroundBody(), body->GetBody(), b2Vec2(0, 0));
        def.enableMotor = c.motorSpeed != 0.0f;
        // Goes to Box2D as it is, in radians per second; no conversion from degrees takes place on
        // this path.
        def.motorSpeed = c.motorSpeed;
        def.maxMotorTorque = 50.0f;
        // Cast to Joint2D before it becomes a number. The base part need not share the address of
        // the whole object, and code that turns the number back into a Joint2D pointer needs the
        // base address.
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint2D*>(hinge));
        hinge->SetJoint(GetPhysics2DWorld()->GetB2World()->CreateJoint(&def));
        hinge->SetBreakForce(c.breakForce);
        hinge->SetBreakTorque(c.breakTorque);
        // Taken before stepping. A broken joint's component is destroyed, and asking by ID is then
        // the valid way to find out.
        const int32_t hingeID = hinge->GetInstanceID();
        w.Steps(3);
        EXPECT_EQ(Count("Hanging", "OnJointBreak2D"), c.breaks ? 1 : 0);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
        // Destroying is refused while messages are sent; after the steps the refusal must have
        // been lifted again.
        EXPECT_FALSE(IsImmediateDestroyDisallowed());
    }
}

TEST(Physics2DStep, InterpolationWritesThePreviousOrTheSimulatedPose)
{
    // A fresh time manager has the frame at the time of the last fixed step: interpolation shows the
    // pose before the last step, extrapolation the simulated one.
    for (uint8_t mode : {uint8_t(1), uint8_t(2)})
    {
        World2D w;
        GameObject* go = w.Make("Falling", kBodyBox, 0, 10);
        Rigidbody2D* body = Get<Rigidbody2D>(go);
        // Written as a field, before the first step, so the body has to be picked up by the
        // interpolation list from its stored mode.
        body->m_Interpolate = mode;
        w.Steps(5);
        EXPECT_EQ(GetPhysics2DManager()->GetInterpolationListSize(), 1u);
        const float simulated = body->m_SimulatedPose.position.y;
        const float previous = body->m_PreviousPose.position.y;
        // The body falls, so the pose before the last step is the higher one. The two have to
        // differ, or the comparison below could not tell the modes apart.
        ASSERT_LT(simulated, previous);
        CallPlayerLoopHook(kPhysics2DInterpolateSlot);
        // Mode 1 shows the previous pose and mode 2 the simulated one.
        EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, mode == 1 ? previous : simulated);
        // The body did not take the write back as a teleport.
        EXPECT_FLOAT_EQ(body->GetPosition().y, simulated);
    }
}

namespace
{
// Stored forms of older writers, read with the type-tree-matching reader.
struct OldSettings2D
{
    // Values chosen to tell the stored data from the defaults and to set the mends off: the 0
    // iterations have to come out as 1.
    float gx = 0, gy = -4;
    int32_t velocityIterations = 0, positionIterations = 5;
    bool raycastsHitTriggers = false, raycastsStartInColliders = false, deleteStopsCallbacks = true;
    // Two entries only, as a short stored matrix. The first has bit 0 cleared, so layer 0 ignores
    // itself once it is read.
    std::vector<uint32_t> matrix{0xFFFFFFFEu, 0xFFFFFFFFu};
    // The same type name as the current class; the data differs from today's form in version,
    // field names and length only.
    static const char* GetTypeString() { return "Physics2DSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Gives two floats the stored form of a vector. It keeps only a pointer, so the array has to
    // outlive the transfer. The old box form below uses it for its size and centre.
    struct Gravity
    {
        float* v;
        static const char* GetTypeString() { return "Vector2f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.Transfer(v[0], "x");
            transfer.Transfer(v[1], "y");
        }
    };
    template <class T> void Transfer(T& transfer)
    {
        // Declares the stored version first, which is what lets the reader take the path for older
        // data.
        transfer.SetVersion(1);
        float g[2] = {gx, gy};
        Gravity gravity{g};
        transfer.Transfer(gravity, "m_Gravity");
        // The names are those of the old form. The trigger and start settings are read back below
        // as m_QueriesHitTriggers and m_QueriesStartInColliders, and the last flag as
        // m_ChangeStopsCallbacks.
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // Three one-byte flags come just before; the alignment pads them so that the array that
        // follows starts on a boundary.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// An older rigid body, which kept its fixed angle apart from the constraints.
struct OldRigidbody2D
{
    float mass = 3;
    int32_t constraints = 0;
    // Decides whether the extra field is there at all. It has to keep its value between building
    // the type tree and writing the bytes, since both go through the same Transfer.
    bool writeFixedAngle = true;
    bool fixedAngle = true;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(constraints, "m_Constraints");
        if (writeFixedAngle)
            transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

// The collider's offset under its former name, m_Center. The four values all differ, so exchanged
// fields would show.
struct OldBox2D
{
    float cx = 2, cy = 3;
    float sx = 4, sy = 5;
    static const char* GetTypeString() { return "BoxCollider2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        float c[2] = {cx, cy};
        float size[2] = {sx, sy};
        OldSettings2D::Gravity centre{c};
        OldSettings2D::Gravity sz{size};
        transfer.Transfer(sz, "m_Size");
        transfer.Transfer(centre, "m_Center");
    }
};

// Writes an old form and reads it into a current object. Tree and bytes come from the same
// Transfer, so they describe each other, and the reader can match fields by name and convert them.
// The order is fixed: tree, bytes, reader.
template <class Old, class T> void ReadOld(Old& old, const char* className, T& into)
{
    TypeTree tree;
    GenerateTypeTree(old, className, tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The writer takes a plain function and an untyped pointer; the lambda casts the pointer back
    // to the type it was given as.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& wr, void* o) { static_cast<Old*>(o)->Transfer(wr); }, &old);
    MemoryCacheReader cache(bytes);
    // The reader works on the tree and the cache, and the cache on the bytes. All of them are
    // locals that live until the reading has ended.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    into.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

TEST(Physics2DData, OlderFormsAndTheCurrentRoundTrip)
{
    World2D w;
    {
        OldSettings2D old;
        Physics2DSettings* read = CreateObjectOfClass<Physics2DSettings>();
        // Gives the object its defaults, so that a field the old data lacks keeps a defined value.
        read->Reset();
        ReadOld(old, "Physics2DSettings", *read);
        read->CheckConsistency();
        EXPECT_FLOAT_EQ(read->m_Gravity.y, -4.0f);
        // Stored as 0 and lifted to 1 by the consistency check; the 5 position iterations are
        // within range and stay.
        EXPECT_EQ(read->m_VelocityIterations, 1);
        EXPECT_EQ(read->m_PositionIterations, 5);
        EXPECT_FALSE(read->m_QueriesHitTriggers);
        EXPECT_FALSE(read->m_QueriesStartInColliders);
        EXPECT_TRUE(read->m_ChangeStopsCallbacks);
        ASSERT_EQ(read->m_LayerCollisionMatrix.size(), 32u);
        // Bit 0 of the first stored entry was clear, and that survives the reading. Entry 5 was
        // never stored and is filled in with every bit set.
        EXPECT_TRUE(read->GetIgnoreLayerCollision(0, 0));
        EXPECT_EQ(read->m_LayerCollisionMatrix[5], 0xFFFFFFFFu);

        // Second half: what was read from the old form is written in the current one and read
        // again, so the values have to survive both.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
        Physics2DSettings* again = CreateObjectOfClass<Physics2DSettings>();
        ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
        EXPECT_FLOAT_EQ(again->m_Gravity.y, -4.0f);
        EXPECT_TRUE(again->m_ChangeStopsCallbacks);
        EXPECT_EQ(again->m_LayerCollisionMatrix, read->m_LayerCollisionMatrix);
        TypeTree tree;
        {
            TypeTreeWriter writer(tree);
            again->TransferTypeTree(writer);
        }
        // The version written today. Raising it in the class means changing this figure and
        // keeping the older form above readable.
        EXPECT_EQ(tree.Root()->m_Version, 2);
        // These objects were made directly and are not in the world's list, so they are deleted
        // here.
        Object::DeleteInstance(again);
        Object::DeleteInstance(read);
    }
    for (bool writeFixedAngle : {true, false})
    {
        OldRigidbody2D old;
        old.writeFixedAngle = writeFixedAngle;
        // Bit 4 is the freeze of the rotation and bit 1 another constraint, together 5. Only the
        // former may be touched by the old flag.
        old.constraints = 4 | 1;
        old.fixedAngle = false;
        Rigidbody2D* read = CreateObjectOfClass<Rigidbody2D>();
        read->Reset();
        ReadOld(old, "Rigidbody2D", *read);
        EXPECT_FLOAT_EQ(read->m_Mass, 3.0f);
        // "m_FixedAngle" false clears the freeze-rotation bit; without it the stored bit stays.
        EXPECT_EQ(read->m_Constraints, writeFixedAngle ? 1 : 5);
        Object::DeleteInstance(read);
    }
    {
        OldBox2D old;
        BoxCollider2D* read = CreateObjectOfClass<BoxCollider2D>();
        read->Reset();
        ReadOld(old, "BoxCollider2D", *read);
        EXPECT_FLOAT_EQ(read->m_Size.y, 5.0f);
        // The old centre has become the offset, with x and y in place.
        EXPECT_FLOAT_EQ(read->m_Offset.x, 2.0f);
        EXPECT_FLOAT_EQ(read->m_Offset.y, 3.0f);

        // Set to values other than the defaults, so a field left out of the current form would not
        // pass unnoticed.
        read->m_Density = 2.5f;
        read->m_IsTrigger = true;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
        BoxCollider2D* again = CreateObjectOfClass<BoxCollider2D>();
        ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
        EXPECT_FLOAT_EQ(again->m_Density, 2.5f);
        EXPECT_TRUE(again->m_IsTrigger);
        EXPECT_FLOAT_EQ(again->m_Size.x, 4.0f);
        EXPECT_FLOAT_EQ(again->m_Offset.y, 3.0f);
        Object::DeleteInstance(again);
        Object::DeleteInstance(read);
    }
}

TEST(Physics2DData, WriterObjectsMakeAFileForTheSerializedFileCorpus)
{
    // With TORVO_WRITE_FUZZ_CORPUS=<folder> the file is written there (fuzz/corpus/serializedfile/).
    World2D w;
    GameObject* go = w.Make("Stored", kBodyBox, 1, 2);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->m_Constraints = Rigidbody2D::kFreezeRotation;
    body->m_Interpolate = 1;
    // Stands on its own, without a game object, so it has to be deleted by hand at the end.
    CircleCollider2D* circle = CreateObjectOfClass<CircleCollider2D>();
    circle->Reset();
    circle->m_Radius = 0.75f;
    circle->m_IsTrigger = true;
    w.settings->m_LayerCollisionMatrix[3] = 0xFFFFFFF0u;
    // The order matters: entry i here, tree i and data block i are put together further down.
    Object* objects[] = {w.settings, body, Get<BoxCollider2D>(go), circle};
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    // Created at full length at once. The writer is given the addresses of these trees, and a list
    // that grew later could move them.
    std::vector<TypeTree> trees(4);
    std::vector<dynamic_array<uint8_t>> data;
    for (int i = 0; i < 4; ++i)
    {
        {
            TypeTreeWriter typeWriter(trees[i]);
            // Each object describes its own layout, so the file carries what a reader needs to
            // match the fields by name.
            objects[i]->TransferTypeTree(typeWriter);
        }
        data.emplace_back(kMemTempAlloc);
    }
    ASSERT_TRUE(SerializeObjectToBytes(*w.settings, data[0], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*body, data[1], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*Get<BoxCollider2D>(go), data[2], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*circle, data[3], kNoTransferInstructionFlags));
    for (int i = 0; i < 4; ++i)
    {
        const int32_t classID = objects[i]->GetClassID();
        const int32_t type = writer.AddType(classID, &trees[i]);
        // The IDs in the file are 1 to 4, one more than the index.
        writer.AddObject(i + 1, type, static_cast<int16_t>(classID), data[i].data(), data[i].size(), -1);
    }
    const dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader reader(bytes);
    SerializedFileFormat file;
    // The bytes are read back at once, so a file that cannot be opened is never written to the
    // corpus.
    ASSERT_EQ(0, file.ReadHeader(reader, "v17_le_physics2d", 0, 0, -1));
    EXPECT_EQ(file.GetObjects().size(), 4u);
    // Without the variable this part is skipped and an ordinary run writes nothing to disk.
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        const std::string path = std::string(folder) + "/v17_le_physics2d";
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    Object::DeleteInstance(circle);
}

namespace
{
// A hinge without any collider: what moves or loads the body is then the joint, the motor and
// gravity alone.
const char* const kHingeBody[] = {"Transform", "Rigidbody2D", "HingeJoint2D", "Recorder2D", nullptr};

// The cast holds because the joint made by a hinge is a revolute one. A null joint stays null, so
// the tests can compare the result with nullptr directly.
b2RevoluteJoint* Revolute(HingeJoint2D* hinge)
{
    return static_cast<b2RevoluteJoint*>(hinge->GetJoint());
}
} // namespace

TEST(Physics2DJoints, HingeIsMadeWhenAddedWithItsDefaultsAndConvertedUnits)
{
    World2D w;
    GameObject* go = w.Make("Hinge", kHingeBody, 2, 3);
    HingeJoint2D* hinge = Get<HingeJoint2D>(go);
    ASSERT_NE(Revolute(hinge), nullptr);
    // Connected to the ground body; with auto-configuration the anchor's world position is written back.
    EXPECT_EQ(hinge->GetJoint()->GetBodyA(), Get<Rigidbody2D>(go)->GetBody());
    // The component's own body comes first and the ground second; the signs of angles and torques
    // follow from this order.
    EXPECT_EQ(hinge->GetJoint()->GetBodyB(), GetPhysics2DWorld()->GetGroundBody());
    // The hinge's own anchor is at the body's origin, so the shared point lies where the body
    // stands: (2, 3).
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, 2.0f);
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.y, 3.0f);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MaximumMotorForce, 10000.0f);
    EXPECT_FLOAT_EQ(hinge->m_AngleLimits.m_UpperAngle, 359.0f);
    // Both break limits infinite: not in the joint list, so the break test never sees it.
    EXPECT_FALSE(hinge->m_JointLink.IsLinked());

    JointAngleLimits2D limits;
    // The limits are given the wrong way round on purpose. Box2D needs the lower one first, so
    // they are exchanged and converted: -30 degrees is -0.5236 and 90 degrees is 1.5708 radians.
    limits.m_LowerAngle = 90;
    limits.m_UpperAngle = -30;
    hinge->SetLimits(limits);
    EXPECT_TRUE(Revolute(hinge)->IsLimitEnabled());
    EXPECT_NEAR(Revolute(hinge)->GetLowerLimit(), -0.5236f, 1e-4f);
    EXPECT_NEAR(Revolute(hinge)->GetUpperLimit(), 1.5708f, 1e-4f);
    JointMotor2D motor;
    // Degrees per second outside, radians inside: 180 becomes 3.14159. The maximum force is handed
    // over as the torque without conversion.
    motor.m_MotorSpeed = 180;
    motor.m_MaximumMotorForce = 50;
    hinge->SetMotor(motor);
    EXPECT_TRUE(Revolute(hinge)->IsMotorEnabled());
    EXPECT_NEAR(Revolute(hinge)->GetMotorSpeed(), 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetMaxMotorTorque(), 50.0f);
    // Out-of-range values are clamped in the stored motor: the speed to one million, the negative
    // force to 0.
    motor.m_MotorSpeed = 5e7f;
    motor.m_MaximumMotorForce = -3;
    hinge->SetMotor(motor);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MotorSpeed, 1000000.0f);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MaximumMotorForce, 0.0f);
    hinge->SetUseLimits(false);
    EXPECT_FALSE(Revolute(hinge)->IsLimitEnabled());

    // Re-created from the stored values: the limits are exchanged when the lower one is greater.
    hinge->SetUseLimits(true);
    // A new anchor needs a new joint, so the limits have to come from the stored fields again. The
    // anchor also moves the shared point from 2 to 2.5.
    hinge->SetAnchor(Vector2f(0.5f, 0));
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_NEAR(Revolute(hinge)->GetLowerLimit(), -0.5236f, 1e-4f);
    EXPECT_NEAR(Revolute(hinge)->GetUpperLimit(), 1.5708f, 1e-4f);
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, 2.5f);

    hinge->SetBreakTorque(-4);
    EXPECT_FLOAT_EQ(hinge->m_BreakTorque, 0.0f);
    // A finite limit puts the joint in the list that the break test walks; -4 was raised to 0,
    // which is finite.
    EXPECT_TRUE(hinge->m_JointLink.IsLinked());
}

TEST(Physics2DJoints, ConnectingToItselfWarnsAndMakesNoJoint)
{
    World2D w;
    GameObject* go = w.Make("Selfish", kHingeBody, 0, 0);
    HingeJoint2D* hinge = Get<HingeJoint2D>(go);
    LogCapture log;
    hinge->SetConnectedBody(Get<Rigidbody2D>(go));
    // No Box2D joint is made, but the component stays usable, as the last lines show.
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Selfish' as it connects to itself."), 1u);
    // Enabling tries to create the joint again. It fails for the same reason and warns a second
    // time.
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Selfish' as it connects to itself."), 2u);
    // With no connected body the hinge holds on to the ground, which is allowed, so the joint
    // appears.
    hinge->SetConnectedBody(nullptr);
    EXPECT_NE(hinge->GetJoint(), nullptr);
}

TEST(Physics2DJoints, ReferenceAngleSurvivesReleasesButNotANewConnectedBody)
{
    World2D w;
    // Without gravity the bodies keep the angles they are given, and the angles are all this test
    // reads.
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* a = w.Make("A", kHingeBody, 0, 0);
    GameObject* b = w.Make("B", kBodyOnly, 1, 0);
    GameObject* c = w.Make("C", kBodyOnly, 2, 0);
    c->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f))); // 0.5 rad
    HingeJoint2D* hinge = Get<HingeJoint2D>(a);
    // Both bodies stand at angle 0, so the reference angle taken at this moment is 0.
    hinge->SetConnectedBody(Get<Rigidbody2D>(b));
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);

    // Turning B teleports it (the joint is re-created); disabling and enabling keeps the zero angle.
    b->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(0.5f), std::cos(0.5f))); // 1 rad
    ASSERT_NE(Revolute(hinge), nullptr);
    // B is now turned by 1 rad. A reference angle taken afresh when the joint was re-created would
    // be 1; it stays 0, so the hinge remembers what counted as its zero position.
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);
    hinge->SetEnabled(false);
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    hinge->SetEnabled(true);
    ASSERT_NE(Revolute(hinge), nullptr);
    // The same holds when the joint was gone for a while, between disabling and enabling.
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);

    // A new connected body starts from the bodies' current relative angle.
    hinge->SetConnectedBody(Get<Rigidbody2D>(c));
    ASSERT_NE(Revolute(hinge), nullptr);
    // C was turned by 0.5 rad and A stands at 0, so the relative angle is 0.5.
    EXPECT_NEAR(Revolute(hinge)->GetReferenceAngle(), 0.5f, 1e-5f);
    // Going back to B counts as a new connection too: the 0 from the first time is forgotten and
    // B's present 1 rad is taken.
    hinge->SetConnectedBody(Get<Rigidbody2D>(b));
    EXPECT_NEAR(Revolute(hinge)->GetReferenceAngle(), 1.0f, 1e-5f);
}

TEST(Physics2DJoints, StalledMotorBreaksOnlyWithAPositiveTorque)
{
    struct Case
    {
        const char* name;
        float motorSpeed;
        bool breaks;
    };
    // The motor may use a torque of 6 against a break limit of 5. Only the sign differs between
    // the rows: +6 is above 5, -6 is not.
    const Case cases[] = {{"positive speed, torque +6 over 5", 90.0f, true},
                          {"negative speed, torque -6 never breaks", -90.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        w.settings->SetGravity(Vector2f(0, 0));
        GameObject* go = w.Make("Motor", kHingeBody, 0, 0);
        // A very heavy body, so that the motor does not bring it up to speed and keeps pushing at
        // its full torque through the steps.
        Get<Rigidbody2D>(go)->SetMass(1000000.0f);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        JointMotor2D motor;
        motor.m_MotorSpeed = c.motorSpeed;
        motor.m_MaximumMotorForce = 6;
        hinge->SetMotor(motor);
        hinge->SetBreakTorque(5);
        const int32_t hingeID = hinge->GetInstanceID();
        // The message arrives while the joint component still exists.
        static int32_t s_HingeID;
        // The hook looks the joint up by its ID while the message is delivered and leaves the
        // answer here.
        static bool s_AliveAtMessage;
        s_HingeID = hingeID;
        // Reset for each row; otherwise the first row's true would still be there in the second.
        s_AliveAtMessage = false;
        Recorder2D::s_OnMessage = [](Recorder2D&, const char* message)
        {
            if (std::strcmp(message, "OnJointBreak2D") == 0)
                s_AliveAtMessage = Object::IDToPointer(s_HingeID) != nullptr;
        };
        w.Steps(1);
        // The joint may already have broken in the first step. The pointer is used only after the
        // ID has shown that the component still exists.
        if (Object::IDToPointer(hingeID) != nullptr)
        {
            // The reaction shows that the motor really was at its limit, with the sign of its
            // speed.
            EXPECT_NEAR(hinge->GetReactionTorque(0.02f), c.motorSpeed > 0 ? 6.0f : -6.0f, 1e-3f);
        }
        w.Steps(4);
        Recorder2D::s_OnMessage = nullptr;
        EXPECT_EQ(Count("Motor", "OnJointBreak2D"), c.breaks ? 1 : 0);
        // True only where the joint breaks: the message comes first and the component is destroyed
        // afterwards, so a handler can still use the joint.
        EXPECT_EQ(s_AliveAtMessage, c.breaks);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
    }
}

TEST(Physics2DJoints, ReactionForceEqualToTheBreakForceHolds)
{
    // A body of mass m hanging at its centre under gravity 10 pulls with a reaction force of 10 m.
    struct Case
    {
        const char* name;
        float mass;
        float breakForce;
        bool breaks;
    };
    // The reaction is ten times the mass: 10 gives exactly 100, which holds against 100, so the
    // comparison is strict. Slightly more weight (100.01) or a slightly lower limit (99.99) breaks
    // it. A limit of 0 breaks under any load.
    const Case cases[] = {{"equal to the reaction", 10.0f, 100.0f, false},
                          {"just below the reaction", 10.0f, 99.99f, true},
                          {"a reaction of 100.01 over 100", 10.001f, 100.0f, true},
                          {"zero", 10.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        w.settings->SetGravity(Vector2f(0, -10));
        GameObject* go = w.Make("Hanging", kHingeBody, 0, 0);
        Get<Rigidbody2D>(go)->SetMass(c.mass);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        hinge->SetBreakForce(c.breakForce);
        const int32_t hingeID = hinge->GetInstanceID();
        w.Steps(1);
        if (Object::IDToPointer(hingeID) != nullptr)
        {
            const Vector2f f = hinge->GetReactionForce(0.02f);
            // The magnitude of the vector is what is compared with the limit, whatever its
            // direction.
            EXPECT_NEAR(std::sqrt(f.x * f.x + f.y * f.y), 10.0f * c.mass, 1e-3f);
            // The force is an impulse divided by the time step. For a step as small as 0.00005 the
            // result is 0 and not an enormous number.
            EXPECT_EQ(hinge->GetReactionForce(0.00005f).y, 0.0f);
        }
        w.Steps(5);
        EXPECT_EQ(Count("Hanging", "OnJointBreak2D"), c.breaks ? 1 : 0);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
    }
}

namespace
{
// A hinge stored at version 3 under the former collide-connected name.
struct OldHinge2D
{
    // Read back below as m_EnableCollision.
    bool collideConnected = true;
    // Stored as on, yet the test expects off after reading: for data of this version the anchor
    // setting is not taken over, so a stored anchor would stay as it was saved.
    bool autoConfigure = true;
    float breakForce = 7;
    float motorSpeed = 45;
    static const char* GetTypeString() { return "HingeJoint2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // The version before the current one, which the end of the round trip shows to be 4.
        transfer.SetVersion(3);
        transfer.Transfer(collideConnected, "m_CollideConnected");
        transfer.Align();
        transfer.Transfer(breakForce, "m_BreakForce");
        transfer.Transfer(autoConfigure, "m_AutoConfigureConnectedAnchor");
        transfer.Align();
    }
};
} // namespace

TEST(Physics2DData, OlderJointFormsAndTheCurrentRoundTrip)
{
    World2D w;
    OldHinge2D old;
    HingeJoint2D* read = CreateObjectOfClass<HingeJoint2D>();
    read->Reset();
    // Fields that the old form does not hold keep what Reset gave them.
    ReadOld(old, "HingeJoint2D", *read);
    EXPECT_TRUE(read->m_EnableCollision);
    EXPECT_FALSE(read->m_AutoConfigureConnectedAnchor);
    EXPECT_FLOAT_EQ(read->m_BreakForce, 7.0f);

    read->m_Anchor = Vector2f(1.5f, -2);
    read->m_Motor.m_MotorSpeed = 30;
    read->m_UseLimits = true;
    read->m_BreakTorque = -1;
    // Brings the negative break torque to 0 before writing, so the stored form holds a value
    // within range.
    read->CheckConsistency();
    EXPECT_FLOAT_EQ(read->m_BreakTorque, 0.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
    HingeJoint2D* again = CreateObjectOfClass<HingeJoint2D>();
    // The second object starts from defaults, so each value checked below must have come out of
    // the bytes.
    again->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    EXPECT_TRUE(again->m_EnableCollision);
    EXPECT_FLOAT_EQ(again->m_Anchor.y, -2.0f);
    EXPECT_FLOAT_EQ(again->m_Motor.m_MotorSpeed, 30.0f);
    EXPECT_TRUE(again->m_UseLimits);
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        again->TransferTypeTree(writer);
    }
    EXPECT_EQ(tree.Root()->m_Version, 4);
    Object::DeleteInstance(again);
    Object::DeleteInstance(read);
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace
{
// Stands for no limit in the queries below: an infinite distance, or a depth range open at both
// ends.
const float kInf = std::numeric_limits<float>::infinity();

// Make places objects at z = 0, so the position is set a second time with the depth. Queries read
// the depth from the transform; the 2D world has none.
GameObject* MakeAtDepth(World2D& w, const char* name, const char* const* components, float x, float y, float z)
{
    GameObject* go = w.Make(name, components, x, y);
    go->GetTransform()->SetPosition(Vector3f(x, y, z));
    return go;
}

// Short form for the tests. The manager comes from the start-up, which the first test checks;
// there is no test for null here.
Physics2DManager& Manager()
{
    return *GetPhysics2DManager();
}
} // namespace

TEST(Physics2DQueries, RaycastStartCheckInfiniteDistanceAndOneHitPerCollider)
{
    World2D w;
    GameObject* inside = w.Make("Inside", kStaticBox, 0, 0);
    GameObject* far = w.Make("Far", kStaticBox, 12.5f, 0);
    std::vector<RaycastHit2D> hits;

    for (bool startInColliders : {true, false})
    {
        SCOPED_TRACE(startInColliders);
        w.settings->m_QueriesStartInColliders = startInColliders;
        // The direction has length 2, yet the distances come out in world units, so it is
        // normalised. The -1 lets every layer through and the infinite range every depth.
        const int32_t n = Manager().Raycast(Vector2f(0, 0), Vector2f(2, 0), kInf, -1, -kInf, kInf, false, hits, 10);
        ASSERT_EQ(n, startInColliders ? 2 : 1);
        if (startInColliders)
        {
            EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(inside));
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            EXPECT_EQ(hits[0].point.x, 0.0f);
            // The ray starts inside the box and crosses no surface, so the normal is simply the
            // reverse of the direction.
            EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
        }
        // An infinite cast reports fractions as distances.
        const RaycastHit2D& last = hits.back();
        EXPECT_EQ(last.collider, Get<BoxCollider2D>(far));
        // The far box stands at 12.5 and its near side at 12.0.
        EXPECT_NEAR(last.fraction, 12.0f, 1e-3f);
        EXPECT_NEAR(last.distance, 12.0f, 1e-3f);
        EXPECT_FLOAT_EQ(last.normal.x, -1.0f);
    }
    // Limit 0 casts nothing; the limit keeps the nearest.
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 100, -1, -kInf, kInf, false, hits, 0), 0);
    ASSERT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 100, -1, -kInf, kInf, false, hits, 1), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(inside));
    // From -5 to the near side at -0.5 are 4.5 units; with a distance of 100 the fraction is that
    // over 100.
    EXPECT_NEAR(hits[0].fraction, 4.5f / 100.0f, 1e-5f);
    // A collider of two boxes (its own and a child's on the same body) gives one hit, the nearer one.
    GameObject* pair = w.Make("Pair", kBodyBox, 0, 5);
    GameObject* child = w.Make("PairChild", kBoxOnly, 3, 5, pair->GetTransform());
    (void)child;
    ASSERT_EQ(Manager().Raycast(Vector2f(-5, 5), Vector2f(1, 0), 20, -1, -kInf, kInf, false, hits, 10), 2);
    // Two colliders on one body are two hits, ordered by distance: the body's own box begins at
    // -0.5 and the child's at 3 - 0.5 = 2.5.
    EXPECT_NEAR(hits[0].point.x, -0.5f, 1e-4f);
    EXPECT_NEAR(hits[1].point.x, 2.5f, 1e-4f);
}

TEST(Physics2DQueries, FilterByDepthRangeLayerAndTriggers)
{
    World2D w;
    GameObject* front = MakeAtDepth(w, "Front", kStaticBox, 0, 0, 0);
    GameObject* back = MakeAtDepth(w, "Back", kStaticBox, 0, 0, 5);
    std::vector<Collider2D*> found;
    std::vector<RaycastHit2D> hits;
    // The range 1 to 10 lets the box at z = 5 through and not the one at 0, although both cover
    // the point.
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), -1, 1, 10, found), 1);
    EXPECT_EQ(found[0], Get<BoxCollider2D>(back));
    // Reversed and infinite ranges; ascending depth order.
    ASSERT_EQ(Manager().OverlapPoint(Vector2f(0, 0), -1, kInf, -kInf, found), 2);
    // Limits given in reverse still find both boxes, so they are put in order before use.
    EXPECT_EQ(found[0], Get<BoxCollider2D>(front));
    EXPECT_EQ(found[1], Get<BoxCollider2D>(back));
    back->SetLayer(3);
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), 1 << 3, -kInf, kInf, found), 1);
    EXPECT_EQ(found[0], Get<BoxCollider2D>(back));

    // Front is still on layer 0, which the mask 1 selects in the loop. Back is on layer 3 by now
    // and cannot add a hit.
    Get<BoxCollider2D>(front)->SetIsTrigger(true);
    for (bool hitTriggers : {true, false})
    {
        SCOPED_TRACE(hitTriggers);
        w.settings->m_QueriesHitTriggers = hitTriggers;
        const int32_t expected = hitTriggers ? 1 : 0;
        // Point, ray and circle queries have to obey the same trigger setting, so each is asked
        // with it on and off.
        EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), 1, -kInf, kInf, found), expected);
        EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 10, 1, -kInf, kInf, false, hits, 5), expected);
        EXPECT_EQ(Manager().CircleCast(Vector2f(-5, 0), Vector2f(1, 0), 0.5f, 10, 1, -kInf, kInf, hits, 5),
                  expected);
    }
}

TEST(Physics2DQueries, CircleCastHitsWithTheManifoldPointAndNormal)
{
    World2D w;
    GameObject* box = w.Make("Box", kStaticBox, 5, 0);
    GameObject* ball = w.Make("Ball", kBodyCircle, 0, 5);
    w.settings->SetGravity(Vector2f(0, 0));
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.5f, 10, -1, -kInf, kInf, hits, 1), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(box));
    // The near side of the box is at 4.5 and the circle has radius 0.5, so its centre stops at
    // 4.0. The hit point lies on the box, half a unit ahead of the centre.
    EXPECT_NEAR(hits[0].centroid.x, 4.0f, 0.01f);
    EXPECT_NEAR(hits[0].point.x, 4.5f, 0.01f);
    EXPECT_NEAR(hits[0].point.y, 0.0f, 1e-3f); // the midpoint of the face's two manifold points
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    // The centre travelled 4 of 10 units.
    EXPECT_NEAR(hits[0].fraction, 0.4f, 1e-3f);
    EXPECT_NEAR(hits[0].distance, 4.0f, 0.01f);
    // A circle against a circle, downwards.
    ASSERT_EQ(Manager().CircleCast(Vector2f(0, 10), Vector2f(0, -1), 0.5f, kInf, -1, -kInf, kInf, hits, 5), 1);
    // Only the ball lies on this path. Its top is at 5.5, so a circle of radius 0.5 coming down
    // from 10 stops with its centre near 6, after about 4 units.
    EXPECT_EQ(hits[0].collider, Get<CircleCollider2D>(ball));
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-4f);
    // Box2D's time of impact stops a few linear slops short of touching.
    EXPECT_NEAR(hits[0].point.y, 5.5f, 0.02f);
    EXPECT_NEAR(hits[0].fraction, 4.0f, 0.02f); // infinite: the fraction is the distance
    EXPECT_FLOAT_EQ(hits[0].fraction, hits[0].distance);

    // Too small a radius gives no hit although the box is in the way; the line after it shows the
    // same for a limit of 0.
    EXPECT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.0001f, 10, -1, -kInf, kInf, hits, 1), 0);
    EXPECT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.5f, 10, -1, -kInf, kInf, hits, 0), 0);
    // Starting inside the box: reported at fraction 0 only with the start setting on.
    for (bool startInColliders : {true, false})
    {
        SCOPED_TRACE(startInColliders);
        w.settings->m_QueriesStartInColliders = startInColliders;
        const int32_t n = Manager().CircleCast(Vector2f(5, 0), Vector2f(0, 1), 0.5f, 1, -1, -kInf, kInf, hits, 1);
        EXPECT_EQ(n, startInColliders ? 1 : 0);
        if (n == 1)
        {
            EXPECT_EQ(hits[0].fraction, 0.0f);
        }
    }
}

TEST(Physics2DQueries, RayIntersectionFollowsTheDepthsTheRayMeets)
{
    World2D w;
    GameObject* near = MakeAtDepth(w, "Near", kStaticBox, 0, 0, 0);
    GameObject* deep = MakeAtDepth(w, "Deep", kStaticBox, 0, 0, 5);
    std::vector<RaycastHit2D> hits;
    // The ray runs along z and meets each collider's plane in turn. From z = -10 the planes at 0
    // and 5 are 10 and 15 away.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), kInf, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(near));
    EXPECT_FLOAT_EQ(hits[0].distance, 10.0f);
    EXPECT_EQ(hits[1].collider, Get<BoxCollider2D>(deep));
    EXPECT_FLOAT_EQ(hits[1].distance, 15.0f);
    // Seen from the other side the order turns round: the hits follow the ray and not the depth
    // values. The fraction is 5 of 20.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), 20, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(deep));
    EXPECT_FLOAT_EQ(hits[0].distance, 5.0f);
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.25f);
    EXPECT_EQ(hits[1].collider, Get<BoxCollider2D>(near));
    // A slanted ray meets each plane where that collider may or may not be.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(-0.2f, 0, -10), Vector3f(0.06f, 0, 1)), 30, -1, hits), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(near));
    // At depth 0 the ray has reached x = -0.2 + 10 × 0.06 = 0.4, inside the box that ends at 0.5.
    // At depth 5 it is at 0.7 and misses.
    EXPECT_NEAR(hits[0].point.x, 0.4f, 1e-4f);
    // No travel in z, or a collider at the origin's own depth: nothing.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, -10), Vector3f(1, 0, 0)), 30, -1, hits), 0);
    // The ray starts in the plane of the deep box and moves away from the near one, so neither
    // counts.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), 30, -1, hits), 0);
}

TEST(Physics2DQueries, CameraServiceReportsTheFirstDepthAndTheBodysGameObject)
{
    World2D w;
    GameObject* body = MakeAtDepth(w, "Body", kBodyOnly, 0, 0, 0);
    // The collider sits on a child, so the collider hit and the game object reported are two
    // different things.
    GameObject* child = w.Make("Child", kBoxOnly, 0, 0, body->GetTransform());
    GameObject* big = MakeAtDepth(w, "Big", kStaticBox, 0, 0, 2);
    Get<BoxCollider2D>(big)->SetSize(Vector2f(10, 10));
    IPhysics2D* module = GetPhysics2DModule();
    RaycastHit2D hit;
    ASSERT_TRUE(module->RaycastNearest(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
    EXPECT_EQ(hit.collider, Get<BoxCollider2D>(child));
    // The hit is reported for the object with the body, not for the one with the collider.
    EXPECT_EQ(module->GetHitGameObject(hit), body);
    EXPECT_EQ(module->GetHitGameObject(RaycastHit2D()), nullptr);
    // At (3, 3) the small box is missed, and the big one, which reaches 5 units each way, is met
    // behind it.
    ASSERT_TRUE(module->RaycastNearest(Ray(Vector3f(3, 3, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
    // A collider without a body of its own reports its own game object.
    EXPECT_EQ(module->GetHitGameObject(hit), big);
    EXPECT_FALSE(module->RaycastNearest(Ray(Vector3f(30, 3, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
}

TEST(Physics2DQueries, ParticleServices)
{
    World2D w;
    GameObject* wall = w.Make("Wall", kStaticBox, 5, 0);
    GameObject* body = w.Make("Body", kBodyBox, 0, 10);
    w.settings->SetGravity(Vector2f(0, 0));
    IPhysics2D* module = GetPhysics2DModule();
    std::vector<ParticleSegment2D> segments;
    for (int i = 0; i < 3; ++i)
    {
        ParticleSegment2D s;
        // The index is the caller's own number and comes back with the contact; it need not be the
        // place in the list.
        s.index = 10 + i;
        s.start = Vector3f(0, static_cast<float>(i) * 0.1f, 1);
        s.end = Vector3f(8, static_cast<float>(i) * 0.1f, 2);
        s.radius = 0.1f;
        segments.push_back(s);
    }
    ParticleSegment2D miss;
    miss.start = Vector3f(0, -5, 0);
    miss.end = Vector3f(1, -5, 0);
    miss.radius = 0.1f;
    // Put in front on purpose: the first segment hits nothing, so a contact's place in the result
    // differs from its segment's place in the input.
    segments.insert(segments.begin(), miss);
    ParticleSegment2D hitsBody;
    hitsBody.index = 7;
    hitsBody.start = Vector3f(0, 5, 0);
    hitsBody.end = Vector3f(0, 12, 3);
    hitsBody.radius = 0.1f;
    std::vector<ParticleContact2D> contacts;
    // A limit of n allows exactly n contacts, and never more than one per segment.
    struct Case
    {
        int32_t limit;
        int32_t written;
    };
    // Three segments hit. The limit cuts the result off at 0 or 2, is harmless at 100, and a
    // negative one gives nothing.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{100, 3}, Case{-1, 0}})
    {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(module->BatchCircleCast(segments, contacts, -1, c.limit), c.written);
        EXPECT_EQ(static_cast<int32_t>(contacts.size()), c.written);
    }
    ASSERT_EQ(module->BatchCircleCast(segments, contacts, -1, 1), 1);
    EXPECT_EQ(contacts[0].index, 10);
    // The wall's near side is at 4.5. The contact lies further out by Box2D's polygon skin, which
    // surrounds the shape.
    EXPECT_NEAR(contacts[0].position.x, 4.5f - GetBox2DTunables().polygonRadius, 5e-3f);
    // The depth is the segment's end value, 2, and not one between its start at 1 and its end.
    EXPECT_FLOAT_EQ(contacts[0].position.z, 2.0f);
    EXPECT_FLOAT_EQ(contacts[0].normal.x, -1.0f);
    EXPECT_EQ(contacts[0].normal.z, 0.0f);
    EXPECT_EQ(contacts[0].colliderID, Get<BoxCollider2D>(wall)->GetInstanceID());
    // The wall has no body, so its collider's ID stands in for the body's.
    EXPECT_EQ(contacts[0].bodyID, contacts[0].colliderID);
    ASSERT_EQ(module->BatchCircleCast({hitsBody}, contacts, -1, 5), 1);
    EXPECT_EQ(contacts[0].bodyID, Get<Rigidbody2D>(body)->GetInstanceID());

    // Collision planes by instance ID: a game object, a component, and an ID of nothing loaded.
    std::vector<Collider2D*> colliders;
    const int32_t ids[] = {wall->GetInstanceID(), Get<Rigidbody2D>(body)->GetInstanceID(), 123456789};
    // The first ID gives the collider on that game object, the second the collider beside that
    // component. The third finds nothing and is skipped, so two remain.
    EXPECT_EQ(module->CollectColliders(ids, 3, colliders), 2);
    ASSERT_EQ(colliders.size(), 2u);
    EXPECT_EQ(colliders[0], Get<BoxCollider2D>(wall));
    EXPECT_EQ(colliders[1], Get<BoxCollider2D>(body));

    std::vector<ParticleRecord2D> particles(3);
    particles[0].previousPosition = Vector3f(5, 0, 0); // inside, moving out
    particles[0].position = Vector3f(9, 0, 0);
    particles[1].previousPosition = Vector3f(3, 0.2f, 0); // crossing
    particles[1].position = Vector3f(7, 0.2f, 0);
    particles[2].previousPosition = Vector3f(0, -3, 0); // clear of both
    particles[2].position = Vector3f(1, -3, 0);
    module->TestParticlesAgainstColliders(particles, colliders);
    // A particle that starts inside a collider counts as hit even if it ends outside; the second
    // one is caught although neither of its ends is inside.
    EXPECT_EQ(particles[0].collided, 1);
    EXPECT_EQ(particles[1].collided, 1);
    EXPECT_EQ(particles[2].collided, 0);
}

// ---------------------------------------------------------------------------------------------
// Polygon collider

namespace
{
const char* const kStaticPolygon[] = {"Transform", "PolygonCollider2D", nullptr};

// Sums the areas of a collider's fixtures with the shoelace formula. The fixtures must be
// polygons, as the cast is not checked. Pieces that overlapped would be counted twice, so a
// matching total also shows that they do not.
float FixturesArea(const Collider2D& collider, size_t* maxVertices = nullptr)
{
    float total = 0;
    for (const b2Fixture* f : collider.GetFixtures())
    {
        const b2PolygonShape* s = static_cast<const b2PolygonShape*>(f->GetShape());
        // Only raises the caller's value, so the caller has to start it at 0.
        if (maxVertices != nullptr)
            *maxVertices = std::max(*maxVertices, static_cast<size_t>(s->m_count));
        float a = 0;
        for (int i = 0; i < s->m_count; ++i)
        {
            const b2Vec2& p = s->m_vertices[i];
            const b2Vec2& q = s->m_vertices[(i + 1) % s->m_count];
            // Cross product of neighbouring corners, with the last joined to the first. Box2D
            // keeps its polygons counter-clockwise, so each piece adds a positive area.
            a += p.x * q.y - p.y * q.x;
        }
        total += 0.5f * a;
    }
    return total;
}

PolygonCollider2D* PolygonWithPaths(World2D& w, const char* name, const std::vector<Polygon2D::Path>& paths)
{
    GameObject* go = w.Make(name, kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    // The collider got an outline of its own when it was added. It is cleared so that exactly the
    // given paths remain, or none for an empty list.
    polygon->m_Points.Clear();
    for (const Polygon2D::Path& p : paths)
        polygon->m_Points.AddPath(p);
    // Points written straight into the field do not reach the world until the collider is told;
    // this rebuilds the fixtures.
    polygon->RefreshPoints();
    return polygon;
}

// Takes the path by value, so the caller's list keeps its order.
Polygon2D::Path Reversed(Polygon2D::Path p)
{
    std::reverse(p.begin(), p.end());
    return p;
}
} // namespace

TEST(Physics2DPolygon, PathsBecomeConvexFixturesWithHolesLeftOpen)
{
    World2D w;
    const Polygon2D::Path square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Polygon2D::Path l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Polygon2D::Path circle;
    // Twenty points on a radius of 3; the step is a twentieth of a full turn.
    for (int i = 0; i < 20; ++i)
        circle.emplace_back(3 * std::cos(i * 0.31415927f), 3 * std::sin(i * 0.31415927f));
    struct Case
    {
        const char* name;
        std::vector<Polygon2D::Path> paths;
        size_t minFixtures, maxFixtures;
        float area;
    };
    // The outer square measures 6 × 6 and the hole 2 × 2.
    const float ringArea = 36.0f - 4.0f;
    // The bounds leave the way of cutting open. A 20-sided outline has 18 triangles and a piece of
    // eight corners covers six of them, so 3 to 18 pieces are possible. A bad first path gives
    // nothing at all, while a bad second one is left out and the square stays.
    const Case cases[] = {
        {"square", {square}, 1, 1, 1.0f},
        {"square clockwise", {Reversed(square)}, 1, 1, 1.0f},
        {"L", {l}, 2, 4, 3.0f},
        {"L clockwise", {Reversed(l)}, 2, 4, 3.0f},
        {"20-point circle", {circle}, 3, 18, 20 * 0.5f * 9.0f * std::sin(0.31415927f)},
        {"ring", {{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, 2, 16, ringArea},
        {"first path of two points", {{{0, 0}, {1, 0}}, square}, 0, 0, 0.0f},
        {"no path", {}, 0, 0, 0.0f},
        {"second path not finite", {square, {{5, 5}, {std::nanf(""), 6}, {6, 6}}}, 1, 1, 1.0f},
        {"second path too far", {square, {{5, 5}, {2e6f, 5}, {6, 6}}}, 1, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one world; each gets its own collider, and only that one is looked at.
        PolygonCollider2D* polygon = PolygonWithPaths(w, c.name, c.paths);
        const size_t n = polygon->GetFixtures().size();
        EXPECT_GE(n, c.minFixtures);
        EXPECT_LE(n, c.maxFixtures);
        size_t maxVertices = 0;
        EXPECT_NEAR(FixturesArea(*polygon, &maxVertices), c.area, 1e-4f);
        // Box2D's polygon holds at most eight corners.
        EXPECT_LE(maxVertices, 8u);
        if (std::string(c.name) == "square")
        {
            EXPECT_EQ(maxVertices, 4u);
        }
        if (std::string(c.name) == "ring")
        {
            // The area alone could be right with the hole in the wrong place, so a point in the
            // hole and one in the ring are tested too.
            EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0, 0)));
            EXPECT_TRUE(polygon->OverlapPoint(Vector2f(2, 0)));
        }
    }
}

TEST(Physics2DPolygon, PathTransformWeldsCloseAndDropsFarPoints)
{
    Matrix4x4f m(Matrix4x4f::kIdentity);
    std::vector<Vector2f> out;
    // The second point is 0.001 from the first and is merged into it, so three remain and the next
    // one moves up to index 1.
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}}, m, Vector2f(0, 0), out), 3);
    EXPECT_EQ(out[1].x, 1.0f);
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1, 0}}, m, Vector2f(2, 3), out), 2);
    // The offset (2, 3) is added to each point; the first was (0, 0).
    EXPECT_EQ(out[0].y, 3.0f);
    // One point too far out gives up the whole path, not just the point. The limit lies between
    // the 900,000 accepted below and the 1,100,000 refused here; an infinite point is refused
    // likewise.
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1.1e6f, 1}, {1, 1}}, m, Vector2f(0, 0), out), 0);
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {9e5f, 1}, {1, 1}}, m, Vector2f(0, 0), out), 3);
    EXPECT_EQ(TransformPolygonPath({{0, 0}, {1, std::numeric_limits<float>::infinity()}}, m, Vector2f(0, 0), out), 0);
}

TEST(Physics2DPolygon, PathEditingFittingAndMessages)
{
    World2D w;
    LogCapture log;
    Polygon2D fresh;
    // A new Polygon2D starts with one path and not empty, so the tests call Clear wherever they
    // need none.
    ASSERT_EQ(fresh.GetPathCount(), 1u);
    EXPECT_EQ(fresh.GetPath(0)[1].y, 1.0f);
    Polygon2D empty;
    empty.Clear();
    // On an empty polygon index 0 creates the first path. With one path present, index 1 is
    // refused, as is -1, so setting does not append further ones.
    EXPECT_TRUE(empty.SetPath(0, {{1, 2}}));
    EXPECT_EQ(empty.GetPathCount(), 1u);
    EXPECT_FALSE(empty.SetPath(1, {{1, 2}}));
    EXPECT_FALSE(empty.SetPath(-1, {{1, 2}}));
    EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 2u);
    // The two refused calls have left the stored path untouched.
    EXPECT_EQ(empty.GetPath(0)[0].y, 2.0f);

    // A new collider on a game object without a renderer or sprite: a pentagon of radius 1.
    GameObject* go = w.Make("Pentagon", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    const Polygon2D::Path& pentagon = polygon->m_Points.GetPath(0);
    ASSERT_EQ(pentagon.size(), 5u);
    EXPECT_FLOAT_EQ(pentagon[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pentagon[0].y, 1.0f);
    EXPECT_GT(pentagon[1].x, 0.0f); // clockwise
    // The default outline is not only stored but already in the world as shapes.
    EXPECT_FALSE(polygon->GetFixtures().empty());
    // Reset leaves no path. The pentagon therefore comes from adding the component, not from its
    // defaults.
    polygon->Reset();
    EXPECT_EQ(polygon->m_Points.GetPathCount(), 0u);

    // Added beside a sprite renderer showing a polygon sprite: the sprite's outline, not the pentagon.
    static const char* const kSpriteOnly[] = {"Transform", "SpriteRenderer", nullptr};
    GameObject* spriteObject = w.Make("Outlined", kSpriteOnly, 0, 0);
    Sprite* sprite = CreateObjectOfClass<Sprite>();
    // Handed to the world's list, so the teardown destroys the sprite too.
    w.objects.push_back(sprite->GetInstanceID());
    sprite->m_IsPolygon = true;
    // The render data may be shared, so a copy of its own is taken before vertices and indices are
    // written.
    SharedSpriteRenderData& mesh = sprite->GetRenderData().UnshareData();
    for (const Vector3f& c : {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(0, 2, 0)})
        mesh.vertices.push_back(SpriteVertex{c, Vector2f(0, 0)});
    for (uint16_t i : {0, 1, 2})
        mesh.indices.push_back(i);
    // The sprite has to be in place first: the outline is taken when the collider is added.
    Get<SpriteRenderer>(spriteObject)->SetSprite(sprite->GetInstanceID());
    auto* outlined = static_cast<PolygonCollider2D*>(AddComponent(*spriteObject, PolygonCollider2D::kClassID));
    ASSERT_NE(outlined, nullptr);
    ASSERT_EQ(outlined->m_Points.GetPathCount(), 1u);
    // Three corners are the sprite's triangle; the default outline would have five.
    ASSERT_EQ(outlined->m_Points.GetPath(0).size(), 3u);
    EXPECT_FLOAT_EQ(outlined->m_Points.GetPath(0)[2].y, 2.0f);

    // "OnSetPolygon2D": the first path is taken, an empty list changes nothing.
    std::vector<std::vector<Vector2f>> paths = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 5}, {6, 5}, {6, 6}}};
    MessageData data = MessageData::Record(kOnSetPolygon2D.parameterCode, &paths);
    go->SendMessage(kOnSetPolygon2D, data);
    // The message carried two paths and only the 2 × 2 square arrived, hence the area of 4.
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    EXPECT_NEAR(FixturesArea(*polygon), 4.0f, 1e-4f);
    std::vector<std::vector<Vector2f>> none;
    MessageData noData = MessageData::Record(kOnSetPolygon2D.parameterCode, &none);
    // An empty list is a valid message that must leave the old outline and its fixtures standing.
    go->SendMessage(kOnSetPolygon2D, noData);
    EXPECT_NEAR(FixturesArea(*polygon), 4.0f, 1e-4f);
    // Non-finite points from a script become (0, 0).
    polygon->m_Points.SetPath(0, {{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {2, 2}, {0, 2}});
    polygon->RefreshPoints();
    // The infinite corner has become (0, 0), the same as the first one. What remains is the
    // triangle (0, 0), (2, 2), (0, 2) with the area 2.
    EXPECT_EQ(polygon->m_Points.GetPath(0)[1].x, 0.0f);
    EXPECT_NEAR(FixturesArea(*polygon), 2.0f, 1e-4f);
}

TEST(Physics2DPolygon, SliversAndStraightPathsNeverReachBox2D)
{
    World2D w;
    // Run in a child process for the same reason as the degenerate boxes: a shape Box2D refuses
    // would end the whole test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Straight and nearly straight paths, long thin slivers, a tiny triangle, an outline that
        // crosses itself (given twice), and one that runs back over its own points.
        const std::vector<std::vector<Polygon2D::Path>> cases = {
            {{{0, 0}, {1, 0}, {2, 0}}},
            {{{0, 0}, {1, 0}, {2, 0}, {3, 0.000001f}}},
            {{{0, 0}, {10, 0}, {10, 0.0001f}, {0, 0.0002f}}},
            {{{0, 0}, {1e5f, 0}, {1e5f, 0.001f}, {5e4f, 0.0015f}, {0, 0.001f}}},
            {{{0, 0}, {0.003f, 0}, {0.003f, 0.003f}}},
            {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
            {{{0, 0}, {1, 1}, {0, 0}, {1, 1}, {2, 0}}},
        };
        for (const auto& paths : cases)
        {
            // With a body, so that the mass is worked out and a step runs on whatever shapes came
            // out of the cutting.
            const char* const components[] = {"Transform", "Rigidbody2D", "PolygonCollider2D", nullptr};
            GameObject* go = CreateGameObject("Sliver", components);
            PolygonCollider2D* polygon = go->QueryComponent<PolygonCollider2D>();
            polygon->m_Points.Clear();
            for (const auto& p : paths)
                polygon->m_Points.AddPath(p);
            polygon->RefreshPoints();
            CallPlayerLoopHook(kPhysics2DStepSlot);
            DestroyObject(go);
        }
        // Status 0 is reached only if each case ran to its end.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace
{
// A polygon collider stored under the former field name.
struct OldPolygon2D
{
    Polygon2D points;
    static const char* GetTypeString() { return "PolygonCollider2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Same content as today under the old field name; the reader has to bring it into m_Points.
    template <class T> void Transfer(T& transfer) { transfer.Transfer(points, "m_Poly"); }
};
} // namespace

TEST(Physics2DData, PolygonPointsRoundTripAndTheOldName)
{
    World2D w;
    PolygonCollider2D* polygon = CreateObjectOfClass<PolygonCollider2D>();
    // Reset leaves the collider without a path, so the two added here are the only ones and the
    // count of 2 below is exact.
    polygon->Reset();
    polygon->m_Points.AddPath({{0, 0}, {3, 0}, {3, 1}});
    polygon->m_Points.AddPath({{5, 5}, {6, 5}, {6, 7}, {5, 6}});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*polygon, bytes, kNoTransferInstructionFlags));
    PolygonCollider2D* again = CreateObjectOfClass<PolygonCollider2D>();
    again->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    ASSERT_EQ(again->m_Points.GetPathCount(), 2u);
    // The last corner but one of the second path: reaching it needs both path lengths and the
    // order of the points to be right.
    EXPECT_EQ(again->m_Points.GetPath(1)[2].y, 7.0f);

    OldPolygon2D old;
    // A new Polygon2D already holds a path, which would otherwise be stored first.
    old.points.Clear();
    old.points.AddPath({{1, 2}, {3, 4}, {5, 7}});
    PolygonCollider2D* read = CreateObjectOfClass<PolygonCollider2D>();
    read->Reset();
    ReadOld(old, "PolygonCollider2D", *read);
    ASSERT_EQ(read->m_Points.GetPathCount(), 1u);
    EXPECT_EQ(read->m_Points.GetPath(0)[2].y, 7.0f);
    Object::DeleteInstance(read);
    Object::DeleteInstance(again);
    Object::DeleteInstance(polygon);
}

TEST(Physics2DPolygon, OutlineOfAnRGBAShapeCoversItsPixelsAndNotItsHole)
{
    // An L of opaque pixels with a square hole in its corner block.
    const int32_t w = 48, h = 48;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    // Two bars of 14 pixels, 36 long, sharing a corner block; the 9 × 9 hole from 6 to 14 lies
    // inside that block and touches no edge.
    auto opaque = [&](int32_t x, int32_t y)
    { return ((x >= 4 && x < 40 && y >= 4 && y < 18) || (x >= 4 && x < 18 && y >= 4 && y < 40)) &&
             !(x >= 6 && x < 15 && y >= 6 && y < 15); };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = opaque(x, y) ? 255 : 0;
    OutlineSettings settings;
    // The pixels are either fully opaque or fully clear, so the tolerance splits them without
    // doubt.
    settings.alphaTolerance = 200;
    settings.extrude = 1;
    settings.detail = 0.0f;
    std::vector<std::vector<Vector2f>> paths;
    ASSERT_TRUE(GenerateOutlineFromPixels(rgba.data(), rgba.size(), w, h, settings, paths));
    // One path is the outline and the other the hole.
    ASSERT_EQ(paths.size(), 2u);

    World2D w2;
    GameObject* go = w2.Make("Outlined", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    polygon->m_Points.Clear();
    for (const auto& p : paths)
        polygon->m_Points.AddPath(p);
    polygon->RefreshPoints();
    ASSERT_FALSE(polygon->GetFixtures().empty());
    for (const b2Fixture* f : polygon->GetFixtures())
    {
        const b2PolygonShape* s = static_cast<const b2PolygonShape*>(f->GetShape());
        std::vector<Vector2f> v;
        for (int i = 0; i < s->m_count; ++i)
            v.emplace_back(s->m_vertices[i].x, s->m_vertices[i].y);
        // Each piece is put through the same check that guards Box2D, now with the corners Box2D
        // actually kept.
        EXPECT_TRUE(ValidatePolygonShape(v.data(), s->m_count));
    }
    // Pixels are tested at their centres, half a unit in from the corner. The outline may be wider
    // than the picture, but no opaque pixel may be left out.
    int32_t uncovered = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (opaque(x, y) && !polygon->OverlapPoint(Vector2f(x + 0.5f, y + 0.5f)))
                ++uncovered;
    EXPECT_EQ(uncovered, 0);
    // The first point is the middle of the hole, (6 + 15) / 2 = 10.5. The second lies in the open
    // corner of the L, which a plain hull around the shape would wrongly cover.
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(10.5f, 10.5f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(30.5f, 30.5f)));
}

TEST(Physics2DPolygon, WriterOutputMakesThePolygonFuzzCorpus)
{
    // With TORVO_WRITE_FUZZ_CORPUS=<folder> the inputs are written there (fuzz/corpus/polygon2d/): paths
    // in Polygon2D's stream form after a 0 byte, RGBA regions after a 1 byte.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    // Plain, concave, holed, degenerate and non-finite paths, so the corpus begins with one input
    // of each kind.
    const std::vector<std::vector<Polygon2D::Path>> polygons = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
        {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
        {{{0, 0}, {std::nanf(""), 1}, {1, 1}}, {{0, 0}, {3e38f, 0}, {1, 1}}, {{0, 0}, {1e-7f, 0}, {0, 1e-7f}}},
    };
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        Polygon2D polygon;
        // Removes the path a new polygon starts with; the count read back below would otherwise be
        // one too high.
        polygon.Clear();
        for (const auto& p : polygons[i])
            polygon.AddPath(p);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteSerializedBytes(
            bytes, 0, [](StreamedBinaryWriter& wr, void* o) { static_cast<Polygon2D*>(o)->Transfer(wr); },
            &polygon);
        // The leading byte tells the two kinds of input apart: 0 for paths, 1 for regions.
        std::vector<uint8_t> input = {0};
        input.insert(input.end(), bytes.begin(), bytes.end());
        // The stream form is what the fuzz target reads: the path count first.
        int32_t count = 0;
        // The count begins at offset 1, behind that byte, which is not aligned for an int32; hence
        // the copy and not a cast.
        std::memcpy(&count, input.data() + 1, 4);
        EXPECT_EQ(count, static_cast<int32_t>(polygons[i].size()));
        inputs.emplace_back("paths_" + std::to_string(i), input);
    }
    struct RegionSeed
    {
        const char* name;
        uint8_t w, h, extrude, detail;
    };
    for (const RegionSeed& r : {RegionSeed{"region_ring", 24, 24, 1, 191}, RegionSeed{"region_auto", 16, 12, 0, 255},
                                RegionSeed{"region_short", 8, 8, 2, 0}})
    {
        // Seven bytes ahead of the pixels. Width and height are stored less one, so a byte can
        // stand for 1 to 256.
        std::vector<uint8_t> input = {1, static_cast<uint8_t>(r.w - 1), static_cast<uint8_t>(r.h - 1), 200, 1,
                                      r.extrude, r.detail};
        for (int32_t y = 0; y < r.h; ++y)
            for (int32_t x = 0; x < r.w; ++x)
            {
                // An opaque block inside a clear border, with a hole in its middle when the region
                // is large enough: at 24 × 24 the hole is closed all round, at 8 × 8 no pixel
                // reaches it.
                const bool solid = x > 2 && y > 2 && x < r.w - 2 && y < r.h - 2 && !(x > 8 && x < 14 && y > 8 && y < 14);
                input.insert(input.end(), {255, 255, 255, static_cast<uint8_t>(solid ? 255 : 0)});
            }
        if (std::string(r.name) == "region_short")
            input.resize(input.size() - 4); // one pixel short: no paths, one error
        std::vector<std::vector<Vector2f>> paths;
        LogCapture log;
        // The pixels start behind the seven header bytes. Default settings are used here; the
        // values in the header go into the input only.
        const bool ok = GenerateOutlineFromPixels(input.data() + 7, input.size() - 7, r.w, r.h, OutlineSettings(), paths);
        // Just the shortened buffer has to fail: its size no longer fits width × height × 4.
        EXPECT_EQ(ok, std::string(r.name) != "region_short");
        inputs.emplace_back(r.name, input);
    }
    // Written after the checks, and only when the folder is named in the environment.
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
        for (const auto& [name, bytes] : inputs)
        {
            FILE* out = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
}

namespace
{
// A chain of five hinged circles hanging from the world, swinging onto a polygon ground with a motor
// on the last link; 300 steps, the poses hashed.
uint64_t RunHingeChain300()
{
    World2D w;
    // The ground's top is a shallow valley, from -4 at both ends to -5 in the middle. The outline
    // is concave, so it is cut into several convex fixtures that the chain can meet.
    PolygonCollider2D* ground = PolygonWithPaths(w, "Ground", {{{-10, -6}, {10, -6}, {10, -4}, {0, -5}, {-10, -4}}});
    EXPECT_FALSE(ground->GetFixtures().empty());
    const char* const link[] = {"Transform", "Rigidbody2D", "CircleCollider2D", "HingeJoint2D", "Recorder2D", nullptr};
    std::vector<GameObject*> links;
    for (int i = 0; i < 5; ++i)
    {
        GameObject* go = w.Make(("Link" + std::to_string(i)).c_str(), link, 1.0f + i, 0);
        // Neighbouring links are one unit apart and 0.4 in radius, so they do not overlap at the
        // start.
        Get<CircleCollider2D>(go)->SetRadius(0.4f);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        // Half a unit to the left of the centre: the first link hangs at x = 0.5, and each later
        // one halfway between itself and the link before it.
        hinge->SetAnchor(Vector2f(-0.5f, 0));
        // The first link has no connected body and so holds on to the ground body; each other one
        // holds the link created before it.
        if (i > 0)
            hinge->SetConnectedBody(Get<Rigidbody2D>(links.back()));
        links.push_back(go);
    }
    JointMotor2D motor;
    motor.m_MotorSpeed = 45;
    motor.m_MaximumMotorForce = 20;
    // The motor drives the free end and the limits act on the middle link, so both kinds of joint
    // constraint take part in the hash.
    Get<HingeJoint2D>(links.back())->SetMotor(motor);
    JointAngleLimits2D limits;
    limits.m_LowerAngle = -60;
    limits.m_UpperAngle = 60;
    Get<HingeJoint2D>(links[2])->SetLimits(limits);
    w.Steps(300);
    uint64_t h = 1469598103934665603ull;
    for (GameObject* go : links)
    {
        // The poses are read from the transforms and hashed bit by bit, as in the scene with the
        // pile.
        const Vector3f p = go->GetTransform()->GetPosition();
        h = MixFloat(MixFloat(h, p.x), p.y);
        h = MixFloat(h, go->GetTransform()->GetRotation().z);
    }
    // The chain hangs below its anchor and moved away from its start.
    EXPECT_LT(links.back()->GetTransform()->GetPosition().y, -1.0f);
    return h;
}
} // namespace

TEST(Physics2DDeterminism, HingeChainOnAPolygonGroundHashesEqualAcrossRuns)
{
    // Each call builds and tears down a world of its own, so the second run also shows that no
    // joint state is carried over from the first.
    const uint64_t first = RunHingeChain300();
    EXPECT_EQ(RunHingeChain300(), first);
}

/*
 * Runs the 3D physics of the engine on the PhysX kit: it creates the kit's objects, steps the main
 * and the cloth scene from player-loop hooks, and turns the results into Transform poses and
 * script messages. A step first notes the poses needed for interpolation and then simulates.
 * Fetching the results makes the kit call back into PhysicsManager, which only stores trigger,
 * contact and broken joint records. Once the poses are written, those records are delivered as
 * messages, and trigger pairs flagged as removed are erased last. The kit objects are process-wide
 * statics shared by all functions here and may be null after a failed start, so most entry points
 * test them first.
 */
#include "engine/physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Cloth.h"
#include "engine/physics/PhysXAdapters.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RigidbodyInterpolation.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/SafeBinaryReader.h"

using namespace physx;

TORVO_IMPLEMENT_CLASS(PhysicMaterial, "PhysicMaterial")
TORVO_IMPLEMENT_CLASS(PhysicsManager, "PhysicsManager")

namespace
{
constexpr int32_t kColliderClassID = 56;
constexpr int32_t kRigidbodyClassID = 54;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// The kit objects of the process.
NovodexAllocator s_Allocator;
ErrorStream s_ErrorStream;
PhysxJobDispatcher s_Dispatcher;
// The main and the cloth scene have a completion task each, because a task is bound to the task
// manager of its scene while that scene runs.
CompletionTask s_MainCompletion;
CompletionTask s_ClothCompletion;
PxFoundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;
PxCooking* s_Cooking = nullptr;
// The scene is replaced by ResetSceneAfterUnload, so a pointer from GetPxScene must not be kept
// across a scene unload.
PxScene* s_Scene = nullptr;
PxScene* s_ClothScene = nullptr; // created on first use, released when it holds no cloth
PxControllerManager* s_ControllerManager = nullptr;
PhysXRaycast* s_Raycast = nullptr;

// Starts a step of the scene and, while it runs on the job workers, helps with pending jobs until its
// completion task is done. Those jobs are the kit's own or other subsystems' background work: no job
// touches Transforms or the kit while a step is pending.
void SimulateWhileHelping(PxScene& scene, CompletionTask& completion, float dt)
{
    // The completion task has to be reset for each step, before simulate is given it, because it
    // still reads as done from the step before.
    completion.Reset(*scene.getTaskManager(), &scene);
    scene.simulate(dt, &completion, nullptr, 0, true);
    // Gives up the caller's own reference. The kit holds another one while it simulates, so the
    // task runs only when both are gone; without this call the loop below would not end.
    completion.removeReference();
    // The waiting thread runs jobs instead of blocking, so the step also advances when the workers
    // are busy. It yields only when it found no job to take.
    while (!completion.IsDone())
        if (!HelpWithOneJob())
            std::this_thread::yield();
}

// The player-loop hooks: each fetches the manager and runs one operation.
void FrozenTimeHook()
{
    (void)GetPhysicsManagerPtr();
}
void WritePosesHook()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->WriteBodyPosesToTransforms();
}
void SimulateHook()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->Simulate();
}
void InterpolateHook()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->InterpolateRigidbodies();
}
void ClothHook()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->ClothStep();
}
void SceneUnloaded(Scene*)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->ResetSceneAfterUnload();
}

// InitializePhysics sets these slots and CleanupPhysics clears the same five. A slot added to one
// of the two lists must be added to the other, or a hook stays installed after the kit is gone.
constexpr int32_t kFrozenTimeSlot = 7;
constexpr int32_t kFirstFixedStepSlot = 10;
constexpr int32_t kSimulateSlot = 14;
constexpr int32_t kInterpolateSlot = 17;
constexpr int32_t kClothSlot = 34;

// The materials are gathered into a temporary array first, so the callback runs after the search
// has ended.
template <class F> void ForEachPhysicMaterial(F f)
{
    dynamic_array<Object*, alignof(Object*)> materials(kMemTempAlloc);
    Object::FindObjectsOfType(PhysicMaterial::kClassID, materials, true);
    for (Object* o : materials)
        f(static_cast<PhysicMaterial*>(o));
}

// An out-of-range stored value is brought to the nearest valid mode at this point and stays as it
// is in the component: -1 becomes 0 (average) and 7 becomes 3 (maximum).
PxCombineMode::Enum CombineMode(int32_t value)
{
    return static_cast<PxCombineMode::Enum>(std::clamp(value, 0, 3));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Module

PhysicsManager* GetPhysicsManagerPtr()
{
    // The checked cast gives null when the context holds no physics manager, which is why the
    // hooks and the filter shader test the result.
    return dynamic_instanceID_cast<PhysicsManager>(GetManagerFromContext(kPhysicsManager));
}
PhysicsManager& GetPhysicsManager()
{
    // For callers that know the manager exists; the pointer is used without a test.
    return *GetPhysicsManagerPtr();
}
PxPhysics* GetPxPhysics()
{
    return s_Physics;
}
PxScene* GetPxScene()
{
    return s_Scene;
}
PxCooking* GetPxCooking()
{
    return s_Cooking;
}

// Needs s_Physics. When the kit refuses the scene, s_Scene is left null and the materials are not
// touched. Gravity and friction set here are starting values, which the manager replaces with its
// own settings in AfterLoad.
void CreatePhysicsScene(bool adaptiveForce)
{
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    // The manager installs itself as the callback later, in its constructor or in
    // ResetSceneAfterUnload, because the first scene is created without one.
    desc.simulationEventCallback = nullptr;
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &s_Dispatcher;
    // The scene-wide CCD flag is the precondition for the per-pair CCD flag that
    // PhysicsFilterShader sets; without it the kit would ignore the pair flag.
    desc.flags = PxSceneFlag::eENABLE_CCD | (adaptiveForce ? PxSceneFlag::eADAPTIVE_FORCE : 0);
    desc.staticStructure = PxPruningStructure::eDYNAMIC_AABB_TREE;
    desc.dynamicStructure = PxPruningStructure::eDYNAMIC_AABB_TREE;
    desc.nbContactDataBlocks = 1;
    s_Scene = s_Physics->createScene(desc);
    if (s_Scene == nullptr)
        return;
    // A controller manager belongs to one scene, so it is replaced along with it. On the first
    // call there is none yet, and InitializePhysics creates it afterwards.
    if (s_ControllerManager != nullptr)
    {
        s_ControllerManager->release();
        s_ControllerManager = PxCreateControllerManager(*s_Scene);
    }
    // The visual debugger: the kit offers no connection manager, so nothing connects.
    s_Scene->setGravity(PxVec3(0, -9.81f, 0));
    // A cloth scene of an earlier main scene was released with it.
    s_ClothScene = nullptr;
    // The kit's first material is the default material of every shape without a PhysicMaterial.
    PxMaterial* first = nullptr;
    // Asking for one material returns 1 when the kit has at least one. Otherwise one is created,
    // so that it takes the first place before any PhysicMaterial makes its own.
    if (s_Physics->getMaterials(&first, 1) == 1)
    {
        first->setStaticFriction(1);
        first->setDynamicFriction(1);
        first->setRestitution(0.01f);
    }
    else
        s_Physics->createMaterial(1, 1, 0.01f);
}

// May be called with either scene missing. Both pointers are null afterwards, which the hooks take
// as "nothing to step".
void ReleasePhysicsScene()
{
    if (s_ClothScene != nullptr)
        s_ClothScene->release();
    s_ClothScene = nullptr;
    if (s_Scene == nullptr)
        return;
    s_Scene->release();
    s_Scene = nullptr;
}

// Creates the cloth scene on demand and returns null if the kit is missing or refuses; a later
// call then tries again. ClothStep releases the scene once it is empty, so callers should ask
// again rather than keep the pointer. The scene takes the gravity the manager has at the moment of
// creation.
PxScene* PhysicsManager::GetClothScene()
{
    if (s_ClothScene != nullptr || s_Physics == nullptr)
        return s_ClothScene;
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &s_Dispatcher;
    desc.flags = 0;
    desc.nbContactDataBlocks = 1;
    s_ClothScene = s_Physics->createScene(desc);
    if (s_ClothScene != nullptr)
        s_ClothScene->setGravity(m_Gravity);
    return s_ClothScene;
}

// Each kit object needs the one before it: foundation, physics, then extensions, cooking and
// vehicles, then the scene and its controller manager. A failure leaves the later pointers null
// and is logged, but the hooks are installed regardless, so they must cope with null.
void PhysicsModule::InitializePhysics()
{
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    if (s_Raycast == nullptr)
    {
        s_Raycast = new PhysXRaycast();
        SetRaycastModule(s_Raycast);
    }
    s_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, s_Allocator, s_ErrorStream);
    if (s_Foundation == nullptr)
        TORVO_ERROR("Couldn't load physics");
    else
    {
        // The mask is inverted: everything is reported except debug and performance warnings.
        s_Foundation->setErrorLevel(~PxU32(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
        s_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Foundation, PxTolerancesScale(), false, nullptr);
        if (s_Physics == nullptr)
            TORVO_ERROR("Couldn't load physics");
    }
    if (s_Physics != nullptr)
    {
        if (!PxInitExtensions(*s_Physics))
            TORVO_ERROR("PxInitExtensions failed!");
        s_Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *s_Foundation,
                                    PxCookingParams(s_Physics->getTolerancesScale()));
        PxInitVehicleSDK(*s_Physics);
        // The manager's settings are not known yet, so adaptive force starts off. The loaded
        // m_EnableAdaptiveForce is used when ResetSceneAfterUnload builds the next scene.
        CreatePhysicsScene(false);
        if (s_Scene != nullptr)
            s_ControllerManager = PxCreateControllerManager(*s_Scene);
    }
    SetPlayerLoopHook(kFrozenTimeSlot, &FrozenTimeHook);
    SetPlayerLoopHook(kFirstFixedStepSlot, &WritePosesHook);
    SetPlayerLoopHook(kSimulateSlot, &SimulateHook);
    SetPlayerLoopHook(kInterpolateSlot, &InterpolateHook);
    SetPlayerLoopHook(kClothSlot, &ClothHook);
    // The test keeps a repeated initialization from registering the callback twice.
    if (!GetGlobalCallbacks().sceneUnloaded.IsRegistered(&SceneUnloaded))
        GetGlobalCallbacks().sceneUnloaded.Register(&SceneUnloaded);
}

// Undoes InitializePhysics. The hooks and the unload callback go first so that nothing enters
// physics during the teardown; then objects are released before the ones they were created from,
// with the foundation last.
void PhysicsModule::CleanupPhysics()
{
    for (int32_t slot : {kFrozenTimeSlot, kFirstFixedStepSlot, kSimulateSlot, kInterpolateSlot, kClothSlot})
        SetPlayerLoopHook(slot, nullptr);
    GetGlobalCallbacks().sceneUnloaded.Unregister(&SceneUnloaded);
    if (s_Raycast != nullptr)
    {
        // The global pointer is cleared only while it still names this object, so a different
        // raycast module set in the meantime stays in place.
        if (GetRaycastModule() == s_Raycast)
            SetRaycastModule(nullptr);
        delete s_Raycast;
        s_Raycast = nullptr;
    }
    if (s_Physics != nullptr)
    {
        if (s_ControllerManager != nullptr)
            s_ControllerManager->release();
        s_ControllerManager = nullptr;
        // Done while the kit still exists: each component gives up its material and sets its
        // pointer to null, so a later CleanupBeforeDestroy does not release it a second time.
        ForEachPhysicMaterial([](PhysicMaterial* m) { m->ReleaseKitMaterial(); });
        if (s_Scene != nullptr)
            s_Scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene();
        // The kit's own first material goes with the SDK.
        PxMaterial* first = nullptr;
        // Each release takes the first material off the kit's list, so the next request returns
        // its successor until the list is empty.
        while (s_Physics->getMaterials(&first, 1) == 1)
            first->release();
        if (s_Cooking != nullptr)
            s_Cooking->release();
        s_Cooking = nullptr;
        PxCloseExtensions();
        PxCloseVehicleSDK();
        s_Physics->release();
        s_Physics = nullptr;
    }
    if (s_Foundation != nullptr)
        s_Foundation->release();
    s_Foundation = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Filter shader

PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0,
                                  PxFilterObjectAttributes attributes1, PxFilterData data1,
                                  PxPairFlags& pairFlags, const void*, PxU32)
{
    // The kit calls this for pairs of shapes during a step. It works from the filter words alone:
    // word0 holds the layer in its low 8 bits and requested pair flags in the 16 bits above, word1
    // and word3 hold the collider's address, and word2 holds flag bits. It may run on job workers,
    // so it must only read the manager's state.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool ignoredByLayer =
        manager != nullptr && manager->GetIgnoreLayerCollision(data0.word0 & 0xFF, data1.word0 & 0xFF);
    const bool ignoredByPair = PhysicsManager::IsCollisionPairIgnored(data0, data1);
    // Suppressed and not killed: the kit filters a suppressed pair again when the filter data of
    // one side changes.
    if (((data0.word2 | data1.word2) & 16) != 0 || ignoredByLayer || ignoredByPair)
        return PxFilterFlag::eSUPPRESS;
    // A pair flag is on if either side asks for it. With word0 values 0x0405 and 0x1003 the union
    // is 0x1407, and the shift drops the layer bits and leaves 0x14.
    PxPairFlags flags = static_cast<PxPairFlags>(((data0.word0 | data1.word0) >> 8) & 0xFFFF);
    // Trigger pairs report only the start and the end of a touch. The stay message is made from
    // the manager's own pair tables in SendTriggerStayMessages.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // A bit on one side must meet the bit two places lower on the other side. With word2 values 4
    // and 1, 4 >> 2 is 1, which matches, so the pair gets CCD; 4 and 4 or 1 and 1 give 0 and stay
    // discrete. The mask discards results in bits 2 and 3, which would come from unrelated flags
    // overlapping after the shift.
    const uint32_t continuous =
        (((data0.word2 >> 2) & data1.word2) | ((data1.word2 >> 2) & data0.word2)) & 0x3FF3;
    if (continuous != 0)
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    pairFlags = flags;
    return PxFilterFlag::eDEFAULT;
}

// ---------------------------------------------------------------------------------------------
// PhysicMaterial

PhysicMaterial::PhysicMaterial(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}

// Changes only the stored fields. The kit material gets them when AfterLoad runs.
void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0;
}

// The order of these calls is the stored order, so a field cannot be moved without changing the
// format. Values are kept exactly as read; they are clamped only on their way to the kit.
template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kMetaFlagSetting);
    transfer.Transfer(m_StaticFriction, "staticFriction", kMetaFlagSetting);
    transfer.Transfer(m_Bounciness, "bounciness", kMetaFlagSetting);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
// Restitution as the kit takes it: bounciness clamped to 0..1, NaN as 0.
float KitRestitution(float bounciness)
{
    // NaN needs its own test because std::clamp compares, and comparisons with NaN are false, so
    // it would return the NaN. Otherwise -0.2 gives 0 and 1.4 gives 1.
    return std::isnan(bounciness) ? 0.0f : std::clamp(bounciness, 0.0f, 1.0f);
}
// The kit refuses to create a material with a negative or NaN friction: it starts with 0 instead.
float KitFriction(float friction)
{
    // Written as >= so that NaN fails the test and also gives 0.
    return friction >= 0 ? friction : 0.0f;
}
} // namespace

// Creates the kit material on the first call and only updates it on later ones.
// ResetSceneAfterUnload relies on this: it releases the kit materials and calls AfterLoad to build
// them anew. Without the kit the component just keeps its values.
void PhysicMaterial::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (s_Physics == nullptr)
        return;
    if (m_KitMaterial == nullptr)
    {
        m_KitMaterial = s_Physics->createMaterial(KitFriction(m_StaticFriction), KitFriction(m_DynamicFriction),
                                                  KitRestitution(m_Bounciness));
        if (m_KitMaterial == nullptr)
            TORVO_ERROR_OBJ("Could not create Material. Maybe you have too many materials in your scene. "
                            "Only 65535 are allowed.",
                            GetInstanceID());
    }
    // Needed right after creation too, because createMaterial takes no combine modes. If the
    // creation failed, this does nothing.
    ApplyTo(nullptr);
    // The default material exists twice in the kit, as its own material and as values copied into
    // the kit's first one, so a change must reach both.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->m_ResolvedDefaultMaterial == this)
        ApplyToDefaultKitMaterial();
}

// The manager keeps a plain pointer to its default material, which must be cleared here or it
// would dangle. The kit's first material keeps the copied values until ApplyDefaultMaterial runs
// again.
void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseKitMaterial();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->m_ResolvedDefaultMaterial == this)
        manager->m_ResolvedDefaultMaterial = nullptr;
    Super::CleanupBeforeDestroy();
}

// Null stands for the component's own kit material. Passing another one copies the values there,
// which is how the default material is applied.
void PhysicMaterial::ApplyTo(PxMaterial* target)
{
    if (target == nullptr)
        target = m_KitMaterial;
    if (target == nullptr)
        return;
    // The kit refuses NaN and negative friction (keeping its value); a stored NaN bounciness
    // becomes 0 rather than reaching the kit.
    target->setDynamicFriction(m_DynamicFriction);
    target->setStaticFriction(m_StaticFriction);
    target->setRestitution(KitRestitution(m_Bounciness));
    target->setFrictionCombineMode(CombineMode(m_FrictionCombine));
    target->setRestitutionCombineMode(CombineMode(m_BounceCombine));
}

// The values are copied into the kit's first material, not swapped for another material, because
// shapes without a PhysicMaterial already refer to that one.
void PhysicMaterial::ApplyToDefaultKitMaterial()
{
    PxMaterial* first = nullptr;
    if (s_Physics != nullptr && s_Physics->getMaterials(&first, 1) == 1)
        ApplyTo(first);
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

// ---------------------------------------------------------------------------------------------
// PhysicsManager

void PhysicsListLink::Remove()
{
    // The lists are circular, so a linked node has two non-null neighbours, of which one may be
    // the list head. Null means unlinked, which makes a second Remove harmless.
    if (m_Prev == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

// Inserts just before the head, which is the end of the list. A node linked elsewhere is taken out
// first, so one link is in at most one list and Append also serves as a move. The head must have
// been set up by MakeEmptyList, since its m_Prev is followed without a test.
void PhysicsListLink::Append(PhysicsListLink& head)
{
    Remove();
    m_Prev = head.m_Prev;
    m_Next = &head;
    head.m_Prev->m_Next = this;
    head.m_Prev = this;
}

namespace
{
// A head that points to itself lets Append and Remove work on an empty list without special cases.
void MakeEmptyList(PhysicsListLink& head)
{
    head.m_Prev = head.m_Next = &head;
}

// Each Remove moves head.m_Next on to the next node, so the loop ends when the head points to
// itself again. The nodes are only unlinked, not deleted. A null head is one that was never set up
// or was already taken down by the destructor.
void UnlinkAll(PhysicsListLink& head)
{
    if (head.m_Next == nullptr)
        return;
    while (head.m_Next != &head)
        head.m_Next->Remove();
}

// The link must belong to a rigid body node; loops have to stop at the list head before calling
// this.
RigidbodyNode& NodeOf(PhysicsListLink* link)
{
    return *static_cast<RigidbodyNode*>(link->m_Owner);
}

// Null when the node has no body or the body is not on a GameObject; callers then skip the node.
Transform* TransformOf(const RigidbodyNode& node)
{
    GameObject* owner = node.body != nullptr ? node.body->GetGameObjectPtr() : nullptr;
    return owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
}

Vector3f ToVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Writes the world pose, so the result does not depend on the parent Transform. The node must have
// an actor; the callers test that.
void SetTransformFromActor(const RigidbodyNode& node)
{
    Transform* transform = TransformOf(node);
    if (transform == nullptr)
        return;
    const PxTransform pose = node.actor->getGlobalPose();
    transform->SetPositionAndRotation(ToVector(pose.p), ToQuaternion(pose.q));
}

// The bits of one handle word pair, from the collider's address.
uint64_t HandleOf(const Collider* collider)
{
    // Widened to 64 bits so that the shift by 32 in SetColliderHandle is also defined where
    // pointers have 32 bits.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider));
}
} // namespace

void QueuedPhysicsMessage::RemoveFromList()
{
    // Same rule as for PhysicsListLink: null means not queued, so removing twice is harmless.
    if (m_Prev == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

// Adds the message at the end, so messages are reported in the order they were queued; one that is
// already queued moves to the end. The list does not own the node: whoever does must keep it alive
// or unlink it before it goes.
void PhysicsManager::QueueMessage(QueuedPhysicsMessage& node)
{
    node.RemoveFromList();
    node.m_Prev = m_QueuedMessages.m_Prev;
    node.m_Next = &m_QueuedMessages;
    m_QueuedMessages.m_Prev->m_Next = &node;
    m_QueuedMessages.m_Prev = &node;
}

// For messages that must be reported before those already waiting.
void PhysicsManager::QueueMessageAtFront(QueuedPhysicsMessage& node)
{
    node.RemoveFromList();
    node.m_Next = m_QueuedMessages.m_Next;
    node.m_Prev = &m_QueuedMessages;
    m_QueuedMessages.m_Next->m_Prev = &node;
    m_QueuedMessages.m_Next = &node;
}

void PhysicsManager::UnlinkQueuedMessages()
{
    while (HasQueuedMessages())
        m_QueuedMessages.m_Next->RemoveFromList();
}

// Runs at the start of each fixed step. The whole list is walked first and unlinked afterwards, so
// the loop can follow m_Next through nodes that are still linked.
void PhysicsManager::ReportQueuedMessages()
{
    for (QueuedPhysicsMessage* node = m_QueuedMessages.m_Next; node != &m_QueuedMessages; node = node->m_Next)
    {
        // "Scene hierarchy path \"...\"", or empty without a path.
        std::string context =
            node->collider != nullptr ? GetSceneHierarchyPathText(node->collider) : std::string();
        // Messages about mesh colliders also name their mesh while it is alive (the asset path is
        // always empty in the player).
        if (node->collider != nullptr && node->collider->IsDerivedFromClass(MeshCollider::kClassID))
        {
            // Without a shared mesh the context stays the hierarchy path alone.
            if (const Mesh* mesh = static_cast<MeshCollider*>(node->collider)->GetSharedMesh())
                context += ", Mesh asset path \"\" Mesh name \"" + std::string(mesh->GetName()) + "\"";
        }
        // The space is added even when there is no context, so such a text ends with a space.
        const std::string text = std::string(node->message != nullptr ? node->message : "") + " " + context;
        ReportLogEntryOnce(text, node->isWarning ? kLogModeWarning : kLogModeError,
                           node->collider != nullptr ? node->collider->GetInstanceID() : 0);
    }
    // The nodes leave the queue but still exist; their owners may queue them again for a later
    // step.
    UnlinkQueuedMessages();
}

PhysicsManager::PhysicsManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    // The sentinel of the queued message list points to itself.
    m_QueuedMessages.m_Prev = m_QueuedMessages.m_Next = &m_QueuedMessages;
    for (PhysicsListLink& list : m_DepthLists)
        MakeEmptyList(list);
    MakeEmptyList(m_InterpolationNodes);
    // Every layer starts out colliding with every other: a set bit means "collides".
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    m_QueryBuffers = new PhysicsQueryBuffers();
    ApplyDefaultMaterial();
    if (s_Scene != nullptr)
    {
        s_Scene->setSimulationEventCallback(nullptr);
        s_Scene->setSimulationEventCallback(this);
    }
    dynamic_array<int32_t, alignof(int32_t)> colliders(kMemTempAlloc);
    // The collider class IDs are looked up once and kept, because
    // SetColliderTransformMessagesEnabled goes through them several times per frame. A collider
    // class registered later would not be in the list.
    Object::FindAllDerivedClasses(kColliderClassID, colliders, true);
    m_ColliderClassIds.assign(colliders.begin(), colliders.end());
    // Kept as a flag because InterpolateRigidbodies asks for it on each run and does nothing
    // without the class.
    m_RigidbodyClassRegistered = Object::FindClassInfo(kRigidbodyClassID) != nullptr;
}

// Nodes belong to bodies and message owners that may outlive the manager, so they are unlinked
// before the heads inside this object disappear; otherwise a later Remove would write into freed
// memory.
PhysicsManager::~PhysicsManager()
{
    delete m_QueryBuffers;
    UnlinkQueuedMessages();
    m_QueuedMessages.m_Prev = m_QueuedMessages.m_Next = nullptr;
    UnlinkBodyLists();
    // The sentinels are not in any list; their own destructors find nothing to unlink.
    for (PhysicsListLink& list : m_DepthLists)
        list.m_Prev = list.m_Next = nullptr;
    m_InterpolationNodes.m_Prev = m_InterpolationNodes.m_Next = nullptr;
}

void PhysicsManager::UnlinkBodyLists()
{
    UnlinkAll(m_InterpolationNodes);
    for (PhysicsListLink& list : m_DepthLists)
        UnlinkAll(list);
}

// The records hold plain pointers to colliders and components, so they must not be kept once those
// could be gone.
void PhysicsManager::ClearReports()
{
    m_TriggerReports.clear();
    m_CollisionReports.clear();
    m_BrokenJoints.clear();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    UnlinkQueuedMessages();
    UnlinkBodyLists();
    ClearReports();
    ClearTriggerTables();
    // Cleared only when this manager is the one installed, so another manager that has taken over
    // keeps receiving events.
    if (s_Scene != nullptr && s_Scene->getSimulationEventCallback() == this)
        s_Scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::NormalizeLayerMatrix()
{
    // A shorter stored matrix keeps its rows and gets colliding rows for the missing layers; a
    // longer one is cut. GetIgnoreLayerCollision indexes without checking the size and depends on
    // this.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
}

// Sets stored values only; the scene gets them in AfterLoad. Records and trigger tables are
// emptied as well, since they describe the state before the reset.
void PhysicsManager::Reset()
{
    Super::Reset();
    if (s_Physics == nullptr)
        return;
    m_Gravity = PxVec3(0, -9.81f, 0);
    m_BounceThreshold = 2.0f;
    m_SolverIterationCount = 6;
    m_SolverVelocityIterations = 1;
    NormalizeLayerMatrix();
    ClearReports();
    ClearTriggerTables();
}

namespace
{
// A view of the kit's vector with the members the transfer code needs, which PxVec3 lacks. The
// may_alias attribute makes reading a PxVec3 through this type valid, and the size check below
// guards the cast.
struct __attribute__((may_alias)) SerializedGravity
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
static_assert(sizeof(SerializedGravity) == sizeof(PxVec3), "gravity view layout");
} // namespace

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 1 data differs in the name of the trigger query flag, which is handled further down.
    transfer.SetVersion(2);
    SerializedGravity& gravity = reinterpret_cast<SerializedGravity&>(m_Gravity);
    // The type tree writer needs an extra flag on the gravity node, so it opens the node by hand.
    // The index must be taken between BeginTransfer and EndTransfer, while gravity is the active
    // node.
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer("m_Gravity", SerializedGravity::GetTypeString(), &gravity, kMetaFlagSetting);
        const uint32_t index = transfer.GetActiveNode().GetIndex();
        transfer.GetTree().GetNode(index).m_MetaFlag |= kMetaFlagCompoundValue;
        gravity.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
        transfer.TransferWithTypeString(gravity, "m_Gravity", SerializedGravity::GetTypeString(),
                                        kMetaFlagSetting);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kMetaFlagSetting);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kMetaFlagSetting);

    // These settings go through locals so that values just read can be checked before they reach
    // the members. When writing, the locals simply carry the current values out.
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int32_t solverIterations = m_SolverIterationCount;
    int32_t velocityIterations = m_SolverVelocityIterations;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
    // Only some transfer types know about versions; for the others the requires test compiles the
    // check away and the current name is used.
    bool readOldName = false;
    if constexpr (requires { transfer.IsVersion(1); })
        readOldName = transfer.IsVersion(1);
    if (readOldName)
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The flags before this take less than a full word, so the stream is padded before the matrix.
    // Leaving it out would shift everything read after it.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");

    if constexpr (TransferFunction::IsReading())
    {
        // Iteration counts are held to the 1 to 255 the kit accepts: 0 becomes 1 and 300 becomes
        // 255. Without the kit the members keep their earlier values.
        if (s_Physics != nullptr)
        {
            m_SleepThreshold = sleepThreshold;
            m_SolverIterationCount = std::clamp(solverIterations, 1, 255);
            m_SolverVelocityIterations = std::clamp(velocityIterations, 1, 255);
        }
        // Goes through the setter so that zero, negative and NaN offsets are refused and the
        // earlier value stays.
        SetDefaultContactOffset(contactOffset);
        NormalizeLayerMatrix();
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::AfterLoad(int32_t awakeMode)
{
    // Brings the stored settings into the live scene. It is also called with 0 by
    // ResetSceneAfterUnload, because a new scene knows none of them.
    Super::AfterLoad(awakeMode);
    NormalizeLayerMatrix();
    if (s_Scene == nullptr)
        return;
    // Non-finite settings are refused by the kit, which keeps its value.
    s_Scene->setGravity(m_Gravity);
    s_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    ApplyDefaultMaterial();
}

// Files a body by its depth in the hierarchy, so that WriteSimulatedPoses reaches parents before
// their children. Calling it again moves the body to the new list.
void PhysicsManager::SetRigidbodyDepth(int depth, RigidbodyNode& node)
{
    // The last list takes its own depth and everything deeper. Bodies in it are in the order they
    // were added, not by depth, hence the error.
    if (depth >= kDepthListCount - 1)
    {
        TORVO_ERROR(
            "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    if (depth < 0)
        depth = 0;
    node.depthLink.Append(m_DepthLists[depth]);
}

// Call this after the interpolation mode of a node changes. Both branches can be repeated: a
// linked node keeps its place and an unlinked one stays out.
void PhysicsManager::UpdateInterpolationNode(RigidbodyNode& node)
{
    if (node.interpolation == RigidbodyNode::kInterpolate ||
        node.interpolation == RigidbodyNode::kExtrapolate)
    {
        if (!node.interpolationLink.IsInList())
            node.interpolationLink.Append(m_InterpolationNodes);
    }
    else
        node.interpolationLink.Remove();
}

// Splits the address over two words and leaves word0 and word2 alone. For example
// 0x00007F1234567890 puts 0x34567890 into word1 and 0x00007F12 into word3. A null collider gives
// two zeros.
void PhysicsManager::SetColliderHandle(PxFilterData& data, const Collider* collider)
{
    const uint64_t handle = HandleOf(collider);
    data.word1 = static_cast<uint32_t>(handle);
    data.word3 = static_cast<uint32_t>(handle >> 32);
}

// Joins the words again; two zeros give null. The result is only usable while the collider that
// was stored still exists.
Collider* PhysicsManager::GetColliderFromHandle(const PxFilterData& data)
{
    const uint64_t handle = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(handle));
}

// Asking one side is enough because IgnoreCollision records the pair on both colliders.
bool PhysicsManager::IsCollisionPairIgnored(const PxFilterData& a, const PxFilterData& b)
{
    const Collider* colliderA = GetColliderFromHandle(a);
    const Collider* colliderB = GetColliderFromHandle(b);
    return colliderA != nullptr && colliderB != nullptr && colliderA->IsIgnoring(colliderB);
}

// The kit remembers how it filtered a touching pair, so changing the lists alone would have no
// effect on it until the colliders separate. Nothing is done when the pair is already in the
// requested state.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.IsIgnoring(&b) == ignore)
        return;
    for (Collider* c : {&a, &b})
    {
        PxShape* shape = c->GetShape();
        // A shape without an actor, or an actor outside a scene, has no filtered pairs yet; it
        // will be filtered when it enters the scene.
        PxRigidActor* actor = shape != nullptr ? shape->getActor() : nullptr;
        if (actor != nullptr && actor->getScene() != nullptr)
            actor->getScene()->resetFiltering(*actor);
    }
    // The filter runs again only in the next step, so it sees these lists even though the reset
    // was requested first.
    a.SetIgnoreCollision(&b, ignore);
    b.SetIgnoreCollision(&a, ignore);
}

// True means the two layers do not collide, which is a cleared bit. With row 3 equal to
// 0xFFFFFFDF, bit 5 (0x20) is clear, so layers 3 and 5 ignore each other.
bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    // A wrong layer is reported and counts as not ignored, so the filter shader lets such a pair
    // collide.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        TORVO_ERROR(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return false;
    }
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void PhysicsManager::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        TORVO_ERROR(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return;
    }
    // Both rows are changed to keep the matrix symmetric, since the filter may see the pair in
    // either order. Ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. With equal layers
    // the same bit is just written twice.
    for (auto [a, b] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}})
    {
        if (ignore)
            m_LayerCollisionMatrix[a] &= ~(1u << b);
        else
            m_LayerCollisionMatrix[a] |= 1u << b;
    }
}

// Without the kit this returns silently and the value does not change; an invalid offset also
// leaves it, but with an error. Only the setting is stored; no shape is updated here.
void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (s_Physics == nullptr)
        return;
    if (!(offset > 0)) // NaN is refused too
    {
        TORVO_ERROR("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// Resolves the stored reference once and keeps the plain pointer, which PhysicMaterial compares
// with itself to see whether its changes concern the default.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_ResolvedDefaultMaterial = m_DefaultMaterial;
    if (m_ResolvedDefaultMaterial != nullptr)
    {
        m_ResolvedDefaultMaterial->ApplyToDefaultKitMaterial();
        return;
    }
    // Without a default material the friction and bounciness are those of a freshly reset
    // PhysicMaterial: 0.6, 0.6 and 0.
    PxMaterial* first = nullptr;
    if (s_Physics != nullptr && s_Physics->getMaterials(&first, 1) == 1)
    {
        first->setDynamicFriction(0.6f);
        first->setStaticFriction(0.6f);
        first->setRestitution(0);
    }
}

// Turns the transform-changed message on or off for all collider classes at once. Calls do not
// nest: the first call with true ends the silence, however many calls with false came before. A
// negative message ID means the message is not registered, and then only the flag changes.
void PhysicsManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    MessageRegistry* registry = GetMessageRegistry();
    if (registry != nullptr && kOnTransformChanged.messageID >= 0)
        for (int32_t classID : m_ColliderClassIds)
            registry->SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_ColliderTransformMessagesOn = enabled;
}

// One fixed step. Reports, pose notes, simulation, Transform writes and messages follow in this
// order because each uses what the one before produced.
void PhysicsManager::Simulate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    m_SimulatedTime += dt;
    // Before the null test, so queued messages are logged even when the kit failed to start.
    ReportQueuedMessages();
    if (s_Physics == nullptr || s_Scene == nullptr)
        return;
    // InterpolateRigidbodies blends from the pose before the step to the one after it. The first
    // must be noted now, because the step overwrites it in the actor.
    for (PhysicsListLink* link = m_InterpolationNodes.m_Next; link != &m_InterpolationNodes;
         link = link->m_Next)
    {
        RigidbodyNode& node = NodeOf(link);
        // Holds a body out of interpolation only until the next step.
        node.skip = false;
        if (node.interpolation == RigidbodyNode::kInterpolate && node.actor != nullptr)
        {
            const PxTransform pose = node.actor->getGlobalPose();
            node.previousPosition = ToVector(pose.p);
            node.previousRotation = ToQuaternion(pose.q);
        }
    }
    // The records of the previous step go; those of this step stay until the next one.
    ClearReports();
    PxSimulationStatistics stats;
    s_Scene->getSimulationStatistics(stats);
    // Without dynamic bodies the step and all message delivery are left out. The old records have
    // already been cleared.
    if (stats.nbDynamicBodies == 0)
        return;

    SimulateWhileHelping(*s_Scene, s_MainCompletion, dt);
    // The kit calls onTrigger, onContact and onConstraintBreak from inside this call, so the
    // records are complete when it returns.
    s_Scene->fetchResults(true);

    // The poses come from the kit, so colliders must not be told that their Transforms moved; they
    // would react to a move the kit already knows.
    SetColliderTransformMessagesEnabled(false);
    WriteSimulatedPoses();
    SetColliderTransformMessagesEnabled(true);
    // Scripts run only after all poses are written, so they see the world as it is after the step.
    ProcessSimulationResults();
    // Last, because the passes before it walk the trigger tables and only flag entries.
    FlushRemovedTriggerPairs();
}

// Goes through the lists from depth 0 down. Writing a parent's Transform moves its children with
// it, so a child body must be written afterwards to end up at its own simulated pose.
void PhysicsManager::WriteSimulatedPoses()
{
    for (PhysicsListLink& list : m_DepthLists)
        for (PhysicsListLink* link = list.m_Next; link != &list; link = link->m_Next)
        {
            RigidbodyNode& node = NodeOf(link);
            // A sleeping body has not moved, so its Transform is left alone.
            if (node.actor == nullptr || node.actor->isSleeping())
                continue;
            Rigidbody* body = static_cast<Rigidbody*>(node.body);
            // Constraints are applied to the actor before its pose is read below, so the Transform
            // gets the constrained pose.
            if (body != nullptr && body->GetConstraints() != 0)
                body->ApplyConstraints();
            // The pose set for a kinematic body is still waiting to be applied, and writing the
            // actor's pose would overwrite it.
            if ((node.pendingFlags & RigidbodyNode::kKinematicPosePending) != 0)
                continue;
            SetTransformFromActor(node);
        }
}

// InterpolateRigidbodies leaves display poses in the Transforms. This puts the real simulated
// poses back before the fixed step uses them; it concerns only the bodies in the interpolation
// list.
void PhysicsManager::WriteBodyPosesToTransforms()
{
    for (PhysicsListLink* link = m_InterpolationNodes.m_Next; link != &m_InterpolationNodes;
         link = link->m_Next)
    {
        RigidbodyNode& node = NodeOf(link);
        if (node.actor != nullptr && !node.actor->isSleeping())
            SetTransformFromActor(node);
    }
}

// Moves the Transforms of interpolated bodies to a pose for the current frame. The actors are not
// changed, so the simulation does not see these poses.
void PhysicsManager::InterpolateRigidbodies()
{
    if (!m_RigidbodyClassRegistered)
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    MessageRegistry* registry = GetMessageRegistry();
    auto rigidbodyMessages = [&](bool enabled)
    {
        if (registry != nullptr && kOnTransformChanged.messageID >= 0)
            registry->SetMessageEnabled(kRigidbodyClassID, kOnTransformChanged.messageID, enabled);
    };
    // Bodies and colliders are both kept from hearing of these writes; otherwise the display poses
    // would be taken as real moves and fed back to the kit.
    SetColliderTransformMessagesEnabled(false);
    rigidbodyMessages(false);
    const float diff = InterpolationTimeDiff(time->GetCurTime(), time->GetFixedTime());
    const float t = InterpolationFactor(diff, time->GetFixedDeltaTime());
    for (PhysicsListLink* link = m_InterpolationNodes.m_Next; link != &m_InterpolationNodes;
         link = link->m_Next)
    {
        RigidbodyNode& node = NodeOf(link);
        if (node.skip || node.actor == nullptr || node.actor->isSleeping())
            continue;
        Transform* transform = TransformOf(node);
        if (transform == nullptr)
            continue;
        const PxTransform pose = node.actor->getGlobalPose();
        const InterpolationPose current{ToVector(pose.p), ToQuaternion(pose.q)};
        InterpolationPose shown;
        // Extrapolation carries the newest pose onward with its velocities. Interpolation blends
        // the two last poses, which is smoother but shows the body up to one step late.
        if (node.interpolation == RigidbodyNode::kExtrapolate)
            shown = ExtrapolatePose(current, ToVector(node.actor->getLinearVelocity()),
                                    ToVector(node.actor->getAngularVelocity()), diff);
        else if (node.interpolation == RigidbodyNode::kInterpolate)
            shown =
                InterpolatePose(InterpolationPose{node.previousPosition, node.previousRotation}, current, t);
        else
            continue;
        transform->SetPositionAndRotation(shown.position, shown.rotation);
    }
    Rigidbody::TransformsMovedSilently();
    rigidbodyMessages(true);
    SetColliderTransformMessagesEnabled(true);
}

void PhysicsManager::ClothStep()
{
    TimeManager* time = GetTimeManagerPtr();
    const float frameDelta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The first non-zero frame time is taken as it is, later ones count 1 percent. From 0.020 a
    // frame of 0.030 gives 0.0198 + 0.0003 = 0.0201. This goes on while there is no cloth scene,
    // so the average is ready when one appears.
    m_ClothSmoothedDeltaTime =
        m_ClothSmoothedDeltaTime == 0 ? frameDelta : 0.99f * m_ClothSmoothedDeltaTime + 0.01f * frameDelta;
    if (s_ClothScene == nullptr)
        return;
    // Skinned mesh renderers do not skin their meshes yet: no skinning of cloth-driven meshes is
    // started here, and none is waited for or uploaded after the step.
    const PxU32 count = s_ClothScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH);
    // An empty scene is dropped to save its cost; GetClothScene creates a new one when the next
    // cloth needs it.
    if (count == 0)
    {
        s_ClothScene->release();
        s_ClothScene = nullptr;
        return;
    }
    // The player's world is always playing.
    if (frameDelta > 0)
        SimulateWhileHelping(*s_ClothScene, s_ClothCompletion, frameDelta);
    s_ClothScene->fetchResults(true);
    // The array is sized for all cloths and then cut to the number actually delivered. A kit cloth
    // without a component in userData is passed over.
    std::vector<PxCloth*> cloths(count);
    cloths.resize(s_ClothScene->getCloths(cloths.data(), count));
    for (PxCloth* kitCloth : cloths)
        if (Cloth* cloth = static_cast<Cloth*>(kitCloth->userData))
            cloth->ReadBackSimulation();
}

// Replaces the scene with a fresh one once an unload has left it empty. The trigger tables are
// cleared in either case.
void PhysicsManager::ResetSceneAfterUnload()
{
    if (s_Physics == nullptr || s_Scene == nullptr)
        return;
    ClearTriggerTables();
    s_Scene->fetchResults(true);
    // Actors that survived the unload live in this scene and would be lost with it, so it is kept.
    if (s_Scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC |
                             PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    // Only the materials owned by components are released. AfterLoad builds them again below
    // because it finds their pointers null.
    ForEachPhysicMaterial([](PhysicMaterial* m) { m->ReleaseKitMaterial(); });
    s_Scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    CreatePhysicsScene(m_EnableAdaptiveForce);
    if (s_Scene == nullptr)
        return;
    // A new scene has no callback; without this no trigger, contact or joint event would arrive
    // any more.
    s_Scene->setSimulationEventCallback(this);
    ForEachPhysicMaterial([](PhysicMaterial* m) { m->AfterLoad(0); });
    // Gives the new scene the gravity, bounce threshold and default material it was created
    // without.
    AfterLoad(0);
}

// Called by the kit while results are fetched, so it only records. Messages and destruction wait
// for ProcessBrokenJoints, when the scene may be changed again.
void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        PxJoint* kitJoint = static_cast<PxJoint*>(constraints[i].externalReference);
        Torvo::Joint* joint = kitJoint != nullptr ? static_cast<Torvo::Joint*>(kitJoint->userData) : nullptr;
        const int32_t id = joint != nullptr ? joint->GetInstanceID() : 0;
        // Passes over kit joints that have no live component. The joint is remembered by ID and
        // not by pointer because scripts may destroy it before its turn.
        if (Object::IDToPointer(id) == nullptr)
            continue;
        PxVec3 force, torque;
        kitJoint->getConstraint()->getForce(force, torque);
        BrokenJointReport& report = m_BrokenJoints.emplace_back();
        report.jointID = id;
        // Kept for comparison later, to notice a component that has been given another kit joint
        // since.
        report.kitJoint = kitJoint;
        // Only the linear force is reported; a force of (3, 4, 0) gives 5.
        report.forceMagnitude = std::sqrt(force.x * force.x + force.y * force.y + force.z * force.z);
    }
}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    if (header.actors[0] == nullptr || header.actors[1] == nullptr)
        return; // an actor of the pair was deleted
    // The velocities before the solver resolved the contact: read after the step, a hit has already
    // been stopped and its strength would be nearly zero.
    const Vector3f relativeVelocity =
        ToVector(header.preSolverVelocity[0]) - ToVector(header.preSolverVelocity[1]);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        // The data of a removed shape must not be read any more, and its userData is needed below.
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        CollisionReport& report = m_CollisionReports.emplace_back();
        report.events = pair.events;
        report.bodyA = static_cast<Torvo::Component*>(header.actors[0]->userData);
        report.bodyB = static_cast<Torvo::Component*>(header.actors[1]->userData);
        report.colliderA = static_cast<Collider*>(pair.shapes[0]->userData);
        report.colliderB = static_cast<Collider*>(pair.shapes[1]->userData);
        // At most kMaxPoints contacts are taken; further ones are left out and their impulses are
        // missing from the sum. A pair without contacts, such as one that has just separated, gets
        // an empty list and a zero impulse.
        if (pair.contactCount > 0)
        {
            PxContactPairPoint points[CollisionReport::kMaxPoints];
            const PxU32 extracted = pair.extractContacts(points, CollisionReport::kMaxPoints);
            report.points.reserve(extracted);
            for (PxU32 p = 0; p < extracted; ++p)
            {
                ContactReportPoint& point = report.points.emplace_back();
                point.colliderA = report.colliderA;
                point.colliderB = report.colliderB;
                point.point = ToVector(points[p].position);
                point.normal = ToVector(points[p].normal);
                point.separation = points[p].separation;
                report.impulse += ToVector(points[p].impulse);
            }
        }
        report.relativeVelocity = relativeVelocity;
    }
}

// Only stores records; ProcessTriggerReports sends the messages. When a shape was removed its
// userData cannot be read, so the colliders are found through the pair tables.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        if ((pair.flags &
             (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // The kit names only the shape that is left; an entry matches when its shape on that side
            // is the one left and its other collider no longer owns the shape the entry recorded.
            bool found = false;
            TriggerPairEntry taken;
            // A promoted pair is in both tables, so all matches are flagged but only one report is
            // made. The table is being walked, so entries are flagged and queued here and erased
            // later by FlushRemovedTriggerPairs.
            for (auto [table, removed] : {std::pair{&m_StayPairs, &m_StayPairsRemoved},
                                          std::pair{&m_OtherPairs, &m_OtherPairsRemoved}})
                for (auto& [key, entry] : *table)
                {
                    if (entry.removed)
                        continue;
                    const bool triggerLeft = pair.triggerShape != nullptr;
                    const bool otherLeft = pair.otherShape != nullptr;
                    if ((triggerLeft && key.trigger != pair.triggerShape) ||
                        (otherLeft && key.other != pair.otherShape))
                        continue;
                    const Collider* gone = triggerLeft ? entry.otherCollider : entry.triggerCollider;
                    const PxShape* goneShape = triggerLeft ? key.other : key.trigger;
                    // With both shapes gone there is nothing to match by, so no entry is taken and
                    // no report is made.
                    if (!triggerLeft && !otherLeft)
                        continue;
                    // This collider still owns the recorded shape, so it is not the one that was
                    // removed.
                    if (gone != nullptr && gone->GetShape() == goneShape)
                        continue;
                    entry.removed = true;
                    removed->push_back(key);
                    taken = entry;
                    found = true;
                }
            if (found)
            {
                TriggerReport& report = m_TriggerReports.emplace_back();
                report.status = pair.status;
                report.triggerCollider = taken.triggerCollider;
                report.otherCollider = taken.otherCollider;
            }
            continue;
        }
        TriggerReport& report = m_TriggerReports.emplace_back();
        report.status = pair.status;
        report.triggerCollider = static_cast<Collider*>(pair.triggerShape->userData);
        report.otherCollider = static_cast<Collider*>(pair.otherShape->userData);
    }
}

// ---------------------------------------------------------------------------------------------
// Reports into messages

namespace
{
// The order matters: trigger first. The numbers belong to the key so that a later shape at a
// reused address is told apart as long as its number differs.
TriggerPairKey KeyOf(const Collider& trigger, const Collider& other)
{
    TriggerPairKey key;
    key.trigger = trigger.GetShape();
    key.other = other.GetShape();
    key.triggerNumber = trigger.GetShapeNumber();
    key.otherNumber = other.GetShapeNumber();
    return key;
}

// An entry is queued only when its flag changes, so flagging twice adds it once. It stays in the
// table because this may happen while a message loop is walking it.
void FlagEntry(TriggerPairTable& table, std::vector<TriggerPairKey>& removed, const TriggerPairKey& key)
{
    auto it = table.find(key);
    if (it != table.end() && !it->second.removed)
    {
        it->second.removed = true;
        removed.push_back(key);
    }
}

// The object that receives messages for a collider: that of its rigid body, which may be a parent,
// or the collider's own when it has no body.
GameObject* HolderObject(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : collider.GetGameObjectPtr();
}

bool WantsTriggerStay(GameObject* go)
{
    return go != nullptr && (go->GetWantedMessageFlags() & 0x200) != 0;
}

// The collider is passed as the base class Collider, so a handler receives it whatever its
// concrete type. A missing receiver is ignored.
void SendToObject(GameObject* go, const EngineMessage& message, Collider& argument)
{
    if (go == nullptr)
        return;
    MessageData data = MessageData::ObjectOfClass(&argument, Collider::kClassID);
    go->SendMessage(message, data);
}

// Immediate destruction stays refused for the whole pass, however it ends.
struct ImmediateDestroyRefusal
{
    // The pairs do not nest: the destructor lifts the refusal whatever the state was before.
    ImmediateDestroyRefusal() { SetDisallowImmediateDestroy(true); }
    ~ImmediateDestroyRefusal() { SetDisallowImmediateDestroy(false); }
    // A copy would lift the refusal when it is destroyed, while the pass is still running.
    ImmediateDestroyRefusal(const ImmediateDestroyRefusal&) = delete;
    ImmediateDestroyRefusal& operator=(const ImmediateDestroyRefusal&) = delete;
};
} // namespace

// Sends up to four messages so that both colliders' objects and both bodies' objects hear of the
// contact, with no object addressed twice for the same side. Without rigid bodies the holders are
// the colliders' own objects, and exactly two messages go out. Callers pass the trigger as the
// first collider.
void PhysicsManager::SendTriggerMessage(Collider& a, Collider& b, const EngineMessage& message)
{
    // Both holders are looked up before the first message, so a script that changes a body link
    // does not change them.
    GameObject* holderA = HolderObject(a);
    GameObject* holderB = HolderObject(b);
    SendToObject(a.GetGameObjectPtr(), message, b);
    SendToObject(holderB, message, a);
    // When the other collider sits below its body, its own object hears of the contact only if it
    // is a trigger itself.
    if (holderB != b.GetGameObjectPtr() && b.GetIsTrigger())
        SendToObject(b.GetGameObjectPtr(), message, a);
    if (holderA != a.GetGameObjectPtr())
        SendToObject(holderA, message, b);
}

// Triggers come first: they fill the stay table, so a pair that begins in this step gets its enter
// and then its stay message at once, and a pair that ended gets no more stay. Immediate
// destruction is refused because the records hold plain pointers to the colliders.
void PhysicsManager::ProcessSimulationResults()
{
    ImmediateDestroyRefusal refusal;
    ProcessTriggerReports();
    SendTriggerStayMessages();
    SendCollisionMessages();
    ProcessBrokenJoints();
}

namespace
{
// Looks the joint up again by ID, since a script may have destroyed it; the class is checked
// before the cast.
Torvo::Joint* LiveJoint(int32_t id)
{
    Object* o = Object::IDToPointer(id);
    return o != nullptr && o->IsDerivedFromClass(Torvo::Joint::kClassID) ? static_cast<Torvo::Joint*>(o)
                                                                         : nullptr;
}
// An inactive joint gets neither the force nor the message, but ProcessBrokenJoints still destroys
// it.
bool JointActive(Torvo::Joint* joint)
{
    return joint != nullptr && joint->GetGameObjectPtr() != nullptr &&
           joint->GetGameObject().IsActiveInHierarchy();
}
} // namespace

// Every force is stored before any script runs; a joint whose kit joint was replaced or released
// since the report keeps its own value.
void PhysicsManager::ProcessBrokenJoints()
{
    for (const BrokenJointReport& report : m_BrokenJoints)
    {
        Torvo::Joint* joint = LiveJoint(report.jointID);
        if (JointActive(joint) && joint->GetKitJoint() != nullptr && joint->GetKitJoint() == report.kitJoint)
            joint->m_BreakForceMagnitude = report.forceMagnitude;
    }
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        const int32_t id = m_BrokenJoints[i].jointID;
        Torvo::Joint* joint = LiveJoint(id);
        if (JointActive(joint))
        {
            MessageData data = MessageData::Float(joint->m_BreakForceMagnitude);
            joint->GetGameObject().SendMessage(kOnJointBreak, data);
        }
        // Looked up again because the handler may have destroyed the joint.
        joint = LiveJoint(id);
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The refusal is lifted for this one call only and then restored, so the method
            // expects to run inside ImmediateDestroyRefusal.
            SetDisallowImmediateDestroy(false);
            DestroyObject(joint);
            SetDisallowImmediateDestroy(true);
        }
    }
    m_BrokenJoints.clear();
}

void PhysicsManager::ProcessTriggerReports()
{
    // Indexing: a message may make the kit add nothing here, but stays safe if a report is appended.
    for (size_t i = 0; i < m_TriggerReports.size(); ++i)
    {
        // A copy and not a reference, since the list may move in memory when a report is appended.
        const TriggerReport report = m_TriggerReports[i];
        Collider* trigger = report.triggerCollider;
        Collider* other = report.otherCollider;
        // The key is built from both shapes, so a pair whose collider has lost its shape since the
        // report cannot be handled.
        if (trigger == nullptr || other == nullptr || trigger->GetShape() == nullptr ||
            other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key = KeyOf(*trigger, *other);
        const EngineMessage* message = nullptr;
        if (report.status == PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            message = &kOnTriggerExit;
            // The pair can be in either table, or in both after a promotion, so both are searched.
            FlagEntry(m_StayPairs, m_StayPairsRemoved, key);
            FlagEntry(m_OtherPairs, m_OtherPairsRemoved, key);
        }
        else if (report.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // One interested object among the colliders' own and their bodies' is enough. The
            // choice is made once, when the touch begins; the Promote methods correct it later.
            // The entry is written before the message is sent, so a handler that removes a
            // collider finds it and can flag it.
            const bool stay = WantsTriggerStay(trigger->GetGameObjectPtr()) ||
                              WantsTriggerStay(other->GetGameObjectPtr()) ||
                              WantsTriggerStay(HolderObject(*other)) ||
                              WantsTriggerStay(HolderObject(*trigger));
            (stay ? m_StayPairs : m_OtherPairs)[key] = TriggerPairEntry{false, trigger, other};
            message = &kOnTriggerEnter;
        }
        else
            continue;
        SendTriggerMessage(*trigger, *other, *message);
    }
    m_TriggerReports.clear();
}

// Sends one stay message per live pair and step. Entries are flagged and not erased, because the
// loop is walking the table.
void PhysicsManager::SendTriggerStayMessages()
{
    for (auto& [key, entry] : m_StayPairs)
    {
        if (entry.removed)
            continue;
        Collider* trigger = entry.triggerCollider;
        Collider* other = entry.otherCollider;
        // The colliders must still own the very shapes recorded in the key. One that has been
        // given a new shape is a different pair, and its old entry is dropped.
        if (trigger != nullptr && other != nullptr && trigger->GetShape() == key.trigger &&
            other->GetShape() == key.other && key.trigger != nullptr && key.other != nullptr)
            SendTriggerMessage(*trigger, *other, kOnTriggerStay);
        else
        {
            entry.removed = true;
            m_StayPairsRemoved.push_back(key);
        }
    }
}

// A report can carry several events; they are sent as enter, exit and then stay, each to both
// sides.
void PhysicsManager::SendCollisionMessages()
{
    const std::pair<uint32_t, const EngineMessage*> events[] = {
        {PxPairFlag::eNOTIFY_TOUCH_FOUND, &kOnCollisionEnter},
        {PxPairFlag::eNOTIFY_TOUCH_LOST, &kOnCollisionExit},
        {PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &kOnCollisionStay}};
    for (size_t i = 0; i < m_CollisionReports.size(); ++i)
        for (const auto& [bit, message] : events)
        {
            // Fetched by index again after each message and not held across it, since the handlers
            // run in between.
            CollisionReport& report = m_CollisionReports[i];
            if ((report.events & bit) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                CollisionReport& current = m_CollisionReports[i];
                // Tells the message conversion which half of the record is the receiver's, so both
                // sides can share one record. It has to be set again before each send.
                current.side = side;
                Torvo::Component* body = side == 0 ? current.bodyA : current.bodyB;
                Torvo::Component* collider = side == 0 ? current.colliderA : current.colliderB;
                // The body's object gets the message when there is a body, otherwise the
                // collider's object does, for example static ground hit by a moving body.
                Torvo::Component* receiver = body != nullptr ? body : collider;
                GameObject* go = receiver != nullptr ? receiver->GetGameObjectPtr() : nullptr;
                if (go == nullptr)
                    continue;
                MessageData data = MessageData::Record(kMessageParamCollision, &current);
                go->SendMessage(*message, data);
            }
        }
    m_CollisionReports.clear();
}

void PhysicsManager::FlushRemovedTriggerPairs()
{
    for (auto [table, removed] :
         {std::pair{&m_StayPairs, &m_StayPairsRemoved}, std::pair{&m_OtherPairs, &m_OtherPairsRemoved}})
    {
        for (const TriggerPairKey& key : *removed)
        {
            auto it = table->find(key);
            // The flag is tested again because a pair may have touched anew after it was queued;
            // its entry is then live and must stay. A key queued twice is simply not found the
            // second time.
            if (it != table->end() && it->second.removed)
                table->erase(it);
        }
        removed->clear();
    }
}

// The removal queues are cleared with their tables, since their keys would refer to nothing.
void PhysicsManager::ClearTriggerTables()
{
    m_StayPairs.clear();
    m_StayPairsRemoved.clear();
    m_OtherPairs.clear();
    m_OtherPairsRemoved.clear();
}

// Must run before the collider goes away, because the entries point to it and later passes read
// through those pointers. No exit message is sent from here.
void PhysicsManager::RemoveTriggerPairsOfCollider(const Collider& collider)
{
    for (auto [table, removed] :
         {std::pair{&m_OtherPairs, &m_OtherPairsRemoved}, std::pair{&m_StayPairs, &m_StayPairsRemoved}})
        for (auto& [key, entry] : *table)
            if (!entry.removed && (entry.triggerCollider == &collider || entry.otherCollider == &collider))
            {
                entry.removed = true;
                removed->push_back(key);
            }
}

// Compares the body each collider is linked to now, so it must be called while the colliders still
// point to the body.
void PhysicsManager::RemoveTriggerPairsOfRigidbody(const Rigidbody& body)
{
    for (auto [table, removed] :
         {std::pair{&m_OtherPairs, &m_OtherPairsRemoved}, std::pair{&m_StayPairs, &m_StayPairsRemoved}})
        for (auto& [key, entry] : *table)
            if (!entry.removed &&
                ((entry.triggerCollider != nullptr && entry.triggerCollider->GetRigidbody() == &body) ||
                 (entry.otherCollider != nullptr && entry.otherCollider->GetRigidbody() == &body)))
            {
                entry.removed = true;
                removed->push_back(key);
            }
}

// For when an object begins to want stay messages after the touch has started. The pair is copied
// and also remains in m_OtherPairs, so code that ends a pair has to flag it in both tables. The
// key is built from the current shapes.
void PhysicsManager::PromoteTriggerPairsOfCollider(const Collider& collider)
{
    for (const auto& [key, entry] : m_OtherPairs)
        if (!entry.removed && entry.triggerCollider != nullptr && entry.otherCollider != nullptr &&
            (entry.triggerCollider == &collider || entry.otherCollider == &collider))
            m_StayPairs[KeyOf(*entry.triggerCollider, *entry.otherCollider)] =
                TriggerPairEntry{false, entry.triggerCollider, entry.otherCollider};
}

// The same promotion for all colliders linked to one body.
void PhysicsManager::PromoteTriggerPairsOfRigidbody(const Rigidbody& body)
{
    for (const auto& [key, entry] : m_OtherPairs)
        if (!entry.removed && entry.triggerCollider != nullptr && entry.otherCollider != nullptr &&
            (entry.triggerCollider->GetRigidbody() == &body || entry.otherCollider->GetRigidbody() == &body))
            m_StayPairs[KeyOf(*entry.triggerCollider, *entry.otherCollider)] =
                TriggerPairEntry{false, entry.triggerCollider, entry.otherCollider};
}

// Ties the start and the end of the kit to the PhysicsManager class. PhysicMaterial needs no
// callbacks of its own, because its kit objects are created and released per component.
void RegisterPhysicsManagerClassCallbacks()
{
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
    RegisterClassCallbacks(PhysicsManager::kClassID, &PhysicsManager::RegisterClassInfoStatic,
                           &PhysicsModule::InitializePhysics, nullptr, &PhysicsModule::CleanupPhysics);
    RegisterClassCallbacks(PhysicMaterial::kClassID, &PhysicMaterial::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}

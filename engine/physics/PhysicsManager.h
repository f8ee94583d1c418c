#pragma once
// The 3D physics centre: the kit's start-up and shutdown, the one simulation scene, the project's
// physics settings (PhysicsManager, manager number 9), the fixed step with its filter shader, and
// the physic material asset whose values a kit material carries.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/physics/IRaycast.h"
#include "engine/scripting/BehaviourModules.h"
#include "platform/physics3d/PxPhysicsAPI.h"

// A message a collider raised while building its shape, reported once at the next step. The
// collider owns the node; destroying it unlinks it, so a collider gone before the step is never
// reported.
struct QueuedPhysicsMessage
{
    QueuedPhysicsMessage() = default;
    QueuedPhysicsMessage(const QueuedPhysicsMessage&) = delete;
    QueuedPhysicsMessage& operator=(const QueuedPhysicsMessage&) = delete;
    ~QueuedPhysicsMessage() { RemoveFromList(); }
    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList();

    const char* message = nullptr; // owned by the collider
    Object* collider = nullptr;
    bool isWarning = false;
    QueuedPhysicsMessage* m_Prev = nullptr;
    QueuedPhysicsMessage* m_Next = nullptr;
};

class Collider;
namespace Torvo
{
class Component;
}

// A link of one of the manager's intrusive lists. A list is a sentinel link pointing to itself; a
// link destroyed while listed unlinks itself.
struct PhysicsListLink
{
    PhysicsListLink() = default;
    PhysicsListLink(const PhysicsListLink&) = delete;
    PhysicsListLink& operator=(const PhysicsListLink&) = delete;
    ~PhysicsListLink() { Remove(); }
    bool IsInList() const { return m_Prev != nullptr; }
    void Remove();
    // Links this at the end of the list whose sentinel is head (moving it when it is listed).
    void Append(PhysicsListLink& head);

    PhysicsListLink* m_Prev = nullptr;
    PhysicsListLink* m_Next = nullptr;
    void* m_Owner = nullptr; // the record holding the link
};

// A rigid body's places in the manager: its depth list (poses are written back parents first) and,
// while it interpolates or extrapolates, the interpolation list. The rigid body owns the node.
struct RigidbodyNode
{
    enum Interpolation : int32_t
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    enum PendingFlags : uint32_t
    {
        kKinematicPosePending = 1
    };

    RigidbodyNode() { depthLink.m_Owner = interpolationLink.m_Owner = this; }

    Torvo::Component* body = nullptr;       // its game object's Transform takes the pose
    physx::PxRigidDynamic* actor = nullptr; // null while the body has no kit actor
    int32_t interpolation = kNoInterpolation;
    uint32_t pendingFlags = 0;
    bool skip = false; // set when the body was moved since the last step; cleared by the step
    Vector3f previousPosition{0, 0, 0};
    Quaternionf previousRotation{0, 0, 0, 1};
    PhysicsListLink depthLink;
    PhysicsListLink interpolationLink;
};

// What the kit's report callbacks record during the blocking fetch of a step; the reporting step
// turns the records into messages.
struct TriggerReport
{
    uint32_t status = 0; // touch found (4) or touch lost (16)
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A touching trigger pair: the two shapes, ordered by their creation numbers (so stay messages repeat
// in the same order run to run), then by address.
struct TriggerPairKey
{
    uint64_t triggerNumber = 0;
    uint64_t otherNumber = 0;
    const physx::PxShape* trigger = nullptr;
    const physx::PxShape* other = nullptr;
    bool operator<(const TriggerPairKey& o) const
    {
        if (triggerNumber != o.triggerNumber)
            return triggerNumber < o.triggerNumber;
        if (otherNumber != o.otherNumber)
            return otherNumber < o.otherNumber;
        if (trigger != o.trigger)
            return trigger < o.trigger;
        return other < o.other;
    }
};
struct TriggerPairEntry
{
    bool removed = false;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};
typedef std::map<TriggerPairKey, TriggerPairEntry> TriggerPairTable;

class Rigidbody;
struct PhysicsQueryBuffers;

class PhysicMaterial : public NamedObject
{
    TORVO_DECLARE_CLASS(PhysicMaterial, NamedObject, 134)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PhysicMaterial(MemoryLabel label, CreationRegistration mode);
    ~PhysicMaterial() override {}

    void Reset() override;
    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;

    // Copies the values onto target, or onto the own kit material when target is null.
    void ApplyTo(physx::PxMaterial* target);
    void ApplyToDefaultKitMaterial();
    void ReleaseKitMaterial();
    physx::PxMaterial* GetKitMaterial() const { return m_KitMaterial; }

    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f; // stored unclamped; the kit gets it clamped to 0..1

private:
    physx::PxMaterial* m_KitMaterial = nullptr;
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    TORVO_DECLARE_CLASS(PhysicsManager, GlobalGameManager, 55)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;

    PhysicsManager(MemoryLabel label, CreationRegistration mode);
    ~PhysicsManager() override;

    void Reset() override;
    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;

    // One fixed step: queued messages, the scene's step on the job workers while this thread helps,
    // the blocking fetch, pose write-back with collider transform messages off, then the reports.
    void Simulate();
    void WriteBodyPosesToTransforms();
    void InterpolateRigidbodies();
    // Once per frame: steps the cloth scene by the frame time and lets every cloth read back its
    // particles; a cloth scene left without cloths is released.
    void ClothStep();
    // The scene of every cloth, created on first use with the manager's gravity.
    physx::PxScene* GetClothScene();
    void ResetSceneAfterUnload();

    // Moves the node into depth list depth; 63 or deeper reports the hierarchy message and uses 63.
    void SetRigidbodyDepth(int depth, RigidbodyNode& node);
    // Links the node into the interpolation list, or unlinks it when the body neither interpolates
    // nor extrapolates.
    void UpdateInterpolationNode(RigidbodyNode& node);
    const PhysicsListLink& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    // Makes a and b ignore (or again meet) each other; when that changes the pair, the kit forgets its
    // filter results for both shapes' actors so the filter shader decides the pair at the next step.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    // Both colliders named by words 1 and 3 exist and the first one ignores the second.
    static bool IsCollisionPairIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b);
    // The handle a shape's filter words 1 (low half) and 3 (high half) carry.
    static void SetColliderHandle(physx::PxFilterData& data, const Collider* collider);
    static Collider* GetColliderFromHandle(const physx::PxFilterData& data);

    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void SetDefaultContactOffset(float offset);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void ApplyDefaultMaterial();
    // Links the node at the end of the queued message list (moving it when it is already queued).
    void QueueMessage(QueuedPhysicsMessage& node);
    bool HasQueuedMessages() const { return m_QueuedMessages.m_Next != &m_QueuedMessages; }
    // Links the node at the head of the queued message list.
    void QueueMessageAtFront(QueuedPhysicsMessage& node);
    // Sets or clears "OnTransformChanged" for every collider class.
    void SetColliderTransformMessagesEnabled(bool enabled);

    // The kit's report callbacks (the messages they become are built by the reporting step).
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxRigidActor**, physx::PxU32) override {}
    void onSleep(physx::PxRigidActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    // The messages of one step's records: trigger enter and exit, trigger stay, collision messages.
    void ProcessSimulationResults();
    void FlushRemovedTriggerPairs();
    void RemoveTriggerPairsOfCollider(const Collider& collider);
    void RemoveTriggerPairsOfRigidbody(const Rigidbody& body);
    void PromoteTriggerPairsOfCollider(const Collider& collider);
    void PromoteTriggerPairsOfRigidbody(const Rigidbody& body);
    const TriggerPairTable& GetStayPairs() const { return m_StayPairs; }
    const TriggerPairTable& GetOtherPairs() const { return m_OtherPairs; }
    PhysicsQueryBuffers& GetQueryBuffers() { return *m_QueryBuffers; }

    // Scene queries (directions of unit length). Trigger mode: 0 the queries-hit-triggers setting,
    // 1 never, 2 always; other values act as 0. Non-finite input answers no hit. The arrays answered
    // belong to the manager and hold until the next query of the same kind.
    bool Raycast(const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerMode, float maxDistance);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                              int32_t triggerMode);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, uint32_t layerMask,
                                                int32_t triggerMode, float radius);
    bool CheckSphere(const Vector3f& centre, uint32_t layerMask, int32_t triggerMode, float radius);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& direction,
                     RaycastHit& hit, uint32_t layerMask, int32_t triggerMode, float radius,
                     float maxDistance);

    physx::PxVec3 m_Gravity{0, -9.81f, 0};
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    float m_BounceThreshold = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    bool m_ColliderTransformMessagesOn = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_ResolvedDefaultMaterial = nullptr;
    int32_t m_SolverIterationCount = 6;
    int32_t m_SolverVelocityIterations = 1;
    // Always 32 words once loaded: a stored matrix of another length is padded with 0xFFFFFFFF
    // (every layer collides) or cut.
    std::vector<uint32_t> m_LayerCollisionMatrix;
    std::vector<int32_t> m_ColliderClassIds;
    double m_SimulatedTime = 0;
    float m_ClothSmoothedDeltaTime = 0;
    bool m_RigidbodyClassRegistered = false;
    // What the kit reported during the last fetch, until the reporting step consumes it.
    std::vector<TriggerReport> m_TriggerReports;
    std::vector<CollisionReport> m_CollisionReports;
    // A joint the kit reported broken: its component, the kit joint that broke and the force it
    // measured then (before any script can replace the joint).
    struct BrokenJointReport
    {
        int32_t jointID = 0;
        const void* kitJoint = nullptr;
        float forceMagnitude = 0;
    };
    std::vector<BrokenJointReport> m_BrokenJoints;

private:
    void ProcessTriggerReports();
    void SendTriggerStayMessages();
    void SendCollisionMessages();
    void ProcessBrokenJoints();
    void ClearTriggerTables();
    static void SendTriggerMessage(Collider& trigger, Collider& other, const struct EngineMessage& message);

    TriggerPairTable m_StayPairs;
    std::vector<TriggerPairKey> m_StayPairsRemoved;
    TriggerPairTable m_OtherPairs;
    std::vector<TriggerPairKey> m_OtherPairsRemoved;
    PhysicsQueryBuffers* m_QueryBuffers = nullptr;

    void NormalizeLayerMatrix();
    void ReportQueuedMessages();
    void UnlinkQueuedMessages();
    void UnlinkBodyLists();
    void WriteSimulatedPoses();
    void ClearReports();

    QueuedPhysicsMessage m_QueuedMessages;         // the list's sentinel
    PhysicsListLink m_DepthLists[kDepthListCount]; // sentinels; index 0 holds root bodies
    PhysicsListLink m_InterpolationNodes;          // sentinel
};

// The filter shader of the main scene: layer matrix, ignore pairs, the disable bit, report flags
// from word0 and continuous detection from word2.
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0,
                                         physx::PxFilterData data0,
                                         physx::PxFilterObjectAttributes attributes1,
                                         physx::PxFilterData data1, physx::PxPairFlags& pairFlags,
                                         const void* constantBlock, physx::PxU32 constantBlockSize);

PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();
physx::PxPhysics* GetPxPhysics();
physx::PxScene* GetPxScene();
physx::PxCooking* GetPxCooking();
// Creates the main scene (used at start-up and after an unload that emptied it).
void CreatePhysicsScene(bool adaptiveForce);
void ReleasePhysicsScene();

// Registers PhysicsManager and PhysicMaterial with their class callbacks.
void RegisterPhysicsManagerClassCallbacks();

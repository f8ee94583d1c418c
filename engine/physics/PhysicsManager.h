#pragma once
// The 3D physics centre: the kit's start-up and shutdown, the one simulation scene, the project's
// physics settings (PhysicsManager, manager number 9), the fixed step with its filter shader, and
// the physic material asset whose values a kit material carries.
#include <cstdint>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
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
    void ClothStep();
    void ResetSceneAfterUnload();

    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void SetDefaultContactOffset(float offset);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void ApplyDefaultMaterial();
    // Links the node at the end of the queued message list (moving it when it is already queued).
    void QueueMessage(QueuedPhysicsMessage& node);
    bool HasQueuedMessages() const { return m_QueuedMessages.m_Next != &m_QueuedMessages; }
    // Sets or clears "OnTransformChanged" for every collider class.
    void SetColliderTransformMessagesEnabled(bool enabled);

    // The kit's report callbacks (the messages they become are built by the reporting step).
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxRigidActor**, physx::PxU32) override {}
    void onSleep(physx::PxRigidActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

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
    uint32_t m_ContactReportCount = 0;
    uint32_t m_TriggerReportCount = 0;
    std::vector<int32_t> m_BrokenJoints;

private:
    void NormalizeLayerMatrix();
    void ReportQueuedMessages();
    void UnlinkQueuedMessages();

    QueuedPhysicsMessage m_QueuedMessages; // the list's sentinel
};

// The filter shader of the main scene: layer matrix, ignore pairs, the disable bit, report flags
// from word0 and continuous detection from word2.
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0,
                                         physx::PxFilterData data0,
                                         physx::PxFilterObjectAttributes attributes1,
                                         physx::PxFilterData data1, physx::PxPairFlags& pairFlags,
                                         const void* constantBlock, physx::PxU32 constantBlockSize);

namespace PhysicsModule
{
// The initialisation and clean-up functions of the PhysicsManager class entry.
void InitializePhysics();
void CleanupPhysics();
} // namespace PhysicsModule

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

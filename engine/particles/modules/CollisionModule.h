#pragma once
// CollisionModule and TriggerModule: the settings of particle collisions with planes or the physics world
// and of trigger tests against colliders, their stored forms, older-version conversions and clamps, and the
// collision pass against planes or the physics world (the trigger pass comes with the trigger tests).
#include "engine/core/utilities/SpatialHash.h"
#include "engine/objects/Component.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/serialize/TransferFlags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

// One collision plane of an update: a point p lies on it when normal . p + distance = 0.
struct CollisionPlane
{
    float normal[3];
    float distance;
    int32_t transformInstanceID;
};

// The plane a particle met in one collision pass. colliderWord: bit 0 the exact-hit flag, bits 1 to 31 the
// collider's instance ID (read by an arithmetic shift, so all ones is -1, none).
struct ParticleCollisionRecord
{
    float normal[3];
    float distance;
    int32_t colliderWord;
    int32_t componentInstanceID;
};

// A plane the world queries found, as the cache keeps it.
struct CollisionCachePlane
{
    float normal[3];
    float distance;
};

// The planes world queries found, by voxel cell and direction: a module's run-time memory, never stored. A
// copy of a module starts with an empty cache of its own.
class ParticleCollisionCache
{
public:
    ParticleCollisionCache() = default;
    ParticleCollisionCache(const ParticleCollisionCache&) {}
    ParticleCollisionCache& operator=(const ParticleCollisionCache&) { return *this; }

    void Insert(const Vector3f& point, const Vector3f& direction, const CollisionCachePlane& plane,
                int32_t colliderInstanceID, int32_t componentInstanceID, float cellSize)
    {
        if (m_Map == nullptr)
            m_Map = std::make_unique<SpatialHashMap<CollisionCachePlane>>();
        m_Map->Insert(point, direction, cellSize, plane, colliderInstanceID, componentInstanceID);
    }
    bool Find(const Vector3f& point, const Vector3f& direction, float cellSize, CollisionCachePlane& plane,
              int32_t& colliderInstanceID, int32_t& componentInstanceID) const
    {
        return m_Map != nullptr &&
               m_Map->Find(point, direction, cellSize, plane, colliderInstanceID, componentInstanceID);
    }

private:
    std::unique_ptr<SpatialHashMap<CollisionCachePlane>> m_Map;
};

// The distance of a record that found no plane.
constexpr float kNoCollisionPlane = 3.4028235e38f;
// Normal speeds and approach distances below this count as parallel.
constexpr float kCollisionContactThreshold = 1.1920929e-7f;

enum ParticleCollisionType : int32_t
{
    kCollisionPlanes = 0,
    kCollisionWorld = 1,
};

enum ParticleCollisionMode : int32_t
{
    kCollision3D = 0,
    kCollision2D = 1,
};

enum ParticleCollisionQuality : int32_t
{
    kCollisionQualityHigh = 0,
    kCollisionQualityMedium = 1,
    kCollisionQualityLow = 2,
};

enum TriggerAction : int32_t
{
    kTriggerIgnore = 0,
    kTriggerKill = 1,
    kTriggerCallback = 2,
};

namespace particle_module_detail
{
// A layer mask stored as "BitField" (version 2) holding "m_Bits".
struct LayerMaskProxy
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", kMetaFlagBitMask | kMetaFlagHidden);
    }
};
} // namespace particle_module_detail

class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule() : ParticleSystemModule(false)
    {
        for (auto [curve, scalar] :
             {std::pair{&m_Dampen, 0.0f}, {&m_Bounce, 1.0f}, {&m_EnergyLossOnCollision, 0.0f}})
        {
            curve->scalar = scalar;
            curve->Rebuild();
        }
    }

    void CheckConsistency()
    {
        auto clampScalar = [](MinMaxCurve& curve, float hi)
        {
            curve.scalar = curve.scalar >= 0.0f ? std::min(curve.scalar, hi) : 0.0f;
            curve.Rebuild();
        };
        clampScalar(m_Dampen, 1.0f);
        clampScalar(m_Bounce, 2.0f);
        clampScalar(m_EnergyLossOnCollision, 1.0f);
        maxKillSpeed = maxKillSpeed >= 0.0f ? maxKillSpeed : 0.0f;
        minKillSpeed = std::min(minKillSpeed, maxKillSpeed);
        radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
        maxCollisionShapes = std::max(maxCollisionShapes, int32_t(0));
    }

    // The planes of this update from the plane transforms that resolve, in world space (main thread).
    void BuildPlanes(const ParticleSystemSettings& settings, ParticleSystemRunState& runState) const;
    // Moves the planes into the system's local space when the particles move with the transform.
    void PlanesToSimulationSpace(const ParticleSystemSettings& settings, ParticleSystemRunState& runState) const;
    static void FreePlanes(ParticleSystemRunState& runState);
    // The collision pass over particles [first, count) after a step of dt moved them: the search, then
    // the response (moved to the contact and reflected, damped, bounced, aged; collision sub-emitters,
    // events, kills). Draws three values from random per collision.
    void Update(const ParticleSystemSettings& settings, ParticleSystemRunState& runState, ParticleStore& store,
                size_t first, float dt);

    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t type = kCollisionPlanes;
    int32_t collisionMode = kCollision3D;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;
    int32_t maxCollisionShapes = 256;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t quality = kCollisionQualityHigh;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    PPtr<Transform> planes[6];
    Rand random;
    ParticleCollisionCache cache;

private:
    // The world search: casts [window) (every particle without the cache) in one batched query of the
    // 3D or 2D physics world and serves the others from the cache; returns the cast and cached counts.
    void SearchWorld(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                     const ParticleStore& store, size_t first, int64_t windowStart, int64_t windowSize, float dt,
                     ParticleCollisionRecord* records, int64_t& cast, int64_t& cached);
};

template <class TransferFunction> void CollisionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kPlaneNames[6] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
    }
    else
    {
        transfer.SetVersion(3);
        TransferModuleBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        const bool safe = TransferFunction::IsSafeBinaryReader();
        if (safe && transfer.IsVersionAtMost(1))
        {
            // The three were plain floats.
            transfer.Transfer(m_Dampen.scalar, "dampen");
            transfer.Transfer(m_Bounce.scalar, "bounce");
            transfer.Transfer(m_EnergyLossOnCollision.scalar, "energyLossOnCollision");
            for (MinMaxCurve* curve : {&m_Dampen, &m_Bounce, &m_EnergyLossOnCollision})
                curve->Rebuild();
        }
        else
        {
            transfer.Transfer(m_Dampen, "m_Dampen");
            transfer.Transfer(m_Bounce, "m_Bounce");
            transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
        }
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        particle_module_detail::LayerMaskProxy mask{collidesWith};
        transfer.Transfer(mask, "collidesWith");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        if (safe && transfer.IsVersionAtMost(2) && type == kCollisionWorld && collisionMode == kCollision3D)
            radiusScale = 0.01f;
    }
}

class TriggerModule : public ParticleSystemModule
{
public:
    TriggerModule() : ParticleSystemModule(false) {}

    void CheckConsistency() { radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f; }

    // The colliders of the six references (the first 3D and the first 2D collider of each object's game
    // object), gathered on the main thread before the job: the job never looks objects up.
    void GatherColliders(ParticleSystemRunState& runState) const;
    // The trigger pass over particles [first, count) after a step of dt: each particle's swept sphere
    // tested against the gathered colliders, then the four actions (kill, or the index into a list).
    void Update(const ParticleSystemSettings& settings, ParticleSystemRunState& runState, ParticleStore& store,
                size_t first, float dt) const;

    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[6] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                   "collisionShape3", "collisionShape4", "collisionShape5"};
        TransferModuleBase(transfer);
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(collisionShapes[i], kShapeNames[i]);
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(inside, "inside");
            transfer.Transfer(outside, "outside");
            transfer.Transfer(enter, "enter");
            transfer.Transfer(exit, "exit");
            transfer.Transfer(radiusScale, "radiusScale");
        }
    }

    int32_t inside = kTriggerKill;
    int32_t outside = kTriggerIgnore;
    int32_t enter = kTriggerIgnore;
    int32_t exit = kTriggerIgnore;
    float radiusScale = 1.0f;
    PPtr<Torvo::Component> collisionShapes[6];
};

#pragma once
// The engine's raycaster: what modules outside 3D physics (camera mouse events, lens-flare occlusion,
// particle collision) ask of the 3D scene without knowing the physics manager. GetRaycastModule
// (engine/interfaces/ModuleInterfaces.h) answers it, or null without 3D physics.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3.h"

class Collider;
class GameObject;

// One hit of a ray or a sweep. faceIndex is 0xFFFFFFFF off meshes; uv is zero for sweeps.
struct RaycastHit
{
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0};
    uint32_t faceIndex = 0xFFFFFFFFu;
    float distance = 0;
    float uv[2] = {0, 0};
    Collider* collider = nullptr;
};

// A particle's move of one step, for the world-collision casts.
struct SphereCastQuery
{
    uint32_t userWord = 0; // the caller's, never read
    Vector3f from{0, 0, 0};
    Vector3f to{0, 0, 0};
    float radius = 0;
};
// A particle's move for the trigger tests; touched is written when the move touches a candidate.
struct SphereTouchQuery
{
    uint32_t userWord = 0;
    Vector3f from{0, 0, 0};
    Vector3f to{0, 0, 0};
    float radius = 0;
    bool touched = false;
};
struct SphereCastHit
{
    uint32_t index = 0; // position of the query in the batch
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0};
    int32_t colliderId = 0;
    int32_t ownerId = 0; // the collider's rigid body, or the collider
};

class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = default;

    // The first collider each query hits on its way; one hit at most per query, written in query
    // order into hits (room for count). Answers the number written.
    virtual int32_t BatchSphereCast(const SphereCastQuery* queries, size_t count, SphereCastHit* hits,
                                    uint32_t layerMask, bool includeDynamic, int32_t maxCandidates,
                                    int32_t triggerMode, bool allowInitialOverlap) = 0;
    // Marks the queries whose move touches any of the given colliders.
    virtual void BatchSphereTouch(SphereTouchQuery* queries, size_t count, Collider* const* colliders,
                                  size_t colliderCount) = 0;
    virtual bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerMode, RaycastHit& hit,
                         float maxDistance) = 0;
    virtual void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerMode,
                            std::vector<RaycastHit>& hits, float maxDistance) = 0;
    // The game object of the hit collider's rigid body, else of the collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};

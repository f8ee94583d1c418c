#pragma once
// Culling groups: a script-facing set of bounding spheres whose visibility from a target camera and whose
// distance band from a reference point the engine computes every time that camera culls. Each sphere has a
// state byte (bits 0-6 the distance band, bit 7 visible); the changes since the last report go to the
// owning script object through the static "SendEvents" of the script class "CullingGroup", on the main
// thread, from the camera's culling. The groups live in one manager list; the culling runs their spheres
// on the job workers.
//
// A group belongs to its script object and is destroyed on the main thread: by Dispose, or, for a group
// whose script object was collected undisposed, by the main thread's per-frame drain of the groups the
// finalizer queued (DestroyQueuedCullingGroups).
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/scripting/ScriptingTypes.h"

struct CullingParameters;

constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;
// A band index must fit the state byte's seven band bits.
constexpr int32_t kCullingGroupMaxBands = 127;

// What a group's culling computes (GetCullingGroupMode).
enum CullingGroupMode : int32_t
{
    kCullingGroupModeNone = 0,
    kCullingGroupModeVisibility = 1,
    kCullingGroupModeDistance = 2,
    kCullingGroupModeVisibilityAndDistance = 3,
};

// One reported sphere, handed to the script side by address (8 bytes a record).
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8);

// A bounding sphere: centre and radius.
struct CullingGroupSphere
{
    float x, y, z, radius;
};
static_assert(sizeof(CullingGroupSphere) == 16);

class CullingGroupManager;

class CullingGroup
{
public:
    // Registers with the manager; `owner` (may be null) is held weakly, so an undisposed owner can still be
    // collected and reach its finalizer.
    explicit CullingGroup(ScriptingObjectPtr owner);
    // Leaves the manager (swapping the last group into its place) and frees both handles and the three
    // arrays. Main thread.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres are read in place, not copied: `spheres` must stay valid and unchanged while the group
    // uses them. `keepAlive` (may be null), the script array holding them, is kept alive by a handle
    // until the next call or the group's end. The state bytes restart at 0 for every sphere. A negative
    // count or null spheres mean no spheres.
    void SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t count,
                            ScriptingObjectPtr keepAlive = nullptr);
    // Uses only the first `count` spheres of the array (clamped to 0 .. the array's length); states keep.
    void SetBoundingSphereCount(int32_t count);
    int32_t GetBoundingSphereCount() const { return m_SphereCount; }
    const CullingGroupSphere* GetBoundingSpheres() const { return m_Spheres; }

    // The camera whose culling computes visibility and delivers the events (instance ID, 0 for none).
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }

    // Distances are measured from the reference transform's position while it resolves to a live
    // transform, else from the reference point.
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(int32_t transformInstanceID) { m_ReferenceTransform = transformInstanceID; }
    const Vector3f& GetStoredReferencePoint() const { return m_ReferencePoint; }
    int32_t GetReferenceTransform() const { return m_ReferenceTransform; }

    // Band limits as distances, ascending; a sphere's band is the number of limits its distance exceeds.
    // They are stored squared (the culling compares squared distances; a negative limit counts as 0), at
    // most kCullingGroupMaxBands of them. No limits: no distance bands.
    void SetDistanceBands(const float* distances, int32_t count);
    int32_t GetDistanceBandCount() const { return static_cast<int32_t>(m_BandLimits.size()); }
    const float* GetSquaredBandLimits() const { return m_BandLimits.data(); }
    // Whether a sphere beyond the last band keeps its visibility (off: it counts as invisible).
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }
    bool GetKeepBeyondLastBand() const { return m_KeepBeyondLastBand; }

    // The state byte of a sphere as the last culling left it (0 for an index out of range).
    uint8_t GetState(int32_t index) const;
    bool IsVisible(int32_t index) const { return (GetState(index) & kCullingGroupVisibleBit) != 0; }
    int32_t GetDistanceBand(int32_t index) const { return GetState(index) & kCullingGroupBandMask; }

    // The owning script object, null once it was collected.
    ScriptingObjectPtr GetScriptObject() const;
    int32_t GetManagerIndex() const { return m_ManagerIndex; }

private:
    friend class CullingGroupManager;
    friend void CullCullingGroups(CullingGroupManager*, const CullingParameters&, int32_t, bool,
                                  const JobFence&);
    friend int32_t ReportCullingGroupChanges(CullingGroup&);

    uint32_t m_OwnerHandle = 0;
    int32_t m_ManagerIndex = -1;
    int32_t m_TargetCamera = 0;
    const CullingGroupSphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    int32_t m_SphereCapacity = 0;
    dynamic_array<uint8_t> m_States = dynamic_array<uint8_t>(kMemCulling);
    dynamic_array<uint8_t> m_PreviousStates = dynamic_array<uint8_t>(kMemCulling);
    Vector3f m_ReferencePoint = Vector3f(0, 0, 0);
    int32_t m_ReferenceTransform = 0;
    dynamic_array<float> m_BandLimits = dynamic_array<float>(kMemCulling);
    bool m_KeepBeyondLastBand = false;
    // Keeps the script array of the spheres alive.
    uint32_t m_SpheresHandle = 0;
};

// The list of every live group, in registration order (a removal swaps the last group into the gap).
class CullingGroupManager
{
public:
    CullingGroupManager() = default;
    // Groups still alive are detached (they no longer cull); queued disposals are destroyed.
    ~CullingGroupManager();
    CullingGroupManager(const CullingGroupManager&) = delete;
    CullingGroupManager& operator=(const CullingGroupManager&) = delete;

    void Add(CullingGroup& group);
    void Remove(CullingGroup& group);
    int32_t GetCount() const { return static_cast<int32_t>(m_Groups.size()); }
    CullingGroup* Get(int32_t index) const { return m_Groups[static_cast<size_t>(index)]; }
    // Compares addresses only, so it may be asked about a group that was destroyed meanwhile.
    bool Contains(const CullingGroup* group) const;
    // Counts removals, so a walk that calls scripts can tell whether its groups may have gone.
    uint32_t GetRemovalCount() const { return m_RemovalCount; }

private:
    dynamic_array<CullingGroup*> m_Groups = dynamic_array<CullingGroup*>(kMemCulling);
    uint32_t m_RemovalCount = 0;
};

// Created by the start-up pass of the static callbacks and destroyed at shut-down; null outside.
CullingGroupManager* GetCullingGroupManagerPtr();
// The manager, created on first use when the start-up pass has not run.
CullingGroupManager& GetCullingGroupManager();

// 1 (visibility) or 3 (visibility and distance) when the group has distance bands.
int32_t GetCullingGroupMode(const CullingGroup& group);
// The reference transform's position when it resolves to a live transform, else the stored point.
Vector3f GetCullingGroupReferencePoint(const CullingGroup& group);

// The culling of every group by one camera: the jobs after `dependency`, the wait, then on the calling
// (main) thread the events of the groups that target this camera. Nothing without a manager or groups.
// With `useOcclusion` the occlusion-culling module would answer visibility; this engine has none, so
// the planes always do.
void CullCullingGroups(CullingGroupManager* manager, const CullingParameters& parameters,
                       int32_t cameraInstanceID, bool useOcclusion, const JobFence& dependency);

// Hands the script side the changed spheres of a group: first those that turned or stayed visible with
// a changed state, then every other changed one; each report copies the current states into the
// previous ones. Answers the number of events delivered.
int32_t ReportCullingGroupChanges(CullingGroup& group);

// Invokes the script-side "SendEvents" with the group's script object, the events' address and count.
// Nothing when the runtime is not running, the method is missing or the script object was collected.
void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count);

// Any thread (the finalizer's): the group is destroyed on the main thread by the next drain.
void QueueCullingGroupDisposal(CullingGroup* group);
// Main thread, once a frame: destroys the queued groups; answers how many.
int32_t DestroyQueuedCullingGroups();
int32_t GetQueuedCullingGroupDisposalCount();

/*
 * Sorts spheres into visibility and distance-band state bytes on worker jobs, then reports the
 * changes to script code on the calling thread. CullCullingGroups copies each group's settings
 * into a job record, splits the spheres into pieces, waits for the jobs, and only then compares
 * states and calls out. The jobs write straight into the groups' state arrays, so group data and
 * the manager's list must stay unchanged from the copy until the wait ends. After that a callback
 * may remove groups, which the manager's removal count reveals. Finalizer threads touch just the
 * mutex-guarded disposal queue, which is drained by deleting its groups.
 */
#include "engine/camera/CullingGroup.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/camera/CullingTypes.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"

namespace
{
constexpr int32_t kMinimumSpheresPerJob = 256;

RegisteredStatic<CullingGroupManager> s_Manager(kMemCulling, 16, "CullingGroupManager", "Camera",
                                                kRegisteredStaticCreateAtStartup, 0);

// Groups whose script object was finalized undisposed, waiting for the main thread.
std::mutex s_QueueMutex;
// Guarded by s_QueueMutex. An entry owns its group: whoever swaps the list out must delete what it
// took.
std::vector<CullingGroup*> s_DisposalQueue;

// One group's share of a culling run, copied on the main thread before the jobs start.
struct CullingGroupJobEntry
{
    const CullingGroupSphere* spheres = nullptr;
    // Points into the group's own m_States, so job results need no copy back.
    uint8_t* states = nullptr;
    int32_t mode = kCullingGroupModeNone;
    Vector3f referencePoint = Vector3f(0, 0, 0);
    const float* bandLimits = nullptr;
    int32_t bandCount = 0;
    // Set only together with band data, so a group without bands never reaches the band test with
    // a bandCount of 0.
    bool cullBeyondLastBand = false;
};

// A consecutive piece of one group's spheres.
struct CullingGroupJobItem
{
    // Index into the record's entries, which follow the manager's list order.
    int32_t entry;
    int32_t start;
    int32_t count;
};

// Everything the jobs of one run share. They read it concurrently and write only through the
// states pointers, where no two items cover the same sphere.
struct CullingGroupJobRecord
{
    dynamic_array<CullingGroupJobEntry> entries = dynamic_array<CullingGroupJobEntry>(kMemTempJobAlloc);
    dynamic_array<CullingGroupJobItem> items[kMaxJobRanges];
    // Planes are packed four to a group, rounded up: 10 planes need (10 + 3) / 4 = 3 groups.
    SoAPlaneGroup planes[(kMaxCullingPlanes + 3) / 4];
    int32_t paddedPlaneCount = 0;
};

// Changes bit 7 alone, so the band bits written by an earlier Distance call survive.
void Visibility(const CullingGroupJobRecord& record, const CullingGroupJobEntry& entry, int32_t start,
                int32_t end)
{
    for (int32_t i = start; i < end; ++i)
    {
        const CullingGroupSphere& s = entry.spheres[i];
        const Sphere sphere(Vector3f(s.x, s.y, s.z), s.radius);
        if (IntersectSphereSoAPlanes(sphere, record.planes, record.paddedPlaneCount))
            entry.states[i] |= kCullingGroupVisibleBit;
        else
            entry.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
    }
}

// Counts the squared limits that d² - r² exceeds, which avoids a square root. With a limit of 10
// (stored as 100) and a radius of 5, a centre 11 away gives 121 - 25 = 96 and band 0, while one 12
// away gives 144 - 25 = 119 and band 1. A value equal to a limit stays in the lower band, and a
// reference point inside the sphere gives a negative value and therefore band 0.
inline uint8_t BandOf(const CullingGroupJobEntry& entry, const CullingGroupSphere& s)
{
    const float dx = s.x - entry.referencePoint.x;
    const float dy = s.y - entry.referencePoint.y;
    const float dz = s.z - entry.referencePoint.z;
    const float v = dx * dx + dy * dy + dz * dz - s.radius * s.radius;
    int32_t band = 0;
    for (int32_t b = 0; b < entry.bandCount; ++b)
        band += v > entry.bandLimits[b] ? 1 : 0;
    return static_cast<uint8_t>(band);
}

// Overwrites the whole state byte, clearing the visible bit as well. When both results are wanted,
// Visibility has to run after this.
void Distance(const CullingGroupJobEntry& entry, int32_t start, int32_t end)
{
    // Four spheres at a time, then the rest one by one with the same formula.
    int32_t i = start;
    for (; i + 4 <= end; i += 4)
    {
        const uint8_t b0 = BandOf(entry, entry.spheres[i]);
        const uint8_t b1 = BandOf(entry, entry.spheres[i + 1]);
        const uint8_t b2 = BandOf(entry, entry.spheres[i + 2]);
        const uint8_t b3 = BandOf(entry, entry.spheres[i + 3]);
        entry.states[i] = b0;
        entry.states[i + 1] = b1;
        entry.states[i + 2] = b2;
        entry.states[i + 3] = b3;
    }
    for (; i < end; ++i)
        entry.states[i] = BandOf(entry, entry.spheres[i]);
}

void CullingGroupJob(void* userData, unsigned jobIndex)
{
    const CullingGroupJobRecord& record = *static_cast<const CullingGroupJobRecord*>(userData);
    for (const CullingGroupJobItem& item : record.items[jobIndex])
    {
        const CullingGroupJobEntry& entry = record.entries[static_cast<size_t>(item.entry)];
        const int32_t start = item.start, end = item.start + item.count;
        switch (entry.mode)
        {
        // A group without bands that targets another camera. Its visible bit is cleared, but its
        // previous states are untouched, so the target camera's next culling sets the bit again
        // and compares with what was last reported.
        case kCullingGroupModeNone:
            for (int32_t i = start; i < end; ++i)
                entry.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
            break;
        case kCullingGroupModeVisibility:
            Visibility(record, entry, start, end);
            break;
        case kCullingGroupModeDistance:
            Distance(entry, start, end);
            break;
        // Visibility and distance together. The order matters because Distance stores whole bytes
        // and would erase a visible bit set before it.
        default:
            Distance(entry, start, end);
            Visibility(record, entry, start, end);
            break;
        }
        // Runs last because it needs both results. With 3 limits the bands are 0 to 3, and band 3
        // means beyond the last limit; such a sphere loses its visible bit but keeps its band
        // number.
        if (entry.cullBeyondLastBand)
            for (int32_t i = start; i < end; ++i)
                if ((entry.states[i] & kCullingGroupBandMask) >= entry.bandCount)
                    entry.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
    }
}

// Passed along when the jobs are scheduled, which hands the record over. The run without spheres
// schedules nothing and deletes its record itself.
void ReleaseCullingGroupJobRecord(void* userData)
{
    delete static_cast<CullingGroupJobRecord*>(userData);
}
} // namespace

// --- the group ---------------------------------------------------------------------------------------------

CullingGroup::CullingGroup(ScriptingObjectPtr owner)
{
    // Without an owner the handle stays 0, GetScriptObject answers null, and no events are sent
    // for the group.
    if (owner != nullptr)
        m_OwnerHandle = Scripting::GCHandleNewWeak(owner);
    GetCullingGroupManager().Add(*this);
}

CullingGroup::~CullingGroup()
{
    // An index of -1 means the manager has already detached this group. The pointer getter is used
    // so that destroying a group does not create a manager.
    if (m_ManagerIndex >= 0)
        if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
            manager->Remove(*this);
    if (m_OwnerHandle != 0)
        Scripting::GCHandleFree(m_OwnerHandle);
    if (m_SpheresHandle != 0)
        Scripting::GCHandleFree(m_SpheresHandle);
}

void CullingGroup::SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t count,
                                      ScriptingObjectPtr keepAlive)
{
    if (spheres == nullptr || count < 0)
        count = 0;
    const uint32_t oldHandle = m_SpheresHandle;
    // The new handle is taken before the old one is freed, so passing the same array again never
    // leaves it unheld in between.
    m_SpheresHandle = keepAlive != nullptr ? Scripting::GCHandleNew(keepAlive) : 0;
    if (oldHandle != 0)
        Scripting::GCHandleFree(oldHandle);
    m_Spheres = count > 0 ? spheres : nullptr;
    m_SphereCapacity = count;
    // The count may later shrink and grow again, but only up to this capacity, which is also the
    // length of both state arrays.
    m_SphereCount = count;
    m_States.resize_initialized(static_cast<size_t>(count), 0);
    m_PreviousStates.resize_initialized(static_cast<size_t>(count), 0);
    // Both arrays restart at 0, so the next report contains just the spheres that are visible or
    // outside band 0.
    std::fill(m_States.begin(), m_States.end(), uint8_t(0));
    std::fill(m_PreviousStates.begin(), m_PreviousStates.end(), uint8_t(0));
}

void CullingGroup::SetBoundingSphereCount(int32_t count)
{
    // The upper clamp keeps every index below the count valid in the sphere array and in both
    // state arrays.
    m_SphereCount = std::clamp(count, 0, m_SphereCapacity);
}

void CullingGroup::SetDistanceBands(const float* distances, int32_t count)
{
    if (distances == nullptr || count < 0)
        count = 0;
    // A sphere beyond all limits gets a band equal to the limit count, so 127 limits give at most
    // 127, the largest value seven bits hold.
    count = std::min(count, kCullingGroupMaxBands);
    m_BandLimits.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Clamped before squaring, since -3 would otherwise turn into a limit of 9.
        const float d = std::max(distances[i], 0.0f);
        m_BandLimits[static_cast<size_t>(i)] = d * d;
    }
}

uint8_t CullingGroup::GetState(int32_t index) const
{
    if (index < 0 || index >= m_SphereCount)
        return 0;
    return m_States[static_cast<size_t>(index)];
}

ScriptingObjectPtr CullingGroup::GetScriptObject() const
{
    return m_OwnerHandle != 0 ? Scripting::GCHandleGetTarget(m_OwnerHandle) : nullptr;
}

// --- the manager -------------------------------------------------------------------------------------------

CullingGroupManager::~CullingGroupManager()
{
    // Must come before the queued groups are deleted: with an index of -1 their destructors skip
    // Remove and do not call back into the manager being destroyed.
    for (CullingGroup* group : m_Groups)
        group->m_ManagerIndex = -1;
    m_Groups.clear();
    // The queue's groups are no longer reachable from anywhere else.
    std::vector<CullingGroup*> queued;
    {
        std::lock_guard<std::mutex> lock(s_QueueMutex);
        queued.swap(s_DisposalQueue);
    }
    for (CullingGroup* group : queued)
        delete group;
}

void CullingGroupManager::Add(CullingGroup& group)
{
    group.m_ManagerIndex = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

// Constant-time removal that does not keep order: taking A out of A, B, C leaves C, B. A group
// that is not at its recorded index is ignored.
void CullingGroupManager::Remove(CullingGroup& group)
{
    const int32_t index = group.m_ManagerIndex;
    if (index < 0 || index >= GetCount() || m_Groups[static_cast<size_t>(index)] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[static_cast<size_t>(index)] = last;
    last->m_ManagerIndex = index;
    m_Groups.pop_back();
    // Comes after the write to last, because when the group is itself the last one both names mean
    // the same object and -1 has to win.
    group.m_ManagerIndex = -1;
    ++m_RemovalCount;
}

bool CullingGroupManager::Contains(const CullingGroup* group) const
{
    for (const CullingGroup* g : m_Groups)
        if (g == group)
            return true;
    return false;
}

CullingGroupManager* GetCullingGroupManagerPtr()
{
    return s_Manager.GetIfExists();
}

CullingGroupManager& GetCullingGroupManager()
{
    return *s_Manager.Get();
}

// --- culling -----------------------------------------------------------------------------------------------

int32_t GetCullingGroupMode(const CullingGroup& group)
{
    return group.GetDistanceBandCount() > 0 ? kCullingGroupModeVisibilityAndDistance
                                            : kCullingGroupModeVisibility;
}

// The transform is looked up by instance ID on each call, so a destroyed one falls back to the
// stored point instead of leaving a dangling pointer.
Vector3f GetCullingGroupReferencePoint(const CullingGroup& group)
{
    if (group.GetReferenceTransform() != 0)
        if (Transform* transform =
                dynamic_instanceID_cast<Transform>(Object::IDToPointer(group.GetReferenceTransform())))
            return transform->GetPosition();
    return group.GetStoredReferencePoint();
}

void CullCullingGroups(CullingGroupManager* manager, const CullingParameters& parameters,
                       int32_t cameraInstanceID, bool useOcclusion, const JobFence& dependency)
{
    (void)useOcclusion; // no occlusion-culling module: the planes answer
    if (manager == nullptr || manager->GetCount() == 0)
        return;

    auto* record = new CullingGroupJobRecord();
    int32_t total = 0;
    // Entry g describes the manager's group g. The dealing loop below relies on that match, which
    // holds because nothing here calls scripts before the wait.
    record->entries.resize_initialized(static_cast<size_t>(manager->GetCount()));
    for (int32_t g = 0; g < manager->GetCount(); ++g)
    {
        const CullingGroup& group = *manager->Get(g);
        CullingGroupJobEntry& entry = record->entries[static_cast<size_t>(g)];
        entry.spheres = group.m_Spheres;
        entry.states = group.m_SphereCount > 0 ? const_cast<uint8_t*>(group.m_States.data()) : nullptr;
        int32_t mode = GetCullingGroupMode(group);
        // Visibility belongs to the target camera alone, so for other cameras mode 3 becomes 2 and
        // mode 1 becomes 0. Distance bands are still refreshed by every camera's culling.
        if (group.GetTargetCamera() != cameraInstanceID)
            mode &= ~kCullingGroupModeVisibility;
        entry.mode = mode;
        if ((mode & kCullingGroupModeDistance) != 0)
        {
            entry.referencePoint = GetCullingGroupReferencePoint(group);
            entry.bandLimits = group.GetSquaredBandLimits();
            entry.bandCount = group.GetDistanceBandCount();
            entry.cullBeyondLastBand = !group.GetKeepBeyondLastBand();
        }
        total += entry.spheres != nullptr ? group.m_SphereCount : 0;
    }
    // A total of 0 means each group's sphere count is 0, so there are no changes to report either.
    if (total == 0)
    {
        delete record;
        return;
    }
    {
        constexpr int32_t kPlaneCapacity =
            static_cast<int32_t>(sizeof(parameters.planes) / sizeof(parameters.planes[0]));
        const int32_t planeCount = std::clamp(parameters.planeCount, 0, kPlaneCapacity);
        record->paddedPlaneCount = PrepareSoAPlanes(parameters.planes, planeCount, record->planes);

        // Deal the spheres out over the jobs in pieces of at most one block; the last job takes the rest.
        const int32_t jobCount = CalculateJobCount(total, kMinimumSpheresPerJob);
        // Rounded down, with the remainder left to the last job; at least 1, so that each job has
        // room for a sphere. For 1000 spheres and 3 jobs the block is 333 and the last job gets
        // 334.
        const int32_t block = std::max(total / jobCount, 1);
        int32_t job = 0, room = block;
        for (int32_t g = 0; g < static_cast<int32_t>(record->entries.size()); ++g)
        {
            const CullingGroupJobEntry& entry = record->entries[static_cast<size_t>(g)];
            int32_t left = entry.spheres != nullptr ? manager->Get(g)->m_SphereCount : 0;
            int32_t start = 0;
            while (left > 0)
            {
                const bool lastJob = job == jobCount - 1;
                // A piece ends where the group or the job's room ends. With two groups of 500 and
                // a block of 333, job 0 takes 333 of the first group, job 1 takes its other 167
                // plus 166 of the second, and job 2 takes the remaining 334.
                const int32_t piece = lastJob ? left : std::min(left, room);
                record->items[job].push_back(CullingGroupJobItem{g, start, piece});
                start += piece;
                left -= piece;
                room -= piece;
                if (room <= 0 && !lastJob)
                {
                    ++job;
                    room = block;
                }
            }
        }
        JobFence fence;
        ScheduleJobForEachDepends(fence, &CullingGroupJob, record, jobCount, dependency,
                                  &ReleaseCullingGroupJobRecord);
        // The states are complete only after this wait. The record belongs to the scheduled jobs
        // by now and must not be used below.
        WaitForFence(fence);
    }

    // The events, on this thread, of the groups that target this camera. A script callback may dispose
    // groups (this one or others), so the list is taken first and each group checked before its report.
    dynamic_array<CullingGroup*> targeted(kMemTempAlloc);
    for (int32_t g = 0; g < manager->GetCount(); ++g)
        if (manager->Get(g)->GetTargetCamera() == cameraInstanceID)
            targeted.push_back(manager->Get(g));
    // While the count is unchanged no group has left, and the linear Contains search is skipped.
    // Once it differs, each pointer is looked up before it is dereferenced.
    const uint32_t removals = manager->GetRemovalCount();
    for (CullingGroup* group : targeted)
        if (manager->GetRemovalCount() == removals || manager->Contains(group))
            ReportCullingGroupChanges(*group);
}

// Pass 0 takes changed spheres that are visible now, pass 1 the changes still left. A sphere going
// from 0x00 to 0x81 is reported in pass 0, one going from 0x81 to 0x01 in pass 1.
int32_t ReportCullingGroupChanges(CullingGroup& group)
{
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    int32_t delivered = 0;
    const uint32_t removals = manager != nullptr ? manager->GetRemovalCount() : 0;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        // The first report is made on a live group; a script callback of it may have disposed the group.
        if (pass == 1 && manager != nullptr && manager->GetRemovalCount() != removals &&
            !manager->Contains(&group))
            break;
        events.clear();
        // Read again in each pass, since the callback of the first may have changed the spheres or
        // their count.
        const int32_t count = group.m_SphereCount;
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t now = group.m_States[static_cast<size_t>(i)];
            const uint8_t before = group.m_PreviousStates[static_cast<size_t>(i)];
            if (now == before || (pass == 0 && (now & kCullingGroupVisibleBit) == 0))
                continue;
            events.push_back(CullingGroupEvent{i, before, now, {0, 0}});
            // Stored before the script call, so pass 1 does not repeat what pass 0 collected.
            group.m_PreviousStates[static_cast<size_t>(i)] = now;
        }
        delivered += static_cast<int32_t>(events.size());
        // Called in both passes even when the list is empty; the script side then receives a count
        // of 0.
        SendCullingGroupEvents(group, events.data(), static_cast<int32_t>(events.size()));
    }
    return delivered;
}

void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    // Tested first, before the scripting classes are looked up.
    if (!IsScriptingRuntimeStarted())
        return;
    const ScriptingMethodPair& method = GetCommonScriptingClasses().cullingGroupSendEvents;
    if (!method.IsValid())
        return;
    ScriptingObjectPtr owner = group.GetScriptObject();
    if (owner == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(owner);
    // The script side gets a raw address into the caller's temporary array, which the next pass
    // clears, so it is valid only during this call.
    invocation.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.AddInt(count);
    invocation.InvokeIgnoringException();
}

// --- disposal from the finalizer ---------------------------------------------------------------------------

void QueueCullingGroupDisposal(CullingGroup* group)
{
    if (group == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_QueueMutex);
    s_DisposalQueue.push_back(group);
}

int32_t DestroyQueuedCullingGroups()
{
    std::vector<CullingGroup*> queued;
    {
        std::lock_guard<std::mutex> lock(s_QueueMutex);
        if (s_DisposalQueue.empty())
            return 0;
        // Swapped out under the lock and deleted after it is released, so a finalizer thread
        // queueing more groups does not wait for the destructors. Those groups go to the next
        // drain.
        queued.swap(s_DisposalQueue);
    }
    for (CullingGroup* group : queued)
        delete group;
    return static_cast<int32_t>(queued.size());
}

// A snapshot: another thread may queue more groups as soon as the lock is released.
int32_t GetQueuedCullingGroupDisposalCount()
{
    std::lock_guard<std::mutex> lock(s_QueueMutex);
    return static_cast<int32_t>(s_DisposalQueue.size());
}

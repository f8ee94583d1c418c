// The particle frame: the manager's two hooks and the completion of the jobs, and the three stages of
// one system's update (main-thread preparation, the simulation job, main-thread finish).
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/camera/QualitySettings.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/particles/ParticleCollisionEvents.h"
#include "engine/particles/ParticleLanes.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/rendering/ParticleSystemRenderer.h"
#include "engine/physics/IPhysics.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
// Job lists up to this many entries live on the stack.
constexpr size_t kStackJobEntries = 124;
// Lists up to this many entries are scheduled largest system first.
constexpr size_t kSortedJobEntries = 64;
// The longest step of the simulation, in speed-scaled seconds.
constexpr float kMaxStep = 0.03f;

// The spawn code starts and ends its batches on multiples of four, which this gives: 5 becomes 8,
// while 8 stays 8.
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// The job gets nothing but the system's address, so the budget and the delta time must already be
// stored in the system when it is scheduled; BeginUpdateAll writes both first.
void SimulateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    system.UpdateSimulate(false, false, system.collisionBudget, system.jobDeltaTime);
}

// A list that lives on the stack up to kStackJobEntries entries, else in job-temporary memory: the
// frame's lists allocate nothing for up to that many systems.
template <class T> class FrameList
{
public:
    // Adds to the stack array until it is full. Item 125 copies the 124 earlier ones to the heap,
    // and from then on the heap list is the one in use. A pointer taken from Items() before an Add
    // may therefore point at the abandoned array or at moved memory.
    void Add(const T& item)
    {
        if (m_Heap.empty() && m_Count < kStackJobEntries)
        {
            m_Stack[m_Count++] = item;
            return;
        }
        if (m_Heap.empty())
            m_Heap.assign(m_Stack.begin(), m_Stack.begin() + m_Count);
        m_Heap.push_back(item);
        ++m_Count;
    }
    T* Items() { return m_Heap.empty() ? m_Stack.data() : m_Heap.data(); }
    size_t Count() const { return m_Count; }

private:
    std::array<T, kStackJobEntries> m_Stack;
    dynamic_array<T> m_Heap{kMemTempJobAlloc};
    size_t m_Count = 0;
};

// The simulation jobs of one group.
class JobList
{
public:
    void Add(ParticleSystem* system) { m_Items.Add(JobArrayItem{&SimulateJob, system}); }
    JobArrayItem* Items() { return m_Items.Items(); }
    int32_t Count() const { return int32_t(m_Items.Count()); }
    // Largest particle count first; a longer list keeps list order.
    void SortBySize()
    {
        if (m_Items.Count() > kSortedJobEntries)
            return;
        // The counts are read from the live stores, so sorting has to happen before the jobs are
        // scheduled; a running job would change them in the middle of the sort.
        const auto count = [](const JobArrayItem& item)
        { return static_cast<ParticleSystem*>(item.data)->GetParticleCount(); };
        std::sort(Items(), Items() + m_Items.Count(),
                  [&](const JobArrayItem& a, const JobArrayItem& b) { return count(a) > count(b); });
    }

private:
    FrameList<JobArrayItem> m_Items;
};

void SendScaleChanged(GameObject& gameObject)
{
    MessageData data = MessageData::Int(int32_t(kChangedScale));
    gameObject.SendMessage(kOnTransformChanged, data);
}
} // namespace

// Sets the number of collision rays each system may use this frame. World collision at medium
// quality or a higher value shares the total: first an equal part capped by the particle count,
// then the remainder in list order. With a total of 100 and systems of 10, 50 and 200 particles,
// the equal part is 33, the first pass gives 10, 33 and 33, and the remaining 24 go as 0, 17 and
// 7, ending at 10, 50 and 40.
void ShareParticleRaycastBudget(const dynamic_array<ParticleSystem*>& systems, int32_t total)
{
    FrameList<ParticleSystem*> sharing;
    for (ParticleSystem* system : systems)
    {
        const CollisionModule& collision = system->GetModules().collisionModule;
        const int32_t quality = collision.quality;
        // The skip counters restart only when the quality changed. With a period of 4 the
        // countdown reads 4, 3, 2, 1 and 0 over five frames, so the system casts on the fifth and
        // then on every fifth frame after it. A period of 0 takes part in every frame.
        if (quality != system->collisionQualitySeen)
        {
            const uint8_t period = quality == kCollisionQualityLow ? 4 : 0;
            system->collisionSkipPeriod = period;
            system->collisionSkipCountdown = period;
            system->collisionQualitySeen = quality;
        }
        // The budget is cleared before the test, so a system that sits this frame out cannot spend
        // what it was given in an earlier one.
        system->collisionBudget = 0;
        GameObject* gameObject = system->GetGameObjectPtr();
        const bool takesPart = collision.enabled && collision.type == kCollisionWorld &&
                               system->collisionSkipCountdown == 0 && gameObject != nullptr &&
                               gameObject->IsActiveInHierarchy();
        if (takesPart)
        {
            // Qualities below medium are outside the shared total: such a system gets one unit per
            // particle, limited to the int32_t range, and takes nothing from the others.
            if (quality < kCollisionQualityMedium)
                system->collisionBudget = int32_t(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            else
                sharing.Add(system);
        }
        // The countdown moves on for systems that do not take part as well, so a disabled module
        // or another collision type does not hold up the cycle.
        system->collisionSkipCountdown = system->collisionSkipCountdown > 0
                                             ? uint8_t(system->collisionSkipCountdown - 1)
                                             : system->collisionSkipPeriod;
    }
    const size_t sharedCount = sharing.Count();
    if (sharedCount == 0)
        return;
    ParticleSystem* const* shared = sharing.Items();
    // A negative total counts as 0. The arithmetic is 64-bit because particle counts are size_t,
    // and the narrowing casts further down are covered by the budgets never exceeding the total.
    int64_t left = std::max(total, int32_t(0));
    const int64_t each = left / int64_t(sharedCount);
    for (size_t i = 0; i < sharedCount; ++i)
    {
        const int64_t count = int64_t(shared[i]->GetParticleCount());
        const int64_t budget = std::min(each, count);
        shared[i]->collisionBudget = int32_t(budget);
        left = std::max<int64_t>(left - budget, 0);
    }
    for (size_t i = 0; i < sharedCount; ++i)
    {
        const int64_t count = int64_t(shared[i]->GetParticleCount());
        // What small systems left unused goes to the earliest systems in the list that still have
        // particles without a ray; a system is never given more than its particle count.
        const int64_t extra = std::min(count - int64_t(shared[i]->collisionBudget), left);
        shared[i]->collisionBudget += int32_t(extra);
        left -= extra;
    }
}

// Starts the particle frame: earlier jobs are finished, active systems prepared, budgets shared,
// and one simulation job per system scheduled. The order matters, since preparation and budgeting
// read and write stores and run states that the jobs own once they are scheduled.
void ParticleSystem::BeginUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    const float dt = ParticleSystemManager::GetFrameTime().deltaTime;
    // A frame without time prepares and schedules nothing, and the particles stay as they are.
    if (dt == 0.0f)
        return;
    // Jobs of a frame whose end hook did not run are completed and finished first, and the geometry jobs
    // the render thread may still run over the stores are waited for.
    SyncJobs(true);

    dynamic_array<ParticleSystem*>& systems = manager->systems;
    // The index moves on only for a system that stays. Leaving changes the list in place, so
    // advancing there would pass over the system that took the slot.
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        GameObject* gameObject = system.GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            system.UpdatePrepare(false, dt);
            ++i;
        }
        else
            manager->Leave(system); // the system moved into slot i is examined next
    }
    // From here on SyncJobs has to run the finish stage, because the loop above took resources in
    // UpdatePrepare that UpdateFinish releases. It is set whether or not a system was left in the
    // list.
    manager->jobsInFlight = true;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Shared after inactive systems have left, and before scheduling, while the particle counts
    // are stable. Without quality settings the shared total is 0, which still leaves the qualities
    // below medium their full budget.
    ShareParticleRaycastBudget(systems, quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);

    JobList collisionJobs;
    JobList jobs;
    for (ParticleSystem* system : systems)
    {
        system->jobDeltaTime = dt;
        // Systems with collision or trigger go into a group of their own, which is waited for
        // below; the rest may run on until the next SyncJobs.
        const ParticleSystemModules& m = system->m_Modules;
        (m.collisionModule.enabled || m.triggerModule.enabled ? collisionJobs : jobs).Add(system);
    }
    collisionJobs.SortBySize();
    jobs.SortBySize();
    ScheduleJobArray(manager->collisionJobFence, collisionJobs.Items(), collisionJobs.Count(), JobFence(),
                     kJobScheduleImmediate);
    ScheduleJobArray(manager->jobFence, jobs.Items(), jobs.Count(), JobFence(), kJobScheduleQueued);
    // Systems with collision or trigger are complete when the hook returns; the others run on.
    WaitForFence(manager->collisionJobFence);
    manager->collisionJobFence.Clear();
}

// Brings the main thread back to a state in which stores and run states may be touched. Once the
// jobs are finished another call finds jobsInFlight false and skips that half, so it can be called
// freely. The render fence is handled separately and only on request.
void ParticleSystem::SyncJobs(bool waitForRender)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    if (manager->jobsInFlight)
    {
        WaitForFence(manager->collisionJobFence);
        manager->collisionJobFence.Clear();
        WaitForFence(manager->jobFence);
        manager->jobFence.Clear();
        // Cleared before the finish loop, because finishing sends messages: a receiver that ends
        // up in SyncJobs again must not start a second finish loop inside this one.
        manager->jobsInFlight = false;
        // Once jobs ran, every prepared system is finished, whatever the delta time is now: the finish
        // releases what the preparation took. Notifications wait until the loop is done, so no receiver
        // changes the list under it.
        manager->finishing = true;
        // The size is read again in each round, and UpdateFinish returns at once for a system that
        // was not prepared, for example one that joined the list after scheduling.
        for (size_t i = 0; i < manager->systems.size(); ++i)
            manager->systems[i]->UpdateFinish();
        manager->finishing = false;
        dynamic_array<int32_t> pending(kMemTempAlloc);
        // The list is swapped out before anything is sent, so a receiver that causes another entry
        // does not change the list being walked. Entries are instance IDs rather than pointers: a
        // receiver may destroy a system further down, and its lookup is then tested for null.
        pending.swap(manager->pendingScaleChanges);
        for (int32_t instanceID : pending)
            if (auto* system = dynamic_instanceID_cast<ParticleSystem>(Object::IDToPointer(instanceID)))
                if (GameObject* gameObject = system->GetGameObjectPtr())
                    SendScaleChanged(*gameObject);
    }
    // A geometry job the render thread has not run yet still reads (and sorts) the stores.
    if (waitForRender && manager->renderFence != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().WaitOnCPUFence(manager->renderFence);
        // Zero means that nothing is pending. The fence is dropped even without a graphics device,
        // so later calls do not try it again.
        manager->renderFence = 0;
    }
}

// Closes the frame: waits for the remaining jobs, then takes out systems that are stopping and
// have no particles left. A stopping system with live particles stays until the last one has died,
// and an empty one that is not stopping stays to emit later.
void ParticleSystem::EndUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    SyncJobs(true);
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        if (system.m_Store->array_size() == 0 && system.m_RunState.isStopping)
        {
            system.m_RunState.isPlaying = false;
            manager->Leave(system);
        }
        else
            ++i;
    }
}

// The main-thread stage. It gathers what the job needs from transforms, physics, the renderer and
// other objects into the run state, so that UpdateSimulate can work from there. Whatever is taken
// here is given back by UpdateFinish.
void ParticleSystem::UpdatePrepare(bool fixedTimeStep, float dt)
{
    ParticleSystemRunState& rs = m_RunState;
    RefreshRendererMode();
    // Must be read before UpdateEmitterMatrix replaces the matrix. The difference between the old
    // and the new position gives the emitter's velocity in UpdateSimulate; read afterwards, it
    // would be zero.
    const Vector3f previous = rs.localToWorld.GetPosition();
    rs.previousEmitterPosition[0] = previous.x;
    rs.previousEmitterPosition[1] = previous.y;
    rs.previousEmitterPosition[2] = previous.z;
    UpdateEmitterMatrix();
    IPhysics* physics = GetPhysicsModule();
    Vector3f physicsGravity(0.0f, 0.0f, 0.0f);
    if (physics != nullptr)
        physicsGravity = physics->GetGravity();
    // Computed after the matrix update, as it uses worldToLocal. Without a physics module a null
    // pointer is passed, which differs from passing a gravity of zero.
    rs.gravity = m_Modules.initialModule.GetGravity(m_Modules.settings, rs.worldToLocal,
                                                    physics != nullptr ? &physicsGravity : nullptr);
    // Kept for the job, which hands it to StopAt when a system that does not loop reaches its end.
    rs.frameGameTime = ParticleSystemManager::GetFrameTime().gameTime;
    int32_t capacity = 0;
    if (m_Modules.subModule.enabled)
    {
        const int32_t entries = PrepareSubEmitters();
        // One accumulator for each birth sub-emitter. The count is set here, ahead of the job
        // whose EmitBirth calls emit for them.
        if (!rs.birthSubEmitters.empty())
            m_Store->SetSubEmitterAccumulatorCount(int32_t(rs.birthSubEmitters.size()));
        if (entries > 0)
            capacity = EstimateEmitRequests(fixedTimeStep, entries, dt);
    }
    // Sized up front from the estimate, also when the capacity is 0, since the requests are filled
    // during simulation.
    rs.emitRequests.Allocate(size_t(capacity));
    if (m_Modules.shapeModule.enabled)
        m_Modules.shapeModule.Prepare(this, rs.worldToLocal);
    if (m_Modules.externalForcesModule.enabled)
        ExternalForcesModule::Prepare(rs);
    if (m_Modules.collisionModule.enabled)
        m_Modules.collisionModule.BuildPlanes(m_Modules.settings, rs);
    if (m_Modules.triggerModule.enabled)
        m_Modules.triggerModule.GatherColliders(rs);
    // Tells UpdateFinish that there is something to release. Set last, when the preparation is
    // complete.
    rs.prepared = true;
}

// Simulates one frame of one system, as a job or directly through UpdateImmediate. It derives the
// emitter velocity, splits the frame into steps, emits by distance once for the whole frame, lets
// AdvanceTime do the steps, and computes the bounds last. With procedural set, the steps only
// collect emission records, and the particles are built from them in one go at the end.
void ParticleSystem::UpdateSimulate(bool fixedTimeStep, bool procedural, int32_t budget, float dt)
{
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemSettings& settings = m_Modules.settings;
    rs.collisionBudget = budget;
    const Vector3f position = rs.localToWorld.GetPosition();
    if (rs.firstUpdate)
    {
        // There is no earlier position in the first update. Using the current one makes the
        // velocity zero instead of a jump from wherever the run state pointed before.
        rs.previousEmitterPosition[0] = position.x;
        rs.previousEmitterPosition[1] = position.y;
        rs.previousEmitterPosition[2] = position.z;
        // The delay is drawn once per start, from the system's seed, so the same seed gives the
        // same delay. It is left alone when it was already taken or when the system has a cull
        // time.
        if (rs.cullTime == 0.0 && !m_StartDelayTaken)
            rs.startDelayRemaining = EvaluateMinMaxCurve(m_Modules.settings.startDelay, 0.0f,
                                                         ParticleRandom01(settings.randomSeed, 0));
        m_StartDelayTaken = false;
        rs.firstUpdate = false;
    }
    // With almost no time passed the division would blow up, so the velocity of the last update is
    // kept; the same holds while the system is not playing.
    if (dt > 1e-4f && rs.isPlaying)
    {
        const float p[3] = {position.x, position.y, position.z};
        // World units per second: an emitter that moved 2 units in 0.02 s has a velocity of 100.
        // Particles simulated in the emitter's own space move along with it and get zero.
        for (int a = 0; a < 3; ++a)
            rs.emitterVelocity[a] =
                settings.moveWithTransform ? 0.0f : (p[a] - rs.previousEmitterPosition[a]) / dt;
    }
    m_Store->collisionEvents.resize_uninitialized(0);
    ConfigureStore(rs.rendererMesh);
    if (m_Modules.collisionModule.enabled)
        m_Modules.collisionModule.PlanesToSimulationSpace(settings, rs);

    // Speed scales the time of the frame, not the velocities: at speed 2 a frame of 0.016 s
    // simulates 0.032 s.
    const float c = std::max(settings.speed, 0.0f) * dt;
    float step;
    if (fixedTimeStep)
        step = ParticleSystemManager::GetFrameTime().fixedDeltaTime;
    else
        step = c <= kMaxStep ? c : c / std::ceil(c / kMaxStep);
    // Written as a negated comparison so that NaN returns too. A speed of 0 also ends here,
    // leaving particles, time and bounds unchanged.
    if (!(step >= 1e-5f))
        return;

    if (rs.isPlaying)
    {
        // Time is added to what earlier frames left over. With a fixed step of 0.02 and c = 0.03,
        // one step runs and 0.01 is carried on.
        rs.accumulatedTime += c;
        const EmissionModule& emission = m_Modules.emissionModule;
        // Emission by distance depends on the way covered in the whole frame, so it happens here
        // once; the loop in AdvanceTime leaves this type out.
        if (emission.m_Type == kEmissionRateOverDistance && !rs.isStopping && emission.enabled)
        {
            const float d = settings.lengthInSec;
            float t1 = rs.time + rs.accumulatedTime;
            // The end of the window is kept inside the duration. With a length of 5, a time of
            // 4.98 and 0.05 accumulated, a looping system gets 0.03 and any other gets 5.
            t1 = settings.looping ? std::fmod(t1, d) : std::min(t1, d);
            const EmissionResult batch = m_Modules.emissionModule.ComputeEmission(
                rs.emissionAccumulator, rs.time, t1, c, rs.emitterVelocity, d);
            SpawnParticles(batch.spreadCount, batch.count, t1, c, 0.0f);
        }
    }
    AdvanceTime(step, procedural);
    if (procedural)
        RebuildFromProceduralRecords();
    // After all changes to the store, because the box is taken from the particle positions unless
    // the system may be culled.
    UpdateBounds();
}

// Works off the accumulated time in steps. Each step moves the clock, then the existing particles,
// then emits. Emitting last keeps new particles out of the step they are born in; StartBatch
// advances each of them by its own share of it.
void ParticleSystem::AdvanceTime(float step, bool procedural)
{
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemSettings& settings = m_Modules.settings;
    const float d = settings.lengthInSec;
    const float tStart = rs.time;
    // A start delay uses up time before the first step. A delay of 0.5 with 0.03 accumulated
    // becomes 0.47 and no step runs; a delay of 0.01 is used up and leaves 0.02 to simulate.
    if (tStart == 0.0f && rs.startDelayRemaining > 0.0f)
    {
        const float delay = rs.startDelayRemaining;
        rs.startDelayRemaining = std::max(delay - rs.accumulatedTime, 0.0f);
        rs.accumulatedTime = std::max(rs.accumulatedTime - delay, 0.0f);
    }
    while (rs.accumulatedTime >= step)
    {
        // A large backlog is worked off in coarser steps. With 12 s waiting and a step of 0.03,
        // steps of 1 s run until 10 s are left, steps of 0.2 s until 5 s are left, and normal
        // steps after that. These coarse steps are limited to the duration, so a single
        // subtraction is enough to wrap the clock below.
        float g = step;
        if (rs.accumulatedTime > 10.0f)
            g = std::min(std::max(step, 1.0f), d);
        else if (rs.accumulatedTime > 5.0f)
            g = std::min(std::max(step, 0.2f), d);
        // A backlog so large that a step does not reduce it in float precision could never be worked off:
        // it is dropped.
        if (!(rs.accumulatedTime - g < rs.accumulatedTime))
        {
            rs.accumulatedTime = 0.0f;
            break;
        }
        const float t0 = rs.time;
        rs.time += g;
        // Requests already waiting from earlier steps get older by this step; those made later in
        // it are not aged here.
        rs.emitRequests.Age(g);
        if (!settings.looping)
            rs.time = std::min(rs.time, d);
        else if (rs.time > d)
        {
            // Time past the end carries into the next loop: 4.99 plus 0.03 with a length of 5
            // gives 0.02. A time of exactly the length is not wrapped.
            rs.time -= d;
            ++rs.loopCount;
        }
        const float t1 = rs.time;
        if (t1 >= d && !settings.looping && !rs.isStopping)
            StopAt(rs.frameGameTime);

        // A closed-form window keeps its emissions as records and ages them instead of stepping.
        if (procedural)
        {
            for (ProceduralEmissionRecord& record : rs.proceduralRecords)
                record.age += g;
        }
        else
            StepParticles(0, g);

        EmissionModule& emission = m_Modules.emissionModule;
        if (emission.m_Type != kEmissionRateOverDistance && !rs.isStopping && emission.enabled)
        {
            const float r = tStart == 0.0f ? g - rs.startDelayRemaining : g;
            if (r > 0.0f)
            {
                // The window is passed as both ends and a length, because after a wrap t1 is
                // smaller than t0. The call updates the accumulator, whose fraction and interval
                // place the new particles within the step.
                const EmissionResult batch =
                    emission.ComputeEmission(rs.emissionAccumulator, t0, t1, r, rs.emitterVelocity, d);
                if (procedural)
                {
                    if (batch.count > 0)
                        AddProceduralRecord(batch.spreadCount, batch.count, t1, r);
                }
                else
                    SpawnParticles(batch.spreadCount, batch.count, t1, r,
                                   std::max(rs.accumulatedTime / g - 1.0f, 0.0f));
            }
        }
        rs.accumulatedTime -= g;
        // Between steps the box is refreshed only while external forces are enabled;
        // UpdateSimulate refreshes it once after the loop for all systems.
        if (rs.accumulatedTime >= step && !procedural && m_Modules.externalForcesModule.enabled)
            UpdateBounds();
    }
}

void ParticleSystem::SpawnParticles(int32_t spreadCount, int32_t count, float time, float dt,
                                    float backlogSteps)
{
    const ParticleSystemRunState& rs = m_RunState;
    SpawnPlacement placement;
    // Particles simulated in the emitter's space are placed without a transform, others directly
    // in the world.
    placement.emitter =
        m_Modules.settings.moveWithTransform ? Matrix4x4f(Matrix4x4f::kIdentity) : rs.localToWorld;
    // Copied after ComputeEmission has run, so it holds the spacing that belongs to this batch.
    placement.accumulator = rs.emissionAccumulator;
    std::copy(rs.emitterVelocity, rs.emitterVelocity + 3, placement.velocity);
    const size_t old = m_Store->array_size();
    size_t first = old;
    const size_t n = StartBatch(placement, spreadCount, count, time, dt, backlogSteps, first);
    CloseBatchGap(old, first, n);
}

// Adds a batch behind the live particles, starting at the next multiple of four, and returns how
// many survive. Between the old end and the first new particle an unused gap may remain, which the
// caller has to close with CloseBatchGap. When nothing is spawned, first equals the old size and
// the result is 0.
size_t ParticleSystem::StartBatch(const SpawnPlacement& placement, int32_t spreadCount, int32_t count, float time,
                                  float dt, float backlogSteps, size_t& first)
{
    ParticleStore& store = *m_Store;
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemModules& m = m_Modules;
    const size_t old = store.array_size();
    first = old;
    if (count <= 0)
        return 0;
    // A cap lowered below the live count leaves no room rather than a negative one.
    const int64_t room = std::max<int64_t>(int64_t(m.initialModule.maxNumParticles) - int64_t(old), 0);
    size_t n = size_t(std::min<int64_t>(count, room));
    if (n == 0)
        return 0;
    first = RoundUp4(old);
    // With 5 live particles and 3 new ones, first is 8 and end is 12: slots 5 to 7 are the gap, 8
    // to 10 the batch, and 11 is padding that the Resize at the end cuts off.
    const size_t end = RoundUp4(first + n);
    store.Reserve(RoundParticleCapacity(end));
    store.Resize(end);

    const Matrix4x4f& emitter = placement.emitter;
    const float* velocity = placement.velocity;
    m_Modules.initialModule.Start(m.settings, store, emitter, first, time);
    if (m.shapeModule.enabled)
    {
        const Vector3f scale(rs.emitterScale[0], rs.emitterScale[1], rs.emitterScale[2]);
        m_Modules.shapeModule.Start(scale, store, emitter, first, store.usesAxisOfRotation);
    }

    // Start speed, then the emitter velocity the particles inherit at birth.
    const float d = m.settings.lengthInSec;
    // Start curves are read at the position within the duration: 2.5 s of a length of 5 gives 0.5.
    const float tn = time / d;
    InheritVelocityModule& inherit = m_Modules.inheritVelocityModule;
    const bool inheritAtBirth =
        !m.settings.moveWithTransform && inherit.enabled && inherit.m_Mode == kInheritVelocityInitial;
    // A constant factor is applied once, here at birth. With a curve the birth velocity is only
    // stored, in channels that exist just when the store uses them.
    const bool inheritCurve = inherit.m_Curve.minMaxState == kMinMaxOneCurve ||
                              inherit.m_Curve.minMaxState == kMinMaxRandomBetweenCurves;
    for (size_t k = first; k < end; ++k)
    {
        const uint32_t seed = store.randomSeed[k];
        const float speed = EvaluateMinMaxCurve(m_Modules.initialModule.startSpeed, tn,
                                                ParticleRandom01(seed, kStartSpeedSalt));
        // Until now the velocity holds the direction set by the start and shape modules. Scaling
        // it therefore has to come after both, and before the inherited velocity is added, which
        // must not be multiplied by the start speed.
        store.velocityX[k] *= speed;
        store.velocityY[k] *= speed;
        store.velocityZ[k] *= speed;
        if (!inheritAtBirth)
            continue;
        if (inheritCurve)
        {
            if (store.usesEmitterVelocity)
            {
                store.emitterVelocityAtBirthX[k] = velocity[0];
                store.emitterVelocityAtBirthY[k] = velocity[1];
                store.emitterVelocityAtBirthZ[k] = velocity[2];
            }
            continue;
        }
        const float factor =
            EvaluateMinMaxCurve(inherit.m_Curve, tn, ParticleRandom01(seed, kInheritVelocitySalt));
        store.velocityX[k] += velocity[0] * factor;
        store.velocityY[k] += velocity[1] * factor;
        store.velocityZ[k] += velocity[2] * factor;
    }

    // Each particle is born within the step: rate particles spread across it, burst particles at its end.
    const EmissionAccumulator& accumulator = placement.accumulator;
    const bool rotationModulesOn = m.rotationModule.enabled || m.rotationBySpeedModule.enabled;
    for (size_t k = first; k < end; ++k)
    {
        const size_t i = k - first;
        // The share of the step a particle has already lived. With a fraction of 0.25 and an
        // interval of 0.4, the first three get 0.1, 0.5 and 0.9, which for a step of 0.03 s is
        // 0.003, 0.015 and 0.027 s. Indices from spreadCount on are burst particles and get 0.
        const float f = int64_t(i) < int64_t(spreadCount)
                            ? std::clamp((float(i) + accumulator.fraction) * accumulator.interval, 0.0f, 1.0f)
                            : 0.0f;
        const float l = f * dt;
        m_Modules.initialModule.Update(store, k, k + 1, rs.gravity, rotationModulesOn, l);
        // The emitter matrix is that of the frame's end, so a particle is set back by the way the
        // emitter has moved since its birth. At 10 units per second, with f = 0.5, two steps to
        // come and a step of 0.03, that is 2.5 x 0.03 x 10 = 0.75 units.
        const float back = (f + backlogSteps) * dt;
        store.positionX[k] -= back * velocity[0];
        store.positionY[k] -= back * velocity[1];
        store.positionZ[k] -= back * velocity[2];
        // Age is a percentage of the lifetime: 0.015 s of a 2 s lifetime adds 0.75.
        store.agePercent[k] += l * 100.0f * store.invStartLifetime[k];
        store.positionX[k] += (store.velocityX[k] + store.animatedVelocityX[k]) * l;
        store.positionY[k] += (store.velocityY[k] + store.animatedVelocityY[k]) * l;
        store.positionZ[k] += (store.velocityZ[k] + store.animatedVelocityZ[k]) * l;
        if (store.usesAngularVelocity)
        {
            store.rotationZ[k] += store.angularVelocityZ[k] * l;
            if (store.uses3DRotation)
            {
                store.rotationX[k] += store.angularVelocityX[k] * l;
                store.rotationY[k] += store.angularVelocityY[k] * l;
            }
        }
        if (m.subModule.enabled)
            m.subModule.EmitBirth(m.settings, rs, store, k, k + 1, l);
    }

    // Particles whose lifetime is shorter than their share of the step die at once; only the batch
    // itself is searched, not the padding after it.
    size_t live = first + n;
    for (size_t k = first; k < live;)
    {
        if (store.agePercent[k] > 100.0f)
        {
            // KillParticle receives the live count to update, and k stays put so that the slot is
            // examined again. The batch count n is lowered in step with it.
            KillParticle(m.settings, rs, store, k, live);
            --n;
        }
        else
            ++k;
    }
    store.Resize(first + n);
    return n;
}

// Fills the gap from the end of the batch, so few particles are copied. With old = 5, first = 8
// and n = 10, particles 15 to 17 move to 5 to 7 and the size becomes 15. If the batch is smaller
// than the gap, all of it moves. The order within a batch is not preserved.
void ParticleSystem::CloseBatchGap(size_t old, size_t first, size_t n)
{
    ParticleStore& store = *m_Store;
    if (first > old)
    {
        const size_t moved = std::min(n, first - old);
        for (size_t j = 0; j < moved; ++j)
            store.CopyParticle(old + j, first + n - moved + j);
    }
    store.Resize(old + n);
}

namespace
{
// Ages and moves particles [from, count) by dt; answers the first whose age passed 100 (count when none).
size_t IntegrateParticles(ParticleStore& store, size_t from, size_t count, float dt)
{
    // Ages are percentages, hence the factor 100; multiplying by the inverse lifetime avoids a
    // division per particle.
    const float ageScale = dt * 100.0f;
    float* age = store.agePercent.data();
    const float* inv = store.invStartLifetime.data();
    float* p[3] = {store.positionX.data(), store.positionY.data(), store.positionZ.data()};
    const float* v[3] = {store.velocityX.data(), store.velocityY.data(), store.velocityZ.data()};
    const float* a[3] = {store.animatedVelocityX.data(), store.animatedVelocityY.data(),
                         store.animatedVelocityZ.data()};
    size_t firstDead = count;
    size_t i = from;
    const ParticleLanes ageScale4 = SplatLanes(ageScale), dt4 = SplatLanes(dt), limit4 = SplatLanes(100.0f);
    for (; i + 4 <= count; i += 4)
    {
        const ParticleLanes age4 = LoadLanes(age + i) + ageScale4 * LoadLanes(inv + i);
        StoreLanes(age + i, age4);
        for (int k = 0; k < 3; ++k)
            StoreLanes(p[k] + i, LoadLanes(p[k] + i) + (LoadLanes(v[k] + i) + LoadLanes(a[k] + i)) * dt4);
        // In the groups of four the answer is the start of the group, so up to three particles
        // before the dead one may still be alive. The caller tests each age from there on. Later
        // particles are still integrated after the first hit.
        if (AnyLane(age4 > limit4) && firstDead == count) [[unlikely]]
            firstDead = i;
    }
    for (; i < count; ++i)
    {
        age[i] += ageScale * inv[i];
        for (int k = 0; k < 3; ++k)
            p[k][i] += (v[k][i] + a[k][i]) * dt;
        if (age[i] > 100.0f && firstDead == count)
            firstDead = i;
    }
    return firstDead;
}
} // namespace

// One step for the particles from index from on. The modules change velocities first, then the
// positions are integrated, the dead removed and rotations applied. Sub-emitters, collision and
// triggers come last and see the survivors at their new positions.
void ParticleSystem::StepParticles(size_t from, float dt)
{
    ParticleStore& store = *m_Store;
    const ParticleSystemModules& m = m_Modules;
    size_t count = store.array_size();
    const bool rotationModulesOn = m.rotationModule.enabled || m.rotationBySpeedModule.enabled;
    // Runs ahead of the other modules, which build on the velocities and angular velocities it
    // leaves.
    m_Modules.initialModule.Update(store, from, count, m_RunState.gravity, rotationModulesOn, dt);
    const float rotationDirection = m.initialModule.randomizeRotationDirection;
    if (m.rotationModule.enabled)
        m_Modules.rotationModule.Update(store, from, count, rotationDirection);
    if (m.velocityModule.enabled)
        m_Modules.velocityModule.Update(m.settings, m_RunState, store, from, count);
    if (m.inheritVelocityModule.enabled)
        m_Modules.inheritVelocityModule.Update(m.settings, m_RunState, store, from, count);
    if (m.forceModule.enabled)
        m_Modules.forceModule.Update(m.settings, m_RunState, store, from, count, dt);
    if (m.externalForcesModule.enabled)
        m.externalForcesModule.Update(m.settings, m_RunState, store, from, count, dt);
    if (m.clampVelocityModule.enabled)
        m_Modules.clampVelocityModule.Update(m.settings, m_RunState, store, from, count, dt);
    if (m.rotationBySpeedModule.enabled)
        m_Modules.rotationBySpeedModule.Update(store, from, count, rotationDirection);
    // The kill pass starts at the first particle that can have died.
    for (size_t i = IntegrateParticles(store, from, count, dt); i < count;)
    {
        // A killed particle's slot is tested again, since count shrinks and i does not advance.
        if (store.agePercent[i] > 100.0f)
            KillParticle(m.settings, m_RunState, store, i, count);
        else
            ++i;
    }
    // The store is cut before the passes below: collision and trigger receive no count of their
    // own and must not meet dead particles.
    store.Resize(count);
    if (store.usesAngularVelocity)
    {
        for (size_t i = from; i < count; ++i)
            store.rotationZ[i] += store.angularVelocityZ[i] * dt;
        if (store.uses3DRotation)
            for (size_t i = from; i < count; ++i)
            {
                store.rotationX[i] += store.angularVelocityX[i] * dt;
                store.rotationY[i] += store.angularVelocityY[i] * dt;
            }
    }
    if (m.subModule.enabled)
        m.subModule.EmitBirth(m.settings, m_RunState, store, from, count, dt);
    if (m.collisionModule.enabled)
        m_Modules.collisionModule.Update(m.settings, m_RunState, store, from, dt);
    if (m.triggerModule.enabled)
        m.triggerModule.Update(m.settings, m_RunState, store, from, dt);
}

namespace
{
// The box of the positions of particles [0, count), count > 0: min xyz, max xyz.
void PositionBounds(const ParticleStore& store, size_t count, float* b)
{
    const float* px = store.positionX.data();
    const float* py = store.positionY.data();
    const float* pz = store.positionZ.data();
    // Starting from the first particle rather than from zero keeps the origin out of the box; this
    // is why count must be above 0.
    b[0] = b[3] = px[0];
    b[1] = b[4] = py[0];
    b[2] = b[5] = pz[0];
    size_t i = 0;
    if (count >= 4)
    {
        // One named accumulator per axis and end, so that they stay in registers.
        ParticleLanes loX = LoadLanes(px), loY = LoadLanes(py), loZ = LoadLanes(pz);
        ParticleLanes hiX = loX, hiY = loY, hiZ = loZ;
        // The first four are already in the accumulators. With 10 particles this loop takes 4 to 7
        // and the scalar loop below takes 8 and 9; with fewer than four, the scalar loop does
        // everything.
        for (i = 4; i + 4 <= count; i += 4)
        {
            const ParticleLanes x = LoadLanes(px + i), y = LoadLanes(py + i), z = LoadLanes(pz + i);
            loX = MinLanes(x, loX), hiX = MaxLanes(x, hiX);
            loY = MinLanes(y, loY), hiY = MaxLanes(y, hiY);
            loZ = MinLanes(z, loZ), hiZ = MaxLanes(z, hiZ);
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            b[0] = std::min(b[0], loX[lane]), b[3] = std::max(b[3], hiX[lane]);
            b[1] = std::min(b[1], loY[lane]), b[4] = std::max(b[4], hiY[lane]);
            b[2] = std::min(b[2], loZ[lane]), b[5] = std::max(b[5], hiZ[lane]);
        }
    }
    for (; i < count; ++i)
    {
        b[0] = std::min(b[0], px[i]), b[3] = std::max(b[3], px[i]);
        b[1] = std::min(b[1], py[i]), b[4] = std::max(b[4], py[i]);
        b[2] = std::min(b[2], pz[i]), b[5] = std::max(b[5], pz[i]);
    }
}

// Grows the box b by the tail of each stretched particle: position - v x (velocityScale + size x
// lengthScale / |v|), v its velocity plus animated velocity, the second term 0 when |v|^2 <= 1e-5.
void AddStretchedTails(const ParticleStore& store, size_t count, float velocityScale, float lengthScale,
                       float* b)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float v[3] = {store.velocityX[i] + store.animatedVelocityX[i],
                            store.velocityY[i] + store.animatedVelocityY[i],
                            store.velocityZ[i] + store.animatedVelocityZ[i]};
        const float speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // For a velocity of (0, 0, 2), a velocity scale of 0.1, a size of 1 and a length scale of
        // 3, the scale is 0.1 + 3 / 2 = 1.6 and the tail lies 3.2 behind the particle. The
        // threshold keeps a resting particle from dividing by zero.
        const float scale =
            velocityScale + (speed2 > 1e-5f ? store.sizeX[i] * lengthScale / std::sqrt(speed2) : 0.0f);
        const float p[3] = {store.positionX[i], store.positionY[i], store.positionZ[i]};
        for (int k = 0; k < 3; ++k)
        {
            const float tail = p[k] - v[k] * scale;
            b[k] = std::min(b[k], tail);
            b[k + 3] = std::max(b[k + 3], tail);
        }
    }
}
} // namespace

// Finds the box of the particles in simulation space. A system that may be culled gets a box from
// its settings alone, covering its whole motion, so it holds even while particles are not
// simulated. Otherwise the box comes from the current positions. Both are then widened by the
// drawn size.
void ParticleSystem::UpdateBounds()
{
    float* b = m_RunState.bounds;
    const ParticleSystemModules& m = m_Modules;
    const ParticleStore& store = *m_Store;
    const size_t count = store.array_size();
    if (MayCull())
    {
        // Where any particle can be within its lifetime, without touching the particles.
        const float lifetime = m.initialModule.startLifetime.GetValueRange().max;
        const CurveRange speed = m.initialModule.startSpeed.GetValueRange();
        // Distances covered at the lowest and highest start speed. A lifetime of 5 with speeds
        // from -1 to 3 gives -5 and 15 along z; zero is included because particles start at the
        // origin.
        const float s0 = lifetime * speed.min;
        const float s1 = lifetime * speed.max;
        Vector3f lo(0.0f, 0.0f, std::min({0.0f, s0, s1}));
        Vector3f hi(0.0f, 0.0f, std::max({0.0f, s0, s1}));
        if (m.shapeModule.enabled)
            m.shapeModule.GetBounds(
                lo, hi,
                Vector3f(m_RunState.emitterScale[0], m_RunState.emitterScale[1], m_RunState.emitterScale[2]),
                s0, s1);
        const auto widen = [&](const auto& module)
        {
            Vector3f moduleMin, moduleMax;
            module.GetBounds(moduleMin, moduleMax, m_RunState.worldToLocal, lifetime);
            // Displacements add up, so adding the smallest to the low corner and the largest to
            // the high corner encloses any combination of them.
            lo += moduleMin;
            hi += moduleMax;
        };
        if (m.velocityModule.enabled)
            widen(m.velocityModule);
        if (m.forceModule.enabled)
            widen(m.forceModule);
        // The fall over a full lifetime, half of g t squared: -9.81 over 2 s is -19.62. It widens
        // just the side it points to, as the displacement starts at zero.
        const Vector3f k = m_RunState.gravity * (0.5f * lifetime * lifetime);
        const float ks[3] = {k.x, k.y, k.z};
        float* los[3] = {&lo.x, &lo.y, &lo.z};
        float* his[3] = {&hi.x, &hi.y, &hi.z};
        for (int a = 0; a < 3; ++a)
            *(ks[a] > 0.0f ? his[a] : los[a]) += ks[a];
        b[0] = lo.x, b[1] = lo.y, b[2] = lo.z, b[3] = hi.x, b[4] = hi.y, b[5] = hi.z;
    }
    else if (count == 0)
        std::fill(b, b + 6, 0.0f);
    else
    {
        PositionBounds(store, count, b);
        if (m_RunState.rendererStretched)
            AddStretchedTails(store, count, m_RunState.rendererVelocityScale, m_RunState.rendererLengthScale,
                              b);
    }
    // An empty box at the origin is left without a margin, unless the system may be culled: its
    // box describes future particles as well.
    if (count == 0 && !MayCull())
        return;

    // The particles' own size around their centres.
    const InitialModule& initial = m.initialModule;
    float margin = initial.startSize.GetValueRange().max;
    if (store.uses3DSize)
        margin = std::max(
            {margin, initial.startSizeY.GetValueRange().max, initial.startSizeZ.GetValueRange().max});
    const auto largest = [&](const SizeModule& module)
    {
        float v = module.curve.GetValueRange().max;
        if (store.uses3DSize)
            v = std::max({v, module.y.GetValueRange().max, module.z.GetValueRange().max});
        return v;
    };
    // Size modules multiply the start size, so their largest values do too. A start size of 2 with
    // a size curve peaking at 1.5 and no mesh extent gives 2 x 1.5 x 0.71 = 2.13 before the pivot
    // margin, which is added unscaled.
    if (m.sizeModule.enabled)
        margin *= largest(m.sizeModule);
    if (m.sizeBySpeedModule.enabled)
        margin *= largest(m.sizeBySpeedModule);
    // A mesh particle reaches as far as its mesh's extent times its size.
    if (m_RunState.rendererMeshExtent != 0.0f)
        margin *= m_RunState.rendererMeshExtent;
    margin *= 0.71f;
    // The renderer's pivot moves each particle's drawing off its position.
    margin += m_RunState.rendererPivotMargin;
    for (int a = 0; a < 3; ++a)
    {
        b[a] -= margin;
        b[a + 3] += margin;
    }
}

// The main-thread end of a frame. Events collected by the job are delivered first, while store and
// collider lists still hold them; then the resources of UpdatePrepare are released and the
// renderer gets the new box.
void ParticleSystem::UpdateFinish()
{
    ParticleSystemRunState& rs = m_RunState;
    if (!rs.prepared)
        return;
    // Cleared before any message goes out, so a nested call returns at once and nothing is
    // released twice.
    rs.prepared = false;
    const CollisionModule& collision = m_Modules.collisionModule;
    if (collision.enabled && collision.collisionMessages)
        SendCollisionMessages(*m_Store, *this);
    if (m_Modules.triggerModule.enabled)
        FinishTriggerPass(*this, *m_Store, m_Modules.settings, rs);
    m_Store->ClearTriggerEvents();
    FinishSubEmitters();
    // Released whatever the modules' enabled flags say now: a message receiver may have switched a
    // module off since the preparation took its resources.
    CollisionModule::FreePlanes(rs);
    ExternalForcesModule::ReleaseRecords(rs);
    m_Modules.shapeModule.Release();
    rs.triggerColliders = {};
    rs.triggerColliders2D = {};
    // The renderer culls and draws with the bounds of this frame's particles.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (auto* renderer = gameObject->QueryComponent<ParticleSystemRenderer>())
        {
            float center[3], extents[3];
            GetWorldBounds(center, extents);
            renderer->SetWorldBounds(center, extents);
        }
    if (rs.scalingModeChanged)
    {
        rs.scalingModeChanged = false;
        ParticleSystemManager* manager = GetParticleSystemManagerPtr();
        // Inside SyncJobs' loop the notification is queued by instance ID and sent afterwards;
        // outside it, as from UpdateImmediate, it is sent right away.
        if (manager != nullptr && manager->finishing)
            manager->pendingScaleChanges.push_back(GetInstanceID());
        else if (GameObject* gameObject = GetGameObjectPtr())
            SendScaleChanged(*gameObject);
    }
}

// Runs the three stages one after another on the calling thread, without the manager's job groups.
// The collision budget is 0, as these updates take no part in the frame's sharing.
void ParticleSystem::UpdateImmediate(bool fixedTimeStep, bool procedural, float dt)
{
    UpdatePrepare(fixedTimeStep, dt);
    UpdateSimulate(fixedTimeStep, procedural, 0, dt);
    UpdateFinish();
}

// Notes an emission instead of creating particles. The particle limit applies to the sum over all
// records: with a limit of 100 and 90 recorded, a batch of 20 is cut to 10, and once the limit is
// reached nothing is added.
void ParticleSystem::AddProceduralRecord(int64_t spreadCount, int32_t count, float time, float dt)
{
    std::vector<ProceduralEmissionRecord>& records = m_RunState.proceduralRecords;
    int64_t recorded = 0;
    for (const ProceduralEmissionRecord& r : records)
        recorded += r.count;
    const int64_t room = int64_t(m_Modules.initialModule.maxNumParticles) - recorded;
    if (room <= 0)
        return;
    ProceduralEmissionRecord record;
    record.time = time;
    record.remainder = m_RunState.emissionAccumulator.fraction;
    // The accumulator's interval is a share of the step; times dt it becomes seconds, so 0.4 of a
    // 0.03 s step is stored as 0.012 s. The rebuild can then work without knowing the step.
    record.interval = m_RunState.emissionAccumulator.interval * dt;
    record.count = int32_t(std::min<int64_t>(count, room));
    record.spreadCount = spreadCount;
    records.push_back(record);
}

// Replaces the store's contents with particles computed directly from the records: each is started
// anew and moved in one formula to its present age, without steps in between. With no records the
// store is left untouched.
void ParticleSystem::RebuildFromProceduralRecords()
{
    std::vector<ProceduralEmissionRecord>& records = m_RunState.proceduralRecords;
    if (records.empty())
        return;
    ParticleStore& store = *m_Store;
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemModules& m = m_Modules;
    const Vector3f g = rs.gravity;
    const Matrix4x4f placing =
        m.settings.moveWithTransform ? Matrix4x4f(Matrix4x4f::kIdentity) : rs.localToWorld;

    int64_t total = 0;
    for (const ProceduralEmissionRecord& r : records)
        total += r.count;
    store.Resize(0);
    store.Reserve(RoundParticleCapacity(size_t(total)));
    // The extra entry marks the end, so the particles of record j are those from first[j] up to
    // first[j + 1], even when a record adds none.
    std::vector<size_t> first(records.size() + 1);
    for (size_t j = 0; j < records.size(); ++j)
    {
        first[j] = store.array_size();
        m_Modules.initialModule.StartProcedural(m.settings, rs, store, records[j]);
    }
    const size_t count = store.array_size();
    first[records.size()] = count;
    if (m.shapeModule.enabled)
    {
        const Vector3f scale(rs.emitterScale[0], rs.emitterScale[1], rs.emitterScale[2]);
        m_Modules.shapeModule.Start(scale, store, placing, 0, store.usesAxisOfRotation);
    }

    // Start speed, then the motion under gravity since each particle's birth.
    for (size_t j = 0; j < records.size(); ++j)
    {
        const ProceduralEmissionRecord& r = records[j];
        const float tn = r.time / m.settings.lengthInSec;
        for (size_t i = first[j]; i < first[j + 1]; ++i)
        {
            const int64_t k = int64_t(i - first[j]);
            // Uses the same seed and salt as StartBatch, so a particle has the same start speed on
            // either path.
            const float speed = EvaluateMinMaxCurve(m_Modules.initialModule.startSpeed, tn,
                                                    ParticleRandom01(store.randomSeed[i], kStartSpeedSalt));
            const Vector3f v = Vector3f(store.velocityX[i], store.velocityY[i], store.velocityZ[i]) * speed;
            // The time since birth: the particle's offset within its emission step plus the age of
            // the record. With a remainder of 0.25, an interval of 0.012, k = 2 and an age of 0.3
            // that is 0.027 + 0.3 = 0.327 s. Burst particles have no offset.
            const float a = (k < r.spreadCount ? (r.remainder + float(k)) * r.interval : 0.0f) + r.age;
            // Constant acceleration in closed form. The position uses the start velocity v; the
            // velocity with gravity added is stored separately below.
            const Vector3f p =
                Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]) + v * a + g * (0.5f * a * a);
            const Vector3f moved = v + g * a;
            store.positionX[i] = p.x, store.positionY[i] = p.y, store.positionZ[i] = p.z;
            store.velocityX[i] = moved.x, store.velocityY[i] = moved.y, store.velocityZ[i] = moved.z;
        }
    }
    // A record none of whose particles (nor a later record's) remain is dropped; the last takes its slot.
    for (size_t j = 0; j < records.size();)
    {
        // The offsets never decrease, so one that equals count means that neither this record nor
        // a later one has particles. The offset of the last record moves along with it, to keep
        // both lists matched.
        if (first[j] != count)
        {
            ++j;
            continue;
        }
        records[j] = records.back();
        first[j] = first[records.size() - 1];
        records.pop_back();
    }

    // These modules apply their effect in integrated form over each particle's age, so they come
    // after the basic motion is in place.
    if (m.rotationModule.enabled)
        m_Modules.rotationModule.Integrate(store, m.initialModule.randomizeRotationDirection);
    if (m.velocityModule.enabled)
        m_Modules.velocityModule.Integrate(m.settings, rs, store);
    if (m.forceModule.enabled)
        m_Modules.forceModule.Integrate(m.settings, rs, store);
}

// Estimates how many sub-emitter requests a frame may produce by playing the emission ahead
// without simulating. Deaths are ignored, so the particle count only grows. The result is limited
// to kMaxRequests.
int32_t ParticleSystem::EstimateEmitRequests(bool fixedTimeStep, int32_t entries, float dt)
{
    constexpr int64_t kMaxRequests = 1024;
    const ParticleSystemSettings& settings = m_Modules.settings;
    ParticleSystemRunState& rs = m_RunState;
    float f = fixedTimeStep ? ParticleSystemManager::GetFrameTime().fixedDeltaTime
                            : (dt <= kMaxStep ? dt : dt / std::ceil(dt / kMaxStep));
    f *= settings.speed;
    if (!(f >= 1e-4f) || entries <= 0)
        return 0;
    const float d = settings.lengthInSec;
    // Works on a copy, since ComputeEmission advances the accumulator and the real one must be
    // left for the simulation.
    EmissionAccumulator scratch = rs.emissionAccumulator;
    int64_t n = int64_t(m_Store->array_size());
    int64_t h = 0;
    float start = rs.time;
    for (int32_t k = 1; float(k) * f <= dt; ++k)
    {
        float end = rs.time + float(k) * f;
        end = settings.looping ? std::fmod(end, d) : std::min(end, d);
        const float length = settings.looping ? f : end - start;
        n += m_Modules.emissionModule.ComputeEmission(scratch, start, end, length, rs.emitterVelocity, d).count;
        // Sums the particle count over the steps, because each particle may request in each step.
        // With 2 entries, 10 particles, 2 steps and one birth per step, n goes to 11 and 12, h to
        // 11 and 23, and the result is 2 x (23 + 12 + 5) = 80.
        h += n;
        start = end;
        // Further steps could not change the result once the limit is reached, which also bounds
        // the loop for long frames.
        if (int64_t(entries) * h >= kMaxRequests)
            break;
    }
    return int32_t(std::min(int64_t(entries) * (h + n + 5), kMaxRequests));
}

#pragma once
// ParticleSystem (class 198): one particle effect, owning its main settings, its eighteen modules, its
// particle store and its run-time state, stored as one record of the settings and the modules after the
// component base.
//
// It is advanced once per frame by the particle manager's hooks in three stages: a main-thread
// preparation, the simulation as a job on a worker, and a main-thread finish.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSubEmitters.h"
#include "engine/particles/ParticleSystemModules.h"

#include <cstdint>
#include <vector>

class Collider;
class Collider2D;

// Run-time state of one system; never stored.
struct ParticleSystemRunState
{
    float accumulatedTime = 0.0f;
    float startDelayRemaining = 0.0f;
    bool isPlaying = false;
    bool needsRestart = true;
    bool isStopping = false;
    // The component's collision budget as the job received it, less what the passes cast since.
    int64_t collisionBudget = 0;
    // The next particle a budgeted world pass casts.
    int64_t collisionWindowStart = 0;
    // The collision planes of this update (built in the preparation, freed in the finish).
    std::vector<CollisionPlane> collisionPlanes;
    // The trigger module's colliders of this update (gathered in the preparation).
    std::vector<Collider*> triggerColliders;
    std::vector<Collider2D*> triggerColliders2D;
    // The wind zones of this frame (taken in the preparation, released in the finish) and the time their
    // pulse was taken at.
    std::vector<WindRecord> windRecords;
    float windTime = 0.0f;
    bool isSubEmitter = false;
    // The settings allow closed-form simulation (the procedural test, after each load and restart).
    bool canUseProcedural = true;
    // A change since the last restart forbids closed-form simulation.
    bool proceduralInvalid = false;
    // The scaling mode changed on load; the transform is told at the next finish.
    bool scalingModeChanged = false;
    bool isCulled = false;
    // The renderer draws stretched particles (their tails follow the velocity): never culled. Taken on the
    // main thread, so the job's bounds read no component.
    bool rendererStretched = false;
    // The renderer draws meshes: every particle carries an axis of rotation, from its birth on. Taken with
    // rendererStretched.
    bool rendererMesh = false;
    // What the bounds need of the renderer, taken with rendererStretched (all 0 without a renderer): a
    // stretched particle's tail (velocity and length scales), the mesh extent that scales the size margin
    // in mesh mode (0 in other modes), and the largest absolute component of the pivot.
    float rendererVelocityScale = 0.0f;
    float rendererLengthScale = 0.0f;
    float rendererMeshExtent = 0.0f;
    float rendererPivotMargin = 0.0f;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f worldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
    float previousEmitterPosition[3] = {};
    // World units per second; 0 when the particles move with the transform.
    float emitterVelocity[3] = {};
    float emitterScale[3] = {1.0f, 1.0f, 1.0f};
    float simulationScale[3] = {1.0f, 1.0f, 1.0f};
    // Bounds of the particles in simulation space: min xyz, max xyz.
    float bounds[6] = {};
    float time = 0.0f;
    EmissionAccumulator emissionAccumulator{0.0f, 0.0f};
    // The gravity of this frame in simulation space, taken on the main thread before the job starts:
    // the job never reads the physics settings, which scripts and physics may change meanwhile.
    Vector3f gravity = Vector3f(0.0f, 0.0f, 0.0f);
    // The game time of the frame being prepared (read by a Stop inside the job).
    double frameGameTime = 0.0;
    // Prepared this frame and not finished yet: a finish runs only after a preparation.
    bool prepared = false;
    // The emissions a closed-form window recorded instead of spawning; dropped by Clear.
    std::vector<ProceduralEmissionRecord> proceduralRecords;
    // This frame's children of the sub module's birth, collision and death lists (built in the
    // preparation, freed in the finish), the copies of their emission generators the requests draw from,
    // and the requests the job wrote for them.
    std::vector<SubEmitterEmissionState> birthSubEmitters;
    std::vector<SubEmitterEmissionState> collisionSubEmitters;
    std::vector<SubEmitterEmissionState> deathSubEmitters;
    std::vector<Rand> subEmitterGenerators;
    SubEmitterRequestBuffer emitRequests;
};

// The procedural test: whether the settings allow the system's motion to be computed in closed form.
bool CanUseProceduralSimulation(const ParticleSystemModules& modules);

// The first store capacity of a system joining the manager: ceil(largest rate x longest lifetime) plus the
// largest sum of burst counts within one lifetime after any burst, capped at 50000 and maxNumParticles and
// rounded up to a multiple of 64.
size_t EstimateParticleCapacity(const ParticleSystemModules& modules);

// Where a prewarm or Simulate starts and how far it runs: the emitter's loop time at the start, and the
// span [start, end) over which the emission accumulator is rebuilt.
struct ParticlePrewarmWindow
{
    bool ok = false;
    // The start of the window before it was raised by whole loops (negative: it reaches into the loop
    // before).
    float requestedStart = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float length = 0.0f;
    // The system's time at the start: start mod duration.
    float time = 0.0f;
};

// The window of a requested time x. duration: lengthInSec; step: the game's fixed time step; chainLifetime:
// the longest sum of start lifetimes along the system's sub-emitter chains; maxLifetime: the upper end of
// the start lifetime. A non-looping system asked past duration + maxLifetime has no window (ok false,
// without a message); a window float precision cannot step through logs an error and fails.
ParticlePrewarmWindow ComputePrewarmWindow(float x, float duration, float step, float chainLifetime,
                                           float maxLifetime, bool looping, bool prewarm);

class ParticleSystem : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleSystem, Torvo::Component, 198)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleSystem(MemoryLabel label, CreationRegistration mode);
    ~ParticleSystem() override;

    // Gives the game object a ParticleSystemRenderer (first material none) when it has none, then restores
    // the default settings and modules with a new random seed from the manager.
    void Reset() override;
    // Re-seeds the modules from randomSeed (initial, emission, shape, collision); an active system loaded or
    // instantiated may simulate in closed form again.
    void AfterLoad(int32_t awakeMode) override;
    // Leaves the manager's list, so a destroyed system is never updated.
    void CleanupBeforeDestroy() override;
    // The shape module's mesh: "OnDidModifyMesh" rebuilds its triangles, "OnDidModifyMeshDelete" drops it.
    void OnDidModifyMesh(MessageData&);
    void OnDidModifyMeshDelete(MessageData&);

    // Stops and clears the system and leaves the manager's list.
    void Deactivate(int32_t deactivationMode) override;

    // Starts playing (restarting time, seed and start delay unless a Simulate left it paused); with
    // autoPrewarm a looping prewarmed system starts with one loop's particles.
    void Play(bool autoPrewarm = true);
    // No more emission; the particles left play out and the manager retires the system once none is left.
    void Stop();
    // Fast-forwards by t seconds (with restart: from the start); the system stays paused until Play.
    void Simulate(float t, bool restart, bool fixedTimeStep);
    // Spawns count particles at the transform's current pose now.
    void Emit(int32_t count);
    bool IsPlaying() const { return m_RunState.isPlaying; }
    // The position in the current loop, 0 to the duration.
    float GetTime() const { return m_RunState.time; }
    void SetTime(float time) { m_RunState.time = time; }
    float GetDuration() const { return m_Modules.settings.lengthInSec; }
    void SetDuration(float duration);
    bool GetLooping() const { return m_Modules.settings.looping; }
    void SetLooping(bool looping) { m_Modules.settings.looping = looping; }

    // Sets playOnAwake on the topmost system of the hierarchy (walking up while each parent has a system)
    // and on every system below it.
    void SetPlayOnAwake(bool playOnAwake);
    bool GetPlayOnAwake() const { return m_Modules.settings.playOnAwake; }

    // Drops every particle, the trigger events and bits, and the cull and stop times; a stopping system
    // stops playing. With updateBounds the bounds are recomputed from the (now empty) store.
    void Clear(bool updateBounds);
    // Records one step's emission of a closed-form window (time: loop time at the step's end, dt: the
    // step's length), capped at the room the cap leaves beside the records so far.
    void AddProceduralRecord(int64_t spreadCount, int32_t count, float time, float dt);
    // Replaces the particles by the recorded ones still alive, placed and moved at their current age in
    // closed form; records none of whose particles remain are dropped.
    void RebuildFromProceduralRecords();
    // How many sub-emitter requests this frame's buffer holds for entries sub-emitter entries: the frame's
    // steps are counted with the emission count step on a scratch accumulator (the emission generator
    // advances as in a real step), at most 1024.
    int32_t EstimateEmitRequests(bool fixedTimeStep, int32_t entries, float dt);
    // Builds this frame's tables of the sub module's children (main thread, before the job) and marks each
    // child as a stopping sub-emitter; returns the number of entries.
    int32_t PrepareSubEmitters();
    // Hands the job's requests to the children of the lists resolved anew (main thread, in the finish).
    void DispatchEmitRequests();
    // Spawns the batch of one request into this system (a child): placed at the parent particle, turned
    // along its motion and aged by the time the request waited.
    void EmitWithParams(const SubEmitterRequest& request);
    size_t GetParticleCount() const { return m_Store->array_size(); }
    // The UV module's tile counts when it is enabled, else 1 and 1.
    void GetUVTiles(int32_t& x, int32_t& y) const;
    // Centre and extents of the particles' bounds, moved by the emitter matrix when the particles move
    // with the transform.
    void GetWorldBounds(float center[3], float extents[3]) const;
    // Switches the store's optional attributes the settings ask for (before spawning into an empty store
    // and at every simulation stage): 3D rotation and 3D size are switched off again when nothing asks for
    // them; the others stay. meshParticles: the renderer draws meshes (they need an axis of rotation).
    void ConfigureStore(bool meshParticles);
    // Recomputes the bounds of the live particles (empty store: all 0).
    void UpdateBounds();
    // The largest sum of start-lifetime maxima along any chain that starts here and follows the sub-emitter
    // systems; a system already on the chain (itself among them) is not entered again.
    float GetSubEmitterChainLifetime() const;

    // The emitter matrix, its inverse and the two scales from the transform (or the shape module's
    // renderer's), by the scaling mode.
    void ComputeEmitterMatrix(Matrix4x4f& localToWorld, float emitterScale[3],
                              float simulationScale[3]) const;
    void UpdateEmitterMatrix();
    // Whether the system may stop updating while invisible: its renderer does not stretch the particles,
    // closed-form simulation is allowed and no change since the restart forbids it.
    bool MayCull() const;
    // Takes the renderer's render mode for the may-cull test (main thread).
    void RefreshRendererMode();
    // The renderer left every camera: a system in the scene that may cull stops updating (leaves the
    // manager's list) while the world plays, noting the game time.
    void OnRendererBecameInvisible();
    // The renderer is seen again: a culled system that is playing catches up on the time it was culled
    // (a looping one by that time modulo its duration; one that ended meanwhile is stopped and emptied)
    // and plays on.
    void OnRendererBecameVisible();
    // Suspends the updates: culled at the current game time, out of the manager's list.
    void SuspendWhileCulled();

    // The start values scripts set: the setters store the scalar of the curve, rebuild its fast forms and
    // (speed and lifetime) bar the closed form until the next restart.
    void SetStartDelay(float delay);
    void SetStartSpeed(float speed);
    void SetStartLifetime(float lifetime);
    float GetStartLifetime() const { return m_Modules.initialModule.startLifetime.scalar; }
    // Mesh particles need an axis of rotation per particle (the renderer asks for it).
    void EnsureAxisOfRotation() { m_Store->EnableAxisOfRotation(); }
    // "OnTransformChanged": completes the jobs; a new parent hands the hierarchy's playOnAwake down; the
    // renderer's bounds follow the emitter's new pose.
    void OnTransformChanged(int32_t flags);

    // The manager's hooks (slots 28 and 35) and the completion of the frame's jobs; every main-thread
    // access to a system while jobs may run calls SyncJobs first.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs(bool waitForRender);

    // The three stages of one frame (ParticleSystemUpdate.cpp). UpdateSimulate runs as the system's job
    // and touches only this system.
    void UpdatePrepare(bool fixedTimeStep, float dt);
    void UpdateSimulate(bool fixedTimeStep, bool procedural, int32_t budget, float dt);
    void UpdateFinish();
    void UpdateImmediate(bool fixedTimeStep, bool procedural, float dt);
    // One simulation step of particles [from, count).
    void StepParticles(size_t from, float dt);
    // Adds and starts count new particles born at the loop time time, spreadCount of them spread over the
    // step dt; backlogSteps steps are still due after this one.
    void SpawnParticles(int32_t spreadCount, int32_t count, float time, float dt, float backlogSteps);
    // How a batch is placed: the emitter matrix, the accumulator whose interval and remainder spread the
    // rate particles, and the velocity the batch is moved back along and inherits.
    struct SpawnPlacement
    {
        Matrix4x4f emitter;
        EmissionAccumulator accumulator;
        float velocity[3];
    };
    // Starts up to count particles at first (the old count rounded up to 4) and kills those that outlive
    // their share of the step; leaves the store sized to first + the batch and returns the batch count.
    size_t StartBatch(const SpawnPlacement& placement, int32_t spreadCount, int32_t count, float time, float dt,
                      float backlogSteps, size_t& first);
    // Moves the batch at first down to the old count and sets the count.
    void CloseBatchGap(size_t old, size_t first, size_t n);

    ParticleSystemModules& GetModules() { return m_Modules; }
    const ParticleSystemModules& GetModules() const { return m_Modules; }
    ParticleStore& GetStore() { return *m_Store; }
    const ParticleStore& GetStore() const { return *m_Store; }
    ParticleSystemRunState& GetRunState() { return m_RunState; }
    const ParticleSystemRunState& GetRunState() const { return m_RunState; }

    float jobDeltaTime = 1.0f;
    int32_t collisionQualitySeen = 0;
    uint8_t collisionSkipPeriod = 0;
    uint8_t collisionSkipCountdown = 0;
    int32_t collisionBudget = 0;
    // Position in the manager's list of updated systems; -1 when not listed.
    int32_t managerIndex = -1;

private:
    // Joins the manager's list and reserves the first store capacity (nothing for a listed system).
    void JoinManager();
    void LeaveManager();
    // The restart's re-seeding of this system and its sub-emitter systems.
    void ResetSeedsWithSubEmitters();
    void AdvanceTime(float step, bool procedural);
    void StopAt(double gameTime);
    // Runs the emission count step over [start, end) in steps without spawning, rebuilding the
    // accumulator of a prewarm window.
    void RebuildEmissionAccumulator(const ParticlePrewarmWindow& window, float step);
    // The finish's end of the sub-emitter frame: the children's generators written back, the requests
    // dispatched, the tables and the buffer freed.
    void FinishSubEmitters();

    ParticleStore* m_Store = nullptr;
    ParticleSystemModules m_Modules;
    ParticleSystemRunState m_RunState;
    // Simulate took part of the start delay out of its time: the first update keeps what is left
    // instead of evaluating the delay again.
    bool m_StartDelayTaken = false;
};

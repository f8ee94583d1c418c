#pragma once
// ParticleSystem (class 198): one particle effect, owning its main settings, its eighteen modules, its
// particle store and its run-time state, stored as one record of the settings and the modules after the
// component base.
//
// Its play state still follows the engine's game clock (Play starts it at time 0, it plays until its
// duration has passed, always while looping, or until Stop); emission and stepping come with the
// particle manager.
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystemModules.h"

#include <cstdint>

// Run-time state of one system; never stored.
struct ParticleSystemRunState
{
    float accumulatedTime = 0.0f;
    float startDelayRemaining = 0.0f;
    bool isPlaying = false;
    bool needsRestart = true;
    bool isStopping = false;
    bool isSubEmitter = false;
    // The settings allow closed-form simulation (the procedural test, after each load and restart).
    bool canUseProcedural = true;
    // A change since the last restart forbids closed-form simulation.
    bool proceduralInvalid = false;
    // The scaling mode changed on load; the transform is told at the next finish.
    bool scalingModeChanged = false;
    bool isCulled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f worldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
    float emitterScale[3] = {1.0f, 1.0f, 1.0f};
    float simulationScale[3] = {1.0f, 1.0f, 1.0f};
    // Bounds of the particles in simulation space: min xyz, max xyz.
    float bounds[6] = {};
    float time = 0.0f;
    EmissionAccumulator emissionAccumulator{0.0f, 0.0f};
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

    // The game clock (seconds) the play state reads; the player installs its time manager's clock.
    static void SetClock(double (*clock)());
    static double (*GetClock())();

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Seconds since the start, up to the duration when not looping (the duration wraps a looping system).
    float GetTime() const;
    void SetTime(float time);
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

    ParticleSystemModules& GetModules() { return m_Modules; }
    const ParticleSystemModules& GetModules() const { return m_Modules; }
    ParticleStore& GetStore() { return *m_Store; }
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
    double Elapsed() const;

    ParticleStore* m_Store = nullptr;
    ParticleSystemModules m_Modules;
    ParticleSystemRunState m_RunState;
    double m_StartTime = 0.0;
    bool m_ClockPlaying = false;
};

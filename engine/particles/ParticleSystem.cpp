/*
 * Runs the life of one particle system: loading, play, stop, manual simulation, single emission,
 * culling and its link to the manager that updates it. Control goes through a few flags of the run
 * state: Stop asks for a restart and lets live particles play out, Clear ends a stopping system,
 * and Play either restarts or resumes. Simulate and the return from culling run time at once
 * through UpdateImmediate and leave the manager afterwards. Code that touches data a job may use
 * completes the jobs first. The rest derives what those steps need: emitter matrices, capacity,
 * prewarm window and bounds.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/rendering/ParticleSystemRenderer.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(ParticleSystem, "ParticleSystem")

namespace
{
// The first reservation never asks for more than this many particles.
constexpr size_t kMaxEstimatedParticles = 50000;
} // namespace

// True when nothing enabled makes a particle's motion depend on its earlier steps, the emitter's
// path or other objects, so its state can be computed from its age. The result is cached in
// canUseProcedural by Transfer and Play, and MayCull reads it there; a change of modules by other
// means leaves the cached value as it was.
bool CanUseProceduralSimulation(const ParticleSystemModules& m)
{
    if (!m.settings.moveWithTransform || m.emissionModule.m_Type == kEmissionRateOverDistance)
        return false;
    if (m.externalForcesModule.enabled || m.clampVelocityModule.enabled || m.rotationBySpeedModule.enabled ||
        m.collisionModule.enabled || m.triggerModule.enabled || m.subModule.enabled)
        return false;
    if (m.rotationModule.enabled)
    {
        if (!m.rotationModule.curve.CanBuildPiecewise())
            return false;
        // With separate axes all three curves must qualify: x, y and the main curve tested above.
        if (m.rotationModule.separateAxes &&
            !(m.rotationModule.x.CanBuildPiecewise() && m.rotationModule.y.CanBuildPiecewise()))
            return false;
    }
    const auto axesPiecewise = [](const AxisCurvesModule& module)
    { return module.x.CanBuildPiecewise() && module.y.CanBuildPiecewise() && module.z.CanBuildPiecewise(); };
    if (m.velocityModule.enabled && !axesPiecewise(m.velocityModule))
        return false;
    // A force drawn anew each frame has no closed form, whatever its curves are.
    if (m.forceModule.enabled && (m.forceModule.randomizePerFrame || !axesPiecewise(m.forceModule)))
        return false;
    return true;
}

// Adds the steady number of rate particles (highest rate times longest lifetime) to the largest
// sum of bursts that can be alive together, then applies both limits and rounds up. A rate of 10,
// a lifetime of 5 and one burst of 30 give 80, reserved as 128. Rounding comes last, so the result
// can exceed either limit by less than 64.
size_t EstimateParticleCapacity(const ParticleSystemModules& m)
{
    const float maxRate = std::max(m.emissionModule.rate.GetValueRange().max, 0.0f);
    const float maxLifetime = std::max(m.initialModule.startLifetime.GetValueRange().max, 0.0f);
    double estimate = std::ceil(double(maxRate) * double(maxLifetime));
    // Written as a negation so that a NaN, as from 0 times infinity, also ends at the limit
    // instead of reaching the cast below.
    if (!(estimate < double(kMaxEstimatedParticles)))
        estimate = double(kMaxEstimatedParticles);

    // A burst's count is its larger end: (10, 20) gives up to 19, (20, 10) up to 20.
    const EmissionModule& emission = m.emissionModule;
    const int32_t bursts = std::clamp(emission.m_BurstCount, int32_t(0), int32_t(EmissionModule::kMaxBursts));
    double largestBurstSum = 0.0;
    // Takes each burst as the first of a window one lifetime long. Bursts of 10 at times 0, 1 and
    // 5 with a lifetime of 2 give 20 from the first and 10 from each other one, so 20 is kept. The
    // break relies on the times being in ascending order.
    for (int32_t i = 0; i < bursts; ++i)
    {
        double sum = 0.0;
        for (int32_t j = i; j < bursts; ++j)
        {
            if (j > i && !(emission.time[j] <= emission.time[i] + maxLifetime))
                break;
            sum += double(std::max({emission.cnt[j], emission.cntmax[j], int32_t(0)}));
        }
        largestBurstSum = std::max(largestBurstSum, sum);
    }
    estimate = std::min(estimate + largestBurstSum, double(kMaxEstimatedParticles));
    const size_t cap = size_t(std::max(m.initialModule.maxNumParticles, int32_t(0)));
    return RoundParticleCapacity(std::min(size_t(estimate), cap));
}

// Finds the last stretch of time before x that can still matter to what is alive at x, so Simulate
// need not run from the beginning. With x 10.25, step 0.5, chain lifetime 3 and a loop of 5, r is
// 0.25, the start 6.75, the length 3.25 and the time in the loop 1.75. The step and the duration
// must not be 0, as both are divisors.
ParticlePrewarmWindow ComputePrewarmWindow(float x, float duration, float step, float chainLifetime,
                                           float maxLifetime, bool looping, bool prewarm)
{
    ParticlePrewarmWindow window;
    // Past the end plus the longest lifetime no particle of the system is left. The window goes
    // back without ok being set, on which Simulate stops and clears.
    if (!looping && x > duration + maxLifetime)
        return window;
    const float r = std::fmod(x, step);
    float m = x - chainLifetime - r;
    float length = r + chainLifetime;
    if (!prewarm)
    {
        // Without prewarm nothing happened before time 0. For x 2 and a chain lifetime of 3 the
        // start moves from -1 to 0 and the length shrinks from 3 to 2.
        m = std::max(m, 0.0f);
        length = std::min(x, r + chainLifetime);
    }
    window.requestedStart = m;
    // Shifts a negative start forward by whole loops, which keeps its place in the loop: a start
    // of -3 with a duration of 5 becomes 2.
    if (m < 0.0f)
        m += duration * std::ceil(-m / duration);
    const float end = std::fabs(window.requestedStart) + m;
    // Adding one step must still change both values, or a loop over the window would not advance.
    // Near 1000000 neighbouring floats are 0.0625 apart, so a step of 0.02 disappears. NaN fails
    // the test as well.
    if (!(end < end + step && m != m + step && m < m + step))
    {
        TORVO_ERROR("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                    "a too large value.");
        return window;
    }
    window.ok = true;
    window.start = m;
    window.end = end;
    window.length = length;
    window.time = std::fmod(m, duration);
    return window;
}

// The new store's reference count begins at 1, which is the component's own reference.
ParticleSystem::ParticleSystem(MemoryLabel label, CreationRegistration mode)
    : Torvo::Component(label, mode), m_Store(new ParticleStore())
{
}

ParticleSystem::~ParticleSystem()
{
    // The render job holds the other reference while it draws; the side that drops the last one deletes it.
    if (m_Store->RemoveReference() == 0)
        delete m_Store;
}

// Adds the renderer if the object has none and makes sure it has a material slot, then returns the
// modules to their defaults. The new seed has to follow that assignment, which would overwrite it;
// without a manager the default seed stays.
void ParticleSystem::Reset()
{
    Super::Reset();
    if (GameObject* gameObject = GetGameObjectPtr();
        gameObject != nullptr && gameObject->QueryComponent<ParticleSystemRenderer>() == nullptr)
    {
        std::string error;
        Torvo::Component* added = AddComponent(*gameObject, ParticleSystemRenderer::kClassID, nullptr, &error);
        if (!error.empty())
            TORVO_LOG(Format("%s", error.c_str()));
        else if (auto* renderer = dynamic_cast<ParticleSystemRenderer*>(added))
        {
            renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), int32_t(1)));
            renderer->SetMaterial(0, 0);
        }
    }
    m_Modules = ParticleSystemModules();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_Modules.settings.randomSeed = manager->NextRandomSeed();
}

// The seeds are reset on each load outside mode 16, even without a game object. Starting to play
// additionally needs an active object, a mode other than the default one, a playing world and
// playOnAwake.
void ParticleSystem::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Mode 16 is the pass after a scene finished loading: the systems were set up by their own load.
    if (awakeMode == 16)
        return;
    m_Modules.ResetSeeds();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (awakeMode != kDefaultAwakeFromLoad && gameObject->IsActiveInHierarchy())
    {
        // Play may simulate at once for a prewarm, so the matrices have to be current before it.
        // The flag below was set when the data was read; no particles from older settings stand
        // against clearing it here.
        UpdateEmitterMatrix();
        m_RunState.proceduralInvalid = false;
        if (IsWorldPlayingForScripts() && m_Modules.settings.playOnAwake)
            Play(true);
    }
    // Catches systems that did not go through Play above yet have something to update. JoinManager
    // does nothing for a system already in the list.
    if (m_Store->array_size() > 0 || m_RunState.isPlaying)
        JoinManager();
}

void ParticleSystem::CleanupBeforeDestroy()
{
    // A job of this system may still run: complete the frame's jobs before the system goes away.
    SyncJobs(true);
    LeaveManager();
    m_Modules.shapeModule.Unlink();
    Super::CleanupBeforeDestroy();
}

// The jobs are completed first because the triangle cache rebuilt here belongs to shape data that
// a running job may read.
void ParticleSystem::OnDidModifyMesh(MessageData&)
{
    SyncJobs(true);
    m_Modules.shapeModule.BuildTriangleCache();
}

void ParticleSystem::OnDidModifyMeshDelete(MessageData&)
{
    SyncJobs(true);
    m_Modules.shapeModule.OnMeshDeleted();
}

// Stop must precede Clear: Clear ends isPlaying for a stopping system alone. Stop also leaves
// needsRestart set, so the next Play begins from the start.
void ParticleSystem::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    SyncJobs(true);
    Stop();
    Clear(false);
    LeaveManager();
}

// May be called repeatedly, since a managerIndex of 0 or more means the system is already listed.
// The reservation is made on joining, so the store need not grow in small steps later; it keeps
// any particles present.
void ParticleSystem::JoinManager()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || managerIndex >= 0)
        return;
    manager->Join(*this);
    m_Store->Reserve(EstimateParticleCapacity(m_Modules));
}

void ParticleSystem::LeaveManager()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Leave(*this);
}

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kParticleSystemVersion);
    const int32_t scalingModeBefore = m_Modules.settings.scalingMode;
    m_Modules.Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Loaded settings may differ from those the live particles were born with, so culling and
        // the closed form stay off until AfterLoad or a restart clears the flag.
        m_RunState.canUseProcedural = CanUseProceduralSimulation(m_Modules);
        m_RunState.proceduralInvalid = true;
        if (m_Modules.settings.scalingMode != scalingModeBefore)
            m_RunState.scalingModeChanged = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

void ParticleSystem::ComputeEmitterMatrix(Matrix4x4f& localToWorld, float emitterScale[3],
                                          float simulationScale[3]) const
{
    // Splits the transform's scale between the matrix and the two scale outputs according to the
    // scaling mode. With a parent scaled by 2 and an own scale of 3, local mode puts 3 into the
    // matrix and simulationScale, hierarchy mode puts 6 into both, and the default case keeps the
    // matrix unscaled and gives 6 to emitterScale. Outputs not named in a case stay 1.
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    for (int a = 0; a < 3; ++a)
        emitterScale[a] = simulationScale[a] = 1.0f;
    if (transform == nullptr)
    {
        localToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
        return;
    }
    switch (m_Modules.settings.scalingMode)
    {
    case kParticleScalingLocal:
    {
        const Vector3f scale = transform->GetLocalScale();
        simulationScale[0] = scale.x;
        simulationScale[1] = scale.y;
        simulationScale[2] = scale.z;
        localToWorld = transform->GetLocalToWorldMatrixNoScale();
        localToWorld.Scale(scale);
        break;
    }
    case kParticleScalingHierarchy:
        localToWorld = transform->GetLocalToWorldMatrix();
        for (int c = 0; c < 3; ++c)
        {
            // The length of a column is the scale along that axis. It is never negative, so
            // mirroring shows in the matrix alone.
            const Vector4f column = localToWorld.GetColumn(c);
            simulationScale[c] = Magnitude(Vector3f(column.x, column.y, column.z));
        }
        break;
    default:
    {
        localToWorld = transform->GetLocalToWorldMatrixNoScale();
        const Vector3f scale = transform->GetWorldScale();
        emitterScale[0] = scale.x;
        emitterScale[1] = scale.y;
        emitterScale[2] = scale.z;
        break;
    }
    }
}

// Stores matrix and inverse together, so they belong to the same moment. A matrix without an
// inverse, such as one with a zero scale on an axis, gets the identity as worldToLocal.
void ParticleSystem::UpdateEmitterMatrix()
{
    ParticleSystemRunState& rs = m_RunState;
    ComputeEmitterMatrix(rs.localToWorld, rs.emitterScale, rs.simulationScale);
    if (!rs.localToWorld.InvertGeneral3D(rs.worldToLocal))
        rs.worldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
}

// Decides both whether an unseen system may be suspended and whether Simulate may take the closed
// form. It reads cached values, so RefreshRendererMode has to run before it if the renderer's
// settings may have changed.
bool ParticleSystem::MayCull() const
{
    return !m_RunState.rendererStretched && m_RunState.canUseProcedural && !m_RunState.proceduralInvalid;
}

// Copies what the simulation needs from the renderer into the run state, so that later steps need
// not reach the component. Without a renderer every value is reset, and nothing of a removed one
// lingers.
void ParticleSystem::RefreshRendererMode()
{
    GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRenderer* renderer =
        gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    ParticleSystemRunState& rs = m_RunState;
    if (renderer == nullptr)
    {
        rs.rendererStretched = false;
        rs.rendererMesh = false;
        rs.rendererVelocityScale = rs.rendererLengthScale = rs.rendererMeshExtent = rs.rendererPivotMargin =
            0.0f;
        return;
    }
    const ParticleRendererSettings& settings = renderer->GetSettings();
    rs.rendererStretched = settings.renderMode == kParticleRenderStretch;
    rs.rendererMesh = settings.renderMode == kParticleRenderMesh;
    rs.rendererVelocityScale = settings.velocityScale;
    rs.rendererLengthScale = settings.lengthScale;
    rs.rendererMeshExtent = settings.renderMode == kParticleRenderMesh ? settings.largestMeshExtent : 0.0f;
    // The largest offset on any axis: a pivot of (0.5, -2, 1) gives 2.
    rs.rendererPivotMargin =
        std::max({std::fabs(settings.pivot.x), std::fabs(settings.pivot.y), std::fabs(settings.pivot.z)});
}

// Leaves isPlaying set, so that OnRendererBecameVisible knows there is time to catch up from
// cullTime. The caller completes the jobs if any may be using the system.
void ParticleSystem::SuspendWhileCulled()
{
    m_RunState.isCulled = true;
    m_RunState.cullTime = ParticleSystemManager::GetFrameTime().gameTime;
    LeaveManager();
}

void ParticleSystem::OnRendererBecameInvisible()
{
    GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRenderer* renderer =
        gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    // A renderer that is gone or out of the scene is not merely unseen, and a second call must not
    // overwrite the first cullTime.
    if (renderer == nullptr || !renderer->IsInScene() || m_RunState.isCulled)
        return;
    RefreshRendererMode();
    if (!MayCull() || !IsWorldPlayingForScripts())
        return;
    // The frame's jobs may still step this system, and the finish walks the manager's list.
    SyncJobs(true);
    SuspendWhileCulled();
}

// Brings a suspended system to the present by simulating the time it missed, then returns it to
// the manager with the stop state it had. A system that is not playing just loses its culled flag.
void ParticleSystem::OnRendererBecameVisible()
{
    ParticleSystemRunState& rs = m_RunState;
    if (!rs.isCulled)
        return;
    rs.isCulled = false;
    if (!rs.isPlaying || !IsWorldPlayingForScripts())
        return;
    SyncJobs(true);
    const ParticleSystemSettings& settings = m_Modules.settings;
    const bool looping = settings.looping;
    const float duration = settings.lengthInSec;
    const double now = ParticleSystemManager::GetFrameTime().gameTime;
    double elapsed = now - rs.cullTime;
    const float lifetime = m_Modules.initialModule.startLifetime.scalar;
    // A system that would have ended while nobody saw it is over.
    if ((!looping && elapsed + double(rs.time) > double(duration) + double(lifetime)) ||
        (rs.isStopping && now - rs.stopTime > double(lifetime)))
    {
        Stop();
        Clear(true);
        return;
    }
    // Play below clears isStopping, so the stop state is kept here and put back at the end.
    const bool stoppingAtEntry = rs.isStopping;
    const double stopTimeAtEntry = rs.stopTime;
    // A looping system repeats, so whole loops are skipped: 12 seconds away with a duration of 5
    // are simulated as 2.
    const auto wrap = [&](double t) { return looping && duration > 0.0f ? std::fmod(t, double(duration)) : t; };
    // Clearing needsRestart makes the final Play resume from the simulated state instead of
    // starting over.
    const auto runFor = [&](double t)
    {
        rs.isPlaying = true;
        UpdateImmediate(true, false, float(t));
        rs.isPlaying = false;
        rs.needsRestart = false;
        LeaveManager();
    };
    if (rs.cullTime < rs.stopTime)
    {
        // The stop came while culled: emission runs up to the stop, the rest plays out stopping.
        rs.isStopping = false;
        // Culled at 10, stopped at 14 and seen again at 17, a system first runs 4 seconds emitting
        // and then 3 stopping.
        const double beforeStop = wrap(rs.stopTime - rs.cullTime);
        runFor(beforeStop);
        rs.isStopping = true;
        elapsed = wrap(elapsed - beforeStop);
    }
    else
        elapsed = wrap(elapsed);
    runFor(elapsed);
    Play(true);
    rs.isStopping = stoppingAtEntry;
    rs.stopTime = stopTimeAtEntry;
}

// Reaches the direct children alone, not theirs. An entry that names this system is skipped, as
// its seeds were reset above.
void ParticleSystem::ResetSeedsWithSubEmitters()
{
    m_Modules.ResetSeeds();
    const SubModule& sub = m_Modules.subModule;
    for (const PPtr<ParticleSystem>* entry :
         {&sub.subEmitterBirth, &sub.subEmitterBirth1, &sub.subEmitterCollision, &sub.subEmitterCollision1,
          &sub.subEmitterDeath, &sub.subEmitterDeath1})
        if (ParticleSystem* child = entry->Dereference(); child != nullptr && child != this)
            child->m_Modules.ResetSeeds();
}

// Starts a system afresh when needsRestart is set, as after Stop, and otherwise resumes it where
// it stands, as after Simulate. It does nothing on an inactive object. A sub-emitter is merely
// marked as playing and joined to the manager; its isStopping flag is left alone, because its
// particles come from its parents' requests.
void ParticleSystem::Play(bool autoPrewarm)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ParticleSystemRunState& rs = m_RunState;
    ParticleSystemSettings& settings = m_Modules.settings;
    if (rs.isSubEmitter)
    {
        if (rs.isPlaying)
            return;
        rs.isPlaying = true;
        rs.needsRestart = true;
        JoinManager();
        return;
    }
    rs.isStopping = false;
    rs.isPlaying = true;
    rs.firstUpdate = true;
    if (rs.needsRestart)
    {
        // The new seed has to be chosen before the start delay, which is drawn from it.
        if (settings.autoRandomSeed)
            if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
                settings.randomSeed = manager->NextRandomSeed();
        // A prewarmed system gets no start delay here. Simulate calls Play again with autoPrewarm
        // false, which is what ends the recursion.
        if (!settings.prewarm)
            rs.startDelayRemaining =
                EvaluateMinMaxCurve(settings.startDelay, 0.0f, ParticleRandom01(settings.randomSeed, 0));
        else if (autoPrewarm && settings.looping)
            Simulate(0.0f, true, true);
        // Simulate leaves isPlaying false, so it is set again. Time, loop count and accumulator
        // are reset after the prewarm, so the visible run begins at the start of a loop with the
        // prewarmed particles alive.
        rs.isPlaying = true;
        rs.time = 0.0f;
        rs.loopCount = 0;
        rs.proceduralInvalid = false;
        rs.canUseProcedural = CanUseProceduralSimulation(m_Modules);
        rs.accumulatedTime = 0.0f;
        rs.emissionAccumulator = EmissionAccumulator{0.0f, 0.0f};
        ResetSeedsWithSubEmitters();
    }
    RefreshRendererMode();
    // A culled system stays suspended until its renderer is seen: its bounds follow the emitter meanwhile.
    if (rs.isCulled && MayCull())
        if (ParticleSystemRenderer* renderer = gameObject->QueryComponent<ParticleSystemRenderer>())
        {
            // The bounds are computed in the emitter's space and turned into world bounds with its
            // matrix, so the matrix comes first.
            UpdateEmitterMatrix();
            UpdateBounds();
            float center[3], extents[3];
            GetWorldBounds(center, extents);
            renderer->SetWorldBounds(center, extents);
            SuspendWhileCulled();
            return;
        }
    JoinManager();
}

void ParticleSystem::Stop()
{
    StopAt(ParticleSystemManager::GetFrameTime().gameTime);
}

// Ends emission but not the live particles, which play out while isPlaying stays set. With an
// empty store nothing is left to wait for, and Clear ends the system at once, also setting
// stopTime back to 0.
void ParticleSystem::StopAt(double gameTime)
{
    ParticleSystemRunState& rs = m_RunState;
    rs.needsRestart = true;
    rs.isStopping = true;
    rs.stopTime = gameTime;
    if (m_Store->array_size() == 0)
        Clear(true);
}

// Replays the emission over the window without spawning anything, to learn what fraction of a
// particle is carried at its end. The counts are discarded and the emitter is taken as standing
// still.
void ParticleSystem::RebuildEmissionAccumulator(const ParticlePrewarmWindow& window, float step)
{
    const float duration = m_Modules.settings.lengthInSec;
    EmissionAccumulator accumulator{0.0f, 0.0f};
    const float zero[3] = {};
    // The window ends at its start plus its length.
    const float end = window.start + window.length;
    bool any = false;
    // From 2 with a length of 3 and steps of 0.5 this makes six steps; the last runs from 4.5 to a
    // time wrapped to 0 when the duration is 5. The 1e-4 keeps rounding from adding a seventh.
    for (float t = window.start; end > t + 1e-4f && step > 0.0f; t += step)
    {
        // A step that float precision cannot advance ends the rebuild.
        if (!(t + step > t))
            break;
        m_Modules.emissionModule.ComputeEmission(accumulator, std::fmod(t, duration),
                                                 std::fmod(t + step, duration), step, zero, duration);
        any = true;
    }
    float remainder = any ? accumulator.fraction : 0.0f;
    if (any && window.requestedStart < 0.0f)
        remainder = 1.0f - remainder;
    m_RunState.emissionAccumulator = EmissionAccumulator{accumulator.interval, remainder + 1e-4f};
}

// Without restart, advances the present state by t. With restart, begins anew and brings the
// system to t, running just the window that can still matter. Either way the system ends paused
// and outside the manager, and the next Play continues from there.
void ParticleSystem::Simulate(float t, bool restart, bool fixedTimeStep)
{
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemSettings& settings = m_Modules.settings;
    if (!restart)
    {
        rs.isPlaying = true;
        UpdateImmediate(fixedTimeStep, false, t);
    }
    else
    {
        ResetSeedsWithSubEmitters();
        // The order matters: Stop sets isStopping and needsRestart, Clear then ends isPlaying and
        // empties the store, and Play performs a full restart. Passing false keeps Play from
        // prewarming through this method again.
        Stop();
        Clear(true);
        Play(false);
        // A looping system gets its window for time 0, which holds just the prewarm if there is
        // one, and t is then simulated in full after it.
        const bool loopingAhead = settings.looping && t != 0.0f;
        float s = loopingAhead ? 0.0f : t;
        if (!loopingAhead && rs.time == 0.0f && rs.startDelayRemaining > 0.0f)
        {
            const float delay = rs.startDelayRemaining;
            // The start delay uses up time first: a delay of 2 and a t of 5 leave 3 seconds to
            // simulate, while a t of 1 leaves none and a delay of 1.
            rs.startDelayRemaining = std::max(delay - s, 0.0f);
            s = std::max(s - delay, 0.0f);
            m_StartDelayTaken = true;
        }
        const float step = ParticleSystemManager::GetFrameTime().fixedDeltaTime;
        const ParticlePrewarmWindow window = ComputePrewarmWindow(
            s, settings.lengthInSec, step, GetSubEmitterChainLifetime(),
            m_Modules.initialModule.startLifetime.GetValueRange().max, settings.looping, settings.prewarm);
        if (!window.ok)
        {
            Stop();
            Clear(true);
        }
        else
        {
            // Time and accumulator must stand at the window's values before the update, which
            // carries on from them.
            rs.time = window.time;
            RebuildEmissionAccumulator(window, step);
            // A system whose motion has a closed form records the window's emissions and rebuilds the
            // survivors at its end instead of stepping every particle through it.
            UpdateImmediate(fixedTimeStep, MayCull(), window.length);
            if (loopingAhead)
                UpdateImmediate(fixedTimeStep, false, t);
        }
    }
    rs.isPlaying = false;
    // Cleared so that the next Play keeps the simulated particles instead of restarting.
    rs.needsRestart = false;
    LeaveManager();
}

// Spawns count particles at once from where the emitter is now, whatever the emission module says.
// An idle system is started in the stopping state, so it plays out these particles and emits no
// others by itself.
void ParticleSystem::Emit(int32_t count)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (count <= 0 || gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ParticleSystemRunState& rs = m_RunState;
    if (!rs.isPlaying)
    {
        rs.isPlaying = true;
        rs.isStopping = true;
        JoinManager();
    }
    // The layout is set up while the store is empty, because arrays switched on later hold unset
    // values for the particles already there.
    if (m_Store->array_size() == 0)
    {
        RefreshRendererMode();
        ConfigureStore(rs.rendererMesh);
    }
    // The matrices and scales of the last update are kept and put back after the spawn:
    // OnTransformChanged moves the bounds from exactly that stored matrix to the new one.
    const Matrix4x4f localToWorld = rs.localToWorld;
    const Matrix4x4f worldToLocal = rs.worldToLocal;
    float emitterScale[3], simulationScale[3];
    std::copy(rs.emitterScale, rs.emitterScale + 3, emitterScale);
    std::copy(rs.simulationScale, rs.simulationScale + 3, simulationScale);
    UpdateEmitterMatrix();
    ShapeModule& shape = m_Modules.shapeModule;
    const bool held = shape.HoldsMeshData();
    if (shape.enabled && !held)
        shape.Prepare(this, rs.worldToLocal);
    SpawnParticles(0, count, rs.time, 0.0f, 0.0f);
    // Mesh data is released here if it was not held on entry; otherwise its holder still needs it.
    if (!held)
        shape.Release();
    rs.localToWorld = localToWorld;
    rs.worldToLocal = worldToLocal;
    std::copy(emitterScale, emitterScale + 3, rs.emitterScale);
    std::copy(simulationScale, simulationScale + 3, rs.simulationScale);
}

// Takes effect at the next restart, as Play evaluates the delay there and nowhere else. The curve
// is rebuilt after its scalar changes.
void ParticleSystem::SetStartDelay(float delay)
{
    m_Modules.settings.startDelay.scalar = delay;
    m_Modules.settings.startDelay.Rebuild();
}

void ParticleSystem::SetStartSpeed(float speed)
{
    m_Modules.initialModule.startSpeed.scalar = speed;
    m_Modules.initialModule.startSpeed.Rebuild();
    // Live particles were born with the old value, so the closed form, which works from the
    // present settings, is barred until a restart.
    m_RunState.proceduralInvalid = true;
}

void ParticleSystem::SetStartLifetime(float lifetime)
{
    m_Modules.initialModule.startLifetime.scalar = lifetime;
    m_Modules.initialModule.startLifetime.Rebuild();
    m_RunState.proceduralInvalid = true;
}

void ParticleSystem::SetDuration(float duration)
{
    m_Modules.settings.lengthInSec = duration;
    m_Modules.settings.Validate();
}

namespace
{
// Goes through the whole subtree, also below objects without a system, unlike the search for the
// topmost system, which ends at the first parent lacking one.
void SetPlayOnAwakeBelow(Transform& transform, bool playOnAwake)
{
    if (ParticleSystem* system = transform.GetGameObject().QueryComponent<ParticleSystem>())
        system->GetModules().settings.playOnAwake = playOnAwake;
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        SetPlayOnAwakeBelow(transform.GetChild(i), playOnAwake);
}

// The transform of the topmost system of the hierarchy: up through the parents while each has a system.
Transform* TopmostSystemTransform(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* top = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (top == nullptr)
        return nullptr;
    while (Transform* parent = top->GetParent())
    {
        if (parent->GetGameObject().QueryComponent<ParticleSystem>() == nullptr)
            break;
        top = parent;
    }
    return top;
}
} // namespace

// The flag is shared by a hierarchy of systems: setting it on any member sets it from the topmost
// one down. Without a transform just this system changes.
void ParticleSystem::SetPlayOnAwake(bool playOnAwake)
{
    if (Transform* top = TopmostSystemTransform(*this))
        SetPlayOnAwakeBelow(*top, playOnAwake);
    else
        m_Modules.settings.playOnAwake = playOnAwake;
}

void ParticleSystem::OnTransformChanged(int32_t flags)
{
    SyncJobs(false);
    // Holds when this object itself was given a new parent, not when one of its ancestors was. The
    // subtree then takes over the flag of its new topmost system.
    if ((flags & (kChangedParent | kChangedByAncestor)) == kChangedParent)
        if (Transform* top = TopmostSystemTransform(*this))
            if (ParticleSystem* topSystem = top->GetGameObject().QueryComponent<ParticleSystem>())
                SetPlayOnAwakeBelow(*top, topSystem->GetPlayOnAwake());
    // The renderer's bounds move with the emitter at once, not only at the next update: the box of the last
    // update is carried from the stored emitter matrix to the new one.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    ParticleSystemRenderer* renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
    if (renderer == nullptr)
        return;
    Matrix4x4f localToWorld;
    float emitterScale[3], simulationScale[3];
    ComputeEmitterMatrix(localToWorld, emitterScale, simulationScale);
    // Takes a point from the old world position into emitter space and out through the new matrix:
    // with the emitter moved from x 1 to x 4, a box centred at 2 goes to 5. The run state is not
    // changed, so the next update still sees the old matrix.
    const Matrix4x4f moved = localToWorld * m_RunState.worldToLocal;
    float center[3], extents[3];
    GetWorldBounds(center, extents);
    AABB box(Vector3f(center[0], center[1], center[2]), Vector3f(extents[0], extents[1], extents[2]));
    AABB out;
    TransformAABB(box, moved, out);
    const Vector3f c = out.GetCenter(), e = out.GetExtent();
    const float newCenter[3] = {c.x, c.y, c.z}, newExtents[3] = {e.x, e.y, e.z};
    renderer->SetWorldBounds(newCenter, newExtents);
}

// Removes all particles together with the trigger events, trigger bits and procedural records that
// refer to them. A system that is not stopping keeps playing and goes on emitting into the empty
// store.
void ParticleSystem::Clear(bool updateBounds)
{
    m_Store->Resize(0);
    m_Store->ClearTriggerEvents();
    if (m_Store->triggerBits.words != nullptr)
        std::fill(m_Store->triggerBits.words, m_Store->triggerBits.words + m_Store->triggerBits.wordCount,
                  0u);
    m_RunState.cullTime = 0.0;
    m_RunState.stopTime = 0.0;
    m_RunState.proceduralRecords.clear();
    if (m_RunState.isStopping)
        m_RunState.isPlaying = false;
    if (updateBounds)
        UpdateBounds();
}

namespace
{
// State of one search through the sub-emitters: path holds the systems on the current chain and
// ends cycles, done holds finished results.
struct ChainWalk
{
    std::vector<const ParticleSystem*> path;
    // Systems whose longest chain is known, with it: shared sub-emitters are walked once.
    std::vector<std::pair<const ParticleSystem*, float>> done;
};

// Returns the longest time from a particle's birth to the death of its last descendant: its own
// longest lifetime plus the longest chain among the children. A lifetime of 2 with children of 3
// and 1, the latter with a child of 4, gives 2 + 5 = 7. ComputePrewarmWindow looks back that far.
float ChainLifetime(const ParticleSystem& system, ChainWalk& walk)
{
    for (const auto& [known, lifetime] : walk.done)
        if (known == &system)
            return lifetime;
    walk.path.push_back(&system);
    const ParticleSystemModules& m = system.GetModules();
    const SubModule& sub = m.subModule;
    float longestAfter = 0.0f;
    for (const PPtr<ParticleSystem>* entry : {&sub.subEmitterBirth, &sub.subEmitterBirth1, &sub.subEmitterCollision,
                                              &sub.subEmitterCollision1, &sub.subEmitterDeath, &sub.subEmitterDeath1})
    {
        const ParticleSystem* next = entry->Dereference();
        // Chains through two or more systems can come back round: a system already on the chain ends it.
        if (next == nullptr || std::find(walk.path.begin(), walk.path.end(), next) != walk.path.end())
            continue;
        longestAfter = std::max(longestAfter, ChainLifetime(*next, walk));
    }
    // Taken off again so that a sibling chain may pass through this system; path must hold just
    // the callers' systems on return.
    walk.path.pop_back();
    const float lifetime = std::max(m.initialModule.startLifetime.GetValueRange().max, 0.0f) + longestAfter;
    walk.done.emplace_back(&system, lifetime);
    return lifetime;
}
} // namespace

float ParticleSystem::GetSubEmitterChainLifetime() const
{
    ChainWalk walk;
    return ChainLifetime(*this, walk);
}

// Matches the store's optional arrays to the modules. The arrays for 3D rotation and size are
// freed when no longer wanted, while the others are only switched on here and stay. It must run
// before particles that need the arrays are spawned.
void ParticleSystem::ConfigureStore(bool meshParticles)
{
    const ParticleSystemModules& m = m_Modules;
    ParticleStore& store = *m_Store;
    if (meshParticles)
        store.EnableAxisOfRotation();
    const RotationModule& rotation = m.rotationModule;
    const RotationBySpeedModule& rotationBySpeed = m.rotationBySpeedModule;
    const bool rotation3D = m.initialModule.rotation3D || (rotation.enabled && rotation.separateAxes) ||
                            (rotationBySpeed.enabled && rotationBySpeed.separateAxes);
    if (rotation3D)
        store.Enable3DRotation();
    else
        store.Disable3DRotation();
    if (rotation.enabled || rotationBySpeed.enabled)
        store.EnableAngularVelocity();
    const bool size3D = m.initialModule.size3D || (m.sizeModule.enabled && m.sizeModule.separateAxes) ||
                        (m.sizeBySpeedModule.enabled && m.sizeBySpeedModule.separateAxes);
    if (size3D)
        store.Enable3DSize();
    else
        store.Disable3DSize();
    const InheritVelocityModule& inherit = m.inheritVelocityModule;
    // The birth velocity is kept per particle just for the initial mode with one of these two
    // curve states.
    if (inherit.enabled && inherit.m_Mode == kInheritVelocityInitial &&
        (inherit.m_Curve.minMaxState == kMinMaxOneCurve ||
         inherit.m_Curve.minMaxState == kMinMaxRandomBetweenCurves))
        store.EnableEmitterVelocity();
}

// A disabled module counts as a single tile.
void ParticleSystem::GetUVTiles(int32_t& x, int32_t& y) const
{
    const UVModule& uv = m_Modules.uvModule;
    x = uv.enabled ? uv.tilesX : 1;
    y = uv.enabled ? uv.tilesY : 1;
}

// The stored bounds hold the minimum in the first three values and the maximum in the last three:
// -1 and 3 on an axis give centre 1 and extent 2. With moveWithTransform they are relative to the
// emitter and go through the matrix of the last update, not the transform's present one.
void ParticleSystem::GetWorldBounds(float center[3], float extents[3]) const
{
    const float* b = m_RunState.bounds;
    float c[3], e[3];
    for (int a = 0; a < 3; ++a)
    {
        c[a] = (b[a] + b[a + 3]) * 0.5f;
        e[a] = (b[a + 3] - b[a]) * 0.5f;
    }
    if (!m_Modules.settings.moveWithTransform)
    {
        std::copy(c, c + 3, center);
        std::copy(e, e + 3, extents);
        return;
    }
    const Matrix4x4f& m = m_RunState.localToWorld;
    for (int r = 0; r < 3; ++r)
    {
        center[r] = m.Get(r, 3);
        extents[r] = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            center[r] += m.Get(r, k) * c[k];
            // Absolute values make the extents enclose the turned box: a quarter turn about z
            // changes (1, 2, 3) to (2, 1, 3), where signed terms could cancel out.
            extents[r] += std::fabs(m.Get(r, k)) * e[k];
        }
    }
}

// Sub-emitters: the parent's per-frame snapshot of its children, the requests its job writes, and their
// dispatch to the children in the parent's finish.
#include "engine/particles/ParticleSubEmitters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemManager.h"

// Position and velocity are taken as the store holds them, the velocity as the sum of its
// simulated and animated parts. When moveWithTransform is set those values are local to the
// emitter, so both go through localToWorld; otherwise they are already world values and pass
// unchanged.
void GetParticleWorldState(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                           const ParticleStore& store, size_t particle, float position[3], float velocity[3])
{
    Vector3f p(store.positionX[particle], store.positionY[particle], store.positionZ[particle]);
    Vector3f v(store.velocityX[particle] + store.animatedVelocityX[particle],
               store.velocityY[particle] + store.animatedVelocityY[particle],
               store.velocityZ[particle] + store.animatedVelocityZ[particle]);
    if (settings.moveWithTransform)
    {
        p = runState.localToWorld.MultiplyPoint3(p);
        // MultiplyVector3 leaves out the matrix's translation, which must not be added to a
        // velocity.
        v = runState.localToWorld.MultiplyVector3(v);
    }
    position[0] = p.x, position[1] = p.y, position[2] = p.z;
    velocity[0] = v.x, velocity[1] = v.y, velocity[2] = v.z;
}

// Lends the parent's copy of the child's generator to the entry for the draws and takes it back
// before returning, so requests for one child continue one random sequence even when they come
// through different entries. When the buffer is full the request is lost, but the generator and
// the accumulator have already moved on.
void RequestSubEmission(EmissionAccumulator& accumulator, SubEmitterEmissionState& entry,
                        const ParticleSystemSettings& settings, ParticleSystemRunState& runState,
                        const ParticleStore& store, SubEmitterType kind, int32_t entryIndex, size_t particle,
                        float time, float dt, float duration)
{
    SubEmitterRequest request;
    GetParticleWorldState(settings, runState, store, particle, request.position, request.velocity);
    // The draws come from the parent's copy of the child's generator, never from the child itself: two
    // parents sharing one child run in two jobs.
    Rand* generator = size_t(entry.generator) < runState.subEmitterGenerators.size()
                          ? &runState.subEmitterGenerators[size_t(entry.generator)]
                          : nullptr;
    // The pointer is null for an index outside the table: the cast to size_t makes a negative
    // index huge, so one comparison covers both ends. The entry then draws from the generator
    // inside its own emission copy.
    if (generator != nullptr)
        entry.emission.random = *generator;
    int64_t count = 0;
    int32_t spreadCount = 0;
    if (kind == SubEmitterType::Birth)
    {
        // The window's start is held at 0: a time of 0.01 with a dt of 0.02 counts from 0 to 0.01,
        // while dt itself is passed on whole.
        const EmissionResult result = entry.emission.ComputeEmission(accumulator, std::max(time - dt, 0.0f), time,
                                                                     dt, request.velocity, duration);
        count = result.count;
        spreadCount = result.spreadCount;
    }
    else if (entry.emission.m_BurstCount > 0)
        count = entry.emission.DrawBurstCount(0);
    // Written back before the count is tested, so a draw that yields no particles still advances
    // the sequence.
    if (generator != nullptr)
        *generator = entry.emission.random;
    if (count <= 0)
        return;
    request.interval = kind == SubEmitterType::Birth ? accumulator.interval : 0.0f;
    request.fraction = kind == SubEmitterType::Birth ? accumulator.fraction : 0.0f;
    request.kind = int32_t(kind);
    request.index = entryIndex;
    // Limited while still 64 bits wide; a plain narrowing could turn a huge count negative, and
    // EmitWithParams discards those.
    request.count = int32_t(std::min<int64_t>(count, INT32_MAX));
    request.spreadCount = spreadCount;
    request.dt = dt;
    request.time = time;
    request.age = 0.0f;
    runState.emitRequests.Push(request);
}

// The requests must come before the store's kill, because they read the position and velocity at
// index, and the kill puts the last particle there. The position k in the death table becomes the
// request's index, by which the dispatch finds the child.
void KillParticle(const ParticleSystemSettings& settings, ParticleSystemRunState& runState, ParticleStore& store,
                  size_t index, size_t& count)
{
    std::vector<SubEmitterEmissionState>& deaths = runState.deathSubEmitters;
    for (size_t k = 0; k < deaths.size(); ++k)
    {
        // RequestSubEmission reads the accumulator and the duration for births alone, so here just
        // the time and dt of 1e-4 reach the request.
        EmissionAccumulator none{0.0f, 0.0f};
        RequestSubEmission(none, deaths[k], settings, runState, store, SubEmitterType::Death, int32_t(k), index,
                           1e-4f, 1e-4f, 1.0f);
    }
    store.KillParticle(index, count);
}

// Rebuilds the three tables and the generator list from the children's present settings and
// returns the number of entries over all three lists. It changes the children too (store layout,
// matrices, flags), so it must not run while a job uses them.
int32_t ParticleSystem::PrepareSubEmitters()
{
    ParticleSystemRunState& rs = m_RunState;
    rs.subEmitterGenerators.clear();
    const SubModule& sub = m_Modules.subModule;
    using Getter = int32_t (SubModule::*)(ParticleSystem*[2], const ParticleSystem*) const;
    // Both arrays follow the order of SubEmitterType, so a list's position equals request.kind,
    // and DispatchEmitRequests can find the child by kind and index.
    const Getter getters[3] = {&SubModule::GetBirthSubEmitters, &SubModule::GetCollisionSubEmitters,
                               &SubModule::GetDeathSubEmitters};
    std::vector<SubEmitterEmissionState>* tables[3] = {&rs.birthSubEmitters, &rs.collisionSubEmitters,
                                                       &rs.deathSubEmitters};
    std::vector<ParticleSystem*> children;
    int32_t entries = 0;
    for (int list = 0; list < 3; ++list)
    {
        ParticleSystem* systems[2] = {};
        const int32_t count = (sub.*getters[list])(systems, this);
        std::vector<SubEmitterEmissionState>& table = *tables[list];
        table.clear();
        // After the clear, resize builds every entry anew. Collision and death entries keep the
        // default delay, end time and lifetime, which are filled in for births alone.
        table.resize(size_t(count));
        for (int32_t k = 0; k < count; ++k)
        {
            ParticleSystem& child = *systems[k];
            ParticleSystemModules& cm = child.m_Modules;
            SubEmitterEmissionState& entry = table[size_t(k)];
            if (list == 0)
            {
                // The same evaluation as in Play, with the child's seed and index 0, so the delay
                // matches the one Play would give the child for that seed.
                entry.startDelay = EvaluateMinMaxCurve(cm.settings.startDelay, 0.0f,
                                                       ParticleRandom01(cm.settings.randomSeed, 0));
                entry.endTime = cm.settings.looping ? kSubEmitterEndless : cm.settings.lengthInSec;
                entry.startLifetime = cm.initialModule.startLifetime.scalar;
            }
            // A child the manager does not update has the emitter matrix of its last update; its batches
            // are placed through the matrix of where it is now.
            if (child.managerIndex < 0)
            {
                // The renderer mode has to be fresh before ConfigureStore below, which is passed
                // its mesh flag.
                child.UpdateEmitterMatrix();
                child.RefreshRendererMode();
            }
            child.ConfigureStore(child.m_RunState.rendererMesh);
            entry.lengthInSec = cm.settings.lengthInSec;
            entry.emission = cm.emissionModule;
            entry.system = &child;
            entry.systemInstanceID = child.GetInstanceID();
            // Entries naming one child share one copy of its generator.
            const auto known = std::find(children.begin(), children.end(), &child);
            // For a new child find returns the end, so the index equals the number of children so
            // far, the slot the push below fills. Children A, B, A get 0, 1, 0 and two generators
            // are stored.
            entry.generator = int32_t(known - children.begin());
            if (known == children.end())
            {
                children.push_back(&child);
                rs.subEmitterGenerators.push_back(cm.emissionModule.random);
            }
            // A child emits only through its parents' requests and is never culled.
            child.m_RunState.isStopping = true;
            // MayCull refuses while this is set. isSubEmitter makes Play take its short path,
            // which joins the manager without clearing isStopping.
            child.m_RunState.proceduralInvalid = true;
            child.m_RunState.isSubEmitter = true;
        }
        entries += count;
    }
    return entries;
}

void ParticleSystem::FinishSubEmitters()
{
    ParticleSystemRunState& rs = m_RunState;
    // The children's generators as this parent's job left them, in list order: with two parents sharing a
    // child, the one finishing last decides, whatever the jobs' order was.
    std::vector<int32_t> written;
    for (const std::vector<SubEmitterEmissionState>* table :
         {&rs.birthSubEmitters, &rs.collisionSubEmitters, &rs.deathSubEmitters})
        for (const SubEmitterEmissionState& entry : *table)
        {
            // Entries sharing a generator write it once; an index outside the list is passed over.
            if (std::find(written.begin(), written.end(), entry.generator) != written.end() ||
                size_t(entry.generator) >= rs.subEmitterGenerators.size())
                continue;
            written.push_back(entry.generator);
            // The child may have been destroyed since the preparation: it is looked up again.
            if (auto* child = dynamic_instanceID_cast<ParticleSystem>(Object::IDToPointer(entry.systemInstanceID)))
                child->m_Modules.emissionModule.random = rs.subEmitterGenerators[size_t(entry.generator)];
        }
    // The dispatch reads the requests, so it comes before the release. Emptying the tables drops
    // their child pointers, which must not outlive the frame.
    if (rs.emitRequests.Used() > 0)
        DispatchEmitRequests();
    rs.birthSubEmitters = {};
    rs.collisionSubEmitters = {};
    rs.deathSubEmitters = {};
    rs.subEmitterGenerators = {};
    rs.emitRequests.Release();
}

// Hands over the requests in the order they were pushed. The child lists are fetched again instead
// of using the pointers in the snapshot, as a child may be gone by now; kind and index are
// therefore checked against the lists as they are.
void ParticleSystem::DispatchEmitRequests()
{
    ParticleSystemRunState& rs = m_RunState;
    const SubModule& sub = m_Modules.subModule;
    ParticleSystem* lists[3][2] = {};
    const int32_t counts[3] = {sub.GetBirthSubEmitters(lists[0], this), sub.GetCollisionSubEmitters(lists[1], this),
                               sub.GetDeathSubEmitters(lists[2], this)};
    for (size_t i = 0; i < rs.emitRequests.Used(); ++i)
    {
        const SubEmitterRequest& request = rs.emitRequests[i];
        if (request.kind < 0 || request.kind > 2)
            continue;
        if (request.index < 0 || request.index >= counts[request.kind])
            continue;
        if (ParticleSystem* child = lists[request.kind][request.index])
            child->EmitWithParams(request);
    }
    rs.emitRequests.ClearUsed();
}

// Runs on the child: spawns one batch at the parent particle's place, starts the child if it was
// empty, then ages the batch by the time the request waited. Particles already in the store are
// not stepped here.
void ParticleSystem::EmitWithParams(const SubEmitterRequest& request)
{
    if (request.count <= 0)
        return;
    ParticleSystemRunState& rs = m_RunState;
    const ParticleSystemSettings& settings = m_Modules.settings;

    // Turned along the parent particle's motion and placed at it.
    Vector3f velocity(request.velocity[0], request.velocity[1], request.velocity[2]);
    const float speed = Magnitude(velocity);
    const Vector3f dir = speed > 1e-5f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // Chosen by how far dir points along z: for dir (0, 0, 1) up is (0, 1, 0), for dir (1, 0, 0)
    // it is (0, 0, 1). If no rotation results, the batch is placed unturned.
    const Vector3f up(0.0f, std::fabs(dir.z), 1.0f - std::fabs(dir.z));
    Quaternionf q = Quaternionf::identity;
    if (!LookRotationToQuaternion(dir, up, &q))
        q = Quaternionf::identity;
    SpawnPlacement placement;
    placement.emitter.SetTR(Vector3f(request.position[0], request.position[1], request.position[2]), q);
    if (settings.moveWithTransform)
    {
        // Requests are in world space, but this child stores its particles relative to its
        // emitter, so placement and velocity are both brought into that space.
        placement.emitter = rs.worldToLocal * placement.emitter;
        velocity = rs.worldToLocal.MultiplyVector3(velocity);
    }
    placement.accumulator = EmissionAccumulator{request.interval, request.fraction};
    placement.velocity[0] = velocity.x, placement.velocity[1] = velocity.y, placement.velocity[2] = velocity.z;

    // In a looping child of length 5 a request time of 7.5 becomes 2.5; otherwise the time is
    // passed on as it is.
    const float time = settings.looping ? std::fmod(request.time, settings.lengthInSec) : request.time;
    ParticleStore& store = *m_Store;
    const size_t old = store.array_size();
    size_t first = old;
    // A mesh shape holds its mesh data for the batch when this system's own update does not hold it now.
    ShapeModule& shape = m_Modules.shapeModule;
    const bool held = shape.HoldsMeshData();
    if (shape.enabled && !held)
        shape.Prepare(this, rs.worldToLocal);
    size_t n = StartBatch(placement, request.spreadCount, request.count, time, request.dt, 0.0f, first);
    if (!held)
        shape.Release();
    // An empty child may be idle, so it is started here. Play must come first, because its
    // ordinary path clears isStopping; setting the flag afterwards keeps the child from emitting
    // by itself. The stop time counts from this batch.
    if (old == 0)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && !rs.isPlaying)
            Play(true);
        rs.isStopping = true;
        rs.stopTime = ParticleSystemManager::GetFrameTime().gameTime;
    }
    // The batch catches up with the time the request waited, in fixed steps.
    const float step = ParticleSystemManager::GetFrameTime().fixedDeltaTime;
    float age = request.age;
    // Whole steps only: an age of 0.05 with a step of 0.02 takes two and leaves 0.01 out. The test
    // on step prevents an endless loop when the fixed step is 0, and a batch whose particles have
    // all died ends it early.
    while (n > 0 && step > 1e-4f && age >= step)
    {
        StepParticles(first, step);
        // Counted again after each step, as particles of the batch may have died in it.
        n = store.array_size() - first;
        age -= step;
    }
    CloseBatchGap(old, first, n);
}

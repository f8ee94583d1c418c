/*
 * Ties particle simulation into the frame loop, scene loading and object messages, and holds the
 * manager those hooks work with. CreateParticleSystemManager installs the hooks and the property
 * binding; DestroyParticleSystemManager takes them out again before it frees the manager. Listed
 * systems carry their own slot number, so Join and Leave need no search. The seed clock and time
 * source sit outside the manager, so they can be replaced while none exists.
 */
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/ParticleSystemPropertyBinding.h"

#include <ctime>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
uint32_t WallClockSeconds()
{
    return uint32_t(std::time(nullptr));
}

// Without a time manager the frame keeps the struct's defaults: no elapsed time, a fixed step of
// 0.02 and game time 0.
ParticleFrameTime TimeManagerFrameTime()
{
    ParticleFrameTime frame;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        frame.deltaTime = time->GetDeltaTime();
        frame.fixedDeltaTime = time->GetFixedDeltaTime();
        frame.gameTime = time->GetCurTime();
    }
    return frame;
}

uint32_t (*g_seedClock)() = &WallClockSeconds;
ParticleFrameTime (*g_frameTime)() = &TimeManagerFrameTime;
ParticleSystemManager* g_manager = nullptr;

// The unchecked cast relies on the handler being registered for ParticleSystem::kClassID.
void OnTransformChangedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

ParticleSystemManager::ParticleSystemManager() : systems(kMemParticles), pendingScaleChanges(kMemParticles)
{
    systems.reserve(32);
    // The constructor reads the clock once, so a test clock has to be set before the manager is
    // created.
    random.SetSeed(g_seedClock());
}

void ParticleSystemManager::SetSeedClock(uint32_t (*clock)())
{
    g_seedClock = clock != nullptr ? clock : &WallClockSeconds;
}

void ParticleSystemManager::SetFrameTimeSource(ParticleFrameTime (*source)())
{
    g_frameTime = source != nullptr ? source : &TimeManagerFrameTime;
}

ParticleFrameTime ParticleSystemManager::GetFrameTime()
{
    return g_frameTime();
}

void ParticleSystemManager::Join(ParticleSystem& system)
{
    if (system.managerIndex >= 0)
        return;
    system.managerIndex = int32_t(systems.size());
    systems.push_back(&system);
}

void ParticleSystemManager::Leave(ParticleSystem& system)
{
    const int32_t index = system.managerIndex;
    // A second Leave ends here, because the first one set the index to -1.
    if (index < 0 || size_t(index) >= systems.size() || systems[size_t(index)] != &system)
        return;
    ParticleSystem* last = systems.back();
    // With A, B, C listed, removing A puts C in slot 0 and leaves C, B: constant time, but the
    // list order changes.
    systems[size_t(index)] = last;
    last->managerIndex = index;
    systems.pop_back();
    // Must come last: when the leaving system is itself the last one, the lines above have just
    // rewritten its index.
    system.managerIndex = -1;
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return g_manager;
}

namespace
{
// A loaded scene's systems take one update before the scene's first frame, so that they render with what
// they emitted on waking.
void UpdateAllAfterSceneLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}
} // namespace

void CreateParticleSystemManager()
{
    if (g_manager == nullptr)
        g_manager = new ParticleSystemManager();
    SetPlayerLoopHook(kParticleBeginUpdateSlot, &ParticleSystem::BeginUpdateAll);
    SetPlayerLoopHook(kParticleEndUpdateSlot, &ParticleSystem::EndUpdateAll);
    CallbackArray<>& afterLoad = GetGlobalCallbacks().afterLoadCleanup;
    if (!afterLoad.IsRegistered(&UpdateAllAfterSceneLoad))
        afterLoad.Register(&UpdateAllAfterSceneLoad);
    InitializeParticleSystemPropertyBinding();
}

void DestroyParticleSystemManager()
{
    SetPlayerLoopHook(kParticleBeginUpdateSlot, nullptr);
    SetPlayerLoopHook(kParticleEndUpdateSlot, nullptr);
    GetGlobalCallbacks().afterLoadCleanup.Unregister(&UpdateAllAfterSceneLoad);
    // The jobs finish before the delete, since the manager holds their fences.
    if (g_manager != nullptr)
        ParticleSystem::SyncJobs(false);
    CleanupParticleSystemPropertyBinding();
    delete g_manager;
    g_manager = nullptr;
}

void RegisterParticleSystemMessages()
{
    RegisterMessageCallback(ParticleSystem::kClassID, kOnTransformChanged, &OnTransformChangedMessage,
                            kMessageParamInt);
    RegisterMessageCallback(ParticleSystem::kClassID, kOnDidModifyMesh,
                            &MemberMessageHandler<ParticleSystem, &ParticleSystem::OnDidModifyMesh>, 0);
    RegisterMessageCallback(ParticleSystem::kClassID, kOnDidModifyMeshDelete,
                            &MemberMessageHandler<ParticleSystem, &ParticleSystem::OnDidModifyMeshDelete>,
                            Mesh::kClassID);
}

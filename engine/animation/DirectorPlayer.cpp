/*
 * Runs a playable tree through one director graph at a time, and sets up the animation classes at
 * start-up. Play stops the graph it has, makes a new one, binds the root and starts it; Stop hands
 * the graph to StopGraph and forgets it. With no graph, setting the time or stage does nothing and
 * the time reads 0. The class callbacks tie the manager's callback cache to the life of the script
 * class tables.
 */
#include "engine/animation/DirectorPlayer.h"

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/scripting/ScriptingManager.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, "DirectorPlayer")

DirectorPlayer::DirectorPlayer(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

void DirectorPlayer::CleanupBeforeDestroy()
{
    DirectorManager::Get().RemovePlayer(this);
    Stop();
    Behaviour::CleanupBeforeDestroy();
}

// Stage 2 is also what ApplyUpdateStage gives the graph. A subclass that overrides one must
// override the other to match, as Animator does with 3 and 4, or 0 and 1 when it follows physics.
void DirectorPlayer::GetStageCallbacks(std::vector<DirectorStageCallbackEntry>& list)
{
    list.push_back({&ProcessOutputs, 2});
}

void DirectorPlayer::OnTopologyChanged(const FrameData&, Playable*, int32_t) {}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        SetGraphTime(*m_Graph, time);
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frame.time : 0.0;
}

void DirectorPlayer::Play(Playable* root, void* playerData)
{
    Stop();
    m_Graph = new DirectorGraph();
    // Time mode and stage go in before StartGraph, because the stage is taken when the graph
    // starts.
    m_Graph->timeUpdateMode = GetTimeUpdateMode();
    ApplyUpdateStage();
    BindGraph(*m_Graph, root, this, -1, playerData);
    StartGraph(*m_Graph);
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    StopGraph(*m_Graph);
    m_Graph = nullptr;
}

void DirectorPlayer::ApplyUpdateStage()
{
    if (m_Graph != nullptr)
        SetGraphStage(*m_Graph, 2);
}

namespace
{
// The script class tables are about to be dropped: the callback records name their classes and methods.
void ClearPlayableCallbacks()
{
    DirectorManager::Get().GetCallbackCache().Clear();
}

void DirectorPlayerClassInitialize()
{
    InstallDirectorHooks();
    // Keeps a repeated class initialisation from adding the callback twice.
    if (!IsScriptingClassCacheClearCallbackRegistered(&ClearPlayableCallbacks))
        RegisterScriptingClassCacheCallbacks(nullptr, &ClearPlayableCallbacks);
}

void DirectorPlayerClassCleanup()
{
    // The callback reaches into the director manager, so it is withdrawn before the manager exits.
    UnregisterScriptingClassCacheClearCallback(&ClearPlayableCallbacks);
    DirectorManager::Get().Exit();
}
} // namespace

void RegisterAnimationClassCallbacks()
{
    // The animator's clips name their values through this table; the module's start-up builds it once.
    BuildMuscleNameTable();
    RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClassInfoStatic,
                           &DirectorPlayerClassInitialize, nullptr, &DirectorPlayerClassCleanup);
    RegisterAnimationClipClassCallbacks();
    RegisterAnimatorControllerClassCallbacks();
    RegisterAnimatorClassCallbacks();
    RegisterAvatarClassCallbacks();
    RegisterLegacyAnimationClassCallbacks();
    // The renderer class registers its material and receive-shadows bindings when it initialises.
    InstallRendererAnimationBindings();
    kinemor::RegisterAnimationConstantRenamedFields();
}

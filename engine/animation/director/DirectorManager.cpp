/*
 * Runs playable graphs through the player loop: it advances their clocks, prepares their playables
 * stage by stage and calls the players' stage callbacks. BindGraph attaches outputs, StartGraph
 * lists the graph unless its time is manual, and StopGraph queues it for removal and deletion.
 * Graphs registered during a stage and graphs being stopped wait on two lock-free stacks, which
 * DrainDeferred empties at the start of RunStage and in Exit. Entry lists therefore stay fixed
 * while workers and callbacks use them. Outputs of all-native graphs are prepared in a thread
 * wave, the others on the main thread.
 */
#include "engine/animation/director/DirectorManager.h"

#include "engine/animation/DirectorPlayer.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/Scripting.h"

namespace
{

LockFreeStack& RegisterStack()
{
    // Allocated once and not deleted, so no static destructor can take the stack away from a late
    // caller at shutdown.
    static LockFreeStack* stack = new LockFreeStack();
    return *stack;
}

LockFreeStack& UnregisterStack()
{
    static LockFreeStack* stack = new LockFreeStack();
    return *stack;
}

// Removes the first match by moving the last element into its place.
template <typename T> bool SwapRemoveFirst(std::vector<T>& list, const T& value)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == value)
        {
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    return false;
}

void SwapRemoveGraphEntries(std::vector<OutputEntry>& list, const DirectorGraph* graph)
{
    // The index stays put after a removal because the element swapped in from the back has not
    // been checked yet.
    for (size_t i = 0; i < list.size();)
        if (list[i].graph == graph)
        {
            list[i] = list.back();
            list.pop_back();
        }
        else
            ++i;
}

// The prepare walk of an entry. On a worker a script playable connected since the entry was listed is not
// prepared: the entry is run again on the main thread after the wave, preparing only what the worker
// skipped.
uint64_t PrepareWalk(DirectorGraph& graph, Playable* root, bool onWorker, uint8_t* needsMainThread)
{
    const PrepareWalkResult walk =
        WalkPrepare(graph.frame, root, onWorker ? PrepareWalkKind::kNativeOnly : PrepareWalkKind::kEvery);
    if (walk.metScript != 0 && needsMainThread != nullptr)
        *needsMainThread = 1;
    return walk.topologyHash;
}

// Walks the script playables left out by the worker's native walk; the hash it returns replaces
// the worker's in RunStage.
uint64_t RerunScriptPrepares(DirectorGraph& graph, Playable* root)
{
    return WalkPrepare(graph.frame, root, PrepareWalkKind::kScriptOnly).topologyHash;
}

// The two result vectors run parallel to the entries, and a range writes just its own indices, so
// no lock is needed. The flags are bytes because neighbouring elements of a vector<bool> may share
// one, which threads could not write independently.
struct StageJob
{
    std::vector<OutputEntry>* entries;
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> rerun;
};

void NativeStageRange(void* data, int32_t start, int32_t count)
{
    StageJob& job = *static_cast<StageJob*>(data);
    for (int32_t i = start; i < start + count; ++i)
    {
        OutputEntry& entry = (*job.entries)[size_t(i)];
        job.hashes[size_t(i)] = PrepareWalk(*entry.graph, entry.root, true, &job.rerun[size_t(i)]);
    }
}

struct AdvanceJob
{
    std::vector<DirectorGraph*>* graphs;
    float scaled;
    float unscaled;
    bool fixed;
};

void AdvanceGraphJob(void* data, unsigned index)
{
    AdvanceJob& job = *static_cast<AdvanceJob*>(data);
    DirectorGraph& graph = *(*job.graphs)[index];
    float delta = 0.0f;
    // Fixed graphs take the step whatever their mode. Otherwise the mode picks the scaled or
    // unscaled delta, and an unmatched mode keeps 0, so its frame counter advances but its time
    // stands still.
    if (job.fixed || graph.timeUpdateMode == kDirectorTimeScaled0 || graph.timeUpdateMode == kDirectorTimeScaled)
        delta = job.scaled;
    else if (graph.timeUpdateMode == kDirectorTimeUnscaled)
        delta = job.unscaled;
    AdvanceGraph(graph, delta);
}

void RunAdvance(std::vector<DirectorGraph*>& graphs, float scaled, float unscaled, bool fixed)
{
    if (graphs.empty())
        return;
    AdvanceJob job{&graphs, scaled, unscaled, fixed};
    JobFence fence;
    ScheduleJobForEach(fence, &AdvanceGraphJob, &job, static_cast<int32_t>(graphs.size()));
    // The jobs point at job on this stack frame and at the caller's list, so the function must not
    // return before they finish.
    WaitForFence(fence);
}

// The stage is a template argument because the loop hooks are plain functions without parameters.
template <int Stage> void StageHook()
{
    DirectorManager::Get().RunStage(Stage);
}
void FrameTimeHook()
{
    DirectorManager::Get().FrameTimeAdvance();
}
void FixedTimeHook()
{
    DirectorManager::Get().FixedTimeAdvance();
}
} // namespace

// --- Graph operations ----------------------------------------------------------------------------------

void BindGraph(DirectorGraph& graph, Playable* root, DirectorPlayer* player, int32_t port, void* playerData)
{
    if (root == nullptr)
    {
        ReportLogEntry("The playable you are trying to bind is null.", __LINE__, kPlayableErrorMode);
        return;
    }
    if (player == nullptr)
    {
        ReportLogEntry("The player you are trying to bind is null.", __LINE__, kPlayableErrorMode);
        return;
    }
    // Connected before the output count is read below: a port of -1 means the last output at that
    // point, so a count of 3 gives port 2.
    Connect(root, PlayerMarker(), -1, -1);
    // players, ports, roots and hashes are parallel arrays that RegisterNow reads with one index,
    // so a bind has to append to all four.
    graph.players.push_back(player);
    graph.ports.push_back(port == -1 ? root->GetOutputCount() - 1 : port);
    graph.roots.push_back(root);
    graph.frame.frameCounter = 0;
    graph.playerDataHandle =
        playerData != nullptr ? Scripting::GCHandleNew(static_cast<ScriptingObjectPtr>(playerData)) : 0;
    graph.frame.playerData = playerData;
    // This first walk supplies the hash that later walks are compared with and the allNative flag
    // that selects the worker or the main-thread list.
    const PrepareWalkResult walk = WalkPrepare(graph.frame, root, PrepareWalkKind::kEvery, true);
    graph.frame.allNative = walk.allNative;
    graph.hashes.push_back(walk.topologyHash);
}

void StartGraph(DirectorGraph& graph)
{
    if (graph.registered != 0)
        return;
    graph.frame.playerData = graph.playerDataHandle != 0
                                 ? static_cast<void*>(Scripting::GCHandleGetTarget(graph.playerDataHandle))
                                 : nullptr;
    // A manual graph is marked as registered without entering a list, so neither the time hooks
    // nor the stages touch it.
    if (graph.timeUpdateMode != kDirectorTimeManual)
        DirectorManager::Get().Register(&graph);
    graph.registered = 1;
}

void StopGraph(DirectorGraph& graph)
{
    // Makes Unregister delete the graph when the queue is drained, so callers must not use the
    // graph after stopping it.
    graph.destroyRequested = 1;
    if (graph.playerDataHandle != 0)
        Scripting::GCHandleFree(graph.playerDataHandle);
    graph.playerDataHandle = 0;
    graph.frame.playerData = nullptr;
    // Queued whether or not it was registered, so a graph that never started is freed as well.
    graph.registered = 0;
    DirectorManager::Get().QueueUnregister(&graph);
}

void SetGraphStage(DirectorGraph& graph, int32_t stage)
{
    // The stage is frozen once registered because Unregister uses it to find the lists that hold
    // the graph's entries.
    if (graph.registered == 0 && stage >= 0 && stage < kDirectorStageCount)
        graph.stage = stage;
}

void AdvanceGraph(DirectorGraph& graph, float delta)
{
    // Clears the topology-changed bit set by RunStage, which therefore lasts until the graph's
    // next advance.
    graph.frame.flags = 0;
    TimeManager* time = GetTimeManagerPtr();
    graph.frame.timeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    graph.frame.frameCounter += 1;
    // Saved before the step: at time 2.0 with a delta of 0.5, previousTime becomes 2.0 and time
    // 2.5.
    graph.frame.previousTime = graph.frame.time;
    graph.frame.time = graph.frame.time + static_cast<double>(delta);
}

void SetGraphTime(DirectorGraph& graph, double time)
{
    // previousTime is left alone; the next AdvanceGraph copies the new time into it, so the jump
    // does not count as part of that step.
    graph.frame.time = time;
}

// --- Manager -------------------------------------------------------------------------------------------

DirectorManager::DirectorManager() = default;

DirectorManager& DirectorManager::Get()
{
    static DirectorManager* manager = new DirectorManager();
    return *manager;
}

void DirectorManager::Register(DirectorGraph* graph)
{
    // During a stage the entry lists are being walked, and appending could reallocate them under a
    // worker, so the graph waits for the next drain.
    if (m_InUpdate != 0)
    {
        RegisterStack().Push(graph);
        return;
    }
    RegisterNow(graph);
}

void DirectorManager::RegisterNow(DirectorGraph* graph)
{
    (graph->stage == 0 ? m_FixedGraphs : m_FrameGraphs).push_back(graph);
    for (size_t i = 0; i < graph->roots.size(); ++i)
    {
        // The entry takes a copy of the hash, which RunStage then keeps up to date in the stage
        // list.
        const OutputEntry entry{graph, graph->players[i], graph->ports[i], graph->roots[i], graph->hashes[i]};
        (graph->frame.allNative != 0 ? m_Native : m_MainThread)[graph->stage].push_back(entry);
        std::vector<DirectorStageCallbackEntry> callbacks;
        graph->players[i]->GetStageCallbacks(callbacks);
        for (const DirectorStageCallbackEntry& c : callbacks)
        {
            // The stage comes from the player and indexes m_Groups below, so values outside the
            // range are dropped.
            if (c.stage < 0 || c.stage >= kDirectorStageCount)
                continue;
            std::vector<CallbackGroup>& groups = m_Groups[c.stage];
            CallbackGroup* group = nullptr;
            // Outputs that share a callback in a stage go into one group, so the callback runs
            // once with all of them instead of once per output.
            for (CallbackGroup& g : groups)
                if (g.callback == c.callback)
                {
                    group = &g;
                    break;
                }
            if (group == nullptr)
            {
                groups.push_back({c.callback, {}});
                group = &groups.back();
            }
            group->entries.push_back(entry);
        }
    }
}

void DirectorManager::QueueUnregister(DirectorGraph* graph)
{
    UnregisterStack().Push(graph);
}

void DirectorManager::Unregister(DirectorGraph* graph)
{
    const bool listed = SwapRemoveFirst(m_FrameGraphs, graph) || SwapRemoveFirst(m_FixedGraphs, graph);
    if (listed)
    {
        SwapRemoveGraphEntries(m_Native[graph->stage], graph);
        SwapRemoveGraphEntries(m_MainThread[graph->stage], graph);
        // A player may ask for callbacks in stages other than its graph's own, so the groups of
        // all stages are searched. An emptied group stays, and its callback then gets an empty
        // list.
        for (std::vector<CallbackGroup>& groups : m_Groups)
            for (CallbackGroup& group : groups)
                SwapRemoveGraphEntries(group.entries, graph);
    }
    // A stopped graph that never got into a list (manual mode, or stopped before starting) is freed too.
    if (graph->destroyRequested != 0)
        delete graph;
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    // Collected first, because Unregister reorders the very lists being searched.
    std::vector<DirectorGraph*> alone;
    for (std::vector<DirectorGraph*>* list : {&m_FrameGraphs, &m_FixedGraphs})
        for (DirectorGraph* graph : *list)
            if (graph->players.size() == 1 && graph->players[0] == player)
                alone.push_back(graph);
    for (DirectorGraph* graph : alone)
    {
        const uint8_t destroy = graph->destroyRequested;
        // Cleared for the call so that Unregister takes the graph off the lists without deleting
        // it; the old value is put back afterwards.
        graph->destroyRequested = 0;
        Unregister(graph);
        graph->destroyRequested = destroy;
        graph->registered = 0;
    }
}

void DirectorManager::DrainDeferred()
{
    for (LockFreeNode* node = RegisterStack().PopAll(); node != nullptr;)
    {
        DirectorGraph* graph = static_cast<DirectorGraph*>(node);
        node = node->GetNext();
        RegisterNow(graph);
    }
    for (LockFreeNode* node = UnregisterStack().PopAll(); node != nullptr;)
    {
        DirectorGraph* graph = static_cast<DirectorGraph*>(node);
        // The next node is read first because Unregister may delete this graph, and the link with
        // it.
        node = node->GetNext();
        Unregister(graph);
    }
    DrainDeferredPlayableDestroys();
}

void DirectorManager::FrameTimeAdvance()
{
    // Refilled here, before the advance jobs are scheduled.
    PlayableConnectionPool::Get().Refill();
    TimeManager* time = GetTimeManagerPtr();
    const float scaled = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float unscaled = time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
    RunAdvance(m_FrameGraphs, scaled, unscaled, false);
}

void DirectorManager::FixedTimeAdvance()
{
    TimeManager* time = GetTimeManagerPtr();
    const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    // The step is passed as both deltas, so a fixed graph moves by it even when its own mode is
    // unscaled.
    RunAdvance(m_FixedGraphs, step, step, true);
}

void DirectorManager::RunStage(int stage)
{
    // Has to come before the references below are taken and the wave starts, since it adds and
    // removes entries in these lists.
    DrainDeferred();
    m_InUpdate = 1;

    std::vector<OutputEntry>& native = m_Native[stage];
    StageJob job{&native, std::vector<uint64_t>(native.size(), 0), std::vector<uint8_t>(native.size(), 0)};
    // Each thread walks the same entries frame after frame (the players' passes take the same split), so
    // their records stay in its caches.
    ThreadRangeWave wave(static_cast<int32_t>(native.size()), &NativeStageRange, &job);
    std::vector<OutputEntry>& mainThread = m_MainThread[stage];
    std::vector<uint64_t> mainHashes(mainThread.size(), 0);
    for (size_t i = 0; i < mainThread.size(); ++i)
        mainHashes[i] = PrepareWalk(*mainThread[i].graph, mainThread[i].root, false, nullptr);
    // The workers write job.hashes and job.rerun, so neither may be read until the wave has
    // finished.
    wave.Finish();

    // After the wave, on the main thread: entries that met a script playable, then the topology changes.
    for (size_t i = 0; i < native.size(); ++i)
        if (job.rerun[i] != 0)
            job.hashes[i] = RerunScriptPrepares(*native[i].graph, native[i].root);
    auto notice = [](OutputEntry& entry, uint64_t hash) {
        if (hash == entry.hash)
            return;
        entry.graph->frame.flags |= 1u;
        // Storing the new hash makes a change count once: an entry at 10 whose walk gives 12
        // notifies its player, and another 12 next frame does not.
        entry.hash = hash;
        entry.player->OnTopologyChanged(entry.graph->frame, entry.root, entry.port);
    };
    // Notices start after the last prepare walk, so what a player does in OnTopologyChanged cannot
    // disturb this stage's hashes.
    for (size_t i = 0; i < native.size(); ++i)
        notice(native[i], job.hashes[i]);
    for (size_t i = 0; i < mainThread.size(); ++i)
        notice(mainThread[i], mainHashes[i]);

    // By index: a callback may register graphs (deferred) but never change these lists.
    for (size_t g = 0; g < m_Groups[stage].size(); ++g)
        m_Groups[stage][g].callback(m_Groups[stage][g].entries);
    m_InUpdate = 0;
}

void DirectorManager::Exit()
{
    // Graphs stopped since the last stage are deleted here, before the callback cache is emptied.
    DrainDeferred();
    m_Callbacks.Clear();
}

PlayableCallbackCache& GetPlayableCallbackCache()
{
    return DirectorManager::Get().GetCallbackCache();
}

size_t DirectorManager::GetCallbackGroupEntryCount(int stage) const
{
    // An output listed under two callbacks of the stage counts twice.
    size_t count = 0;
    for (const CallbackGroup& group : m_Groups[stage])
        count += group.entries.size();
    return count;
}

// Takes the same entry list that RunStage hands to a group's callback and walks the outputs one
// after another on the calling thread.
void ProcessOutputs(std::vector<OutputEntry>& entries)
{
    for (OutputEntry& entry : entries)
        WalkProcess(entry.graph->frame, entry.root, entry.player, entry.port);
}

void InstallDirectorHooks()
{
    SetPlayerLoopHook(kDirectorFrameTimeHookSlot, &FrameTimeHook);
    SetPlayerLoopHook(kDirectorFixedTimeHookSlot, &FixedTimeHook);
    // The template argument must equal the slot's index, or a hook would run another stage's
    // lists; a further stage needs its own line.
    SetPlayerLoopHook(kDirectorStageHookSlots[0], &StageHook<0>);
    SetPlayerLoopHook(kDirectorStageHookSlots[1], &StageHook<1>);
    SetPlayerLoopHook(kDirectorStageHookSlots[2], &StageHook<2>);
    SetPlayerLoopHook(kDirectorStageHookSlots[3], &StageHook<3>);
    SetPlayerLoopHook(kDirectorStageHookSlots[4], &StageHook<4>);
    SetPlayerLoopHook(kDirectorStageHookSlots[5], &StageHook<5>);
    SetPlayerLoopHook(kDirectorStageHookSlots[6], &StageHook<6>);
}

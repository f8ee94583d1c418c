#pragma once
// Director graphs (the time of one played tree and its bound outputs) and the director manager, which
// advances every registered graph's time once a frame or once a fixed step and runs their outputs at
// seven stages of the player loop.
#include "engine/animation/director/Playable.h"

#include <cstdint>
#include <vector>

class DirectorPlayer;

constexpr int kDirectorStageCount = 7;
constexpr int32_t kDirectorFrameTimeHookSlot = 8;
constexpr int32_t kDirectorFixedTimeHookSlot = 9;
// The hook slot of each stage, 0 to 6.
constexpr int32_t kDirectorStageHookSlots[kDirectorStageCount] = {11, 16, 22, 24, 26, 32, 37};

enum DirectorTimeUpdateMode : int32_t
{
    kDirectorTimeScaled0 = 0,
    kDirectorTimeScaled = 1,
    kDirectorTimeUnscaled = 2,
    kDirectorTimeManual = 3,
};

struct DirectorGraph : LockFreeNode
{
    int32_t timeUpdateMode = 0;
    std::vector<DirectorPlayer*> players;
    std::vector<Playable*> roots;
    std::vector<uint64_t> hashes;
    std::vector<int32_t> ports;
    FrameData frame;
    int32_t stage = 2;
    uint8_t registered = 0;
    uint8_t destroyRequested = 0;
    uint32_t playerDataHandle = 0;

    DirectorGraph()
    {
        frame.allNative = 1;
        frame.timeScale = 0.0f;
    }
};

struct OutputEntry
{
    DirectorGraph* graph;
    DirectorPlayer* player;
    int32_t port;
    Playable* root;
    uint64_t hash;
};

typedef void (*DirectorStageCallback)(std::vector<OutputEntry>& entries);

struct DirectorStageCallbackEntry
{
    DirectorStageCallback callback;
    int32_t stage;
};

struct CallbackGroup
{
    DirectorStageCallback callback;
    std::vector<OutputEntry> entries;
};

// Graph operations.
void BindGraph(DirectorGraph& graph, Playable* root, DirectorPlayer* player, int32_t port, void* playerData);
void StartGraph(DirectorGraph& graph);
void StopGraph(DirectorGraph& graph);
void SetGraphStage(DirectorGraph& graph, int32_t stage);
void AdvanceGraph(DirectorGraph& graph, float delta);
void SetGraphTime(DirectorGraph& graph, double time);

class DirectorManager
{
public:
    static DirectorManager& Get();

    void Register(DirectorGraph* graph);
    void RemovePlayer(DirectorPlayer* player);
    // Queues a stopped graph; it is unregistered (and freed when destroy was requested) at the next stage run.
    void QueueUnregister(DirectorGraph* graph);

    void FrameTimeAdvance();
    void FixedTimeAdvance();
    void RunStage(int stage);
    // Drains the deferred work at exit.
    void Exit();

    bool IsInUpdate() const { return m_InUpdate != 0; }
    size_t GetFrameGraphCount() const { return m_FrameGraphs.size(); }
    size_t GetFixedGraphCount() const { return m_FixedGraphs.size(); }
    size_t GetEntryCount(int stage) const { return m_Native[stage].size() + m_MainThread[stage].size(); }
    size_t GetCallbackGroupEntryCount(int stage) const;
    PlayableCallbackCache& GetCallbackCache() { return m_Callbacks; }

private:
    DirectorManager();
    void RegisterNow(DirectorGraph* graph);
    void Unregister(DirectorGraph* graph);
    void DrainDeferred();

    std::vector<OutputEntry> m_Native[kDirectorStageCount];
    std::vector<OutputEntry> m_MainThread[kDirectorStageCount];
    std::vector<CallbackGroup> m_Groups[kDirectorStageCount];
    std::vector<DirectorGraph*> m_FrameGraphs;
    std::vector<DirectorGraph*> m_FixedGraphs;
    PlayableCallbackCache m_Callbacks;
    uint8_t m_InUpdate = 0;
};

// Fills the nine player-loop hooks of the director.
void InstallDirectorHooks();
// The base player's stage-2 callback: the process walk of every entry.
void ProcessOutputs(std::vector<OutputEntry>& entries);

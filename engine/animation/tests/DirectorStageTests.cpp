// The director on players and trees made in code: binding, the stage runs with their topology checks,
// the time advance and the freeing of stopped graphs.
#include <gtest/gtest.h>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/PlayerLoop.h"

#include <memory>
#include <vector>

namespace
{
class NativePlayable : public Playable
{
public:
    // A callback index of -1 makes the playable count as native. With 1 it counts as a script
    // playable, and a graph containing it is no longer all native.
    explicit NativePlayable(bool native = true) { SetCallbackIndex(native ? -1 : 1); }
    void PrepareFrame(const FrameData&) override { ++prepares; }
    void ProcessFrame(int32_t, const FrameData&, void*, void*) override { ++processes; }
    int prepares = 0;
    int processes = 0;
};

// A player whose update stage and time mode are chosen by the test; it counts topology changes.
class TestDirector : public DirectorPlayer
{
public:
    TestDirector(int32_t stage = 2, int32_t mode = kDirectorTimeScaled)
        : DirectorPlayer(0, kRegisterLater), m_Stage(stage), m_Mode(mode)
    {
    }
    int32_t GetTimeUpdateMode() const override { return m_Mode; }
    void ApplyUpdateStage() override
    {
        // Nothing is bound before the first Play, so there may be no graph to put into a stage.
        if (GetGraph() != nullptr)
            SetGraphStage(*GetGraph(), m_Stage);
    }
    void OnTopologyChanged(const FrameData&, Playable*, int32_t) override { ++topologyChanges; }
    int topologyChanges = 0;

private:
    int32_t m_Stage;
    int32_t m_Mode;
};

// Runs the stages in ascending order. A graph is handled in its own stage only, so one call
// prepares and processes it once.
void RunStages()
{
    for (int s = 0; s < kDirectorStageCount; ++s)
        DirectorManager::Get().RunStage(s);
}

TEST(DirectorStageTest, BindingNullsReportTheirErrors)
{
    objects_test::LogCapture log;
    DirectorGraph graph;
    TestDirector player;
    NativePlayable root;
    // Each call has exactly one null argument, so each message can be tied to its cause. The graph
    // must stay without roots after both.
    BindGraph(graph, nullptr, &player, -1, nullptr);
    BindGraph(graph, &root, nullptr, -1, nullptr);
    EXPECT_EQ(log.CountExact("The playable you are trying to bind is null."), 1u);
    EXPECT_EQ(log.CountExact("The player you are trying to bind is null."), 1u);
    EXPECT_TRUE(graph.roots.empty());
}

TEST(DirectorStageTest, HooksRunTheStagesAndProcessOutputs)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int32_t slot : {8, 9, 11, 16, 22, 24, 26, 32, 37})
        EXPECT_NE(hooks.m_Slots[slot], nullptr) << "slot " << slot;

    TestDirector player;
    // These playables are on the heap because DestroySubtree disposes of them at the end. The
    // tests that keep theirs on the stack disconnect them instead.
    NativePlayable* root = new NativePlayable();
    NativePlayable* input = new NativePlayable();
    ASSERT_TRUE(Connect(input, root, 0, -1));
    player.Play(root, nullptr);
    EXPECT_EQ(root->prepares, 1); // the prepare walk of the binding
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 1u);

    CallPlayerLoopHook(22);
    // One prepare from the binding and one from this hook make 2. Processing does not happen at
    // binding, so its count is 1.
    EXPECT_EQ(root->prepares, 2);
    EXPECT_EQ(input->prepares, 2);
    EXPECT_EQ(root->processes, 1);
    EXPECT_EQ(input->processes, 1);
    EXPECT_EQ(player.topologyChanges, 0);

    // A weight change is no topology change; swapping the source is, once.
    SetInputWeight(root, 0, 0.5f);
    RunStages();
    EXPECT_EQ(player.topologyChanges, 0);
    NativePlayable* other = new NativePlayable();
    ASSERT_TRUE(Disconnect(root, 0));
    ASSERT_TRUE(Connect(other, root, 0, 0));
    RunStages();
    RunStages();
    // The disconnect and the connect together count as one change. The first run reports it, and
    // the second finds the topology it already knows.
    EXPECT_EQ(player.topologyChanges, 1);

    // Stopping does not free the graph at once. The next stage run does, which is why the counts
    // are checked after it.
    player.Stop();
    RunStages();
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 0u);
    EXPECT_EQ(DirectorManager::Get().GetCallbackGroupEntryCount(2), 0u);
    // The input was disconnected from the root earlier and needs its own call. The three destroyed
    // are root, other and input, and they go only when the deferred list is drained.
    DestroySubtree(root);
    DestroySubtree(input);
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 3);
}

TEST(DirectorStageTest, AScriptPlayableConnectedToANativeGraphIsPreparedOnceOnTheMainThread)
{
    TestDirector player;
    NativePlayable root;
    NativePlayable input;
    // Port -1 takes the next free input, so input lands on port 0 and the script playable added
    // later on port 1.
    ASSERT_TRUE(Connect(&input, &root, 0, -1));
    player.Play(&root, nullptr);
    ASSERT_EQ(player.GetGraph()->frame.allNative, 1);

    NativePlayable scripted(false);
    ASSERT_TRUE(Connect(&scripted, &root, 0, -1));
    DirectorManager::Get().RunStage(2);
    // The script playable missed the prepare at binding and gets its first one here. The native
    // two reach 1 + 1 = 2, and a second walk in the same run would show as 3.
    EXPECT_EQ(scripted.prepares, 1);
    EXPECT_EQ(root.prepares, 2);
    EXPECT_EQ(input.prepares, 2);
    EXPECT_EQ(player.topologyChanges, 1);

    player.Stop();
    // Frees the stopped graph while its playables still exist. They are on the stack and are
    // disconnected before they go out of scope.
    DirectorManager::Get().RunStage(2);
    ASSERT_TRUE(Disconnect(&root, 1));
    ASSERT_TRUE(Disconnect(&root, 0));
}

TEST(DirectorStageTest, NativeEntriesGiveTheSameResultsWithWorkers)
{
    // A queue that already exists is used as it is and not destroyed. Only when there is none does
    // the test create one with the worker count of the pass.
    const bool ownQueue = GetJobQueue() == nullptr;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        if (ownQueue)
            CreateJobQueueWithWorkerCount(workers);
        std::vector<std::unique_ptr<TestDirector>> players;
        // Holds pairs, each root at an even index with its input right after it, which the
        // disconnect loop relies on. Growing the vector moves the owning pointers, not the
        // playables, so the connections stay valid.
        std::vector<std::unique_ptr<NativePlayable>> playables;
        for (int g = 0; g < 12; ++g)
        {
            players.push_back(std::make_unique<TestDirector>());
            playables.push_back(std::make_unique<NativePlayable>());
            NativePlayable* root = playables.back().get();
            playables.push_back(std::make_unique<NativePlayable>());
            ASSERT_TRUE(Connect(playables.back().get(), root, 0, -1));
            players.back()->Play(root, nullptr);
        }
        for (int frame = 0; frame < 3; ++frame)
        {
            for (auto& player : players)
                AdvanceGraph(*player->GetGraph(), 0.25f);
            RunStages();
        }
        for (size_t i = 0; i < playables.size(); ++i)
        {
            // One prepare from Play and one for each of the three frames, whatever the number of
            // workers. A playable walked twice or skipped would break the sum.
            EXPECT_EQ(playables[i]->prepares, 1 + 3) << "workers " << workers << " playable " << i;
            EXPECT_EQ(playables[i]->processes, 3) << "workers " << workers << " playable " << i;
        }
        for (auto& player : players)
        {
            EXPECT_DOUBLE_EQ(player->GetTime(), 0.75);
            EXPECT_EQ(player->topologyChanges, 0);
            player->Stop();
        }
        DirectorManager::Get().RunStage(2);
        for (size_t i = 0; i < playables.size(); i += 2)
            ASSERT_TRUE(Disconnect(playables[i].get(), 0));
        if (ownQueue)
            DestroyJobQueue();
    }
}

TEST(DirectorStageTest, TimeAdvancesUnclampedAndManualGraphsStayOutOfTheLists)
{
    TestDirector frame;
    TestDirector manual(2, kDirectorTimeManual);
    TestDirector fixed(0);
    NativePlayable a, b, c;
    // The duration is far below the 1.0 the graph reaches in four steps of 0.25, so a clamp to it
    // would show.
    a.SetDuration(0.1);
    frame.Play(&a, nullptr);
    manual.Play(&b, nullptr);
    fixed.Play(&c, nullptr);
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 1u);
    EXPECT_EQ(DirectorManager::Get().GetFixedGraphCount(), 1u);
    // The manual graph counts as registered although neither list includes it.
    EXPECT_EQ(manual.GetGraph()->registered, 1);

    for (int i = 0; i < 4; ++i)
        AdvanceGraph(*frame.GetGraph(), 0.25f);
    EXPECT_DOUBLE_EQ(frame.GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(frame.GetGraph()->frame.previousTime, 0.75);
    EXPECT_EQ(frame.GetGraph()->frame.frameCounter, 4u);
    frame.SetTime(3.0);
    EXPECT_DOUBLE_EQ(frame.GetTime(), 3.0);
    // Setting the time directly is not a frame: the counter stays at the 4 made by AdvanceGraph.
    EXPECT_EQ(frame.GetGraph()->frame.frameCounter, 4u);

    DirectorManager::Get().FrameTimeAdvance();
    EXPECT_DOUBLE_EQ(manual.GetTime(), 0.0);

    // A second Play frees the first graph at the next stage run.
    frame.Play(&a, nullptr);
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 2u);
    DirectorManager::Get().RunStage(2);
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 1u);
    EXPECT_DOUBLE_EQ(frame.GetTime(), 0.0);

    frame.Stop();
    manual.Stop();
    fixed.Stop();
    // A run of stage 0 also frees the stopped graph that belonged to stage 2, so freeing is not
    // tied to a graph's own stage.
    DirectorManager::Get().RunStage(0);
    EXPECT_EQ(DirectorManager::Get().GetFrameGraphCount(), 0u);
    EXPECT_EQ(DirectorManager::Get().GetFixedGraphCount(), 0u);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}

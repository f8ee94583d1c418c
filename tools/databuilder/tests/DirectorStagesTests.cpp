// The director in the player's loop (the animator bundle loaded through the player's start-up, on a clock
// the test moves by 0.25 s a frame), run once with each of 0, 1 and 7 job workers: test players of each
// time mode and of stages 0 (fixed steps), 2 and 4 walk their native trees at the hooks; modes 0 and 1 follow
// the scaled game time, 2 the unscaled one, 3 stays still (manual); a graph time passes its root's duration
// unclamped; a second Play frees the first graph at the next stage run; a weight change is no topology
// change, a source swap is one, reported once. The three runs print the same lines.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Format.h"
#include "tools/databuilder/tests/AnimatorBundle.h"

namespace
{
using legacy_bundle::Clocked;

class NativePlayable : public Playable
{
public:
    NativePlayable() { SetCallbackIndex(-1); }
    void PrepareFrame(const FrameData&) override { ++prepares; }
    void ProcessFrame(int32_t, const FrameData&, void*, void*) override { ++processes; }
    int prepares = 0;
    int processes = 0;
};

// A player of a chosen stage and time mode that counts its topology changes.
class StagePlayer : public DirectorPlayer
{
public:
    StagePlayer(int32_t stage, int32_t mode) : DirectorPlayer(0, kRegisterLater), m_Stage(stage), m_Mode(mode) {}
    int32_t GetTimeUpdateMode() const override { return m_Mode; }
    void ApplyUpdateStage() override
    {
        if (GetGraph() != nullptr)
            SetGraphStage(*GetGraph(), m_Stage);
    }
    void OnTopologyChanged(const FrameData&, Playable*, int32_t) override { ++topologyChanges; }
    int topologyChanges = 0;

private:
    int32_t m_Stage;
    int32_t m_Mode;
};

// One player with its root and the root's one input.
struct Tree
{
    StagePlayer player;
    NativePlayable root, input;
    Tree(int32_t stage, int32_t mode) : player(stage, mode)
    {
        EXPECT_TRUE(Connect(&input, &root, 0, -1));
        player.Play(&root, nullptr);
    }
    ~Tree()
    {
        player.Stop();
        DirectorManager::Get().RunStage(0);
        DirectorManager::Get().RunStage(2);
        Disconnect(&root, 0);
    }
    std::string Line(const char* name) const
    {
        return Format("%s t=%.4f prepares=%d/%d processes=%d topology=%d", name, player.GetTime(), root.prepares,
                      input.prepares, root.processes, player.topologyChanges);
    }
};

std::vector<std::string> RunDirectors(uint32_t workers)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    const float fixedStep = time->GetFixedDeltaTime();
    time->SetFixedDeltaTime(0.125f);
    std::vector<std::string> lines;
    {
        Clocked clock(10.0);
        // The scene's own animators are players of frame graphs too: the counts below are the tests' own.
        const size_t sceneGraphs = DirectorManager::Get().GetFrameGraphCount();
        auto ownFrameGraphs = [sceneGraphs] { return size_t(DirectorManager::Get().GetFrameGraphCount()) - sceneGraphs; };
        Tree scaled0(2, kDirectorTimeScaled0), scaled(2, kDirectorTimeScaled), unscaled(4, kDirectorTimeUnscaled),
            manual(2, kDirectorTimeManual), fixed(0, kDirectorTimeScaled);
        scaled.root.SetDuration(0.1);
        EXPECT_EQ(ownFrameGraphs(), 3u); // the fixed graph has its own list, the manual one none
        EXPECT_EQ(DirectorManager::Get().GetFixedGraphCount(), 1u);
        NativePlayable swapped;
        for (int frame = 1; frame <= 8; ++frame)
        {
            if (frame == 5)
                time->SetTimeScale(0.5f);
            if (frame == 3)
                SetInputWeight(&scaled.root, 0, 0.5f);
            if (frame == 4)
            {
                EXPECT_TRUE(Disconnect(&scaled.root, 0));
                EXPECT_TRUE(Connect(&swapped, &scaled.root, 0, 0));
            }
            if (frame == 6)
            {
                // Again: the first graph stays listed until the next stage run.
                scaled0.player.Play(&scaled0.root, nullptr);
                lines.push_back(Format("second Play: %zu frame graphs", ownFrameGraphs()));
            }
            clock.Frame(0.25);
            lines.push_back(Format("frame %d: %zu frame graphs", frame, ownFrameGraphs()));
            for (const auto& [tree, name] : {std::pair{&scaled0, "mode 0"}, {&scaled, "mode 1"},
                                             {&unscaled, "mode 2"}, {&manual, "mode 3"}, {&fixed, "fixed"}})
                lines.push_back("  " + tree->Line(name));
        }
        time->SetTimeScale(1.0f);
        EXPECT_TRUE(Disconnect(&scaled.root, 0));
        EXPECT_TRUE(Connect(&scaled.input, &scaled.root, 0, 0));
    }
    time->SetFixedDeltaTime(fixedStep);
    return lines;
}

TEST(DirectorStages, TheHooksAdvanceAndWalkEveryStageAlikeOnEveryWorkerCount)
{
    std::vector<std::vector<std::string>> runs;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        runs.push_back(RunDirectors(workers));
    }
    const std::vector<std::string>& lines = runs[0];
    ASSERT_EQ(lines.size(), 8u * 6u + 1u);
    auto at = [&lines](int frame, int row) { return lines[size_t((frame - 1) * 6 + row + (frame >= 6 ? 1 : 0))]; };
    // Frames 1-4 at time scale 1, 5-8 at 0.5, 0.25 s apart: the scaled modes gain 0.25 and then 0.125 a
    // frame, the unscaled one 0.25 throughout, the manual one nothing; the root's duration of 0.1 clamps
    // nothing. The input of mode 1 was prepared at the binding and in frames 1-3 (its weight of 0.5 from
    // frame 3 on still counts), then swapped out: one topology change.
    EXPECT_EQ(at(8, 2), "  mode 1 t=1.5000 prepares=9/4 processes=8 topology=1");
    EXPECT_EQ(at(3, 2), "  mode 1 t=0.7500 prepares=4/4 processes=3 topology=0") << "a weight is no topology";
    EXPECT_EQ(at(8, 3), "  mode 2 t=2.0000 prepares=9/9 processes=8 topology=0");
    EXPECT_EQ(at(8, 4), "  mode 3 t=0.0000 prepares=1/1 processes=0 topology=0");
    // The fixed stage steps at 0.125 s: two steps a frame at scale 1, one at 0.5.
    EXPECT_EQ(at(4, 5), "  fixed t=1.0000 prepares=9/9 processes=4 topology=0");
    EXPECT_EQ(at(8, 5), "  fixed t=1.5000 prepares=13/13 processes=8 topology=0");
    // Mode 0 played again at frame 6: a new graph from time 0, the first one freed in that frame's stages.
    EXPECT_EQ(lines[5 * 6], "second Play: 4 frame graphs");
    EXPECT_EQ(at(6, 0), "frame 6: 3 frame graphs");
    EXPECT_EQ(at(6, 1), "  mode 0 t=0.1250 prepares=8/8 processes=6 topology=0");
    EXPECT_EQ(runs[1], runs[0]) << "1 worker";
    EXPECT_EQ(runs[2], runs[0]) << "7 workers";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}

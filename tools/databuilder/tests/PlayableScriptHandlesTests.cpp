// A native graph in the player's loop (the animator bundle loaded through the player's start-up) handed to
// script code as handles: Demo.PlayableProbe's `Run`, called through the script runtime with the handle of
// a played mixer over three inputs, moves the second input under the third, weights the ports, is refused
// a cycle, a bad port and a disconnect of input 5, destroys the third input's subtree and meets its stale
// handle. Its log holds the exact texts; the director walks the changed tree in the next frames (one
// topology change). Run once with each of 0, 1 and 7 job workers, with equal output.
#include <string>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Format.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/Animator.h"
#include "platform/runtime/Runtime.h"
#include "tools/databuilder/tests/AnimatorBundle.h"
#include "tools/player/PlayableProbe.h"

namespace
{
using legacy_bundle::Clocked;
using Handle = TorvoEngine::Experimental::Director::Playable;

class NativePlayable : public Playable
{
public:
    NativePlayable() { SetCallbackIndex(-1); }
    void PrepareFrame(const FrameData&) override { ++prepares; }
    int prepares = 0;
};

class CountingPlayer : public DirectorPlayer
{
public:
    CountingPlayer() : DirectorPlayer(0, kRegisterLater) {}
    void OnTopologyChanged(const FrameData&, Playable*, int32_t) override { ++topologyChanges; }
    int topologyChanges = 0;
};

std::vector<std::string> RunProbe(uint32_t workers)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    GetPlayableProbeLog().clear();
    std::vector<std::string> lines;
    Clocked clock(10.0);
    CountingPlayer player;
    NativePlayable mixer;
    NativePlayable first;
    // The second and third inputs go with the third's subtree, which the director frees.
    auto* second = new NativePlayable();
    auto* third = new NativePlayable();
    for (Playable* input : {static_cast<Playable*>(&first), static_cast<Playable*>(second), static_cast<Playable*>(third)})
        EXPECT_TRUE(Connect(input, &mixer, 0, -1));
    player.Play(&mixer, nullptr);
    clock.Frame(0.25);
    lines.push_back(Format("before: mixer prepares %d, first %d, topology %d", mixer.prepares, first.prepares,
                           player.topologyChanges));
    {
        objects_test::LogCapture log;
        const PlayableHandle native = mixer.GetHandle();
        Handle handle{native.node, native.version};
        void* arguments[] = {&handle};
        rt::Object* exception = nullptr;
        rt::Method* run = rt::ClassGetMethodFromName(rt::ClassFromName("Demo", "PlayableProbe"), "Run", 1);
        EXPECT_NE(run, nullptr);
        if (run != nullptr)
            rt::RuntimeInvoke(run, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr);
        for (const std::string& line : GetPlayableProbeLog())
            lines.push_back(line);
        for (const auto& entry : log.Entries())
            lines.push_back("log: " + entry.message);
    }
    clock.Frame(0.25);
    clock.Frame(0.25);
    lines.push_back(Format("after: mixer prepares %d, first %d, inputs %d, topology %d", mixer.prepares,
                           first.prepares, mixer.GetInputCount(), player.topologyChanges));
    player.Stop();
    DirectorManager::Get().RunStage(2);
    Disconnect(&mixer, 0);
    return lines;
}

// A playable of the script class Demo.TickingPlayable under a native mixer, played in the player's loop:
// its graph is prepared on the main thread, its callbacks log each frame's counter and time, the probe's
// `Cast` gets its script object back from its handle and the invalid-cast text from the mixer's, and its
// destruction calls "OnDestroy".
std::vector<std::string> RunScriptPlayable(uint32_t workers)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    GetPlayableProbeLog().clear();
    std::vector<std::string> lines;
    Clocked clock(10.0);
    CountingPlayer player;
    NativePlayable mixer;
    auto* ticking = new Playable(0, Scripting::ClassFromName("Demo", "TickingPlayable"));
    EXPECT_GE(ticking->GetCallbackIndex(), 1);
    EXPECT_TRUE(Connect(ticking, &mixer, 0, -1));
    player.Play(&mixer, nullptr);
    lines.push_back(Format("bound: all native %d", player.GetGraph()->frame.allNative));
    clock.Frame(0.25);
    clock.Frame(0.25);
    const PlayableHandle m = mixer.GetHandle();
    const PlayableHandle t = ticking->GetHandle();
    Handle mixerHandle{m.node, m.version};
    Handle tickingHandle{t.node, t.version};
    void* arguments[] = {&mixerHandle, &tickingHandle};
    rt::Object* exception = nullptr;
    rt::Method* cast = rt::ClassGetMethodFromName(rt::ClassFromName("Demo", "PlayableProbe"), "Cast", 2);
    EXPECT_NE(cast, nullptr);
    if (cast != nullptr)
        rt::RuntimeInvoke(cast, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    player.Stop();
    DestroySubtree(ticking);
    DirectorManager::Get().RunStage(2);
    for (const std::string& line : GetPlayableProbeLog())
        lines.push_back(line);
    lines.push_back(Format("mixer prepares %d, inputs %d, topology %d", mixer.prepares, mixer.GetInputCount(),
                           player.topologyChanges));
    Disconnect(&mixer, 0);
    return lines;
}

TEST(PlayableScriptHandles, AScriptPlayableTicksInThePlayersLoopAndCastsBackToItsClass)
{
    std::vector<std::vector<std::string>> runs;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        runs.push_back(RunScriptPlayable(workers));
    }
    const std::vector<std::string> expected = {
        "bound: all native 0",
        "PlayableProbe: ticking: prepare frame 0 at 0.00", // the binding's prepare walk
        "PlayableProbe: ticking: prepare frame 1 at 0.25",
        "PlayableProbe: ticking: process frame 1, player data none",
        "PlayableProbe: ticking: prepare frame 2 at 0.50",
        "PlayableProbe: ticking: process frame 2, player data none",
        "PlayableProbe: cast of the ticking input: TickingPlayable",
        "PlayableProbe: cast of the mixer: InvalidCastException: Invalid cast between unrelated Playable "
        "types",
        "PlayableProbe: ticking: destroyed",
        "mixer prepares 3, inputs 1, topology 0", // the emptied port stays
    };
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], runs[0]) << "1 worker";
    EXPECT_EQ(runs[2], runs[0]) << "7 workers";
}

TEST(PlayableScriptHandles, TheProbeReshapesANativeGraphThroughItsHandles)
{
    std::vector<std::vector<std::string>> runs;
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        runs.push_back(RunProbe(workers));
    }
    const std::vector<std::string> expected = {
        "before: mixer prepares 2, first 2, topology 0",
        "PlayableProbe: mixer valid True, 3 inputs",
        "PlayableProbe: second input moved under the third: True; the mixer's input 1 is empty, the third has 1 input",
        "PlayableProbe: weights 0.25 1.00 0.75", // an emptied port keeps its weight
        "PlayableProbe: connect the mixer under the second input: False",
        "PlayableProbe: weight of port 7: IndexOutOfRangeException: inputIndex 7 is greater than the number "
        "of available inputs (3).",
        "PlayableProbe: disconnect of input 5: IndexOutOfRangeException: inputIndex 5 is greater than the "
        "number of available inputs (3).",
        "PlayableProbe: third destroyed: valid False",
        "PlayableProbe: stale handle: InvalidOperationException: This playable is invalid. It may have been "
        "deleted.",
        "PlayableProbe: first input valid True, weight 0.25",
        "log: Cannot connect, the connection would create a cycle, the tree topology will be invalid",
        "after: mixer prepares 4, first 4, inputs 3, topology 1",
    };
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], runs[0]) << "1 worker";
    EXPECT_EQ(runs[2], runs[0]) << "7 workers";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}

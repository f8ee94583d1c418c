/*
 * Checks the playable graph: ports and connections, weights, the walks over the tree, destruction,
 * handles and the pool of connection records. A connection is held at both ends, as an input of
 * the target and an output of the source, and many tests look at both after an edit. Graph deletes
 * the playables it made when a test ends; the tests of destruction allocate theirs by hand and let
 * DrainDeferredPlayableDestroys run the queued Destroy calls. The walk tests give Walk a visitor
 * and then read its callback's record, allNative or topologyHash.
 */
#include "engine/animation/director/Playable.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A native playable that records its destruction and can be told it has no script callbacks.
class TestPlayable : public Playable
{
public:
    // A callback index of -1 marks a playable without script callbacks. With native false the
    // index keeps its default, and the walks treat the playable as scripted.
    explicit TestPlayable(std::vector<std::string>* log = nullptr, std::string name = "", bool native = true)
        : m_Log(log), m_Name(std::move(name))
    {
        if (native)
            SetCallbackIndex(-1);
    }
    void Destroy() override
    {
        // The name is logged before the base call, because the object may be gone once
        // Playable::Destroy returns.
        if (m_Log != nullptr)
            m_Log->push_back(m_Name);
        Playable::Destroy();
    }

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// Owns what Make returns. Such a playable must not also be queued for destruction and drained, or
// it would be destroyed twice.
struct Graph
{
    std::vector<Playable*> owned;
    ~Graph()
    {
        for (Playable* p : owned)
            delete p;
    }
    Playable* Make(bool native = true)
    {
        owned.push_back(new TestPlayable(nullptr, "", native));
        return owned.back();
    }
};

TEST(PlayableGraphTest, OutputPortsAcceptOneTargetAndReportBadPorts)
{
    objects_test::LogCapture log;
    Graph g;
    Playable* source = g.Make();
    Playable* a = g.Make();
    Playable* b = g.Make();
    EXPECT_EQ(source->GetInputCount(), 0);
    EXPECT_EQ(source->GetOutputCount(), 1);

    // Port -1 leaves the choice to SetOutput. With a single output that means port 0, which is
    // also the port the error below names.
    EXPECT_TRUE(source->SetOutput(a, -1));
    EXPECT_EQ(source->GetOutput(0), a);
    EXPECT_FALSE(source->SetOutput(b, -1));
    EXPECT_EQ(log.CountExact("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                             "Disconnect it first"),
              1u);
    // Outputs do not grow on demand: port 1 is reported as missing, whereas an input port of -1 in
    // Connect adds a port.
    EXPECT_FALSE(source->SetOutput(b, 1));
    EXPECT_EQ(log.CountExact("attempting to explicitely set an output connection to a non-existing port"), 1u);
    // Null is accepted on an occupied port, since this is how the port is emptied for another
    // target.
    EXPECT_TRUE(source->SetOutput(nullptr, 0));
    EXPECT_EQ(source->GetOutput(0), nullptr);
}

TEST(PlayableGraphTest, FourthInputMovesToTheNextSizeClassKeepingPorts)
{
    Graph g;
    Playable* mixer = g.Make();
    std::vector<Playable*> inputs;
    for (int i = 0; i < 4; ++i)
    {
        inputs.push_back(g.Make());
        ASSERT_TRUE(Connect(inputs.back(), mixer, 0, -1));
        // The weights 0, 0.25, 0.5 and 0.75 differ from port to port, so a copy that shifts or
        // drops them is noticed.
        SetInputWeight(mixer, i, 0.25f * float(i));
        // Three inputs fit size class 0. The fourth needs class 1, so the connections move to a
        // larger record and the ports and weights filled so far must move along.
        EXPECT_EQ(mixer->GetSizeClass(), i < 3 ? 0 : 1) << "after input " << i;
    }
    EXPECT_GE(mixer->GetInputCapacity(), 8u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mixer->GetInput(i), inputs[size_t(i)]);
        EXPECT_FLOAT_EQ(GetInputWeight(mixer, i), 0.25f * float(i));
    }
}

TEST(PlayableGraphTest, DisconnectAndWeightsFollowTheRules)
{
    objects_test::LogCapture log;
    Graph g;
    Playable* mixer = g.Make();
    Playable* a = g.Make();
    Playable* b = g.Make();
    ASSERT_TRUE(Connect(a, mixer, 0, -1));
    ASSERT_TRUE(Connect(b, mixer, 0, -1));
    SetInputWeight(mixer, 0, 0.4f);

    EXPECT_FALSE(Disconnect(mixer, 5));
    EXPECT_EQ(log.CountExact("Attempt to disconnect invalid input (5)"), 1u);
    // Disconnecting empties the port but keeps it: the count stays 2, b stays at port 1, and port
    // 0 keeps its weight of 0.4 for the next source.
    EXPECT_TRUE(Disconnect(mixer, 0));
    EXPECT_EQ(mixer->GetInputCount(), 2);
    EXPECT_EQ(mixer->GetInput(0), nullptr);
    EXPECT_FLOAT_EQ(GetInputWeight(mixer, 0), 0.4f);
    EXPECT_EQ(a->GetOutput(0), nullptr);

    // After the attempt to store -0.5 the port reads 1.0, so a result of -1.0 can stand for a port
    // that does not exist, such as 7 here.
    SetInputWeight(mixer, 1, -0.5f);
    EXPECT_FLOAT_EQ(GetInputWeight(mixer, 1), 1.0f);
    EXPECT_FLOAT_EQ(GetInputWeight(mixer, 7), -1.0f);
}

TEST(PlayableGraphTest, ConnectRefusesSelfAndCycles)
{
    objects_test::LogCapture log;
    Graph g;
    Playable* root = g.Make();
    Playable* mid = g.Make();
    Playable* leaf = g.Make();
    ASSERT_TRUE(Connect(mid, root, 0, -1));
    ASSERT_TRUE(Connect(leaf, mid, 0, -1));

    EXPECT_FALSE(Connect(root, root, 0, -1));
    // root is downstream of leaf: making root an input of leaf would close a loop.
    EXPECT_FALSE(Connect(root, leaf, 0, -1));
    // A refused Connect must leave both ends as they were: no new port on leaf and no output on
    // root. Each refusal logs one entry, hence two in all.
    EXPECT_EQ(leaf->GetInputCount(), 0);
    EXPECT_EQ(root->GetOutput(0), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);

    // The walk of the tree still ends.
    PlayableVisitor visitor;
    Walk(visitor, FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_EQ(visitor.allNative, 1);
}

TEST(PlayableGraphTest, ReplacingAnInputEmptiesTheOldSourcesOutput)
{
    Graph g;
    Playable* mixer = g.Make();
    Playable* a = g.Make();
    Playable* b = g.Make();
    ASSERT_TRUE(Connect(a, mixer, 0, -1));
    // SetInput links only the target's side, so b's output is set by hand first. SetInput must
    // then clear the output of a, the source it pushes out; otherwise a would still look connected
    // and could not be used again.
    ASSERT_TRUE(b->SetOutput(mixer, 0));
    ASSERT_TRUE(mixer->SetInput(b, 0));
    EXPECT_EQ(mixer->GetInput(0), b);
    EXPECT_EQ(a->GetOutput(0), nullptr);
    // a can be connected elsewhere again.
    EXPECT_TRUE(Connect(a, mixer, 0, -1));
}

TEST(PlayableGraphTest, TopologyHashFollowsSourcesNotWeights)
{
    Graph g;
    Playable* mixer = g.Make();
    Playable* a = g.Make();
    Playable* b = g.Make();
    ASSERT_TRUE(Connect(a, mixer, 0, -1));
    ASSERT_TRUE(Connect(b, mixer, 0, -1));
    auto hash = [&] {
        PlayableVisitor visitor;
        Walk(visitor, FrameData{}, mixer, nullptr, nullptr, 0, nullptr, 1.0f);
        return visitor.topologyHash;
    };
    // Each source adds its address times the multiplier, rotated left by 1 for the first port and
    // 2 for the second, and the parts are joined with xor. Xor alone gives the same value in any
    // order; the rotation is what makes the swapped sources at the end of this test hash
    // differently.
    const uint64_t expected = std::rotl(reinterpret_cast<uint64_t>(a) * kTopologyHashMultiplier, 1) ^
                              std::rotl(reinterpret_cast<uint64_t>(b) * kTopologyHashMultiplier, 2);
    const uint64_t before = hash();
    EXPECT_EQ(before, expected);
    SetInputWeight(mixer, 0, 0.3f);
    // Weights take no part in the hash, so a change of blend does not look like a change of
    // topology.
    EXPECT_EQ(hash(), before);

    ASSERT_TRUE(Disconnect(mixer, 0));
    ASSERT_TRUE(Disconnect(mixer, 1));
    ASSERT_TRUE(Connect(b, mixer, 0, 0));
    ASSERT_TRUE(Connect(a, mixer, 0, 1));
    EXPECT_NE(hash(), before);
}

TEST(PlayableGraphTest, WalkReachesScriptPlayablesOnlyThroughWeightOrPrepare)
{
    struct Case
    {
        float weight;
        uint8_t prepareMode;
        uint8_t allNative;
        int visits;
    };
    // The fields are the weight of the scripted input, the prepare mode, the expected allNative
    // and the expected visits. The callback runs for the input only at a positive weight, so the
    // visits are 2 or 1. In prepare mode a scripted playable of weight 0 still clears allNative
    // although it gets no callback.
    const Case cases[] = {
        {1.0f, 0, 0, 2},
        {0.0f, 0, 1, 1},
        {0.0f, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        Graph g;
        Playable* root = g.Make();
        Playable* scripted = g.Make(false);
        ASSERT_TRUE(Connect(scripted, root, 0, -1));
        SetInputWeight(root, 0, c.weight);
        int visits = 0;
        PlayableVisitor visitor;
        visitor.context = &visits;
        visitor.prepareMode = c.prepareMode;
        visitor.callback = [](void* ctx, const FrameData&, Playable*, Playable*, void*, int32_t, void*) {
            ++*static_cast<int*>(ctx);
        };
        Walk(visitor, FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
        EXPECT_EQ(visitor.allNative, c.allNative) << "weight " << c.weight << " prepare " << int(c.prepareMode);
        EXPECT_EQ(visits, c.visits) << "weight " << c.weight << " prepare " << int(c.prepareMode);
    }
}

TEST(PlayableGraphTest, PrepareWalksPrepareTheirKindOfPlayablesAndHashLikeTheWalk)
{
    // Prepares recorded by name; a script-like playable has a callback index that is not -1.
    class Prepared : public TestPlayable
    {
    public:
        Prepared(std::string* log, char name, bool native)
            : TestPlayable(nullptr, "", native), m_Log(log), m_Name(name)
        {
        }
        void PrepareFrame(const FrameData&) override { m_Log->push_back(m_Name); }

    private:
        // These hide the members of the same names in TestPlayable, whose own log stays null here,
        // so destruction adds nothing to the string.
        std::string* m_Log;
        char m_Name;
    };
    struct Case
    {
        PrepareWalkKind kind;
        // When true, meeting s sets allNative to 0. When false, allNative stays 1 even where s is
        // prepared.
        bool noteNative;
        // The letters stand in call order: the root first, then its inputs by port, so preparing
        // every kind gives "ras".
        const char* prepared;
        // Set only in the kNativeOnly case, where s is passed over but its presence is reported.
        uint8_t metScript;
        uint8_t allNative;
    };
    // root <- a (1), s script (1), z (0, playing) <- b (1): z and b are walked but get no positive weight.
    const Case cases[] = {
        {PrepareWalkKind::kEvery, true, "ras", 0, 0},
        {PrepareWalkKind::kEvery, false, "ras", 0, 1},
        {PrepareWalkKind::kNativeOnly, false, "ra", 1, 1},
        {PrepareWalkKind::kScriptOnly, false, "s", 0, 1},
    };
    for (const Case& c : cases)
    {
        std::string log;
        std::vector<std::unique_ptr<Prepared>> owned;
        auto make = [&](char name, bool native)
        {
            owned.push_back(std::make_unique<Prepared>(&log, name, native));
            return owned.back().get();
        };
        Playable* root = make('r', true);
        Playable* z = make('z', true);
        for (Playable* input :
             {static_cast<Playable*>(make('a', true)), static_cast<Playable*>(make('s', false)), z})
            ASSERT_TRUE(Connect(input, root, 0, -1));
        SetInputWeight(root, 2, 0.0f);
        ASSERT_TRUE(Connect(make('b', true), z, 0, -1));

        PlayableVisitor visitor;
        visitor.prepareMode = 1;
        Walk(visitor, FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
        // The walk above supplies the hash to compare with. Clearing the string after it leaves
        // only the calls made by WalkPrepare.
        log.clear();
        const PrepareWalkResult walk = WalkPrepare(FrameData{}, root, c.kind, c.noteNative);
        EXPECT_EQ(log, c.prepared) << "case " << (&c - cases);
        EXPECT_EQ(walk.metScript, c.metScript) << "case " << (&c - cases);
        EXPECT_EQ(walk.allNative, c.allNative) << "case " << (&c - cases);
        // The hash covers the tree, not the prepared playables, so it is the same for each kind
        // even though "ra" and "s" name different ones.
        EXPECT_EQ(walk.topologyHash, visitor.topologyHash) << "case " << (&c - cases);
        // The links are undone before owned frees the playables, so none is freed while another
        // still names it.
        for (auto& p : owned)
            for (int32_t i = 0; i < p->GetInputCount(); ++i)
                Disconnect(p.get(), i);
    }
}

// The process walk hands every playable reached with a positive weight the port and player, and skips
// one of weight 0 whatever its play state.
TEST(PlayableGraphTest, ProcessWalkProcessesThePlayablesOfPositiveWeight)
{
    struct Processed : TestPlayable
    {
        Processed(std::vector<std::string>* calls, std::string name) : m_Calls(calls), m_Name(std::move(name))
        {
        }
        // One call becomes a string such as "a 3 self": the name, the port, and whether the player
        // is this playable. The expected strings have no " extra", so the walk must pass null
        // there.
        void ProcessFrame(int32_t port, const FrameData&, void* player, void* extra) override
        {
            m_Calls->push_back(m_Name + " " + std::to_string(port) + (player == this ? " self" : " other") +
                               (extra == nullptr ? "" : " extra"));
        }
        std::vector<std::string>* m_Calls;
        std::string m_Name;
    };
    std::vector<std::string> calls;
    Processed root(&calls, "root"), a(&calls, "a"), zero(&calls, "zero"), below(&calls, "below");
    ASSERT_TRUE(Connect(&a, &root, 0, -1));
    ASSERT_TRUE(Connect(&zero, &root, 0, -1));
    ASSERT_TRUE(Connect(&below, &a, 0, -1));
    SetInputWeight(&root, 1, 0.0f);
    // Port 3 and player a are handed down unchanged: below receives port 3 although it sits at
    // port 0 of a.
    WalkProcess(FrameData{}, &root, &a, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"root 3 other", "a 3 self", "below 3 other"}));
    // The playables live on the stack, so their links are taken apart by hand before the
    // destructors run one after another.
    for (Playable* p : {static_cast<Playable*>(&root), static_cast<Playable*>(&a)})
        for (int32_t i = 0; i < p->GetInputCount(); ++i)
            Disconnect(p, i);
}

TEST(PlayableGraphTest, WalkSeesInputsThatCallbacksConnect)
{
    Graph g;
    Playable* root = g.Make();
    Playable* late = g.Make();
    Playable* below = g.Make();
    struct Context
    {
        Playable* root;
        Playable* late;
        Playable* below;
        std::vector<Playable*> visits;
    } ctx{root, late, below, {}};
    PlayableVisitor visitor;
    visitor.context = &ctx;
    // At root the callback appends five null sources and then late, six ports in all. The smallest
    // size class holds three, so root's record is replaced while the walk is still on root.
    visitor.callback = [](void* c, const FrameData&, Playable* p, Playable*, void*, int32_t, void*) {
        Context& context = *static_cast<Context*>(c);
        context.visits.push_back(p);
        // Growing the root's record mid-walk must not leave the walk reading the old one.
        if (p == context.root)
            for (int i = 0; i < 6; ++i)
                Connect(i == 5 ? context.late : nullptr, context.root, 0, -1);
        // A playable reached without inputs that connects one in its own callback is walked into.
        if (p == context.late && p->GetInputCount() == 0)
            Connect(context.below, context.late, 0, -1);
    };
    Walk(visitor, FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
    // The five null ports bring no visit, and each playable is visited once, parents before
    // inputs.
    EXPECT_EQ(ctx.visits, (std::vector<Playable*>{root, late, below}));
}

TEST(PlayableGraphTest, ManyInputsOutgrowTheLargestClassKeepingPorts)
{
    Graph g;
    Playable* mixer = g.Make();
    Playable* target = g.Make();
    ASSERT_TRUE(Connect(mixer, target, 0, -1));
    constexpr int kInputs = 150;
    std::vector<Playable*> sources;
    for (int i = 0; i < kInputs; ++i)
    {
        sources.push_back(g.Make());
        ASSERT_TRUE(Connect(sources.back(), mixer, 0, -1));
        SetInputWeight(mixer, i, float(i) / kInputs);
    }
    // The class index stops at the last one. Beyond that class's usual size only the capacity of
    // the record grows.
    EXPECT_EQ(mixer->GetSizeClass(), kPlayableSizeClassCount - 1);
    EXPECT_GE(mixer->GetInputCapacity(), size_t(kInputs));
    ASSERT_EQ(mixer->GetInputCount(), kInputs);
    for (int i = 0; i < kInputs; ++i)
    {
        EXPECT_EQ(mixer->GetInput(i), sources[size_t(i)]) << "input " << i;
        EXPECT_FLOAT_EQ(GetInputWeight(mixer, i), float(i) / kInputs) << "input " << i;
        EXPECT_EQ(sources[size_t(i)]->GetOutput(0), mixer) << "input " << i;
    }
    // The output side has to survive the moves too, not only the 150 inputs.
    EXPECT_EQ(mixer->GetOutputCount(), 1);
    EXPECT_EQ(mixer->GetOutput(0), target);
    // The walk reaches every source with a positive weight.
    int visits = 0;
    PlayableVisitor visitor;
    visitor.context = &visits;
    visitor.callback = [](void* ctx, const FrameData&, Playable*, Playable*, void*, int32_t, void*)
    { ++*static_cast<int*>(ctx); };
    Walk(visitor, FrameData{}, mixer, nullptr, nullptr, 0, nullptr, 1.0f);
    // Source 0 has weight 0 / 150 and is not visited, but the mixer itself is: 1 + 149 gives 150.
    EXPECT_EQ(visits, kInputs);
}

TEST(PlayableGraphTest, DeepChainsWalkAndDestroyWithoutRecursion)
{
    std::vector<std::string> destroyed;
    Playable* root = new TestPlayable(&destroyed, "0");
    Playable* tail = root;
    // Deep enough that one nested call per level would be likely to exhaust the stack.
    const int depth = 100000;
    for (int i = 1; i < depth; ++i)
    {
        Playable* next = new TestPlayable(&destroyed, std::to_string(i));
        // The two halves of the link are set directly, without Connect and its check for cycles.
        ASSERT_TRUE(tail->SetInput(next, -1));
        ASSERT_TRUE(next->SetOutput(tail, 0));
        tail = next;
    }
    int visits = 0;
    PlayableVisitor visitor;
    visitor.context = &visits;
    visitor.callback = [](void* ctx, const FrameData&, Playable*, Playable*, void*, int32_t, void*) {
        ++*static_cast<int*>(ctx);
    };
    Walk(visitor, FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_EQ(visits, depth);
    // This only queues the playables; their Destroy runs in the drain, which returns how many it
    // destroyed.
    DestroySubtree(root);
    EXPECT_EQ(DrainDeferredPlayableDestroys(), depth);
    ASSERT_EQ(destroyed.size(), size_t(depth));
    EXPECT_EQ(destroyed.front(), "0");
}

TEST(PlayableGraphTest, DestroySubtreeQueuesSharedNodesOnceAndFreesTheParentsPort)
{
    std::vector<std::string> destroyed;
    Graph g;
    Playable* parent = g.Make();
    Playable* root = new TestPlayable(&destroyed, "root");
    Playable* shared = new TestPlayable(&destroyed, "shared");
    ASSERT_TRUE(Connect(root, parent, 0, -1));
    ASSERT_TRUE(Connect(shared, root, 0, -1));
    // A second port naming the same source, as a replaced-but-kept port can.
    ASSERT_TRUE(root->SetInput(shared, -1));

    DestroySubtree(root);
    // The parent lies outside the subtree and stays alive, so its port must let go of root, and
    // this already holds before the drain.
    EXPECT_EQ(parent->GetInput(0), nullptr);
    // shared is reachable through two ports of root. Queued twice, it would be destroyed again
    // after it was gone, and the count would be 3.
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 2);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "shared"}));
}

TEST(PlayableGraphTest, HandlesComeFromTheSupplyAndGoStaleOnScriptDestroy)
{
    EXPECT_FALSE(IsValid(PlayableHandle{}));
    // The absent handle carries version 10 yet is not valid. Script code receives the same
    // version, with a null node, for an empty port.
    EXPECT_FALSE(IsValid(AbsentPlayableHandle()));
    EXPECT_EQ(AbsentPlayableHandle().version, 10);

    Playable* p = new TestPlayable();
    const PlayableHandle handle = p->GetHandle();
    // Either starting version is right: one is for a node from the supply, the other for a newly
    // made node.
    EXPECT_TRUE(handle.version == kPlayableSupplyVersion || handle.version == kPlayableNewNodeVersion);
    EXPECT_TRUE(IsValid(handle));
    EXPECT_EQ(handle.node->playable, p);
    // A copy holds the same node and version, so it goes stale together with the original without
    // being told.
    const PlayableHandle copy = handle;
    DestroyPlayableFromScript(p);
    EXPECT_FALSE(IsValid(copy));
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 1);
    // The node can still be read after the playable is destroyed. Its version has moved on by one,
    // which is why handles with the old version no longer match.
    EXPECT_EQ(copy.node->version, copy.version + 1);

    // A playable the engine frees leaves no valid handle to its memory either.
    Playable* q = new TestPlayable();
    const PlayableHandle other = q->GetHandle();
    delete q;
    EXPECT_FALSE(IsValid(other));
}

TEST(PlayableGraphTest, PoolRefillsAClassThatRanDry)
{
    PlayableConnectionPool& pool = PlayableConnectionPool::Get();
    // Refilling first clears a request left by earlier use, so that the loop below does not end
    // before it has taken a record.
    pool.Refill();
    // Take the free records, then two new ones, so the class runs dry having made at least two: with one
    // record, doubling the class and adding one record look the same.
    std::vector<PlayableConnections*> taken;
    while (!pool.IsRefillRequested())
        taken.push_back(pool.Take(3));
    // The loop ended with the take that found class 3 empty and made a record; this take makes the
    // second.
    taken.push_back(pool.Take(3));
    const int32_t created = pool.GetCreated(3);
    ASSERT_GE(created, 2);
    pool.Refill();
    // A refill makes as many records as the class has made so far, so 2 become 4.
    EXPECT_EQ(pool.GetCreated(3), 2 * created);
    EXPECT_FALSE(pool.IsRefillRequested());
    // The refill's records are all free and distinct: taking as many makes none.
    std::set<PlayableConnections*> refilled;
    for (int32_t i = 0; i < created; ++i)
        refilled.insert(pool.Take(3));
    EXPECT_EQ(refilled.size(), size_t(created));
    EXPECT_EQ(pool.GetCreated(3), 2 * created);
    // The pool comes from a shared accessor, so every record goes back for the tests that run
    // later.
    for (PlayableConnections* record : refilled)
        pool.Release(record);
    for (PlayableConnections* record : taken)
        pool.Release(record);
}
} // namespace

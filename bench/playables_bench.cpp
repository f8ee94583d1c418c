// 100 director graphs of 50 native playables (a root, 7 mixers of 6 leaves): one time advance and one
// prepare walk each, against a hand-written recursion over nodes with std::vector children doing the same
// work (goal: 1.5 times its time or less). Freeform cartesian weights of 16 children on a ring, against a
// direct loop of the same formulas (goal: 1.2 times or less).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/kinemor/BlendTreeWeights.h"

namespace
{
// Times two pieces of animation work, each against a plain loop in the same binary. The first
// advances director graphs and walks their playable trees, folding the topology hashes into one
// value so that the work stays live. The second computes blend weights for a sample point that
// moves between iterations, with both versions reading the same tables from Ring. Trees and tables
// are built before the timing loops, so allocation is not measured.
constexpr int kGraphs = 100;
constexpr int kMixers = 7;
constexpr int kLeaves = 6;

// The smallest useful PrepareFrame: it adds up the frame's time step, matching what Prepare does
// to a Node.
class WorkPlayable : public Playable
{
public:
    WorkPlayable() { SetCallbackIndex(-1); }
    void PrepareFrame(const FrameData& frame) override { m_Local += frame.time - frame.previousTime; }
    double m_Local = 0.0;
};

struct Graphs
{
    // Owns every node; roots holds plain pointers into it, and roots[g] belongs with graphs[g].
    std::vector<std::unique_ptr<WorkPlayable>> playables;
    std::vector<std::unique_ptr<DirectorGraph>> graphs;
    std::vector<Playable*> roots;

    Graphs()
    {
        for (int g = 0; g < kGraphs; ++g)
        {
            WorkPlayable* root = Make();
            for (int m = 0; m < kMixers; ++m)
            {
                WorkPlayable* mixer = Make();
                Connect(mixer, root, 0, -1);
                // Uses m as the input index, so it relies on the m-th connected mixer sitting at
                // input m. The leaves below follow the same rule with l.
                SetInputWeight(root, m, 1.0f / kMixers);
                for (int l = 0; l < kLeaves; ++l)
                {
                    WorkPlayable* leaf = Make();
                    Connect(leaf, mixer, 0, -1);
                    SetInputWeight(mixer, l, 1.0f / kLeaves);
                }
            }
            roots.push_back(root);
            graphs.push_back(std::make_unique<DirectorGraph>());
        }
    }
    ~Graphs()
    {
        // Empty every port first, so no destructor order leaves a port naming freed memory.
        for (auto& p : playables)
            for (int32_t i = 0; i < p->GetInputCount(); ++i)
                Disconnect(p.get(), i);
    }
    // The returned pointer stays valid while the vector grows, because only the unique_ptr moves,
    // not the playable it owns.
    WorkPlayable* Make()
    {
        playables.push_back(std::make_unique<WorkPlayable>());
        return playables.back().get();
    }
};

void BM_DirectorAdvanceAndPrepare(benchmark::State& state)
{
    Graphs graphs;
    for (auto _ : state)
    {
        uint64_t hashes = 0;
        for (int g = 0; g < kGraphs; ++g)
        {
            DirectorGraph& graph = *graphs.graphs[size_t(g)];
            // The advance has to come before the walk: the walk is handed graph.frame, and
            // PrepareFrame takes its step from the two times in it.
            AdvanceGraph(graph, 1.0f / 60.0f);
            hashes ^= WalkPrepare(graph.frame, graphs.roots[size_t(g)], PrepareWalkKind::kEvery).topologyHash;
        }
        benchmark::DoNotOptimize(hashes);
    }
}
BENCHMARK(BM_DirectorAdvanceAndPrepare)->Unit(benchmark::kMicrosecond);

// children and weights run in parallel: weights[i] belongs to children[i], so both must be pushed
// together.
struct Node
{
    std::vector<Node*> children;
    std::vector<float> weights;
    double local = 0.0;
};

// Visits a parent before its children and passes down the product of the weights on the path. A
// leaf here arrives with 1/7 * 1/6 = 1/42. A weight of zero stops the time from adding up but not
// the descent or the hashing.
void Prepare(Node& node, double delta, float weight, uint64_t& hash)
{
    if (weight > 0.0f)
        node.local += delta;
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        // The rotation depends on the port, so swapping two children changes the hash and a child
        // connected twice does not cancel itself out under XOR. The hash is built from addresses,
        // so it can differ between runs.
        hash ^= std::rotl(reinterpret_cast<uint64_t>(node.children[i]) * kTopologyHashMultiplier, int(i) + 1);
        Prepare(*node.children[i], delta, weight * node.weights[i], hash);
    }
}

void BM_HandWrittenRecursion(benchmark::State& state)
{
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Node*> roots;
    auto make = [&] {
        nodes.push_back(std::make_unique<Node>());
        return nodes.back().get();
    };
    for (int g = 0; g < kGraphs; ++g)
    {
        Node* root = make();
        for (int m = 0; m < kMixers; ++m)
        {
            Node* mixer = make();
            root->children.push_back(mixer);
            root->weights.push_back(1.0f / kMixers);
            for (int l = 0; l < kLeaves; ++l)
            {
                mixer->children.push_back(make());
                mixer->weights.push_back(1.0f / kLeaves);
            }
        }
        roots.push_back(root);
    }
    std::vector<FrameData> frames(kGraphs);
    for (auto _ : state)
    {
        uint64_t hashes = 0;
        for (int g = 0; g < kGraphs; ++g)
        {
            FrameData& frame = frames[size_t(g)];
            frame.frameCounter += 1;
            // Save the old time before adding the step, or the difference passed to Prepare would
            // be zero.
            frame.previousTime = frame.time;
            frame.time += 1.0 / 60.0;
            uint64_t hash = 0;
            Prepare(*roots[size_t(g)], frame.time - frame.previousTime, 1.0f, hash);
            hashes ^= hash;
        }
        benchmark::DoNotOptimize(hashes);
    }
}
BENCHMARK(BM_HandWrittenRecursion)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kChildren = 16;

// Sixteen blend positions with the pair tables and neighbour lists that both weight benchmarks
// read. listPointers points into the object's own lists, so a copied Ring would still refer to the
// original's.
struct Ring
{
    Vector2f positions[kChildren];
    float magnitudes[kChildren];
    Vector2f pairs[kChildren * kChildren];
    float inverses[kChildren * kChildren];
    uint32_t lists[kChildren][kChildren];
    const uint32_t* listPointers[kChildren];
    uint32_t counts[kChildren];

    Ring()
    {
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            const float a = 6.2831853f * float(i) / float(kChildren);
            // Stretches x by 1, 1.1 or 1.2 in turn, so the points do not lie on a perfect circle
            // and their magnitudes differ. Point 0 is (1, 0) and point 4 is about (0, 1).
            positions[i] = Vector2f(std::cos(a) * (1.0f + 0.1f * float(i % 3)), std::sin(a));
            magnitudes[i] = Magnitude(positions[i]);
        }
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            counts[i] = 0;
            for (uint32_t j = 0; j < kChildren; ++j)
            {
                const Vector2f d(positions[j].x - positions[i].x, positions[j].y - positions[i].y);
                const float sq = d.x * d.x + d.y * d.y;
                // Entry 16 * j + i holds the vector from i to j. For i = 0 and j = 4 that is index
                // 64, about (-1, 1), with squared length 2 and inverse 0.5.
                pairs[kChildren * j + i] = d;
                // A point paired with itself has length zero; it gets 0 instead of a division by
                // zero.
                inverses[kChildren * j + i] = sq > 0.0f ? 1.0f / sq : 0.0f;
                if (j != i)
                    lists[i][counts[i]++] = j;
            }
            listPointers[i] = lists[i];
        }
    }
    // The view borrows the Ring's arrays, so the Ring must outlive it.
    kinemor::Blend2dView View() const
    {
        kinemor::Blend2dView view;
        view.positions = positions;
        view.positionCount = kChildren;
        view.magnitudes = magnitudes;
        view.magnitudeCount = kChildren;
        view.pairVectors = pairs;
        view.pairVectorCount = kChildren * kChildren;
        // Despite the field's name, these entries are one over the squared distance between the
        // two points.
        view.pairAvgMagInv = inverses;
        view.pairAvgMagInvCount = kChildren * kChildren;
        view.neighbours = listPointers;
        view.neighbourCounts = counts;
        view.neighbourListCount = kChildren;
        // As a node of a controller that was read: its lists were checked then.
        view.neighboursChecked = true;
        return view;
    }
};

void BM_FreeformCartesian16(benchmark::State& state)
{
    const Ring ring;
    const kinemor::Blend2dView view = ring.View();
    float weights[kChildren];
    float x = 0.0f;
    for (auto _ : state)
    {
        // Moves the sample in steps of 0.01 and jumps back to -0.9 once past 0.9, so the input
        // changes on each pass. The direct loop below takes the same path, which matters because
        // its early exit makes the cost depend on x.
        x = x > 0.9f ? -0.9f : x + 0.01f;
        kinemor::BlendFreeformCartesian2dWeights(view, kChildren, Vector2f(x, 0.3f), weights);
        benchmark::DoNotOptimize(weights);
    }
}
BENCHMARK(BM_FreeformCartesian16);

void BM_DirectCartesianLoop16(benchmark::State& state)
{
    const Ring ring;
    float weights[kChildren];
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.01f;
        float sum = 0.0f;
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            const float vx = x - ring.positions[i].x, vy = 0.3f - ring.positions[i].y;
            float w = 1.0f;
            for (uint32_t k = 0; k < ring.counts[i]; ++k)
            {
                const uint32_t pair = kChildren * ring.lists[i][k] + i;
                // Falls from 1 at point i to 0 level with the neighbour. For i = 0, neighbour 4
                // and a sample at (0.5, 0.3), the offset is (-0.5, 0.3), the dot product 0.8, and
                // u is 1 - 0.8 * 0.5 = 0.6.
                const float u = 1.0f - (vx * ring.pairs[pair].x + vy * ring.pairs[pair].y) * ring.inverses[pair];
                // The sample lies past this neighbour, so the weight is zero, and since the
                // smallest u wins, no later neighbour could raise it.
                if (u < 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                w = std::min(w, u);
            }
            weights[i] = w;
            sum += w;
        }
        // Scales the weights to sum to 1; if all are zero, each child gets 1/16 instead of 0 / 0.
        for (uint32_t i = 0; i < kChildren; ++i)
            weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(kChildren);
        benchmark::DoNotOptimize(weights);
    }
}
BENCHMARK(BM_DirectCartesianLoop16);
} // namespace

BENCHMARK_MAIN();

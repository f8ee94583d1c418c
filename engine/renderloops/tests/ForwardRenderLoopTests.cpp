// The forward loop's rules that do not need a device: the two orders (total, so independent of the
// input order), chunk sizes, usable passes, when dynamic batching is on; the draw batcher's flush rules
// and the per-draw LOD-fade, lightmap and light-probe values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/math/Vector4.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/ForwardRenderLoop.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/SHConstants.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
// Entries point to objects and objects to nodes by index, so a test describes one draw per Add
// call and reads back the sorted order as object indices.
struct SortFixture
{
    RenderNodeQueue nodes;
    std::vector<RenderObjectEntry> objects;
    std::vector<RenderPassEntry> entries;

    // One object (and its one first pass) on a node of its own.
    void Add(uint32_t sortingKey, int16_t queue, float distance, int32_t material = 1, uint16_t sortIndex = 0)
    {
        RenderNode node;
        node.rendererData.m_SortingKey = sortingKey;
        node.sortIndex = sortIndex;
        RenderObjectEntry object;
        object.nodeIndex = nodes.Add(node);
        object.queue = queue;
        object.sortDistance = distance;
        object.materialInstanceID = material;
        RenderPassEntry entry;
        // Taken before the push_back below, so the size is the index the object is about to get.
        entry.objectIndex = static_cast<uint32_t>(objects.size());
        entry.passKey = kPassKeyFirstPass;
        objects.push_back(object);
        entries.push_back(entry);
    }

    // The list is taken by value because the sort works in place; the fixture's own entries keep
    // their order and can be sorted again.
    std::vector<uint32_t> Sorted(bool opaque, std::vector<RenderPassEntry> input)
    {
        // Built anew for each call because it holds raw pointers into the vectors, which a later
        // Add may reallocate.
        ForwardSortData data;
        data.objects = objects.data();
        data.nodes = &nodes;
        SortForwardPassEntries(data, input.data(), static_cast<uint32_t>(input.size()), opaque);
        std::vector<uint32_t> order;
        for (const RenderPassEntry& e : input)
            order.push_back(e.objectIndex);
        return order;
    }
};
} // namespace

TEST(ForwardOrders, TransparentFollowsLayerOrderThenFartherFirstAndTiesKeepListOrder)
{
    // Distances are negative in front of the camera, so -9 is farther than -1. The keys compare as
    // plain numbers: 0x80008000, then 0x80008001, then 0x80010000. Object 4 leads its layer
    // through queue 2999 although its distance of 0 is the nearest, so the queue is compared
    // before the distance.
    SortFixture f;
    f.Add(0x80010000u, 3000, -5.0f); // 0: upper layer
    f.Add(0x80008001u, 3000, -5.0f); // 1: lower layer, order 1
    f.Add(0x80008000u, 3000, -1.0f); // 2: lower layer, order 0, near
    f.Add(0x80008000u, 3000, -9.0f); // 3: lower layer, order 0, far
    f.Add(0x80008000u, 2999, 0.0f);  // 4: lower layer, order 0, lower queue
    f.Add(0x80008000u, 3000, -9.0f); // 5: complete tie with 3
    EXPECT_EQ((std::vector<uint32_t>{4, 3, 5, 2, 1, 0}), f.Sorted(false, f.entries));
}

TEST(ForwardOrders, OpaqueDrawsNearerFirstAndGroupsMaterials)
{
    // Object 2 comes first although it is farther than 1 and 3: its material 1 is compared before
    // the exact distance. Within material 2 the nearer -1 precedes -9, and the tie of 1 and 3
    // falls to the lower object index.
    SortFixture f;
    f.Add(0x80008000u, 2000, -9.0f, 2); // 0: far, material 2
    f.Add(0x80008000u, 2000, -1.0f, 2); // 1: near, material 2
    f.Add(0x80008000u, 2000, -5.0f, 1); // 2: material 1
    f.Add(0x80008000u, 2000, -1.0f, 2); // 3: tie with 1
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3, 0}), f.Sorted(true, f.entries));
}

TEST(ForwardOrders, AreTotalSoTheInputOrderDoesNotMatter)
{
    SortFixture f;
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(7);
    // Five fields of four values give 1024 combinations for 400 objects, so complete ties are to
    // be expected, and these are what an order that is not total would get wrong.
    std::uniform_int_distribution<int32_t> small(0, 3);
    // The compiler may evaluate the arguments of Add in a different order and so build other data.
    // That does no harm, as the reference is sorted from the same data.
    for (int32_t i = 0; i < 400; ++i)
        f.Add(0x80008000u + (uint32_t)small(random), (int16_t)(2000 + small(random)), (float)-small(random),
              small(random), (uint16_t)small(random));
    for (bool opaque : {true, false})
    {
        // Sorted from the unshuffled list. If two entries were left undecided, their places could
        // depend on the input, and a shuffled round would differ from this.
        const std::vector<uint32_t> reference = f.Sorted(opaque, f.entries);
        for (int32_t round = 0; round < 4; ++round)
        {
            std::vector<RenderPassEntry> shuffled = f.entries;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(reference, f.Sorted(opaque, shuffled));
        }
    }
}

// The sort compares records gathered from the entries; its result is the orders' own, entry for entry,
// with many ties on every field, objects sharing nodes and several passes per object.
TEST(ForwardOrders, TheSortGivesTheOrdersOwnResult)
{
    std::mt19937 random(11);
    // The distribution includes both ends, hence n - 1: pick(3) gives 0, 1 or 2.
    auto pick = [&random](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); };
    RenderNodeQueue nodes;
    for (int32_t i = 0; i < 300; ++i)
    {
        RenderNode node;
        node.rendererData.m_SortingKey = 0x80008000u + (uint32_t)pick(3);
        // About a third of the nodes get 0xFFFF, the index that the tests below use for a node
        // without a lightmap; the others share 0 and 1.
        node.rendererData.m_LightmapIndex = (uint16_t)(pick(3) == 0 ? 0xFFFF : pick(2));
        node.rendererData.m_LightmapIndexDynamic = (uint16_t)pick(2);
        node.combinedMeshID = (uint32_t)pick(3);
        node.sortIndex = (uint16_t)pick(3);
        nodes.Add(node);
    }
    std::vector<RenderObjectEntry> objects;
    std::vector<RenderPassEntry> entries;
    for (int32_t i = 0; i < 1200; ++i)
    {
        RenderObjectEntry object;
        // 1200 objects fall on 300 nodes, about four to a node, so many comparisons find equal
        // node fields and must be settled by the object or the pass.
        object.nodeIndex = (uint32_t)pick(300);
        object.queue = (int16_t)(2000 + pick(2));
        // Both signs, so the distance buckets split them.
        object.sortDistance = (float)(pick(5) - 2) * (pick(2) == 0 ? 0.5f : 300.0f);
        object.materialInstanceID = pick(4);
        object.materialSlot = (uint16_t)pick(2);
        // The upper and lower 16 bits vary separately, so two keys can tie in one half and differ
        // in the other.
        object.meshSortKey = (uint32_t)(pick(3) << 16) | (uint32_t)pick(2);
        objects.push_back(object);
        for (int32_t pass = 0, passes = 1 + pick(2); pass < passes; ++pass)
        {
            RenderPassEntry entry;
            entry.objectIndex = (uint32_t)i;
            // Pass 0 carries the first-pass flag, and a second pass carries it about one time in
            // four, so both flagged and unflagged second passes take part.
            entry.passKey = (uint32_t)pass | (pass == 0 || pick(4) == 0 ? kPassKeyFirstPass : 0u);
            entries.push_back(entry);
        }
    }
    std::shuffle(entries.begin(), entries.end(), random);
    // Object index and pass key are both kept, so two passes of one object in the wrong order
    // count as a difference too.
    auto order = [](const std::vector<RenderPassEntry>& list)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const RenderPassEntry& e : list)
            out.emplace_back(e.objectIndex, e.passKey);
        return out;
    };
    // Mode 0 is the opaque order without distance buckets, mode 1 the opaque order with them, mode
    // 2 the transparent order.
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        const bool opaque = mode < 2;
        ForwardSortData data;
        data.objects = objects.data();
        data.nodes = &nodes;
        data.distanceBuckets = mode == 1;
        std::vector<RenderPassEntry> reference = entries;
        // The reference calls the order functions directly on the entries. std::sort is not
        // stable, so the two results can be compared entry for entry only while these functions
        // leave no two different entries undecided.
        std::sort(reference.begin(), reference.end(),
                  [&](const RenderPassEntry& a, const RenderPassEntry& b)
                  { return opaque ? ForwardOpaqueLess(data, a, b) : ForwardTransparentLess(data, a, b); });
        std::vector<RenderPassEntry> sorted = entries;
        SortForwardPassEntries(data, sorted.data(), static_cast<uint32_t>(sorted.size()), opaque);
        EXPECT_EQ(order(reference), order(sorted));
    }
}

TEST(ForwardChunks, SizeIsAtLeast128AndThereIsAlwaysOneChunk)
{
    struct Case
    {
        uint32_t entries;
        int32_t threads;
        uint32_t size;
        uint32_t count;
    };
    // The sizes fit max(128, entries / threads + 1), with 0 threads taken as 1. For 1000 entries
    // and 7 threads, 1000 / 7 + 1 = 143, and 7 chunks of 143 cover them. For 300 entries 300 / 7 +
    // 1 = 43 is raised to 128, which leaves 3 chunks. No entries still give one chunk.
    const Case cases[] = {{0, 1, 128, 1},     {0, 7, 128, 1},    {127, 1, 128, 1}, {128, 1, 129, 1},
                          {1000, 1, 1001, 1}, {1000, 7, 143, 7}, {300, 7, 128, 3}, {2000, 0, 2001, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.threads << " threads");
        EXPECT_EQ(c.size, ComputeForwardChunkSize(c.entries, c.threads));
        EXPECT_EQ(c.count, ComputeForwardChunkCount(c.entries, c.threads));
    }
}

TEST(ForwardPasses, UsableLightModes)
{
    using namespace Tintwork;
    struct Case
    {
        int32_t mode;
        // These describe the object and the loop, not the pass: its lightmap and whether that is
        // RGBM, whether it is drawn vertex lit, and whether additional lights are being drawn.
        bool lightmapped, rgbm, vertexLit, additional;
        uint32_t flags;
        bool softVegetation;
        bool usable;
    };
    // Rows differing in one column show what decides. ForwardAdd needs additional lights, and
    // ForwardBase is refused to vertex-lit objects. Those take Vertex without a lightmap, VertexLM
    // with a plain one and VertexLMRGBM with an RGBM one. A pass with the soft vegetation flag
    // needs that setting on.
    const Case cases[] = {
        {kLightModeAlways, false, false, false, false, 0, true, true},
        {kLightModeForwardBase, false, false, false, false, 0, true, true},
        {kLightModeForwardAdd, false, false, false, false, 0, true, false},
        {kLightModeForwardAdd, false, false, false, true, 0, true, true},
        {kLightModeVertex, false, false, false, false, 0, true, false},
        {kLightModeShadowCaster, false, false, false, false, 0, true, false},
        {kLightModeVertex, false, false, true, false, 0, true, true},
        {kLightModeVertex, true, false, true, false, 0, true, false},
        {kLightModeVertexLM, true, false, true, false, 0, true, true},
        {kLightModeVertexLM, true, true, true, false, 0, true, false},
        {kLightModeVertexLMRGBM, true, true, true, false, 0, true, true},
        {kLightModeForwardBase, false, false, true, false, 0, true, false},
        {kLightModeForwardBase, false, false, false, false, kPassFlagSoftVegetation, false, false},
        {kLightModeForwardBase, false, false, false, false, kPassFlagSoftVegetation, true, true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The argument order is not the column order: the setting and the flags come before the
        // mode. With several bools side by side, a swapped pair would still compile.
        EXPECT_EQ(c.usable, IsForwardPassUsable(c.softVegetation, c.flags, c.mode, c.lightmapped, c.rgbm,
                                                c.vertexLit, c.additional));
    }
}

TEST(ForwardPasses, DynamicBatchingOnlyWithTheSettingNotForLeftoversNotMultiThreaded)
{
    // The arguments are the setting, the leftovers and multi-threading. Each refusal below changes
    // one of them from this allowed state, so each is shown to be enough by itself.
    EXPECT_TRUE(ForwardDynamicBatchingAllowed(true, false, false));
    EXPECT_FALSE(ForwardDynamicBatchingAllowed(false, false, false));
    EXPECT_FALSE(ForwardDynamicBatchingAllowed(true, true, false));
    EXPECT_FALSE(ForwardDynamicBatchingAllowed(true, false, true));
}

TEST(PerDrawState, LODFadeValueAndWhenItIsSentAgain)
{
    float v[4];
    // The first value is the size of the fade without its sign, the second is that size cut down
    // to sixteenths: 0.51 * 16 = 8.16 gives 8 / 16 = 0.5, and 0.3 * 16 = 4.8 gives 4 / 16 = 0.25.
    ComputeLODFadeVector(0.51f, v);
    EXPECT_FLOAT_EQ(0.51f, v[0]);
    EXPECT_FLOAT_EQ(0.5f, v[1]);
    ComputeLODFadeVector(-0.3f, v);
    EXPECT_FLOAT_EQ(0.3f, v[0]);
    EXPECT_FLOAT_EQ(0.25f, v[1]);
    // A full fade would give 16 sixteenths, but the step stops at 15 / 16 = 0.9375, the same as
    // for 0.9999.
    ComputeLODFadeVector(1.0f, v);
    EXPECT_FLOAT_EQ(0.9375f, v[1]);
    ComputeLODFadeVector(0.9999f, v);
    EXPECT_FLOAT_EQ(0.9375f, v[1]);

    EXPECT_FALSE(LODFadeNeedsSend(0.51f, 0.55f)); // same sixteenth
    // 0.57 * 16 = 9.12 lies in the next sixteenth, while 0.55 * 16 = 8.8 was still in the eighth.
    EXPECT_TRUE(LODFadeNeedsSend(0.51f, 0.57f));
    // Both values lie in sixteenth 0, yet leaving zero means that fading starts, so this must be
    // sent. A change of sign counts too, but -0.0 equals 0.0.
    EXPECT_TRUE(LODFadeNeedsSend(0.0f, 0.01f));
    EXPECT_TRUE(LODFadeNeedsSend(0.5f, -0.5f));
    EXPECT_FALSE(LODFadeNeedsSend(0.0f, -0.0f));
    // Negative fades are followed more finely: a step of 0.0001 is sent although both sizes lie in
    // the same sixteenth. A difference of about 1e-7, as below, still counts as equal.
    EXPECT_TRUE(LODFadeNeedsSend(-0.5f, -0.5001f));
    EXPECT_FALSE(LODFadeNeedsSend(-0.5f, -0.5000001f));
}

// A draw's proxy volume as the shaders read it: the box minimum, the inverse full size, and (enabled,
// world space, texel size); a disabled volume or one of no size gives finite size values (1, 1, 1).
TEST(PerDrawState, ProbeVolumeVectorsOfARecord)
{
    LightProbeProxyVolumeRenderRecord record;
    record.sampleBoxCenter = Vector3f(1, 2, 3);
    record.sampleBoxHalfSize = Vector3f(0.5f, 2, 4);
    record.texelSizeX = 0.0625f;
    record.localSpace = false;
    // The full size is twice the half size, so (0.5, 2, 4) gives the inverse of (1, 4, 8), that is
    // (1, 0.25, 0.125). The last row has a half size just above zero, whose inverse would be huge,
    // and gets ones as well.
    const struct
    {
        Vector3f halfSize;
        bool enabled;
        Vector4f sizeInv, params;
    } cases[] = {
        {Vector3f(0.5f, 2, 4), true, Vector4f(1, 0.25f, 0.125f, 0), Vector4f(1, 1, 0.0625f, 0)},
        {Vector3f(0.5f, 2, 4), false, Vector4f(1, 1, 1, 0), Vector4f(0, 1, 0.0625f, 0)},
        {Vector3f(0, 0, 0), true, Vector4f(1, 1, 1, 0), Vector4f(1, 1, 0.0625f, 0)},
        {Vector3f(1e-6f, 0, 0), true, Vector4f(1, 1, 1, 0), Vector4f(1, 1, 0.0625f, 0)},
    };
    for (const auto& c : cases)
    {
        record.sampleBoxHalfSize = c.halfSize;
        const ProbeVolumeVectors v = ComputeProbeVolumeVectors(record, c.enabled);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(c.sizeInv[i], v.sizeInv[i]) << c.halfSize.x << " " << c.enabled << " " << i;
            EXPECT_FLOAT_EQ(c.params[i], v.params[i]) << c.halfSize.x << " " << c.enabled << " " << i;
        }
        // The minimum is centre minus half size in the disabled and sizeless rows too; the first
        // row gives x = 1 - 0.5 = 0.5 and z = 3 - 4 = -1.
        EXPECT_FLOAT_EQ(1 - c.halfSize.x, v.min.x);
        EXPECT_FLOAT_EQ(3 - c.halfSize.z, v.min.z);
    }
    record.localSpace = true;
    EXPECT_EQ(0.0f, ComputeProbeVolumeVectors(record, true).params.y) << "volume space";
}

TEST(PerDrawState, DrawStateKeyPacksSubShaderScaleAndFade)
{
    RenderNode node;
    node.transformType = kTransformOddNegativeScale;
    node.lodFade = -0.25f;
    node.rendererData.m_LightmapIndex = 3;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    RenderObjectEntry entry;
    entry.subShaderIndex = 5;
    DrawStateKey key = BuildDrawStateKey(entry, node);
    EXPECT_EQ(5u, key.flags & kDrawStateSubShaderMask);
    EXPECT_NE(0u, key.flags & kDrawStateOddNegativeScale);
    EXPECT_EQ(-1, GetDrawStateLODFadeMode(key.flags));
    // The dynamic lightmap index fills the upper 16 bits and the static one the lower: 0xFFFF and
    // 3 give 0xFFFF0003.
    EXPECT_EQ(0xFFFF0003u, key.lightmapIndices);
    node.lodFade = 0.25f;
    EXPECT_EQ(1, GetDrawStateLODFadeMode(BuildDrawStateKey(entry, node).flags));
    node.lodFade = 0.0f;
    // Differs from the first key just in the fade, which went from -0.25 to 0, so the comparison
    // below shows that the fade mode alone makes a changed state.
    const DrawStateKey plain = BuildDrawStateKey(entry, node);
    EXPECT_EQ(0, GetDrawStateLODFadeMode(plain.flags));
    EXPECT_TRUE(DrawStateChanged(key, plain));
    EXPECT_FALSE(DrawStateChanged(plain, BuildDrawStateKey(entry, node)));
}

// ---- the draw batcher ----

namespace
{
// The two vectors run in parallel: each callback adds one element to both, so index i describes
// the same call in each.
struct DrawLog
{
    std::vector<std::vector<uint32_t>> calls; // one list of node indices per call
    std::vector<bool> batching;
};
// The draw callbacks are plain functions without a parameter for the test, so they find the log
// here. It is valid between SetUp and TearDown.
DrawLog* g_Log = nullptr;

void LogOne(const RenderNodeQueue&, uint32_t node, const ShaderChannelsRecord&, int32_t)
{
    g_Log->calls.push_back({node});
    g_Log->batching.push_back(false);
}
// The indices are copied out, so the log does not depend on how long the batch's entries live.
void LogMany(const RenderNodeQueue&, const NodeBatch& batch, const ShaderChannelsRecord&)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < batch.count; ++i)
        nodes.push_back(batch.entries[i].nodeIndex);
    g_Log->calls.push_back(nodes);
    g_Log->batching.push_back(batch.dynamicBatching);
}
// Logs exactly as LogOne does, but its different address makes the batcher see another kind of
// node.
void OtherOne(const RenderNodeQueue& q, uint32_t node, const ShaderChannelsRecord& p, int32_t s)
{
    LogOne(q, node, p, s);
}
void OtherMany(const RenderNodeQueue& q, const NodeBatch& batch, const ShaderChannelsRecord& p)
{
    LogMany(q, batch, p);
}

// A test adds nodes, calls Start to set up the batcher, then AddAll to pass the nodes in index
// order, and compares the log with the expected calls.
class Batcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log = &m_Log;
        m_Device.reset(CreateNullGfxDevice());
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        // Cleared while the device still exists, since m_Device destroys it with the fixture and
        // the global pointer would then dangle.
        SetGfxDevice(nullptr);
        g_Log = nullptr;
    }

    // Kind 0 takes the Log callbacks, other kinds the Other pair. Node flags of 1 let a node be
    // held for a batch; with 0 it is drawn singly.
    void AddNodes(std::initializer_list<int32_t> kinds, int32_t flags = 1)
    {
        for (int32_t kind : kinds)
        {
            RenderNode node;
            node.drawOne = kind == 0 ? &LogOne : &OtherOne;
            node.drawMany = kind == 0 ? &LogMany : &OtherMany;
            node.nodeFlags = flags;
            m_Nodes.Add(node);
        }
    }
    void Start(bool batching, uint8_t passFlags)
    {
        CreateDrawBatcher(m_Batcher, m_Nodes, *m_Device, batching);
        // The pass state is set by hand, so the flush rules can be tested without a material or
        // shader.
        m_Batcher.m_HasPass = true;
        m_Batcher.m_Flags = passFlags;
    }
    void AddAll()
    {
        for (uint32_t i = 0; i < m_Nodes.size(); ++i)
            AddNode(m_Batcher, NodeBatchEntry{i, 0});
        // The last run is still held when the loop ends; without this flush its draws would be
        // missing from the log.
        FlushBatch(m_Batcher);
    }

    DrawLog m_Log;
    std::unique_ptr<GfxDevice> m_Device;
    RenderNodeQueue m_Nodes;
    DrawBatcher m_Batcher;
};
} // namespace

TEST_F(Batcher, ConsecutiveNodesOfOneKindGoToTheBatchCallbackAndAChangeOfCallbacksFlushes)
{
    AddNodes({0, 0, 0, 1, 1, 0});
    Start(true, kBatcherPassAllowsBatching);
    AddAll();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 1, 2}, {3, 4}, {5}}), m_Log.calls);
    // Node 5 is alone when the final flush comes, so it goes through the single-node callback,
    // which logs false.
    EXPECT_EQ((std::vector<bool>{true, true, false}), m_Log.batching);
}

TEST_F(Batcher, AlternatingKindsAreNeverBatchedTogether)
{
    AddNodes({0, 1, 0, 1});
    Start(true, kBatcherPassAllowsBatching);
    AddAll();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0}, {1}, {2}, {3}}), m_Log.calls);
    EXPECT_EQ(4u, m_Batcher.m_SingleDraws);
}

TEST_F(Batcher, NodesThatMayNotBatchOrPassesThatForbidItDrawAtOnce)
{
    AddNodes({0, 0}, 0);
    Start(true, kBatcherPassAllowsBatching);
    AddAll();
    EXPECT_EQ(2u, m_Batcher.m_SingleDraws);
    EXPECT_EQ(0u, m_Batcher.m_BatchCalls);
}

TEST_F(Batcher, AMultiPassObjectGoesThroughTheBatchCallbackWithBatchingOff)
{
    AddNodes({0, 0});
    // The two nodes are still collected into one call; what the multi-pass flag changes is the
    // dynamicBatching value handed to the callback.
    Start(true, kBatcherPassAllowsBatching | kBatcherMultiPass);
    AddAll();
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 1}}), m_Log.calls);
    EXPECT_EQ((std::vector<bool>{false}), m_Log.batching);
}

TEST_F(Batcher, WithoutAPassNothingIsDrawn)
{
    AddNodes({0, 0});
    Start(true, kBatcherPassAllowsBatching);
    // Takes back the pass that Start announced; AddAll still adds and flushes both nodes, but no
    // callback runs.
    ForgetPass(m_Batcher);
    AddAll();
    EXPECT_TRUE(m_Log.calls.empty());
}

TEST_F(Batcher, ARunOfUnlightmappedNodesSendsTheLightmapValuesOnce)
{
    AddNodes({0});
    Start(false, 0);
    LightmapSTCache cache;
    StartLightmapST(cache, m_Batcher);
    EXPECT_TRUE(m_Batcher.m_Properties.sheet.HasPendingProperties());
    // Stands in for a draw, which would send the pending values. Emptying the sheet here lets the
    // next check see whether the unlit nodes add something new.
    m_Batcher.m_Properties.sheet.SendPending(*m_Device);
    EXPECT_FALSE(m_Batcher.m_Properties.sheet.HasPendingProperties());
    RenderNode unlit;
    unlit.rendererData.m_LightmapIndex = 0xFFFF;
    unlit.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    for (int32_t i = 0; i < 3; ++i)
        SetLightmapSTForNode(cache, m_Batcher, unlit);
    EXPECT_FALSE(m_Batcher.m_Properties.sheet.HasPendingProperties());
    RenderNode lit = unlit;
    // Index 0 is a real lightmap; 0xFFFF is what marks none. Changing the static index alone puts
    // both values back in the pending list.
    lit.rendererData.m_LightmapIndex = 0;
    SetLightmapSTForNode(cache, m_Batcher, lit);
    EXPECT_EQ(2u, m_Batcher.m_Properties.sheet.m_PendingProperties.size());
    // Without this the two values pending for the lit node would still be there, and the last
    // check could pass even if the return to unlit sent nothing.
    m_Batcher.m_Properties.sheet.SendPending(*m_Device);
    SetLightmapSTForNode(cache, m_Batcher, unlit);
    EXPECT_EQ(2u, m_Batcher.m_Properties.sheet.m_PendingProperties.size());
}

// Probe lighting for batched draws: the object form draws the held batch before the values change, the
// shadow-pass form keeps it; both put the packed vectors into the device's built-in block and, in their
// order, into the pending per-draw values the next draw sends. The forward loop's cache sends equal
// harmonics once.
TEST_F(Batcher, ProbeLightingReachesTheBuiltinsAndThePendingValuesOfLaterDraws)
{
    float sh[kSHCoefficientCount];
    // Values counting up from 1 are all different and not zero, so a swapped or dropped
    // coefficient changes the packed result.
    for (int32_t i = 0; i < kSHCoefficientCount; ++i)
        sh[i] = (float)(i + 1);
    Vector4f packed[kSHVectorCount];
    PackSHConstants(sh, packed);
    // Listed in the order of the packed vectors: the loop below expects pending property v to bear
    // name v.
    const char* const names[kSHVectorCount] = {"torvo_SHAr", "torvo_SHAg", "torvo_SHAb", "torvo_SHBr",
                                               "torvo_SHBg", "torvo_SHBb", "torvo_SHC"};
    struct Case
    {
        const char* name;
        void (*set)(DrawBatcher&, const float*);
        // The calls logged by the time the setter returns, and below it the number of nodes the
        // batcher still holds then.
        std::vector<std::vector<uint32_t>> drawnBefore;
        size_t stillHeld;
    };
    const Case cases[] = {
        {"object", &SetObjectSHConstants, {{0, 1}}, 0},
        {"shadow pass", &SetShadowPassSHConstants, {}, 2},
    };
    AddNodes({0, 0});
    for (const Case& c : cases)
    {
        m_Log = DrawLog();
        Start(true, kBatcherPassAllowsBatching);
        AddNode(m_Batcher, NodeBatchEntry{0, 0});
        AddNode(m_Batcher, NodeBatchEntry{1, 0});
        c.set(m_Batcher, sh);
        EXPECT_EQ(c.drawnBefore, m_Log.calls) << c.name;
        EXPECT_EQ(c.stillHeld, m_Batcher.m_Queue.size()) << c.name;

        // A reference, not a copy, so the check after the next AddNode sees the sheet as it is by
        // then.
        const DynamicPropertySheet& sheet = m_Batcher.m_Properties.sheet;
        ASSERT_EQ((size_t)kSHVectorCount, sheet.m_PendingProperties.size()) << c.name;
        const BuiltinShaderParamValues& builtins = m_Device->GetBuiltinParamValues();
        for (int32_t v = 0; v < kSHVectorCount; ++v)
        {
            const FastPropertyName name(names[v]);
            EXPECT_EQ(name, sheet.m_PendingProperties[v].name) << c.name << " " << names[v];
            const int32_t at = sheet.FindProperty(kShaderPropVector, name);
            // A missing property gives a negative index; stopping here keeps it from reaching
            // GetValue.
            ASSERT_GE(at, 0) << c.name << " " << names[v];
            // Compared bit for bit without a tolerance, because the packed floats should arrive
            // unchanged both here and in the built-in block.
            EXPECT_EQ(0, std::memcmp(packed[v].GetPtr(), sheet.GetValue(at), sizeof(float) * 4))
                << c.name << " " << names[v];
            EXPECT_EQ(0, std::memcmp(packed[v].GetPtr(),
                                     builtins.vectors[GetSHBuiltinVectorIndices()[v]].GetPtr(),
                                     sizeof(float) * 4))
                << c.name << " " << names[v];
        }
        // Draws the two nodes kept by the shadow-pass form; after the object form the queue is
        // already empty. The pending check below comes before the last flush, so the values must
        // be gone when AddNode returns.
        FlushBatch(m_Batcher);
        AddNode(m_Batcher, NodeBatchEntry{0, 0});
        EXPECT_FALSE(sheet.HasPendingProperties()) << c.name << ": the next draw sends them";
        FlushBatch(m_Batcher);
    }

    SphericalHarmonicsCache cache;
    // After this the first set goes through whatever the harmonics are, though the cases above
    // have already given the same ones to this batcher.
    StartSphericalHarmonics(cache);
    SetSphericalHarmonics(cache, m_Batcher, sh);
    EXPECT_EQ((size_t)kSHVectorCount, m_Batcher.m_Properties.sheet.m_PendingProperties.size());
    m_Batcher.m_Properties.sheet.SendPending(*m_Device);
    SetSphericalHarmonics(cache, m_Batcher, sh);
    EXPECT_FALSE(m_Batcher.m_Properties.sheet.HasPendingProperties()) << "equal harmonics are not sent again";
    // One coefficient changes, from 27 to 0.5, and the whole set of vectors becomes pending again,
    // not just those built from it.
    sh[26] = 0.5f;
    SetSphericalHarmonics(cache, m_Batcher, sh);
    EXPECT_EQ((size_t)kSHVectorCount, m_Batcher.m_Properties.sheet.m_PendingProperties.size());
}

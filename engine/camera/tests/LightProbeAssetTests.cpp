// The light-probe asset's stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/camera/LightProbes.h"
#include "engine/camera/tests/LightProbeCells.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
using namespace light_probe_cells;

// The asset's stored record reads back as written: cells with their matrices (rows in the stream,
// columns in memory), hull rays, positions, probe sets, the left-out sets, coefficients and occlusion.
// The record, byte-swapped and through the type tree, with three walks each, is the starting corpus of
// fuzz_light_probes (written to TORVO_LIGHT_PROBES_CORPUS when it names a folder).
TEST(LightProbeAsset, TheRecordReadsBackAndSeedsTheFuzzCorpus)
{
    LightProbes* stored = CreateObjectOfClass<LightProbes>();
    stored->SetName("Probes");
    // One spare cell makes three in all (inner, outer and a second inner), with four positions and
    // four hull rays. The counts checked after the read come from here.
    stored->GetData() = MakeData(1);
    // Outer() leaves this element unset. The extra term raises the outer cell's linear factor but
    // does not move the point (1, 1, 1) walked below to another cell.
    stored->GetData().tetrahedra[1].matrix[4] = 0.25f;
    // One entry per probe position. The probe's number goes into the first coefficient and the
    // light index, so an entry read back out of order shows: probe 3 holds sh[0] = 3 and occlusion
    // {3, 0.75}.
    for (int32_t i = 0; i < 4; ++i)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = (float)i;
        sh.sh[26] = 0.5f;
        stored->GetBakedCoefficients().push_back(sh);
        stored->GetBakedLightOcclusion().push_back({i, 0.25f * (float)i});
    }
    ProbeSetIndex set;
    // A byte other than the first, so that a hash read back with its bytes reordered would not
    // match.
    set.hash.bytes[3] = 7;
    set.offset = 1;
    set.size = 3;
    stored->GetProbeSets().push_back(set);
    stored->GetNonTetrahedralizedProbeSets().push_back({set.hash, 2});

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored, bytes, kNoTransferFlags));
    LightProbes* read = CreateObjectOfClass<LightProbes>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferFlags));
    EXPECT_STREQ("Probes", read->GetName());
    const LightProbeData& data = read->GetData();
    ASSERT_EQ(3u, data.tetrahedra.size());
    for (size_t t = 0; t < 3; ++t)
    {
        // The byte compare asks for identical bits: 16 bytes are four int32_t, 48 are the twelve
        // floats of the matrix.
        EXPECT_EQ(0, std::memcmp(stored->GetData().tetrahedra[t].indices, data.tetrahedra[t].indices, 16)) << t;
        EXPECT_EQ(0, std::memcmp(stored->GetData().tetrahedra[t].neighbors, data.tetrahedra[t].neighbors, 16)) << t;
        EXPECT_EQ(0, std::memcmp(stored->GetData().tetrahedra[t].matrix, data.tetrahedra[t].matrix, 48)) << t;
    }
    ASSERT_EQ(4u, data.positions.size());
    EXPECT_EQ(1.0f, data.positions[0].x);
    ASSERT_EQ(4u, data.hullRays.size());
    EXPECT_EQ(kRootThird, data.hullRays[2].z);
    ASSERT_EQ(4u, read->GetBakedCoefficients().size());
    EXPECT_EQ(3.0f, read->GetBakedCoefficients()[3].sh[0]);
    EXPECT_EQ(0.5f, read->GetBakedCoefficients()[1].sh[26]);
    ASSERT_EQ(4u, read->GetBakedLightOcclusion().size());
    EXPECT_EQ(2, read->GetBakedLightOcclusion()[2].bakedLightIndex);
    EXPECT_EQ(0.75f, read->GetBakedLightOcclusion()[3].occlusion);
    ASSERT_EQ(1u, read->GetProbeSets().size());
    EXPECT_EQ(7, read->GetProbeSets()[0].hash.bytes[3]);
    EXPECT_EQ(3, read->GetProbeSets()[0].size);
    ASSERT_EQ(1u, read->GetNonTetrahedralizedProbeSets().size());
    EXPECT_EQ(2, read->GetNonTetrahedralizedProbeSets()[0].second);

    // The walk over the read asset finds what it found over the written one.
    LightProbeContext context;
    read->FillContext(context);
    int32_t hint = 0;
    LightProbeWeights weights;
    // From the hint, cell 0, the point has weights 1, 1, 1 and -2. The smallest is the last, so
    // the walk crosses to neighbour 3 of the inner cell, which is cell 1.
    ASSERT_TRUE(GetLightProbeWeights(context, {1, 1, 1}, hint, weights));
    EXPECT_EQ(1, weights.tetIndex);

    TypeTree tree;
    TypeTreeWriter treeWriter(tree, kNoTransferInstructionFlags);
    stored->TransferTypeTree(treeWriter);
    // The swap works on a copy, because the plain bytes are still needed for the even modes below.
    // The type tree tells it where each scalar lies and how wide it is.
    dynamic_array<uint8_t> swapped = bytes;
    objects_test::SwapScalars(tree.Root(), swapped.data(), 0);
    // Walks: a start and a position each.
    std::vector<uint8_t> walks;
    // The first point lies in its starting cell, the second outside the hull, and the third starts
    // at an index no cell has and leaves through a face without a neighbour.
    const struct
    {
        int32_t start;
        float position[3];
    } starts[] = {{0, {0.1f, 0.2f, 0.3f}}, {1, {1, 1, 1}}, {-5, {0.5f, -0.2f, 0.1f}}};
    for (const auto& walk : starts)
    {
        // Each walk is 16 bytes in host order, the start and then three floats, so the three add
        // 48 bytes to an entry.
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&walk.start);
        walks.insert(walks.end(), at, at + 4);
        at = reinterpret_cast<const uint8_t*>(walk.position);
        walks.insert(walks.end(), at, at + 12);
    }
    const std::filesystem::path kept = KeptCorpusFolder(__FILE__, 3, "light_probes");
    const char* const names[4] = {"probes_stream", "probes_swapped", "probes_typetree", "probes_typetree_swapped"};
    for (uint8_t mode = 0; mode < 4; ++mode)
    {
        // Bit 0 of the mode picks the swapped bytes. Modes 2 and 3 carry the same records as 0 and
        // 1 and differ only in the mode byte.
        const dynamic_array<uint8_t>& record = (mode & 1) != 0 ? swapped : bytes;
        ASSERT_LT(record.size(), 65536u);
        // The length takes two bytes, low byte first, hence the limit above: a record of 600 bytes
        // is written as 88, 2. It marks where the record ends and the walks begin.
        std::vector<uint8_t> entry{mode, (uint8_t)(record.size() & 255), (uint8_t)(record.size() >> 8)};
        entry.insert(entry.end(), record.begin(), record.end());
        entry.insert(entry.end(), walks.begin(), walks.end());
        KeepCorpusEntry("TORVO_LIGHT_PROBES_CORPUS", kept, names[mode], entry);
    }
    DestroyObject(read);
    DestroyObject(stored);
}

// The probe-set map finds a set's first probe by its hash (the first word decides before the second);
// the realtime set is taken only with one entry per probe.
TEST(LightProbeAsset, ProbeSetsByHashAndTheRealtimeSet)
{
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    // Four positions, which is the count the realtime set is measured against below.
    probes->GetData() = MakeData(0);
    const struct
    {
        uint8_t first, second;
        int32_t offset;
    } sets[] = {{5, 0, 10}, {1, 9, 20}, {1, 2, 30}};
    // The sets go in unsorted, and two share their first word, so a lookup works only if the
    // rebuild orders them by both words.
    for (const auto& set : sets)
    {
        ProbeSetIndex index;
        index.hash.bytes[0] = set.first;
        index.hash.bytes[8] = set.second;
        index.offset = set.offset;
        probes->GetProbeSets().push_back(index);
    }
    ProbeHash hash;
    hash.bytes[0] = 1;
    hash.bytes[8] = 2;
    EXPECT_EQ(-1, probes->FindProbeSetOffset(hash)) << "the map is empty until rebuilt";
    // Adding to GetProbeSets() does not touch the map, so it has to be rebuilt before a lookup can
    // see the new sets.
    probes->RebuildProbeSetMap();
    EXPECT_EQ(30, probes->FindProbeSetOffset(hash));
    hash.bytes[8] = 9;
    EXPECT_EQ(20, probes->FindProbeSetOffset(hash));
    hash.bytes[0] = 5;
    hash.bytes[8] = 0;
    EXPECT_EQ(10, probes->FindProbeSetOffset(hash));
    // 4 lies between the stored first words 1 and 5, so a search that settled for the next larger
    // key would answer 10 here.
    hash.bytes[0] = 4;
    EXPECT_EQ(-1, probes->FindProbeSetOffset(hash));

    const std::vector<SphericalHarmonicsL2> three(3), four(4);
    probes->SetRealtimeCoefficients(&three);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients()) << "one short of the probes";
    // The asset keeps the address and not a copy, so the vector has to outlive its use by the
    // asset and by contexts filled from it.
    probes->SetRealtimeCoefficients(&four);
    EXPECT_EQ(&four, probes->GetRealtimeCoefficients());
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(&four, probes->GetRealtimeCoefficients()) << "clearing an asset with probes changes nothing";
    LightProbeContext context;
    probes->FillContext(context);
    EXPECT_EQ(&four, context.realtimeCoefficients);
    // Null behaves like a set of zero entries: refused above against four probes, accepted once
    // the asset has none.
    probes->GetData() = LightProbeData();
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients()) << "no probes: null is taken";
    DestroyObject(probes);
}
} // namespace

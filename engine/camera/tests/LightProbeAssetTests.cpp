// The light-probe asset's stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/camera/LightProbes.h"
#include "engine/camera/tests/LightProbeCells.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/KeptCorpus.h"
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
    stored->GetData() = MakeData(1);
    stored->GetData().tetrahedra[1].matrix[4] = 0.25f;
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
    ASSERT_TRUE(GetLightProbeWeights(context, {1, 1, 1}, hint, weights));
    EXPECT_EQ(1, weights.tetIndex);

    TypeTree tree;
    TypeTreeWriter treeWriter(tree, kNoTransferInstructionFlags);
    stored->TransferTypeTree(treeWriter);
    dynamic_array<uint8_t> swapped = bytes;
    objects_test::SwapScalars(tree.Root(), swapped.data(), 0);
    // Walks: a start and a position each.
    std::vector<uint8_t> walks;
    const struct
    {
        int32_t start;
        float position[3];
    } starts[] = {{0, {0.1f, 0.2f, 0.3f}}, {1, {1, 1, 1}}, {-5, {0.5f, -0.2f, 0.1f}}};
    for (const auto& walk : starts)
    {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&walk.start);
        walks.insert(walks.end(), at, at + 4);
        at = reinterpret_cast<const uint8_t*>(walk.position);
        walks.insert(walks.end(), at, at + 12);
    }
    const std::filesystem::path kept = KeptCorpusFolder(__FILE__, 3, "light_probes");
    const char* const names[4] = {"probes_stream", "probes_swapped", "probes_typetree", "probes_typetree_swapped"};
    for (uint8_t mode = 0; mode < 4; ++mode)
    {
        const dynamic_array<uint8_t>& record = (mode & 1) != 0 ? swapped : bytes;
        ASSERT_LT(record.size(), 65536u);
        std::vector<uint8_t> entry{mode, (uint8_t)(record.size() & 255), (uint8_t)(record.size() >> 8)};
        entry.insert(entry.end(), record.begin(), record.end());
        entry.insert(entry.end(), walks.begin(), walks.end());
        KeepCorpusEntry("TORVO_LIGHT_PROBES_CORPUS", kept, names[mode], entry);
    }
    DestroyObject(read);
    DestroyObject(stored);
}
} // namespace

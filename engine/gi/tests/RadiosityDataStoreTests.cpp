// The GI data store over the fixture files on disk: sorted hash sets and their difference walk, the scene
// GI folder and hash texts, loading a system's four kinds (all four even when one fails, one error line),
// a missing "rgb" unloading the whole system, pending and loaded sets, the lazily built buffers, unloading
// what a new scene does not name, and every kit allocation given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/files/FileSystem.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/RadiosityDataStore.h"

namespace
{
Hash128 MakeHash(uint8_t first, uint8_t last = 0)
{
    Hash128 h;
    h.bytes[0] = first;
    h.bytes[15] = last;
    return h;
}

std::string g_StoreConsole;
bool KeepStoreConsole(LogType, const char* format, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    g_StoreConsole += text;
    g_StoreConsole += "\n";
    return false;
}

class RadiosityDataStoreFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Destroy();
        FileSystem::Create();
        m_Folder = (std::filesystem::temp_directory_path() /
                    ("gi_store_" + std::to_string(::getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name()))
                                   .string();
        SetConsoleHook(&KeepStoreConsole);
        g_StoreConsole.clear();
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        std::filesystem::remove_all(m_Folder);
        FileSystem::Destroy();
    }
    // The fixture's files under `hash`, less the kinds named in `without`.
    void WriteSystem(const Hash128& hash, const std::vector<std::string>& without = {})
    {
        for (const auto& [extension, bytes] : gi::WriteGIFixtureFiles())
        {
            if (std::find(without.begin(), without.end(), extension) != without.end())
                continue;
            const std::string path = m_Folder + "/" + gi::GetGIDataRelativePath(hash.bytes, extension);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    std::string m_Folder;
};
} // namespace

TEST(SortedHashSet, SortsOnUseDropsRepeatsAndWalksTheDifference)
{
    const Hash128 a = MakeHash(1), b = MakeHash(2), c = MakeHash(0, 1); // c's first word is 1 << 56
    gi::SortedHashSet current, desired;
    current.Add(b);
    current.Add(a);
    current.Add(a);
    EXPECT_TRUE(current.NeedsSorting());
    EXPECT_EQ(current.Size(), 2u) << "one of each remains";
    EXPECT_EQ(current.Entries()[0], a);
    desired.Add(c);
    desired.Add(b);
    std::vector<Hash128> added, removed;
    EXPECT_EQ(gi::ComputeAddedAndRemoved(current, desired, added, removed), 2u);
    EXPECT_EQ(added, std::vector<Hash128>{c});
    EXPECT_EQ(removed, std::vector<Hash128>{a});

    gi::SortedHashSet same;
    same.Add(a);
    same.Add(b);
    added.clear();
    removed.clear();
    EXPECT_EQ(gi::ComputeAddedAndRemoved(current, same, added, removed), 0u);
    EXPECT_TRUE(added.empty() && removed.empty());

    current.Remove(a);
    EXPECT_TRUE(current.NeedsSorting()) << "a removal leaves the set unsorted";
    EXPECT_FALSE(current.Contains(a));
    EXPECT_FALSE(current.NeedsSorting());
    current.Remove(MakeHash(9)); // not held: nothing
    EXPECT_EQ(current.Size(), 1u);
    EXPECT_EQ(gi::SortedHashSet().ContentHash(), (std::pair<uint64_t, uint64_t>{0, 0}));
    EXPECT_NE(current.ContentHash(), same.ContentHash());

    // Maps de-duplicate by key and hash the keys only.
    gi::SortedHashMap<int32_t> lights;
    lights.Add({b, 7});
    lights.Add({b, 8});
    lights.Add({a, 9});
    EXPECT_EQ(lights.Size(), 2u);
    EXPECT_EQ(lights.Find(a)->second, 9);
    gi::SortedHashSet keys;
    keys.Add(a);
    keys.Add(b);
    EXPECT_EQ(lights.ContentHash(), keys.ContentHash());

    // Removing several keys at once: those held go, the rest keep their order, the content hash follows.
    lights.Add({c, 10});
    const std::pair<uint64_t, uint64_t> three = lights.ContentHash();
    lights.RemoveKeys(std::vector<std::pair<Hash128, int32_t>>{{a, 0}, {MakeHash(9), 0}, {c, 0}});
    ASSERT_EQ(lights.Size(), 1u);
    EXPECT_EQ(lights.Entries()[0].second, 7);
    EXPECT_NE(lights.ContentHash(), three);
    gi::SortedHashSet onlyB;
    onlyB.Add(b);
    EXPECT_EQ(lights.ContentHash(), onlyB.ContentHash());
    lights.RemoveKeys(std::vector<Hash128>{});
    EXPECT_EQ(lights.Size(), 1u);
}

TEST(RadiosityDataStore, HashTextsAndTheSceneGIFolder)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(i * 0x11);
    EXPECT_EQ(gi::Hash128ToString(h), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(gi::GetSceneGIFolderOfPath("Assets/Levels/Level1.torvo"), "Assets/Levels/GI/Level1");
    EXPECT_EQ(gi::GetSceneGIFolderOfPath("/data/Levels/Level1.scene"), "/data/Levels/GI/Level1");
}

TEST_F(RadiosityDataStoreFiles, LoadsCommitsBuildsAndUnloads)
{
    Geo::ScopedCountingAllocator counted;
    {
        const Hash128 good = MakeHash(0x10), noIws = MakeHash(0x20), noRgb = MakeHash(0x30);
        WriteSystem(good);
        WriteSystem(noIws, {"iws.neo"});
        WriteSystem(noRgb, {"rgb"});
        gi::RadiosityDataStore store;
        gi::SortedHashSet wanted;
        wanted.Add(noRgb);
        wanted.Add(good);
        wanted.Add(noIws);
        gi::LoadSystemData(store, m_Folder, wanted);

        gi::RadiosityData* data = store.FindSystem(good);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->inputWorkspace && data->visibility && data->systemCore && data->materialData &&
                    data->rgbxTexture && data->chartMap);
        // A missing rgb unloads the whole system; the caw load that runs after it leaves only its own field.
        ASSERT_NE(store.FindSystem(noRgb), nullptr);
        EXPECT_EQ(store.FindSystem(noRgb)->inputWorkspace, nullptr);
        EXPECT_EQ(store.FindSystem(noRgb)->systemCore, nullptr);
        EXPECT_NE(store.FindSystem(noRgb)->materialData, nullptr);
        EXPECT_FALSE(store.GetPendingSystems().Contains(noRgb));
        const Hash128 noEcm = MakeHash(0x31);
        WriteSystem(noEcm, {"ecm"});
        EXPECT_TRUE(store.LoadVisibilityData(m_Folder, noEcm));
        EXPECT_FALSE(store.LoadSystemCore(m_Folder, noEcm));
        EXPECT_EQ(store.FindSystem(noEcm), nullptr) << "the visibility data read before goes too";
        EXPECT_FALSE(store.GetPendingSystems().Contains(noEcm));
        gi::RadiosityData* partial = store.FindSystem(noIws);
        ASSERT_NE(partial, nullptr) << "the other three loads ran after the failed iws";
        EXPECT_EQ(partial->inputWorkspace, nullptr);
        EXPECT_NE(partial->visibility, nullptr);
        EXPECT_NE(partial->materialData, nullptr);
        EXPECT_EQ(partial->GetAlbedoBuffer(), nullptr) << "no build without the input workspace";

        const std::string noIwsLine = "Failed loading Enlighten system data for hash: 0x" + gi::Hash128ToString(noIws);
        const std::string noRgbLine = "Failed loading Enlighten system data for hash: 0x" + gi::Hash128ToString(noRgb);
        EXPECT_NE(g_StoreConsole.find(noIwsLine), std::string::npos) << g_StoreConsole;
        EXPECT_NE(g_StoreConsole.find(noRgbLine), std::string::npos);
        EXPECT_EQ(g_StoreConsole.find("for hash: 0x" + gi::Hash128ToString(good)), std::string::npos);
        EXPECT_EQ(g_StoreConsole.find(noIwsLine), g_StoreConsole.rfind(noIwsLine)) << "one line per system";

        // Built once, on first use: the buffers hold four floats per point, the textures 2 x 1 texels.
        int32_t width = 0, height = 0;
        ASSERT_TRUE(data->GetTextureSize(width, height));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 1);
        void* albedo = data->GetAlbedoBuffer();
        ASSERT_NE(albedo, nullptr);
        EXPECT_EQ(data->GetAlbedoBuffer(), albedo);
        EXPECT_NE(data->GetEmissionTextureData(), nullptr);
        EXPECT_NE(data->GetDynamicMaterialWorkspace(), nullptr);

        EXPECT_EQ(store.GetPendingSystems().Size(), 2u);
        store.CommitPending();
        store.CommitPending();
        EXPECT_EQ(store.GetLoadedSystems().Size(), 2u);
        EXPECT_TRUE(store.GetPendingSystems().Empty());

        // Loading again skips what the store holds: no new error lines for the partial system.
        g_StoreConsole.clear();
        gi::LoadSystemData(store, m_Folder, wanted);
        EXPECT_EQ(g_StoreConsole.find(noIwsLine), std::string::npos);

        gi::SortedHashSet next;
        next.Add(good);
        store.UnloadSystemsNotIn(next);
        EXPECT_EQ(store.FindSystem(noIws), nullptr);
        EXPECT_NE(store.FindSystem(good), nullptr);
        store.UnloadSystem(MakeHash(0x77)); // never loaded: nothing
        EXPECT_EQ(store.GetLoadedSystems().Size(), 1u);
        store.UnloadSystem(noRgb);

        // The probe set: rpc then pos; without pos it is unloaded.
        const Hash128 probes = MakeHash(0x40), noPos = MakeHash(0x50);
        WriteSystem(probes);
        WriteSystem(noPos, {"pos"});
        gi::SortedHashSet wantedProbes;
        wantedProbes.Add(probes);
        wantedProbes.Add(noPos);
        gi::LoadProbeSetData(store, m_Folder, wantedProbes);
        ASSERT_NE(store.FindProbeSet(probes), nullptr);
        EXPECT_EQ(store.FindProbeSet(probes)->positions->GetCount(), 1u);
        EXPECT_EQ(store.FindProbeSet(noPos), nullptr);
        EXPECT_TRUE(store.GetPendingProbeSets().Contains(probes));
        store.UnloadSystem(good);
        store.UnloadProbeSet(probes);
    }
    EXPECT_EQ(counted.Live(), 0);
}

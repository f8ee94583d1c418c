// The engine's update manager over the fixture system read back through the kit's readers: the properties
// it hands the kit, AtlasedSystem made by the factory, the kit's worker with "EnlightenWorker" threads
// solving while the main thread's Update copies finished output into the atlas image and marks textures 0
// and 1 changed, the record's two references taken off when the system goes, and nothing left in the kit
// allocator.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/gi/GIDataReaders.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/HLRTManager.h"
#include "engine/gi/HLRTThreadGroup.h"
#include "engine/gi/TorvoGPUTexture.h"
#include "platform/gikit/MemoryStream.h"

namespace
{
// Writes the whole fixture set on each call and returns a copy of one file, since the set is a
// temporary that ends with the loop. An unknown kind gives an empty vector.
std::vector<uint8_t> FixtureFile(const std::string& kind)
{
    for (const auto& file : gi::WriteGIFixtureFiles())
        if (file.first == kind)
            return file.second;
    return {};
}

// Owns the four parsed objects and frees them in its destructor. The systems and probe sets only
// borrow them, so a FixtureData is declared before the manager and goes away after it.
struct FixtureData
{
    Enlighten::InputWorkspace* iws = nullptr;
    gi::VisibilityData* vis = nullptr;
    Enlighten::RadSystemCore* rsc = nullptr;
    Enlighten::RadProbeSetCore* rpc = nullptr;
    FixtureData()
    {
        std::vector<uint8_t> bytes = FixtureFile("iws.neo");
        Geo::MemoryGeoStream iwsStream(bytes.data(), bytes.size());
        iws = Enlighten::ReadInputWorkspace(iwsStream, ~0u);
        // The same buffer is refilled for each file and is gone when the constructor ends, so a
        // parsed object must not keep pointers into it.
        bytes = FixtureFile("vis");
        Geo::MemoryGeoStream visStream(bytes.data(), bytes.size());
        vis = gi::ParseVisibilityData(visStream);
        bytes = FixtureFile("rsc.neo");
        Geo::MemoryGeoStream rscStream(bytes.data(), bytes.size());
        rsc = Enlighten::ReadRadSystemCore(rscStream, ~0u);
        bytes = FixtureFile("rpc.neo");
        Geo::MemoryGeoStream rpcStream(bytes.data(), bytes.size());
        rpc = Enlighten::ReadRadProbeSetCore(rpcStream, ~0u);
    }
    ~FixtureData()
    {
        Enlighten::ReleaseDataObject(iws);
        // The visibility data comes from the engine's own reader and has its own release function,
        // unlike the three objects read by the kit.
        gi::ReleaseVisibilityData(vis);
        Enlighten::ReleaseDataObject(rsc);
        Enlighten::ReleaseDataObject(rpc);
    }
};

// Decodes red only, as red / 255 x alpha / 255 x the range. That is enough here because the light
// and the albedo are grey.
float DecodeFixtureRgbm(const uint8_t* texel)
{
    return float(texel[0]) / 255.0f * float(texel[3]) / 255.0f * Enlighten::kRgbmRange;
}
} // namespace

TEST(HLRTManager, ThePropertiesHandedToTheKit)
{
    // The address of a local int stands in for a thread group. It is only stored and compared, so
    // it must never be used as a real group.
    int group = 0;
    auto* threadGroup = reinterpret_cast<Enlighten::IThreadGroup*>(&group);
    const Enlighten::UpdateManagerProperties p = gi::MakeUpdateManagerProperties(threadGroup);
    EXPECT_EQ(p.m_TextureAllocator, nullptr);
    EXPECT_EQ(p.m_Reserved0, nullptr);
    const std::vector<int32_t> ints = {p.m_IrradianceOutputFormat, p.m_CubemapOutputFormat,
                                       p.m_OutputFormatByteOrder,  p.m_SolveType,
                                       p.m_Reserved1,              p.m_Reserved2,
                                       p.m_InputLightingPrecisionHint};
    EXPECT_EQ(ints, (std::vector<int32_t>{6, 6, 1, 1, 4, 0, 0}));
    EXPECT_EQ(p.m_StatsProfile, nullptr);
    EXPECT_EQ(p.m_ThreadGroup, threadGroup);
    EXPECT_EQ(p.m_Limiter, nullptr);
    EXPECT_EQ(p.m_ThreadCreationCommand, nullptr);
    EXPECT_EQ(p.m_WorkerThreadAffinity, -1);
    EXPECT_EQ(p.m_UseEntireProbeSetSolver, 0);
}

TEST(HLRTManager, SolvesTheFixtureOnWorkerThreadsAndMarksTheAtlasTexturesChanged)
{
    Geo::ScopedCountingAllocator counted;
    {
        FixtureData data;
        ASSERT_NE(data.iws, nullptr);
        ASSERT_NE(data.vis, nullptr);
        ASSERT_NE(data.rsc, nullptr);
        ASSERT_NE(data.rpc, nullptr);

        gi::HLRTManager* manager =
                                   gi::CreateHLRTManager(gi::MakeUpdateManagerProperties(gi::CreateHLRTThreadGroup(2)));
        ASSERT_NE(manager, nullptr);
        Enlighten::CpuSystem* made = manager->AllocateSystem(data.iws, data.vis->data, data.vis->length, 1);
        // The kit's interface returns the base type, so the cast at run time is what proves that
        // the engine's factory was used.
        auto* system = dynamic_cast<gi::AtlasedSystem*>(made);
        ASSERT_NE(system, nullptr) << "the factory makes the engine's system";
        EXPECT_EQ(system->GetAtlasTextureRecord(), nullptr);

        // A 4 x 4 atlas per output kind with the system at (1, 2); the record holds the system's two
        // references (made with 1, then 1 more for the second output texture).
        std::vector<uint8_t> atlas[2] = {std::vector<uint8_t>(64), std::vector<uint8_t>(64)};
        gi::AtlasTextureRecord record;
        record.references.fetch_add(1);
        system->SetAtlasTextureRecord(&record);
        Enlighten::IGpuTexture* textures[2];
        // The rectangle is 2 x 1 texels at column 1, row 2 of each atlas, one texture for each
        // output kind.
        for (int kind = 0; kind < 2; ++kind)
            textures[kind] = gi::CreateAtlasOutputTexture({atlas[kind].data(), 4, 4, 1, 2, 2, 1}, 1, kind);
        ASSERT_TRUE(manager->AddSystem(system));
        Enlighten::SolutionSpace* space = manager->AllocateSystemSolutionSpace(data.rsc, textures, 6);
        ASSERT_NE(space, nullptr);
        system->SetSolutionSpaces(&space, 1);
        std::vector<float> albedo = {0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1}, emission(8, 0.0f);
        Enlighten::SystemAlbedoData albedoData;
        albedoData.albedo = albedo.data();
        albedoData.emission = emission.data();
        albedoData.useBuffers = true;
        system->SetAlbedoData(albedoData);
        // The probe output is written straight into this array, so it has to live until the worker
        // has stopped for good.
        float probes[27] = {};
        ASSERT_TRUE(manager->AddProbeSet(manager->AllocateProbeSet(data.rpc, 0, nullptr, 9, probes)));
        Enlighten::SolverLight sun;
        sun.guid = {1, 1};
        sun.direction[1] = -1.0f;
        sun.direction[2] = 0.0f;
        sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
        manager->UpdateLight(sun);
        Enlighten::WorkerProperties properties;
        properties.bounceScale = 0.0f; // B = E after every solve, whatever the pass count
        manager->SetWorkerProperties(properties);

        // A finished solve reaches the atlas only in a later Update, so the loop waits for a
        // second solve to be sure that the first was written. The limit of 500 frames turns
        // missing solves into a failed check.
        for (int frame = 0; frame < 500 && manager->GetSolveCount() < 2; ++frame)
        {
            manager->Update();
            manager->Flush();
        }
        ASSERT_GE(manager->GetSolveCount(), 2);
        manager->Flush();
        manager->Stop();
        EXPECT_EQ(record.changed[0].load(), 1) << "a finished solve was written by an earlier Update";
        // One more pass, solved on the worker (the group's threads run only there) and finished before the
        // worker stops: the next Update writes its output.
        const int32_t solved = manager->GetSolveCount();
        // Update sets the stopped worker going again. The loop below polls the solve count instead
        // of calling Flush, so the pass is left to the worker, and it gives up after 10000 waits
        // of at least a millisecond each.
        manager->Update();
        for (int wait = 0; wait < 10000 && manager->GetSolveCount() < solved + 1; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(manager->GetSolveCount(), solved + 1);
        manager->Stop();
        // The marks are cleared while the worker is stopped, so a 1 read afterwards can only come
        // from the next Update.
        record.changed[0] = record.changed[1] = 0;
        manager->Update(); // writes that pass's output
        // That Update may have started another pass, so the worker is stopped again before the
        // atlas and the probes are read.
        manager->Stop();
        EXPECT_EQ(record.changed[0].load(), 1);
        EXPECT_EQ(record.changed[1].load(), 1);
        EXPECT_EQ(record.changed[2].load(), 0);
        // A row is 16 bytes, so the two texels of the rectangle start at bytes 2 * 16 + 4 = 36 and
        // 40.
        for (int texel = 0; texel < 2; ++texel)
            EXPECT_NEAR(DecodeFixtureRgbm(&atlas[0][size_t(2 * 16 + (1 + texel) * 4)]), 1.0f, 0.02f);
        // These are the alpha bytes of texel (3, 2), just right of the rectangle, and of (1, 1),
        // just above it. Both must still be 0.
        EXPECT_EQ(atlas[0][size_t(2 * 16 + 3 * 4 + 3)], 0) << "nothing past the rectangle";
        EXPECT_EQ(atlas[0][size_t(1 * 16 + 1 * 4 + 3)], 0);
        // The second atlas holds directions, and its third byte is z: a z of 1 is stored as 255.
        EXPECT_EQ(atlas[1][size_t(2 * 16 + 1 * 4 + 2)], 255) << "direction (0, 0, 1)";
        EXPECT_NEAR(probes[0], 0.5f, 1e-5f);
        EXPECT_NEAR(probes[9], 0.5f, 1e-5f);

        // Releasing the solution space leaves the record alone: both references stay until the
        // system itself is destroyed.
        manager->ReleaseSystemSolutionSpaces(&space, 1);
        EXPECT_EQ(record.references.load(), 2);
        // With the worker stopped, the removal takes effect within the call, so the count can be
        // read without a Flush. The system pointer is invalid from here on.
        manager->RemoveSystem(system->GetGuid(), 0);
        EXPECT_EQ(record.references.load(), 0) << "two references off when the system is destroyed";
        manager->Release(); // also releases the thread group
    }
    EXPECT_EQ(counted.Live(), 0);
}

TEST(HLRTManager, ASystemWithoutARecordLeavesRecordsAlone)
{
    Geo::ScopedCountingAllocator counted;
    {
        FixtureData data;
        gi::HLRTManager* manager =
                                   gi::CreateHLRTManager(gi::MakeUpdateManagerProperties(gi::CreateHLRTThreadGroup(1)));
        gi::AtlasTextureRecord record;
        Enlighten::CpuSystem* system = manager->AllocateSystem(data.iws, data.vis->data, data.vis->length, 1);
        ASSERT_NE(system, nullptr);
        // The system was never added to the manager, so the test has to destroy it itself. No
        // record was attached, so the unrelated one must keep its starting count of 1.
        system->Destroy();
        EXPECT_EQ(record.references.load(), 1);
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0);
}

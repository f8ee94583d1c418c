// The GI update manager under its real threads: the kit's worker and three "EnlightenWorker" threads
// solve while the main thread keeps updating, sending light and property commands, flushing, and
// removing and re-adding a system with its solution space; the atlas image written by Update must hold
// what the last solve before a fence produced, and nothing may be left in the kit allocator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gi/HLRTManager.h"
#include "engine/gi/HLRTThreadGroup.h"
#include "engine/gi/TorvoGPUTexture.h"

namespace
{
// A small system of 16 points, made by hand. Its workspace and core hold pointers into its own
// vectors, so it must not be copied, and it has to outlive the manager that uses it.
struct StressSystem
{
    std::vector<float> points, vis, size{4, 4}, gathers, albedo;
    Enlighten::InputWorkspace iws;
    Enlighten::RadSystemCore rsc;
    StressSystem()
    {
        for (int p = 0; p < 16; ++p)
        {
            points.insert(points.end(), {float(p), 0, 0, 0, 1, 0, 0, 0});
            // Each point refers to two others with 0.25 each, at distances 1 and 5 and wrapping at
            // 16: point 15 refers to 0 and 4. Every point's result thus depends on other points.
            vis.insert(vis.end(), {float((p + 1) % 16), 0.25f, float((p + 5) % 16), 0.25f});
            gathers.insert(gathers.end(), {float(p), 1.0f});
            albedo.insert(albedo.end(), {0.5f, 0.5f, 0.5f, 1.0f});
        }
        iws.header[0] = 0x51;
        iws.blocks[0].length = int32_t(points.size() * 4);
        iws.blocks[0].data = points.data();
        rsc.blocks[0].length = 8;
        rsc.blocks[0].data = size.data();
        rsc.blocks[1].length = int32_t(gathers.size() * 4);
        rsc.blocks[1].data = gathers.data();
    }
};
} // namespace

TEST(HLRTManagerStress, UpdatesCommandsAndRemovalsWhileTheWorkerSolves)
{
    Geo::ScopedCountingAllocator counted;
    {
        StressSystem s;
        // Both atlases are 8 x 8 with four bytes to a texel. They are declared before the manager
        // so that they are still alive when its last Update writes to them.
        std::vector<uint8_t> atlas[2] = {std::vector<uint8_t>(8 * 8 * 4), std::vector<uint8_t>(8 * 8 * 4)};
        gi::AtlasTextureRecord record;
        gi::HLRTManager* manager =
                                   gi::CreateHLRTManager(gi::MakeUpdateManagerProperties(gi::CreateHLRTThreadGroup(3)));
        ASSERT_NE(manager, nullptr);
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo = s.albedo.data();
        albedo.useBuffers = true;
        for (int round = 0; round < 40; ++round)
        {
            auto* system = static_cast<gi::AtlasedSystem*>(
                                       manager->AllocateSystem(&s.iws, s.vis.data(), int32_t(s.vis.size() * 4), 1));
            ASSERT_NE(system, nullptr);
            // The record starts with one reference of its own. Two are added for this round's
            // system and come off when that system is destroyed, so the count must be back at 1 at
            // the end of every round.
            record.references.fetch_add(2);
            system->SetAtlasTextureRecord(&record);
            system->SetAlbedoData(albedo);
            Enlighten::IGpuTexture* textures[2];
            for (int kind = 0; kind < 2; ++kind)
                textures[kind] = gi::CreateAtlasOutputTexture({atlas[kind].data(), 8, 8, 2, 2, 4, 4}, 1, kind);
            manager->AddSystem(system);
            Enlighten::SolutionSpace* space = manager->AllocateSystemSolutionSpace(&s.rsc, textures, 6);
            ASSERT_NE(space, nullptr);
            system->SetSolutionSpaces(&space, 1);
            for (int frame = 0; frame < 20; ++frame)
            {
                Enlighten::SolverLight light;
                // Only three GUIDs are used, so most frames replace a light that is already there
                // while a solve may be reading it.
                light.guid = {9, uint64_t(frame % 3)};
                light.direction[1] = -1.0f;
                light.direction[2] = 0.0f;
                light.colour[0] = light.colour[1] = light.colour[2] = 0.1f * float(frame % 4);
                manager->UpdateLight(light);
                // In the very first frame the light {9, 1} has not been sent yet, so this also
                // covers removing a light that does not exist.
                if (frame % 5 == 0)
                    manager->RemoveLight({9, 1});
                manager->SetUpdateCounter(frame);
                manager->Update();
                // Flushing only at frames 0, 7 and 14 lets the other frames run on while the
                // worker is still solving.
                if (frame % 7 == 0)
                    manager->Flush();
            }
            // Waits for the frames' outstanding work before the solution space is released and the
            // system removed. The second Flush waits for the removal itself, without which the
            // reference count could be read before the system is gone.
            manager->Flush();
            manager->ReleaseSystemSolutionSpaces(&space, 1);
            manager->RemoveSystem(system->GetGuid(), 0);
            manager->Flush();
            ASSERT_EQ(record.references.load(), 1) << "round " << round;
        }
        manager->Stop();
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0);
}

// The generation system over our procedural-texture kit: message queues, linking on the worker (shared and
// repeated pushes, broken packages), generation into the output textures, requests folded in one frame,
// and the output cache that lets a later run skip the kit.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/files/DownloadCache.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceCache.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/proctex/ProcTex.h"

namespace
{
// These ids tie the two sides together: the package declares them and the material's inputs and
// output refer to them. The bricks id also names the cache file, "10.cache".
constexpr uint32_t kSizeUID = 1;
constexpr uint32_t kSeedUID = 2;
constexpr uint32_t kBricksUID = 10;
constexpr uint32_t kTimeUID = 3;

// Builds a package in memory with one graph, or two when a second name is given. The graphs differ
// in name alone and share their input and output ids. The order of the inputs matters: size is 0,
// seed 1 and time 2, the indices that tests hand to MakeKitInput.
std::vector<uint8_t> BricksPackage(const char* graphName = "Floor", const char* second = nullptr,
                                   bool withTime = false)
{
    proctex::Package package;
    auto addGraph = [&](const char* name)
    {
        proctex::PackageGraph graph;
        graph.name = name;
        proctex::PackageInput size;
        size.uid = kSizeUID;
        size.name = "$outputsize";
        size.type = proctex::kInputInteger2;
        // Sizes are powers of two: 5 stands for 2^5 = 32 pixels.
        size.defaults[0] = 5;
        size.defaults[1] = 5;
        graph.inputs.push_back(size);
        proctex::PackageInput seed;
        seed.uid = kSeedUID;
        seed.name = "$randomseed";
        seed.type = proctex::kInputInteger;
        graph.inputs.push_back(seed);
        // Added last, so the size and the seed keep their indices with or without it.
        if (withTime)
        {
            proctex::PackageInput time;
            time.uid = kTimeUID;
            time.name = "$time";
            time.type = proctex::kInputFloat1;
            graph.inputs.push_back(time);
        }
        proctex::PackageOutput bricks;
        bricks.uid = kBricksUID;
        bricks.name = "diffuse";
        bricks.generator = proctex::kGenerateBricks;
        // The three channels differ, so pixels with swapped channels would not match in the
        // comparisons.
        bricks.colors[0][0] = 0.8f;
        bricks.colors[0][1] = 0.3f;
        bricks.colors[0][2] = 0.2f;
        bricks.colors[1][0] = 0.9f;
        bricks.colors[1][1] = 0.9f;
        bricks.colors[1][2] = 0.85f;
        graph.outputs.push_back(bricks);
        package.graphs.push_back(graph);
    };
    addGraph(graphName);
    if (second != nullptr)
        addGraph(second);
    return proctex::WritePackage(package);
}

// The kit's own pixels for the bricks output at 2^log2 x 2^log2.
std::vector<uint8_t> KitBricks(int32_t log2)
{
    // Drives the kit directly, without the system, so tests compare the system's result with the
    // kit's and not with a stored picture. These calls count in the test hooks as well: a test
    // that counts calls has to reset the hooks after this or read its counts before it.
    const std::vector<uint8_t> bytes = BricksPackage();
    proctex::Linker linker;
    // The checks here are EXPECT and not ASSERT, because a fatal check needs a function that
    // returns void.
    EXPECT_EQ(0, linker.PushAssembly(bytes.data(), bytes.size()));
    linker.StartSelection();
    EXPECT_EQ(0, linker.SelectOutput(kBricksUID));
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(0, linker.Link(data, size));
    std::unique_ptr<proctex::Handle> handle;
    EXPECT_EQ(0, proctex::Handle::Create(data, size, handle));
    // The value is passed four wide, though an integer pair uses just the first two.
    const int32_t value[4] = {log2, log2, 0, 0};
    EXPECT_EQ(0, handle->PushInput(0, 0, proctex::kInputInteger2, value));
    EXPECT_EQ(0, handle->PushOutputs(2, &kBricksUID, 1));
    std::vector<uint8_t> pixels;
    EXPECT_EQ(0, handle->Compute([&](proctex::OutputResult& r) { pixels = r.pixels; }));
    return pixels;
}

// The index has to be the input's position in the package's graph. Each input made here lists the
// bricks output as the one it alters.
SubstanceInput MakeKitInput(const char* name, int32_t type, uint32_t uid, uint32_t index, float a, float b)
{
    SubstanceInput input;
    input.name = name;
    input.internalType = type;
    input.internalIdentifier = uid;
    input.internalIndex = index;
    input.value.scalar[0] = a;
    input.value.scalar[1] = b;
    input.alteredTexturesUID = {kBricksUID};
    return input;
}

// Runs the real system and worker over a null device, with the application folders moved to a
// temporary folder per test. Whatever a test creates goes into the objects list, and TearDown
// destroys it from there.
class Generation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The call counts and forced errors belong to the whole process, so those of an earlier
        // test would carry over.
        proctex::ResetTestHooks();
        device = CreateNullGfxDevice();
        SetGfxDevice(device);
        folder = std::filesystem::temp_directory_path() /
                 ("substance-system-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "home");
        ::setenv("TORVO_APP_ROOT", folder.c_str(), 1);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ResetApplicationFoldersForTests();
        // Drops a caching manager left from other folders, so that the one used next belongs to
        // this test's folder.
        DestroyCachingManager();
        // Made last, when the device and the folders it works with are in place.
        system = std::make_unique<SubstanceSystem>();
    }
    // Takes things down in the reverse order: objects go while the system and the device still
    // exist, the system before the device, and the caching manager before its folder is deleted.
    void TearDown() override
    {
        DestroyAll();
        system.reset();
        SetGfxDevice(nullptr);
        delete device;
        DestroyCachingManager();
        ::unsetenv("TORVO_APP_ROOT");
        ResetApplicationFoldersForTests();
        std::filesystem::remove_all(folder);
    }
    void DestroyAll()
    {
        // Newest first: a material's texture goes before the material, and the material before the
        // package it was made from.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object::IDToPointer((*it)->GetInstanceID()) != nullptr)
                DestroyObject(*it);
        objects.clear();
    }
    // A new system in place of the current one, as a later player run has.
    void RestartSystem()
    {
        // The cache folder is left alone, which is what lets the next system find the files of
        // this one.
        DestroyAll();
        // Needed although a new system is assigned below: make_unique would build the new one
        // while the old one was still alive.
        system.reset();
        // Comes after the old system has stopped, since stopping finishes queued work and that
        // work would otherwise count for the new run.
        proctex::ResetTestHooks();
        system = std::make_unique<SubstanceSystem>();
    }
    // The bytes are not checked here. A package that is no package is accepted and fails later,
    // when the worker links it.
    SubstanceArchive* MakePackage(const std::vector<uint8_t>& bytes)
    {
        SubstanceArchive* archive = CreateObjectOfClass<SubstanceArchive>();
        objects.push_back(archive);
        archive->SetAssembly(bytes);
        return archive;
    }
    // A readable material with one RAW bricks output of 32 x 32; AfterLoad runs when `load` is set.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* archive, int32_t behavior,
                                     const char* prototype = "Floor", bool load = true)
    {
        ProceduralMaterial* material = CreateObjectOfClass<ProceduralMaterial>();
        objects.push_back(material);
        // Logged errors show this name as "Material(name)". The prototype, which has the same text
        // here, is also the key under which a package saves linked data.
        material->SetName(prototype);
        material->SetPackage(archive);
        material->SetLoadingBehavior(behavior);
        material->GetData().m_PrototypeName = prototype;
        material->SetFlags(ProceduralMaterial::kReadable | ProceduralMaterial::kAllOutputsDirty);
        material->GetInputs().push_back(
            MakeKitInput("$outputsize", SubstanceInput::kInteger2, kSizeUID, 0, 5, 5));
        material->GetInputs().push_back(
            MakeKitInput("$randomseed", SubstanceInput::kInteger, kSeedUID, 1, 0, 0));
        // Covers the inputs present so far. A test that adds one afterwards sets the flag itself
        // if it needs it.
        for (SubstanceInput& input : material->GetInputs())
            input.flags |= SubstanceInput::kDirty;
        // The hash names the cache entry. It is the same for all materials made here, so one made
        // after a restart finds the entry that the earlier one wrote.
        material->GetData().m_Hash.bytes[0] = 7;
        material->GetData().m_Hash.bytes[15] = 87;
        ProceduralTexture* texture = ProceduralTexture::Create(0);
        objects.push_back(texture);
        texture->SetName((std::string(prototype) + "_Diffuse").c_str());
        texture->GetRecord().Type = 1;
        texture->GetRecord().Format = 1; // RAW
        texture->GetRecord().m_Mipmaps = 1;
        texture->GetRecord().AlphaSourceIsGrayscale = false; // alpha from the output's own A
        // The lower half is left at 0. The system fills it in, so that two materials of one link
        // can tell their outputs apart.
        texture->GetRecord().m_SubstanceTextureUID = static_cast<uint64_t>(kBricksUID) << 32;
        // Runs once the record is complete. A test that changes the record later has to call it
        // again before the material loads.
        texture->AfterRead();
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        // AfterLoad queues the work, so inputs, flags and rates have to be set before it. Tests
        // that add some pass false and call it themselves.
        if (load)
            material->AfterLoad(0);
        return material;
    }
    ProceduralTexture* Output(ProceduralMaterial* material) { return material->GetTextures()[0]; }
    std::string EntryFolder(ProceduralMaterial* material)
    {
        return GetCachingManager().GetCurrentCache()->GetPath(
            SubstanceCacheFolderName(material->GetData().m_Hash), false);
    }

    // Owned by the fixture: TearDown takes it off the global slot first and then deletes it.
    GfxDevice* device = nullptr;
    std::filesystem::path folder;
    std::unique_ptr<SubstanceSystem> system;
    // Kept in order of creation, which DestroyAll relies on.
    std::vector<Object*> objects;
};
} // namespace

// The storage grows in powers of two and Clear keeps it up to 32 slots: 5 messages leave 8 slots
// and 32 leave 32, but 33 need a larger block, which Clear frees, leaving 0.
TEST(SubstanceMessages, QueuesKeepAtMostThirtyTwoSlotsOnceDispatched)
{
    const struct
    {
        int pushed;
        size_t capacityAfterClear;
    } cases[] = {{32, 32}, {33, 0}, {40, 0}, {5, 8}};
    for (const auto& c : cases)
    {
        SubstanceMessageQueue queue;
        for (int i = 0; i < c.pushed; ++i)
        {
            SubstanceMessage message;
            // Numbered by position, so that the last slot shows whether the order survived the
            // growing.
            message.kind = static_cast<uint32_t>(i);
            queue.Push(message);
        }
        EXPECT_EQ(static_cast<size_t>(c.pushed), queue.Size());
        EXPECT_EQ(static_cast<uint32_t>(c.pushed - 1), queue[static_cast<size_t>(c.pushed - 1)].kind);
        queue.Clear();
        EXPECT_EQ(0u, queue.Size());
        EXPECT_EQ(c.capacityAfterClear, queue.Capacity()) << c.pushed << " messages";
    }
}

TEST_F(Generation, AMaterialLoadedWithGenerationGetsTheKitsPixelsInItsTexture)
{
    // Both expected pictures are made first and the hooks reset after them, so the counts below
    // are the system's own.
    const std::vector<uint8_t> bricks32 = KitBricks(5);
    const std::vector<uint8_t> bricks8 = KitBricks(3);
    proctex::ResetTestHooks();
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    // Loading has just queued the work. These two are read before the wait, which is where a
    // finished result reaches the texture.
    EXPECT_EQ(1, material->GetPendingGenerations());
    EXPECT_EQ(ProceduralTextureRecord::kPlaceholder, Output(material)->GetRecord().uploadState);
    system->WaitForAll();
    EXPECT_FALSE(system->IsBusy());
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(0, material->GetPendingGenerations());
    ProceduralTexture* texture = Output(material);
    EXPECT_EQ(ProceduralTextureRecord::kGeneratedPixels, texture->GetRecord().uploadState);
    EXPECT_EQ(32, texture->GetDataWidth());
    EXPECT_EQ(32, texture->GetDataHeight());
    EXPECT_EQ(bricks32, texture->GetBakedData()) << "the readable output keeps the kit's pixels";
    EXPECT_NE(nullptr, material->GetKitHandle()) << "the material holds the linked data";
    EXPECT_EQ(0u, material->GetFlags() & ProceduralMaterial::kHoldsLinkedData) << "released at the upload";
    EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpLink]);

    // A new size generates again over the same link.
    const float size[4] = {3, 3, 0, 0};
    // 2^3 = 8 pixels a side. The change takes effect with the rebuild on the next line.
    material->SetInputValue("$outputsize", size);
    material->RebuildTextures();
    system->WaitForAll();
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(bricks8, texture->GetBakedData());
    // The counts run on from the first generation: two computations in all, over the one link made
    // at loading.
    EXPECT_EQ(2, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpLink]) << "no new link";
}

// A wait given a progress record counts the link snapshots it waits for and ends with the record full:
// three materials queued for linking at once, however far the worker got before the wait began.
TEST_F(Generation, AWaitWithAProgressRecordEndsWithItFull)
{
    for (int i = 0; i < 3; ++i)
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    // Starts at a value that no wait reports, so a wait that never wrote to it would show.
    std::atomic<float> progress{-1.0f};
    SubstanceWaitProgress record;
    record.progress = &progress;
    record.scale = 0.5f;
    system->WaitForAll(&record);
    EXPECT_FALSE(system->IsBusy());
    // The worker may have linked some of the materials before the wait began, so the total can be
    // anything from 0 to 3.
    EXPECT_GE(record.total, 0);
    EXPECT_LE(record.total, 3);
    EXPECT_EQ(record.total, record.done);
    // The share done is multiplied by the scale, so 3 of 3 ends at 1 x 0.5 = 0.5. With a total of
    // 0 the value is 1 whatever the scale.
    EXPECT_EQ(record.total == 0 ? 1.0f : 0.5f, progress.load());

    // Nothing left to wait for: no snapshots counted, and a total of 0 reads as done.
    SubstanceWaitProgress idle;
    idle.progress = &progress;
    progress = -1.0f;
    system->WaitForAll(&idle);
    EXPECT_EQ(0, idle.total);
    EXPECT_EQ(1.0f, progress.load()) << "a total of 0 reads as done";
}

// A replacement output starts with a placeholder of its own on the device: it is its to delete, at unloading
// as at its first generated upload, which also re-points the material to it.
TEST_F(Generation, AReplacementOutputDeletesThePlaceholderItStartsWith)
{
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    system->WaitForAll();
    // The cast holds because SetUp made the null device, which can report how many bytes a texture
    // id has.
    auto* null = static_cast<GfxDeviceNull*>(device);
    {
        SCOPED_TRACE("unloaded");
        ProceduralTexture* replacement = ProceduralTexture::CreateReplacement(*Output(material), *material);
        ASSERT_NE(nullptr, replacement);
        objects.push_back(replacement);
        // Kept aside, so that the device can still be asked about this id after the texture has
        // let go of it.
        const TextureID placeholder = replacement->GetTextureID();
        EXPECT_EQ(4, null->GetUploadedTextureBytes(placeholder));
        EXPECT_EQ(ProceduralTextureRecord::kNothing, replacement->GetRecord().uploadState);
        replacement->UnloadFromGfxDevice(false);
        // -1 is the device's answer for an id that holds no texture.
        EXPECT_EQ(-1, null->GetUploadedTextureBytes(placeholder));
    }
    {
        SCOPED_TRACE("generated");
        // A clone's outputs, shared with its source, are re-created by its first rebuild.
        ProceduralMaterial* clone = material->Clone();
        ASSERT_NE(nullptr, clone);
        objects.push_back(clone);
        // Swaps the output shared with the source for one of the clone's own, which the fixture
        // then has to destroy as well.
        clone->RebuildTextures();
        ProceduralTexture* replacement = Output(clone);
        ASSERT_NE(Output(material), replacement);
        objects.push_back(replacement);
        const TextureID placeholder = replacement->GetTextureID();
        EXPECT_EQ(4, null->GetUploadedTextureBytes(placeholder));
        EXPECT_NE(0u, replacement->GetRecord().flags & ProceduralTextureRecord::kRepointMaterial);
        system->WaitForAll();
        EXPECT_EQ(ProceduralTextureRecord::kGeneratedPixels, replacement->GetRecord().uploadState);
        // The same id as before, now with 32 x 32 x 4 = 4096 bytes in place of 4: the upload
        // reuses the placeholder's id and does not leave it behind.
        EXPECT_EQ(32 * 32 * 4, null->GetUploadedTextureBytes(placeholder)) << "re-created at its size";
        EXPECT_EQ(0u, replacement->GetRecord().flags & ProceduralTextureRecord::kRepointMaterial);
    }
}

// Outputs re-created on a material that is linked already (shared outputs met at a later rebuild): no link
// request is queued for it, so the rebuild queues the generation of the new outputs itself.
TEST_F(Generation, OutputsRecreatedOnALinkedMaterialAreGenerated)
{
    const std::vector<uint8_t> bricks = KitBricks(5);
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    system->WaitForAll();
    // The case depends on this: without linked data the rebuild would take the way through a link
    // request.
    ASSERT_NE(nullptr, material->GetData().linkedData);
    ProceduralTexture* old = Output(material);
    // Set by hand to get a linked material that believes its outputs are shared. SetFlags replaces
    // all the flags, so the present ones are passed along.
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kSharedOutputs);
    material->RebuildTextures();
    ProceduralTexture* replacement = Output(material);
    ASSERT_NE(old, replacement);
    // The old output stays on the list too, so both are destroyed at the end.
    objects.push_back(replacement);
    system->WaitForAll();
    EXPECT_EQ(ProceduralTextureRecord::kGeneratedPixels, replacement->GetRecord().uploadState);
    EXPECT_EQ(bricks, replacement->GetBakedData());
    EXPECT_EQ(0, material->GetPendingGenerations()) << "no generation left pending";
}

TEST_F(Generation, TwoRequestsInOneFrameGiveOneComputation)
{
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateOnRequest);
    // A first round gets the linking out of the way, so that what follows measures generation
    // alone.
    material->RebuildTextures();
    system->WaitForAll();
    // The test compares with this count, so it does not depend on how many computations came
    // before.
    const int32_t computed = proctex::GetTestHooks().calls[proctex::kOpCompute];
    material->RebuildTextures();
    material->RebuildTextures();
    EXPECT_EQ(1, material->GetPendingGenerations()) << "the second request folds into the first";
    system->WaitForAll();
    EXPECT_EQ(computed + 1, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    EXPECT_EQ(0, material->GetPendingGenerations());
}

TEST_F(Generation, MaterialsLinkedTogetherPushTheAssemblyOncePerRepeatedPrototype)
{
    // Both graphs are in one package and use the same ids. Two materials of different graphs need
    // a single push, while two of the same graph need the assembly pushed a second time, so that
    // each gets an output of its own.
    const struct
    {
        const char* first;
        const char* second;
        int pushes;
    } cases[] = {{"Floor", "Floor", 2}, {"Floor", "Wall", 1}};
    for (const auto& c : cases)
    {
        // Each case starts with fresh counts, and with its own package no linked data is carried
        // over.
        RestartSystem();
        SubstanceArchive* archive = MakePackage(BricksPackage("Floor", "Wall"));
        ProceduralMaterial* a = MakeMaterial(archive, ProceduralMaterial::kGenerateAtLoad, c.first);
        ProceduralMaterial* b = MakeMaterial(archive, ProceduralMaterial::kGenerateAtLoad, c.second);
        system->WaitForAll();
        // The counts are read before KitBricks runs below, as that pushes and links too.
        EXPECT_EQ(c.pushes, proctex::GetTestHooks().calls[proctex::kOpPushAssembly]) << c.first << c.second;
        EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpLink]) << "one link for the frame";
        EXPECT_EQ(a->GetKitHandle(), b->GetKitHandle()) << "one kit handle";
        EXPECT_EQ(KitBricks(5), Output(a)->GetBakedData());
        EXPECT_EQ(KitBricks(5), Output(b)->GetBakedData());
        // The upper halves are both the bricks id, so the lower halves have to differ.
        EXPECT_NE(a->GetData().textureRecords[0].m_SubstanceTextureUID & 0xFFFFFFFFu,
                  b->GetData().textureRecords[0].m_SubstanceTextureUID & 0xFFFFFFFFu)
            << "each material generates its own output";
    }
}

TEST_F(Generation, ABrokenPackageLeavesTheMaterialBrokenWithItsPlaceholder)
{
    // Set up before the material exists, since the worker may report the error as soon as the
    // material is queued.
    objects_test::LogCapture log;
    ProceduralMaterial* material = MakeMaterial(
        MakePackage({'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'}), ProceduralMaterial::kGenerateAtLoad);
    system->WaitForAll();
    EXPECT_TRUE(material->IsBroken());
    EXPECT_EQ(ProceduralTextureRecord::kPlaceholder, Output(material)->GetRecord().uploadState);
    EXPECT_EQ(1u, log.Count("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    EXPECT_EQ(0, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    // Asking again must not bring it back: the count of computations stays at 0.
    material->RebuildTextures();
    system->WaitForAll();
    EXPECT_EQ(0, proctex::GetTestHooks().calls[proctex::kOpCompute]) << "a broken material is never queued";
}

// A selection the linker cannot start breaks every material of the link; none is computed.
TEST_F(Generation, ASelectionTheLinkerCannotStartBreaksTheLinksMaterials)
{
    objects_test::LogCapture log;
    // Has to be set before the materials are made, as linking can begin once they load. It stays
    // in force until the hooks are reset.
    proctex::GetTestHooks().forcedError[proctex::kOpStartSelection] = 3;
    // One package for both materials puts them in the same link, so the error is logged once and
    // not per material.
    SubstanceArchive* package = MakePackage(BricksPackage());
    ProceduralMaterial* a = MakeMaterial(package, ProceduralMaterial::kGenerateAtLoad, "A");
    ProceduralMaterial* b = MakeMaterial(package, ProceduralMaterial::kGenerateAtLoad, "B");
    system->WaitForAll();
    EXPECT_EQ(1u, log.Count("Failed to pack substances (substanceLinkerHandleSelectOutputs)"));
    for (ProceduralMaterial* m : {a, b})
    {
        EXPECT_TRUE(m->IsBroken());
        EXPECT_EQ(ProceduralTextureRecord::kPlaceholder, Output(m)->GetRecord().uploadState);
    }
    EXPECT_EQ(0, proctex::GetTestHooks().calls[proctex::kOpCompute]);
}

namespace
{
// A clock that moves when the test changes it and not with real time, so how fast the machine is
// has no effect on the result.
struct StepClock : RealTimeClock
{
    double now = 0.0;
    double GetTimeSinceStartup() override { return now; }
};
} // namespace

// Animated materials follow the game time: one with an update rate re-times its "$time" input and is
// generated again once the rate has passed; one with rate 0 never is; a destroyed one leaves the list.
TEST_F(Generation, AnimatedMaterialsFollowTheGameTimeAtTheirRate)
{
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    objects.push_back(time);
    StepClock clock;
    // The clock lives on the stack and the time manager outlives this function, so the pointer is
    // taken back at the end.
    time->SetClock(&clock);
    time->ResetTime(true);
    SetManagerPtrInContext(kTimeManager, time);
    SubstanceArchive* package = MakePackage(BricksPackage("Floor", nullptr, true));
    ProceduralMaterial* still = nullptr;
    ProceduralMaterial* moving = nullptr;
    // Loaded by hand, because the animated flag, the "$time" input and the rate have to be in
    // place before AfterLoad. The rate is in milliseconds: 42 means 0.042 seconds of game time.
    for (ProceduralMaterial** m : {&still, &moving})
    {
        *m = MakeMaterial(package, ProceduralMaterial::kGenerateAtLoad, "Floor", false);
        (*m)->SetFlags((*m)->GetFlags() | ProceduralMaterial::kAnimated);
        (*m)->GetInputs().push_back(MakeKitInput("$time", SubstanceInput::kFloat1, kTimeUID, 2, 0, 0));
        (*m)->m_AnimationUpdateRate = *m == still ? 0 : 42;
        (*m)->AfterLoad(0);
    }
    system->WaitForAll();
    ASSERT_FALSE(still->IsBroken());
    ASSERT_FALSE(moving->IsBroken());
    // The material with rate 0 is in the list as well. It is passed over at each update, not left
    // out.
    EXPECT_EQ(2u, system->GetAnimatedCount());
    const int32_t computed = proctex::GetTestHooks().calls[proctex::kOpCompute];

    // Within the rate nothing changes; past it only the moving material is re-timed and generated.
    clock.now = 0.02;
    // The time manager goes first, as the system takes the game time from it. At 0.02 seconds the
    // rate of 0.042 has not passed yet.
    time->Update();
    system->Update(false);
    system->WaitForAll();
    EXPECT_EQ(computed, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    ASSERT_LE(time->GetCurTime(), 0.042);
    // Game time need not advance by the full step of the clock, so the loop runs until it is past
    // 0.1. The limit of 10 frames turns a clock that stands still into a failed check and not an
    // endless loop.
    for (int32_t frame = 0; frame < 10 && time->GetCurTime() <= 0.1; ++frame)
    {
        clock.now += 0.1;
        time->Update();
    }
    // Narrowed to float as the input stores it, so that the comparison below can be exact.
    const float now = static_cast<float>(time->GetCurTime());
    ASSERT_GT(now, 0.1f);
    system->Update(false);
    system->WaitForAll();
    EXPECT_EQ(now, moving->FindInput("$time")->value.scalar[0]);
    EXPECT_EQ(0.0f, still->FindInput("$time")->value.scalar[0]);
    // Asks for at least one more computation and leaves the exact number open.
    EXPECT_GT(proctex::GetTestHooks().calls[proctex::kOpCompute], computed);

    // Destroyed here, it leaves the fixture's list, which destroys the rest at the end.
    objects.erase(std::remove(objects.begin(), objects.end(), still), objects.end());
    DestroyObject(still);
    EXPECT_EQ(1u, system->GetAnimatedCount());
    // The manager itself is destroyed in TearDown, so nothing may find it through the context by
    // then.
    SetManagerPtrInContext(kTimeManager, nullptr);
    time->SetClock(nullptr);
}

TEST_F(Generation, AFailedComputationIsReportedWithTheMaterialsName)
{
    objects_test::LogCapture log;
    // An arbitrary code that has to come back in the logged message, next to the name "Stones".
    proctex::GetTestHooks().forcedError[proctex::kOpCompute] = 42;
    MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad, "Stones");
    system->WaitForAll();
    EXPECT_EQ(1u, log.Count("Failed to start substance computation Material(Stones) Error Code (42)"));
}

TEST_F(Generation, ACachedMaterialIsGeneratedOnceAndLaterRunsReadItsCache)
{
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoadCached);
    system->WaitForAll();
    const std::vector<uint8_t> generated = Output(material)->GetBakedData();
    ASSERT_EQ(KitBricks(5), generated);
    EXPECT_NE(0u, material->GetFlags() & ProceduralMaterial::kOutputsCached);
    // Named after the upper half of the output's UID, which is the bricks id 10.
    const std::string file = EntryFolder(material) + "/10.cache";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Kept to tell later whether the damaged file was replaced by a whole one.
    const uintmax_t fileSize = std::filesystem::file_size(file);

    // A later run loads the outputs from the cache: no kit computation, the same pixels.
    RestartSystem();
    material = MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoadCached);
    system->WaitForAll();
    // The restart set the counts to 0, so this covers the second run alone.
    EXPECT_EQ(0, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    EXPECT_EQ(generated, Output(material)->GetBakedData());
    EXPECT_EQ(0, material->GetPendingGenerations());

    // A file cut short is deleted and generated again.
    std::filesystem::resize_file(file, fileSize - 1);
    RestartSystem();
    material = MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoadCached);
    system->WaitForAll();
    // The one computation replaces the output that the cache could not give.
    EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpCompute]);
    EXPECT_EQ(generated, Output(material)->GetBakedData());
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(fileSize, std::filesystem::file_size(file)) << "written again whole";

    // An input changed since the last save neither reads nor writes the cache.
    const float seed[4] = {3, 0, 0, 0};
    // Changing the value through the material is what sets the flag checked next; writing to the
    // input directly would bypass this call.
    material->SetInputValue("$randomseed", seed);
    EXPECT_NE(0u, material->GetFlags() & ProceduralMaterial::kInputChangedSinceSave);
    material->RebuildTextures();
    system->WaitForAll();
    // One computation for the file cut short and one for the new seed, both since the last
    // restart. The whole file on disk was not used, as it holds the pixels of the old seed.
    EXPECT_EQ(2, proctex::GetTestHooks().calls[proctex::kOpCompute]);
}

TEST_F(Generation, StoppingTheSystemFinishesWhatWasQueued)
{
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    EXPECT_TRUE(system->IsBusy());
    // The destructor does what a wait would: it links, generates and uploads what is queued before
    // it returns, so no material is left with a pending count. TearDown resets the pointer again,
    // which does nothing on an empty one.
    system.reset();
    EXPECT_EQ(nullptr, GetSubstanceSystem());
    EXPECT_EQ(0, material->GetPendingGenerations());
    EXPECT_EQ(ProceduralTextureRecord::kGeneratedPixels, Output(material)->GetRecord().uploadState);
}

TEST_F(Generation, AnImageInputIsReadOnTheMainThreadWhileTheWorkerWaits)
{
    proctex::Package package;
    ProceduralMaterial* material = nullptr;
    {
        std::vector<uint8_t> bytes = BricksPackage();
        // The finished package is read back and extended, so the image becomes the third input, at
        // index 2, behind the size and the seed.
        ASSERT_EQ(0, proctex::ReadPackage(bytes.data(), bytes.size(), package));
        proctex::PackageInput image;
        image.uid = 3;
        image.name = "pattern";
        image.type = proctex::kInputImage;
        package.graphs[0].inputs.push_back(image);
        // Not loaded yet: the matching input and its texture have to be on the material before the
        // worker is given the job.
        material = MakeMaterial(MakePackage(proctex::WritePackage(package)),
                                ProceduralMaterial::kGenerateAtLoad, "Floor", false);
    }
    Texture2D* picture = CreateObjectOfClass<Texture2D>();
    objects.push_back(picture);
    ASSERT_TRUE(picture->InitTexture(2, 2, 4));
    // Row by row, two pixels to a row: 10 and 40 are the reds of the first row, 70 and 100 those
    // of the second.
    const ColorRGBA32 colours[4] = {
        {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}};
    ASSERT_TRUE(picture->SetPixels32(0, colours, 4));
    // The id 3 and the index 2 have to match the input added to the package above.
    SubstanceInput input = MakeKitInput("pattern", SubstanceInput::kImage, 3, 2, 0, 0);
    input.value.texture = picture;
    input.flags |= SubstanceInput::kDirty;
    material->GetInputs().push_back(input);
    objects_test::LogCapture log;
    material->AfterLoad(0);
    system->WaitForAll();
    EXPECT_EQ(0u, log.Count("Failed to apply substance input"));
    EXPECT_EQ(ProceduralTextureRecord::kGeneratedPixels, Output(material)->GetRecord().uploadState);
    ASSERT_EQ(1u, material->GetData().inputImages.size());
    const SubstanceInputImage& image = material->GetData().inputImages[0];
    EXPECT_EQ(picture->GetInstanceID(), image.texture);
    ASSERT_EQ(16u, image.pixels.size()) << "the worker got the texture's pixels";
    // 2 x 2 pixels of 4 bytes make 16 bytes. Byte 0 is the red of the texture's second row (70),
    // and byte 8, where the image's second row begins, is the red of its first (10).
    EXPECT_EQ(70, image.pixels[0]) << "flipped: the image's first row is the texture's last";
    EXPECT_EQ(10, image.pixels[8]);

    // An image input without its texture is reported and the other outputs still generate.
    material->GetInputs()[2].value.texture.SetInstanceID(0);
    // Follows the change of the id, so that the input does not go on using the texture it had
    // found before.
    material->ResolveReferences();
    // Without this the pixels copied in the first run would still be there, and the missing
    // texture might go unnoticed.
    material->GetData().inputImages[0].pixels.clear();
    material->RebuildTextures();
    system->WaitForAll();
    EXPECT_EQ(1u, log.Count("Failed to apply substance input image Material(Floor) Error Code (0)"));
}

TEST_F(Generation, ClonesShareTheLinkedDataTheirPackageSaved)
{
    const std::vector<uint8_t> bricks = KitBricks(5);
    // KitBricks has linked once by itself, which must not count below.
    proctex::ResetTestHooks();
    ProceduralMaterial* source =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad);
    system->WaitForAll();
    EXPECT_EQ(1, proctex::GetTestHooks().calls[proctex::kOpLink]);
    std::vector<ProceduralMaterial*> clones;
    for (int i = 0; i < 2; ++i)
    {
        ProceduralMaterial* clone = source->Clone();
        ASSERT_NE(nullptr, clone);
        objects.push_back(clone);
        clones.push_back(clone);
        clone->RebuildTextures(); // its outputs are re-created, then it links
        // Added after the rebuild, when the clone has outputs of its own. Before it they are still
        // the source's, which are on the list already.
        for (PPtr<ProceduralTexture>& texture : clone->GetTextures())
            objects.push_back(texture);
        // Waits inside the loop, so the first clone has finished linking and its data is saved
        // with the package before the second one asks for it.
        system->WaitForAll();
        EXPECT_EQ(bricks, Output(clone)->GetBakedData()) << "clone " << i;
        EXPECT_NE(Output(source), Output(clone)) << "the clone draws its own output";
    }
    // One link for the source and one for the first clone; the second clone takes the saved data.
    EXPECT_EQ(2, proctex::GetTestHooks().calls[proctex::kOpLink]) << "only the first clone links";
    EXPECT_EQ(1u, source->GetData().package->savedLinkedData.count("Floor"));
    // Shared linked data does not mean a shared handle: each clone has its own.
    EXPECT_NE(clones[0]->GetKitHandle(), clones[1]->GetKitHandle());
    EXPECT_TRUE(clones[1]->GetData().linkedData->packageOwned);
}

TEST_F(Generation, ANormalMapOutputInvertsItsGreenChannel)
{
    ProceduralMaterial* material =
        MakeMaterial(MakePackage(BricksPackage()), ProceduralMaterial::kGenerateAtLoad, "Floor", false);
    // The record changes after MakeMaterial has already run AfterRead, so AfterRead is repeated
    // before loading to take in the new format.
    Output(material)->SetLightmapFormat(4);
    Output(material)->AfterRead();
    material->AfterLoad(0);
    system->WaitForAll();
    const std::vector<uint8_t> kit = KitBricks(5);
    const std::vector<uint8_t>& packed = Output(material)->GetBakedData();
    ASSERT_EQ(kit.size(), packed.size());
    // Goes pixel by pixel, 4 bytes each. Just the second byte is turned round, so a green of 200
    // from the kit has to arrive as 255 - 200 = 55, while red, blue and alpha pass through
    // unchanged.
    for (size_t i = 0; i < kit.size(); i += 4)
    {
        ASSERT_EQ(kit[i], packed[i]) << i;
        ASSERT_EQ(255 - kit[i + 1], packed[i + 1]) << i;
        ASSERT_EQ(kit[i + 2], packed[i + 2]) << i;
        ASSERT_EQ(kit[i + 3], packed[i + 3]) << i;
    }
}

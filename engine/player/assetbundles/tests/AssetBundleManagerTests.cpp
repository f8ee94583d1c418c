// The bundle manager: names and scenes, the load-order expansion over preload slices (deep chains
// included) and scene paths inside bundles.
#include <gtest/gtest.h>

#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleManager.h"
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Object.h"
#include "engine/objects/UnloadUnusedAssets.h"

#include <algorithm>

using namespace bundletest;

namespace
{
// A null name leaves m_AssetBundleName as the new object has it. The caller has to destroy the
// bundle with Object::DeleteInstance, after unregistering it if it was registered.
AssetBundle* MakeBundle(const char* name)
{
    AssetBundle* bundle = CreateObjectOfClass<AssetBundle>();
    if (name != nullptr)
        bundle->m_AssetBundleName.Assign(name, kMemString);
    return bundle;
}

// Appends the slice to the end of the preload table and adds an entry that points at it. The
// lookups are not refreshed here, so a test that needs the new entry in them calls RebuildLookups
// afterwards.
void AddAsset(AssetBundle& bundle, const std::string& key, int32_t asset, const std::vector<int32_t>& slice)
{
    AssetInfo info;
    // Taken before the loop below grows the table. For main in the expansion test, "a" gets index
    // 0 and size 2, then "b" gets index 2 and size 2.
    info.preloadIndex = (int32_t)bundle.m_PreloadTable.size();
    info.preloadSize = (int32_t)slice.size();
    info.asset.SetInstanceID(asset);
    for (int32_t id : slice)
        bundle.m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    bundle.m_Container.emplace(key, info);
}

// ExpandAndSortLoadList rewrites the list in place, so the IDs go in through a dynamic_array and
// come back as a vector that EXPECT_EQ can compare and print. The bundle may be null; the walk
// then starts from the dependency names alone.
std::vector<int32_t> Order(AssetBundle* bundle, const std::vector<std::string>& deps,
                           std::vector<int32_t> ids)
{
    dynamic_array<int32_t> list;
    for (int32_t id : ids)
        list.push_back(id);
    AssetBundleManager::Get().ExpandAndSortLoadList(bundle, deps, false, list);
    return std::vector<int32_t>(list.begin(), list.end());
}
// IDs far from those of live run-time objects (negative) and of mapped file objects (small positive).
constexpr int32_t I(int32_t n)
{
    // I(2) is 900000002. The largest value used, I(200002) in the deep chain, is 900200002 and
    // still fits in int32_t.
    return 900000000 + n;
}
} // namespace

TEST(AssetBundleManager, NamesAndScenes)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    AssetBundle* first = MakeBundle("shared");
    AssetBundle* second = MakeBundle("shared");
    AssetBundle* unnamed = MakeBundle(nullptr);
    manager.RegisterBundle(first);
    manager.RegisterBundle(second);
    manager.RegisterBundle(unnamed);
    // The later registration takes over a name that is already in use.
    EXPECT_EQ(second, manager.FindBundleByName("shared"));
    EXPECT_EQ(nullptr, manager.FindBundleByName(""));
    manager.UnregisterBundle(first); // removes the name whichever bundle it maps to
    EXPECT_EQ(nullptr, manager.FindBundleByName("shared"));
    // The name is already gone when second is unregistered. That call, the one for a bundle
    // without a name and the one for null must all be accepted.
    manager.UnregisterBundle(second);
    manager.UnregisterBundle(unnamed);
    manager.UnregisterBundle(nullptr);

    AssetBundle* sceneA = MakeBundle("a");
    AssetBundle* sceneB = MakeBundle("b");
    for (AssetBundle* b : {sceneA, sceneB})
    {
        b->m_IsStreamedSceneAssetBundle = true;
        // The scene's name is the last part of the key without its extension, here "level1". Both
        // bundles list it, which sets up the clash below.
        AddAsset(*b, "assets/scenes/level1.torvo", 0, {});
        b->RebuildLookups();
    }
    AddAsset(*sceneB, "assets/scenes/level2.torvo", 0, {});
    {
        // Only the two registrations run inside this scope, so the single expected message must
        // come from them.
        filestest::LogCapture log;
        manager.RegisterBundle(sceneA);
        manager.RegisterBundle(sceneB);
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ("Level 'level1' is already registered with another AssetBundle", messages[0]);
    }
    // The clash concerns the scene only: sceneB is still registered under its own bundle name.
    EXPECT_EQ(sceneB, manager.FindBundleByName("b"));
    // Removing sceneB must leave the level1 entry alone, since that one belongs to sceneA.
    manager.UnregisterBundle(sceneB);
    EXPECT_EQ(sceneA, manager.FindBundleByName("a"));
    // The first registration of level1 stays; it has no readable archive, so its path is empty.
    EXPECT_EQ("", manager.GetScenePathInBundle("level1"));
    manager.UnregisterBundle(sceneA);
    // Every bundle has been unregistered by now, so the manager is not left with pointers to
    // deleted objects.
    for (AssetBundle* b : {first, second, unnamed, sceneA, sceneB})
        Object::DeleteInstance(b);
}

TEST(AssetBundleManager, ExpansionOrderDuplicatesAndLiveObjects)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    AssetBundle* main = MakeBundle("main");
    AssetBundle* dep = MakeBundle("dep");
    // The slices chain across both bundles: I(4) lists I(2), I(2) lists I(6), and I(6) is an asset
    // of dep that lists I(8) and I(10). Those two are no bundle's asset, so the walk ends there.
    // Each slice also names its own asset, which must not be walked twice.
    AddAsset(*main, "a", I(2), {I(2), I(6)});
    AddAsset(*main, "b", I(4), {I(4), I(2)});
    AddAsset(*dep, "c", I(6), {I(6), I(8), I(10)});
    // The two bundles depend on each other, so a walk that followed names without remembering what
    // it had visited would not end.
    dep->m_Dependencies.resize(1);
    dep->m_Dependencies[0].Assign("main", kMemString);
    main->m_Dependencies.resize(1);
    main->m_Dependencies[0].Assign("dep", kMemString);
    main->RebuildLookups();
    dep->RebuildLookups();
    manager.RegisterBundle(main);
    manager.RegisterBundle(dep);

    // Without dependency names the list is kept as it is, duplicates and 0 included.
    EXPECT_EQ((std::vector<int32_t>{I(4), I(2), I(4), 0}), Order(main, {}, {I(4), I(2), I(4), 0}));
    // With them: depth first through the slices, each ID once, 0 dropped. I(6) lies in dep, reached through
    // the names; its own slice is walked with dep's names.
    EXPECT_EQ((std::vector<int32_t>{I(4), I(2), I(6), I(8), I(10)}), Order(main, {"dep"}, {I(4), 0, I(4)}));
    // With no bundle given, I(2) is found through the name "main", and I(6) through main's own
    // dependency on dep. I(4) is missing because nothing reached from I(2) lists it.
    EXPECT_EQ((std::vector<int32_t>{I(2), I(6), I(8), I(10)}), Order(nullptr, {"main"}, {I(2)}));

    // A live object is part of the result but is not expanded.
    BundleOtherAsset* live = CreateObjectOfClass<BundleOtherAsset>();
    // I(100) would turn up in the result if the live asset's slice were walked.
    AddAsset(*main, "live", live->GetInstanceID(), {I(100)});
    main->RebuildLookups();
    // No bundle is registered as "x"; the name is there because an empty list of names would
    // switch the expansion off.
    EXPECT_EQ((std::vector<int32_t>{live->GetInstanceID()}), Order(main, {"x"}, {live->GetInstanceID()}));
    Object::DeleteInstance(live);

    // Scripts only: nothing here is a script.
    dynamic_array<int32_t> list;
    list.push_back(I(2));
    // The filter applies to the requested IDs as well, so even I(2) itself is removed from the
    // list.
    manager.ExpandAndSortLoadList(main, {"dep"}, true, list);
    EXPECT_TRUE(list.empty());

    manager.UnregisterBundle(main);
    manager.UnregisterBundle(dep);
    Object::DeleteInstance(main);
    Object::DeleteInstance(dep);
}

TEST(AssetBundleManager, DeepChainOfSlicesDoesNotRecurse)
{
    // Asset 2k's slice names 2(k+1): a chain far deeper than a recursion could follow.
    constexpr int32_t kDepth = 100000;
    AssetBundle* bundle = MakeBundle("deep");
    for (int32_t k = 1; k <= kDepth; ++k)
    {
        AssetInfo info;
        // Each asset owns one slot, filled in the same round: for k = 1 that is slot 0, which
        // holds I(4).
        info.preloadIndex = k - 1;
        info.preloadSize = 1;
        info.asset.SetInstanceID(I(2 * k));
        bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(I(2 * (k + 1))));
        bundle->m_Container.emplace("k" + std::to_string(k), info);
    }
    bundle->RebuildLookups();
    AssetBundleManager::Get().RegisterBundle(bundle);
    // The bundle names itself as the dependency. That makes the list of names non-empty, so the
    // slices are expanded.
    const std::vector<int32_t> order = Order(bundle, {"deep"}, {I(2)});
    // The chain has 100000 assets, I(2) to I(200000). The last one lists I(200002), which has no
    // entry of its own but still belongs to the result, hence one more.
    ASSERT_EQ((size_t)kDepth + 1, order.size());
    EXPECT_EQ(I(2), order.front());
    EXPECT_EQ(I(2 * (kDepth + 1)), order.back());
    AssetBundleManager::Get().UnregisterBundle(bundle);
    Object::DeleteInstance(bundle);
}

// Tests of one gtest suite must share a fixture class, so the test that needs BundleTest gets a
// suite of its own beside the plain TEST cases.
class AssetBundleManagerFileTest : public BundleTest
{
};

TEST_F(AssetBundleManagerFileTest, ScenePathUsesTheFirstNodesMountPoint)
{
    const std::string folder = filestest::MakeScratchFolder("scenes");
    const std::string path = folder + "/scenes.torvo3d";
    // The first node gives the mount point and the second is the scene itself, so the expected
    // path joins the names of both.
    WriteArchiveFile(path, {{"CAB-0123", Bytes(64, 1)}, {"BuildPlayer-Level1", Bytes(32, 2)}}, 2);
    AssetBundle* bundle = MakeBundle("scenes");
    bundle->m_IsStreamedSceneAssetBundle = true;
    AddAsset(*bundle, "assets/scenes/Level1.torvo", 0, {});
    bundle->RebuildLookups();
    bundle->m_ArchiveReader = LabeledNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(0, bundle->m_ArchiveReader->Open(path.c_str()));
    // The paths below are asked for after this call, so they must come from what the reader kept
    // from Open.
    bundle->m_ArchiveReader->CloseFile();
    AssetBundleManager::Get().RegisterBundle(bundle);
    EXPECT_EQ("archive:/CAB-0123/BuildPlayer-Level1",
              AssetBundleManager::Get().GetScenePathInBundle("Level1"));
    EXPECT_EQ("", AssetBundleManager::Get().GetScenePathInBundle("Level2"));
    // A scene load by that name is a load from the bundle.
    RuntimeSceneManager scenes;
    SceneLoadTarget target;
    ASSERT_TRUE(scenes.ResolveSceneLoadTarget("Level1", -1, target));
    EXPECT_EQ("archive:/CAB-0123/BuildPlayer-Level1", target.scenePath);
    EXPECT_EQ("archive:/CAB-0123/BuildPlayer-Level1", target.levelFileName);
    EXPECT_EQ("archive:/CAB-0123/BuildPlayer-Level1.sharedAssets", target.sharedAssetsPath);
    // Unregistered before the reader is released, so the manager can no longer reach the reader
    // through this bundle.
    AssetBundleManager::Get().UnregisterBundle(bundle);
    EXPECT_EQ("", AssetBundleManager::Get().GetScenePathInBundle("Level1"));
    bundle->m_ArchiveReader->Release();
    Object::DeleteInstance(bundle);
}

TEST(AssetBundleManager, PendingRequestsCompleteAndKeepTheirObjects)
{
    AssetBundleManager& manager = AssetBundleManager::Get();
    BundleTestAsset* a = CreateObjectOfClass<BundleTestAsset>();
    BundleOtherAsset* b = CreateObjectOfClass<BundleOtherAsset>();
    AssetBundleRequest request;
    // The casts give both elements one type, which the braced list needs. b goes in first, so that
    // the order of the entries decides which asset is returned below.
    for (Object* o : {(Object*)b, (Object*)a})
    {
        AssetInfo info;
        info.asset.SetInstanceID(o->GetInstanceID());
        request.entries.emplace_back("x", info);
    }
    request.type = TestScriptingBridge::AssetBase();
    // I(4) is in both lists, to show that the collected IDs are merged without duplicates.
    request.loadFirst.push_back(I(8));
    request.loadFirst.push_back(I(4));
    request.secondList.push_back(I(4));
    request.secondList.push_back(I(2));
    manager.AddPendingAssetRequest(&request);

    dynamic_array<int32_t> kept;
    manager.CollectPendingRequestObjects(kept);
    EXPECT_TRUE(kept.empty()); // not done yet

    TestScriptingBridge bridge;
    SetScriptingBridge(&bridge);
    // Asking for the asset completes the pending request on the spot. AssetBase matches both
    // objects, so the first entry, b, is returned.
    EXPECT_EQ(b, AssetRequestGetAsset(request));
    EXPECT_TRUE(request.done);
    // The type filter is applied when the assets are asked for, so changing it on a finished
    // request narrows the result to a.
    request.type = TestScriptingBridge::TestAsset();
    dynamic_array<Object*> all;
    AssetRequestGetAllAssets(request, all);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(a, all[0]);
    // The bridge is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetScriptingBridge(nullptr);

    manager.CollectPendingRequestObjects(kept);
    // Once the request is done, both lists are reported as one, in ascending order and with I(4)
    // once.
    EXPECT_EQ((std::vector<int32_t>{I(2), I(4), I(8)}), std::vector<int32_t>(kept.begin(), kept.end()));
    // The manager was given the address of a local request, so it has to be removed before the
    // test returns.
    manager.RemovePendingAssetRequest(&request);
    kept.clear();
    manager.CollectPendingRequestObjects(kept);
    EXPECT_TRUE(kept.empty());
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}

TEST(AssetBundleManager, UnusedAssetCollectionKeepsWhatALoadedBundleLists)
{
    // Two run-time assets nothing references; the bundle's preload table lists the first.
    BundleTestAsset* listed = CreateObjectOfClass<BundleTestAsset>();
    BundleTestAsset* unlisted = CreateObjectOfClass<BundleTestAsset>();
    // The IDs are noted now because the pointers must not be used once the objects may have been
    // collected.
    const int32_t listedID = listed->GetInstanceID();
    const int32_t unlistedID = unlisted->GetInstanceID();
    AssetBundle* bundle = MakeBundle("keeper");
    // The bundle is never registered with the manager and has no container entry: existing as an
    // object with this table is enough to keep the asset.
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(listedID));

    dynamic_array<int32_t> reported;
    CollectAssetBundleReferences(reported);
    EXPECT_NE(reported.end(), std::find(reported.begin(), reported.end(), listedID));

    UnloadUnusedAssets(true);
    // IDToPointer is asked only after the batch deletes have ended.
    WaitForBatchDeleteIdle();
    EXPECT_NE(nullptr, Object::IDToPointer(listedID));
    EXPECT_EQ(nullptr, Object::IDToPointer(unlistedID));
    EXPECT_NE(nullptr, Object::IDToPointer(bundle->GetInstanceID())); // bundles are never collected

    // The bundle was all that kept the listed asset, so the next collection takes it.
    Object::DeleteInstance(bundle);
    UnloadUnusedAssets(true);
    WaitForBatchDeleteIdle();
    EXPECT_EQ(nullptr, Object::IDToPointer(listedID));
}

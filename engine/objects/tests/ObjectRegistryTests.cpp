#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/Object.h"
#include "engine/objects/tests/ObjectsTestSupport.h"

using namespace objects_test;

TEST(ObjectRegistry, FirstRunTimeObjectsGetMinus12Minus14AndOn)
{
    // Made in main before any test: root game object, its transform, child game object, its transform.
    EXPECT_EQ(FirstHierarchyIDs(), (std::vector<int32_t>{-12, -14, -16, -18}));
}

TEST(ObjectRegistry, RunTimeIdsDescendInStepsOfTwo)
{
    TestAsset* a = CreateObjectOfClass<TestAsset>();
    TestAsset* b = CreateObjectOfClass<TestAsset>();
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    const int32_t taken = Object::TakeRuntimeInstanceIdUnlocked();
    EXPECT_EQ(taken, b->GetInstanceID() - 2);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}

TEST(ObjectRegistry, FlagWordHoldsLabelClassIdAndHideFlags)
{
    TestAsset* asset = CreateObjectOfClass<TestAsset>(kMemResource);
    EXPECT_EQ(asset->GetMemoryLabel(), kMemResource);
    EXPECT_EQ(asset->GetStoredClassID(), kTestAssetID);
    EXPECT_FALSE(asset->IsPersistent());
    const uint32_t before = asset->GetFlagWord();

    asset->SetHideFlags(0xFF);
    EXPECT_EQ(asset->GetHideFlags(), 0x3Fu);
    EXPECT_EQ(asset->GetFlagWord() & ~kObjectHideFlagsMask, before & ~kObjectHideFlagsMask);
    EXPECT_EQ(asset->GetFlagWord() & (3u << 12), 0u);

    Object::SetIsPersistent(asset, true);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(asset->GetStoredClassID(), kTestAssetID);
    EXPECT_EQ(asset->GetMemoryLabel(), kMemResource);
    Object::SetIsPersistent(asset, false);
    Object::DeleteInstance(asset);
}

TEST(ObjectRegistry, InstanceIdSitsDirectlyAfterTheVirtualTable)
{
    EXPECT_EQ(Object::GetOffsetOfInstanceIDInCPlusPlusObject(), sizeof(void*));
}

TEST(ObjectRegistry, MapStartsWith131072BucketsAndReservesMinusOneAndMinusTwo)
{
    InstanceIdToObjectMap map;
    EXPECT_EQ(map.BucketCount(), 131072u);
    EXPECT_EQ(InstanceIdToObjectMap::kEmptyKey, -1);
    EXPECT_EQ(InstanceIdToObjectMap::kDeletedKey, -2);
    // Insertion leaves an existing entry alone.
    Object* first = reinterpret_cast<Object*>(uintptr_t(0x1000));
    Object* second = reinterpret_cast<Object*>(uintptr_t(0x2000));
    EXPECT_TRUE(map.Insert(4, first));
    EXPECT_FALSE(map.Insert(4, second));
    EXPECT_EQ(map.Find(4)->second, first);
    map.Erase(4);
    EXPECT_TRUE(map.Find(4) == map.end());
}

TEST(ObjectRegistry, JenkinsHashMatchesPublishedValues)
{
    // Values of the six-step 32-bit integer hash, computed independently.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0u, 0x6B4ED927u}, {1u, 0xB48681B6u}, {12u, 0xA28CF9F1u}, {0xFFFFFFF4u, 0x8A5E3B9Bu}};
    for (const auto& c : cases)
        EXPECT_EQ(JenkinsIntegerHash(c.first), c.second) << c.first;
}

TEST(ObjectRegistry, CreationModes)
{
    // Unknown and abstract classes give null.
    EXPECT_EQ(Object::CreateByClassId(777, 0, kMemBaseObject, kRegisterNow), nullptr);
    EXPECT_EQ(Object::CreateByClassId(kClassObject, 0, kMemBaseObject, kRegisterNow), nullptr);
    EXPECT_EQ(Object::CreateByClassId(8, 0, kMemBaseObject, kRegisterNow), nullptr); // abstract Behaviour

    // A given ID with kRegisterLater stays out of the map until registered.
    Object* later = Object::CreateByClassId(kTestAssetID, 4000, kMemBaseObject, kRegisterLater);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetInstanceID(), 4000);
    EXPECT_EQ(later->GetStoredClassID(), kTestAssetID);
    EXPECT_EQ(Object::FindOrLoadByInstanceId(4000), nullptr);
    Object::RegisterInstance(later);
    EXPECT_EQ(Object::FindOrLoadByInstanceId(4000), later);

    // kRegisterUnderLock with the lock held, for a new and for a given ID.
    Object* underLockNew = nullptr;
    Object* underLockGiven = nullptr;
    {
        ObjectRegistryScopedLock lock;
        underLockNew = Object::CreateByClassId(kTestAssetID, 0, kMemBaseObject, kRegisterUnderLock);
        underLockGiven = Object::CreateByClassId(kTestAssetID, 4002, kMemBaseObject, kRegisterUnderLock);
    }
    EXPECT_LT(underLockNew->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(underLockNew->GetInstanceID()), underLockNew);
    EXPECT_EQ(Object::IDToPointer(4002), underLockGiven);

    Object::DeleteInstance(later);
    Object::DeleteInstance(underLockNew);
    Object::DeleteInstance(underLockGiven);
}

namespace
{
struct EventRecorder
{
    std::vector<std::pair<int, int32_t>> calls; // (callback number, event code)
    bool registeredDuringCallback = false;
};

void FirstCallback(void* userData, Object* object, int32_t code)
{
    EventRecorder* recorder = static_cast<EventRecorder*>(userData);
    recorder->calls.emplace_back(1, code);
    recorder->registeredDuringCallback = Object::IDToPointer(object->GetInstanceID()) == object;
}

void SecondCallback(void* userData, Object*, int32_t code)
{
    static_cast<EventRecorder*>(userData)->calls.emplace_back(2, code);
}

void SelfRemovingCallback(void* userData, Object* object, int32_t code)
{
    static_cast<EventRecorder*>(userData)->calls.emplace_back(3, code);
    Object::RemoveEventCallback(object, &SelfRemovingCallback, userData);
}
} // namespace

TEST(ObjectRegistry, DeletionNotifiesCallbacksWhileRegisteredThenCleansUpUnregistered)
{
    CallLog().clear();
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    const int32_t id = asset->GetInstanceID();
    EventRecorder recorder;
    Object::AddEventCallback(asset, &FirstCallback, &recorder);
    Object::AddEventCallback(asset, &SecondCallback, &recorder);
    EXPECT_TRUE(Object::HasEventCallback(asset, &FirstCallback, &recorder));
    EXPECT_FALSE(Object::HasEventCallback(asset, &FirstCallback, nullptr));

    TestAsset::s_WasRegisteredAtCleanup = true;
    Object::DeleteInstance(asset);
    // Prepended nodes: the second added is called first; both with code 2.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{2, 2}, {1, 2}}));
    EXPECT_TRUE(recorder.registeredDuringCallback);
    EXPECT_FALSE(TestAsset::s_WasRegisteredAtCleanup);
    EXPECT_EQ(CallsOf("Cleanup").size(), 1u);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(ObjectRegistry, EventCallbacksInOrderAndSelfRemovalKeepsTheWalkGoing)
{
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    EventRecorder recorder;
    Object::AddEventCallback(asset, &SecondCallback, &recorder);
    Object::AddEventCallback(asset, &SelfRemovingCallback, &recorder);
    Object::AddEventCallback(asset, &FirstCallback, &recorder);
    Object::NotifyEventCallbacks(asset, kBecameVisibleEvent);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{1, 0}, {3, 0}, {2, 0}}));
    EXPECT_FALSE(Object::HasEventCallback(asset, &SelfRemovingCallback, &recorder));

    Object::RemoveEventCallback(asset, &FirstCallback, &recorder);
    Object::RemoveEventCallback(asset, &FirstCallback, &recorder); // no such node: nothing
    recorder.calls.clear();
    Object::NotifyEventCallbacks(asset, kBecameInvisibleEvent);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int32_t>>{{2, 1}}));
    Object::DeleteInstance(asset);
}

TEST(ObjectRegistry, AHeldPointerReadsIdZeroAfterUnregistering)
{
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    const int32_t id = asset->GetInstanceID();
    Object::UnregisterForDelete(asset);
    EXPECT_EQ(asset->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Object::DeleteUnregistered(asset);

    TestAsset probe(kMemBaseObject, kRegisterLater);
    EXPECT_EQ(probe.GetInstanceID(), 0);
}

TEST(ObjectRegistry, LookupsAndLoadsThroughThePersistentManager)
{
    FakePersistentManager files;
    files.m_Readable[600] = kTestAssetID;

    EXPECT_EQ(Object::FindOrLoadByInstanceId(0), nullptr);
    EXPECT_EQ(Object::FindOrLoadByInstanceId(-40000), nullptr);
    EXPECT_TRUE(files.m_Reads.empty()); // IDs of 0 and below are never asked for

    Object* loaded = Object::FindOrLoadByInstanceId(600);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(files.m_Reads, std::vector<int32_t>{600});
    EXPECT_EQ(Object::FindOrLoadByInstanceId(600), loaded); // found, not read again
    EXPECT_EQ(files.m_Reads.size(), 1u);

    EXPECT_TRUE(Object::InstanceIdExists(600));
    files.m_Readable[602] = kTestAssetID;
    EXPECT_TRUE(Object::InstanceIdExists(602)); // a file holds it
    EXPECT_FALSE(Object::InstanceIdExists(604));

    // Flag bit 0: never starts a read; the object being read counts.
    TestAsset beingRead(kMemBaseObject, kRegisterLater);
    beingRead.SetInstanceID(602);
    files.m_BeingLoaded = &beingRead;
    EXPECT_EQ(Object::FindLoadedOrLoading(602, 1), &beingRead);
    EXPECT_EQ(Object::FindLoadedOrLoading(604, 1), nullptr);
    EXPECT_EQ(files.m_Reads.size(), 1u);
    beingRead.SetInstanceID(0);

    Object::FindOrReadThreaded(602, true);
    EXPECT_EQ(files.m_ThreadedLookups, std::vector<int32_t>{602});
    Object* read = Object::IDToPointer(602);
    ASSERT_NE(read, nullptr);

    int32_t ids[] = {600, 604, 602, 0};
    Object::ClearIdsOfLiveObjects(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 604);
    EXPECT_EQ(ids[2], 0);

    // Deleting a persistent object records it as destroyed in its file (mode 1).
    files.Map(600, 0, 7);
    Object::DeleteInstance(loaded);
    EXPECT_EQ(files.m_Unpersistent.back(), std::make_pair(600, 1));
    // By ID: first unpersistent without recording (mode 0), then deleted.
    Object::DeleteByInstanceId(602);
    EXPECT_EQ(files.m_Unpersistent.back(), std::make_pair(602, 0));
    EXPECT_EQ(Object::IDToPointer(602), nullptr);
}

TEST(ObjectRegistry, CachedScriptWrapperHoldsAHandleUntilDropped)
{
    FakeScriptingBridge bridge;
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x5000));
    asset->SetCachedScriptObject(wrapper);
    EXPECT_EQ(asset->GetCachedScriptObject(), wrapper);
    ASSERT_EQ(bridge.m_Handles.size(), 1u);
    EXPECT_EQ(bridge.GCHandleGetTarget(asset->GetCachedScriptHandle()), wrapper);

    // Replacing the wrapper gives up the old handle.
    ScriptingObjectPtr other = reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x6000));
    asset->SetCachedScriptObject(other);
    EXPECT_EQ(bridge.m_Handles.size(), 1u);

    // Deletion clears the wrapper's native pointer and frees the handle.
    Object::DeleteInstance(asset);
    EXPECT_TRUE(bridge.m_Handles.empty());
    ASSERT_EQ(bridge.m_NativePointerWrites.size(), 1u);
    EXPECT_EQ(bridge.m_NativePointerWrites[0].first, other);
    EXPECT_EQ(bridge.m_NativePointerWrites[0].second, nullptr);
}

TEST(ObjectRegistry, RegistrationFromAnotherThreadWhileTheMainThreadLooksUp)
{
    // Objects created with kRegisterNow on a worker while the main thread keeps looking up: every
    // lookup sees a consistent map, and every ID is unique.
    constexpr int kCount = 3000;
    std::vector<Object*> made(kCount, nullptr);
    std::atomic<bool> done{false};
    TestAsset* anchor = CreateObjectOfClass<TestAsset>();
    std::thread worker(
        [&]
        {
            MemoryManager::AttachThread(0x10000);
            for (int i = 0; i < kCount; ++i)
                made[i] = Object::CreateByClassId(kTestAssetID, 0, kMemBaseObject, kRegisterNow);
            MemoryManager::DetachThread();
            done = true;
        });
    int misses = 0;
    while (!done)
        if (Object::IDToPointer(anchor->GetInstanceID()) != anchor)
            ++misses;
    worker.join();
    EXPECT_EQ(misses, 0);
    std::vector<int32_t> ids;
    for (Object* object : made)
    {
        ASSERT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        ids.push_back(object->GetInstanceID());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (Object* object : made)
        Object::DeleteInstance(object);
    Object::DeleteInstance(anchor);
}

// Lookups on other threads while the main thread registers and deletes enough objects to replace the
// lookup table several times over: every lookup of an object that stays answers that object, every
// lookup of one that went answers null, and each replaced table is freed only after its readers are done
// (a lookup in a freed table is reported by the address checker).
TEST(ObjectRegistry, LookupsOnOtherThreadsWhileTheTableIsReplaced)
{
    std::vector<TestAsset*> stay;
    for (int i = 0; i < 64; ++i)
        stay.push_back(CreateObjectOfClass<TestAsset>());
    TestAsset* gone = CreateObjectOfClass<TestAsset>();
    const int32_t goneID = gone->GetInstanceID();
    Object::DeleteInstance(gone);

    std::atomic<bool> done{false};
    std::atomic<int64_t> wrong{0}, lookups{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back(
            [&, r]
            {
                for (size_t i = (size_t)r; !done.load(std::memory_order_relaxed); ++i)
                {
                    TestAsset* object = stay[i % stay.size()];
                    if (Object::IDToPointer(object->GetInstanceID()) != object)
                        wrong.fetch_add(1);
                    if (Object::IDToPointer(goneID) != nullptr)
                        wrong.fetch_add(1);
                    lookups.fetch_add(2, std::memory_order_relaxed);
                }
            });
    // 40,000 live objects at most; 200,000 registered in all.
    std::vector<Object*> batch;
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 40000; ++i)
            batch.push_back(CreateObjectOfClass<TestAsset>());
        for (Object* object : batch)
            if (Object::IDToPointer(object->GetInstanceID()) != object)
                wrong.fetch_add(1);
        for (Object* object : batch)
        {
            const int32_t id = object->GetInstanceID();
            Object::DeleteInstance(object);
            if (Object::IDToPointer(id) != nullptr)
                wrong.fetch_add(1);
        }
        batch.clear();
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    for (TestAsset* object : stay)
        Object::DeleteInstance(object);
}

// A lookup made while its thread exits (from a thread-local object destroyed after the thread's read
// record went back) still finds the object, through the map under the lock.
TEST(ObjectRegistry, LookupsDuringAThreadsExit)
{
    static TestAsset* s_Anchor = CreateObjectOfClass<TestAsset>();
    static std::atomic<int> s_Found{-1};
    struct LooksUpWhenDestroyed
    {
        ~LooksUpWhenDestroyed()
        {
            s_Found = Object::IDToPointer(s_Anchor->GetInstanceID()) == s_Anchor ? 1 : 0;
        }
    };
    std::thread(
        []
        {
            static thread_local LooksUpWhenDestroyed s_Late;
            (void)s_Late;
            EXPECT_EQ(Object::IDToPointer(s_Anchor->GetInstanceID()), s_Anchor);
        })
        .join();
    EXPECT_EQ(s_Found.load(), 1);
    Object::DeleteInstance(s_Anchor);
}

TEST(ObjectRegistry, ImmediateDestroySwitch)
{
    EXPECT_FALSE(IsImmediateDestroyDisallowed());
    SetDisallowImmediateDestroy(true);
    EXPECT_TRUE(IsImmediateDestroyDisallowed());
    SetDisallowImmediateDestroy(false);
}

// The awake-from-load queue and the narrow interfaces to the scripting bridge, the persistent manager
// and the player.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace objects_test;

// Pins down how loaded objects are sorted into awake lists and how the three service interfaces
// answer with and without an installed implementation. The first queue test checks the mapping
// from class ID to list by itself, while the others queue real objects and delete them by hand.
// Awake order is read back from the process-wide CallLog, which has to be cleared before a run is
// measured. A fake bridge is current only while it lives, so the last test, which creates none,
// sees the defaults.
TEST(AwakeFromLoadQueue, ListsByClass)
{
    struct Case
    {
        int32_t classID;
        int32_t list;
    };
    // Several classes may share a list: 4 and 224 both go to list 2, and 53 and 61 both go to list
    // 10.
    const Case cases[] = {
        {4, 2},   {224, 2}, {114, 13}, {1, 1},
        {95, 12}, {50, 9},  {54, 9},   {61, 10},
        {53, 10}, {223, 8}, {2, 11},   {kTestComponentID, 11},
        {21, 5},  {48, 4},  {27, 3},   {kTestAssetID, 7},
        {400, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineList(c.classID), c.list) << c.classID;
}

// Runs one queue twice, first with AwakeAll and then with AwakeAllSortedById, so the entries must
// survive the first run.
TEST(AwakeFromLoadQueue, AwakesListByListSkipsDestroyedObjectsAndOrdersScripts)
{
    // The fake answers execution orders from each script's m_ExecutionOrder, so it has to be alive
    // while the queue sorts.
    FakeScriptingBridge bridge;
    CallLog().clear();
    // Run-time IDs fall by two per object, so creation order fixes ID order: if lateScript got
    // -20, the next three would get -22, -24 and -26.
    TestScriptBehaviour* lateScript = CreateObjectOfClass<TestScriptBehaviour>();
    TestScriptBehaviour* earlyScript = CreateObjectOfClass<TestScriptBehaviour>();
    TestScriptBehaviour* tieHigh = CreateObjectOfClass<TestScriptBehaviour>();
    TestScriptBehaviour* tieLow = CreateObjectOfClass<TestScriptBehaviour>(); // made later: lower ID
    // The two tie scripts keep their initial order, which the expectation places between -5 and
    // 10.
    lateScript->m_ExecutionOrder = 10;
    earlyScript->m_ExecutionOrder = -5;
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    TestComponent* component = CreateObjectOfClass<TestComponent>();
    TestComponent* destroyed = CreateObjectOfClass<TestComponent>();
    GameObject* go = CreateObjectOfClass<GameObject>();

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // lateScript is queued before earlyScript and the component before the asset, so plain
    // insertion order would fail the check.
    for (Object* object :
         std::vector<Object*>{lateScript, earlyScript, tieHigh, tieLow, component, asset, destroyed, go})
        queue.Add(*object);
    EXPECT_EQ(queue.GetList(13).size(), 4u);
    EXPECT_EQ(queue.GetList(1).size(), 1u);
    // Deleted while still queued. If the queue did not skip it, a seventh AfterLoad record would
    // appear.
    Object::DeleteInstance(destroyed);

    queue.AwakeAll(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    std::vector<int32_t> order;
    // The game object is queued as well but writes no record, because only the test classes log;
    // hence six IDs.
    for (const CallRecord& r : CallsOf("AfterLoad"))
    {
        EXPECT_EQ(r.value, kInstantiateOrCreateFromCodeAwakeFromLoad);
        order.push_back(r.instanceID);
    }
    // Other assets (7), components (11), then scripts by execution order; equal orders by descending ID
    EXPECT_EQ(order, (std::vector<int32_t>{asset->GetInstanceID(), component->GetInstanceID(),
                                           earlyScript->GetInstanceID(), tieHigh->GetInstanceID(),
                                           tieLow->GetInstanceID(), lateScript->GetInstanceID()}));

    // Sorted by ID within each list.
    CallLog().clear();
    // Execution order plays no part here. With the sample IDs above, the scripts run as -26, -24,
    // -22, -20.
    queue.AwakeAllSortedById(kDidLoadFromDisk);
    order.clear();
    for (const CallRecord& r : CallsOf("AfterLoad"))
        order.push_back(r.instanceID);
    EXPECT_EQ(order, (std::vector<int32_t>{asset->GetInstanceID(), component->GetInstanceID(),
                                           tieLow->GetInstanceID(), tieHigh->GetInstanceID(),
                                           earlyScript->GetInstanceID(), lateScript->GetInstanceID()}));
    // Emptied before the deletions, so that no entry outlasts its object.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    for (Object* object :
         std::vector<Object*>{lateScript, earlyScript, tieLow, tieHigh, asset, component, go})
        Object::DeleteInstance(object);
}

// Objects made with kRegisterLater carry their ID but are missing from the map until the queue
// registers them together.
TEST(AwakeFromLoadQueue, RegisterAllEntersObjectsMadeForReading)
{
    Object* a = Object::CreateByClassId(kTestAssetID, 1200, kMemBaseObject, kRegisterLater);
    Object* b = Object::CreateByClassId(kTestComponentID, 1202, kMemBaseObject, kRegisterLater);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*a);
    queue.Add(*b);
    EXPECT_EQ(Object::IDToPointer(1200), nullptr);
    queue.RegisterAll();
    EXPECT_EQ(Object::IDToPointer(1200), a);
    EXPECT_EQ(Object::IDToPointer(1202), b);
    EXPECT_EQ(b->GetStoredClassID(), kTestComponentID);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}

TEST(ScriptStackTraceProvider, BuildsBothTracesThroughTheBridge)
{
    FakeScriptingBridge bridge;
    // The marker text tells an output that was left alone from one that was cleared.
    std::string post = "unchanged";
    std::string trace = "unchanged";
    std::string file = "Assets/Player.cs";
    int32_t line = 42;

    // Bit 18: nothing is touched.
    ScriptStackTraceProvider("m", post, trace, 0, file, &line, 0x40000, 0);
    EXPECT_EQ(trace, "unchanged");

    // The runtime is down: nothing either.
    bridge.m_RuntimeUp = false;
    ScriptStackTraceProvider("m", post, trace, 0, file, &line, kLogModeError, 0);
    EXPECT_EQ(trace, "unchanged");
    bridge.m_RuntimeUp = true;

    // An engine report gets the file and line appended; a script report (bit 14) does not.
    ScriptStackTraceProvider("m", post, trace, 0, file, &line, kLogModeError, 0);
    EXPECT_EQ(trace, "at Script.Update()\n[Assets/Player.cs line 42]");
    // The fake puts "post:" before the trace it is handed, so the location line shows up in both
    // outputs.
    EXPECT_EQ(post, "post:at Script.Update()\n[Assets/Player.cs line 42]");
    ScriptStackTraceProvider("m", post, trace, 0, file, &line, kLogModeFromScript, 0);
    EXPECT_EQ(trace, "at Script.Update()");
    EXPECT_EQ(post, "post:at Script.Update()");

    // A failed extraction leaves both traces empty.
    bridge.m_ExtractSucceeds = false;
    ScriptStackTraceProvider("m", post, trace, 0, file, &line, kLogModeError, 0);
    // The preceding call left text in both strings, so empty here means they were actively
    // cleared, unlike the case where the runtime is down.
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(post.empty());
}

TEST(NeighbourInterfaces, DefaultsAnswerAsWithoutScriptsFilesOrPlayer)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    EXPECT_EQ(bridge.GCHandleNew(nullptr), 0u);
    EXPECT_EQ(bridge.GetOrCreateScriptingObject(nullptr), nullptr);
    EXPECT_FALSE(bridge.IsScriptRuntimeUp());

    PersistentObjectProvider& files = GetPersistentObjectProvider();
    EXPECT_EQ(files.ReadObjectById(2), nullptr);
    // A path ID of 0 means the object has no place in a file.
    EXPECT_EQ(files.InstanceIdToFileAndPathId(2).pathID, 0);
    EXPECT_EQ(files.FileAndPathIdToInstanceId(1, 2), 0);

    PlayerServices& player = GetPlayerServices();
    EXPECT_EQ(player.GetActiveScene(), nullptr);
    EXPECT_EQ(player.GetTargetFrameRate(), -1);
    EXPECT_EQ(player.GetFrameCount(), 0);

    // Installed services are the ones answered; uninstalling restores the defaults.
    struct FixedRate : PlayerServices
    {
        // Only this answer is overridden; the others are inherited from the defaults.
        int32_t GetTargetFrameRate() override { return 30; }
    } fixed;
    SetPlayerServices(&fixed);
    EXPECT_EQ(GetPlayerServices().GetTargetFrameRate(), 30);
    // This also ends the use of the local object before it goes out of scope.
    SetPlayerServices(nullptr);
    EXPECT_EQ(GetPlayerServices().GetTargetFrameRate(), -1);
}

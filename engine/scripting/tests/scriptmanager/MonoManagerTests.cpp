// Runtime start, MonoManager's assemblies, class search, registered scripts and its serialized form.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/DelayedCallScheduler.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestClasses.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "platform/runtime/Runtime.h"

using namespace smtest;

namespace
{
using MonoManagerLoad = ScriptManagerTest;
using RegisteredScripts = ScriptManagerTest;
using MonoManagerTransfer = ScriptManagerTest;

std::vector<std::string> DescribeTypeTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        char line[256];
        snprintf(line, sizeof(line), "%d %s (%s) %d 0x%x v%d", it->m_Depth, it.Name(), it.Type(),
                 it->m_ByteSize, it->m_MetaFlag, it->m_Version);
        lines.push_back(line);
    }
    return lines;
}

MonoScript* NewScript(const char* className)
{
    MonoScript* script = CreateObjectOfClass<MonoScript>();
    script->Init("", className, "Game", "GameScripts.dll", false);
    script->AfterLoad(kDefaultAwakeFromLoad);
    return script;
}

void ReportInternalCalls()
{
    static int s_Body = 0;
    Scripting::RegisterInternalCall("Game.Tests::ScriptManagerBody", &s_Body);
}
} // namespace

TEST(ScriptingRuntimeStart, StartedOnceWithTheBridgeAndTheNumericLocaleC)
{
    EXPECT_TRUE(IsScriptingRuntimeStarted());
    // The test main switched LC_NUMERIC away from "C" before the start; the start put it back.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(GetScriptingRuntimeOptionWord(), 0u);
    EXPECT_STREQ(rt::RuntimeGetAssemblyDirectory(), "Data/Managed");
    EXPECT_TRUE(GetScriptingBridge().IsScriptRuntimeUp());
    EXPECT_NE(GetDelayedCallScheduler(), nullptr);
    const char* const args[] = {""};
    EXPECT_TRUE(StartScriptingRuntime("Other", "Other", 1, args)); // a second start changes nothing
    EXPECT_STREQ(rt::RuntimeGetAssemblyDirectory(), "Data/Managed");

    // Lists added after the start run at once.
    AddInternalCallRegistrationList(&ReportInternalCalls);
    EXPECT_NE(Scripting::LookupInternalCall("Game.Tests::ScriptManagerBody()"), nullptr);
}

TEST(ScriptingRuntimeStart, CoroutineSchedulerServesTheDelayedCallManager)
{
    DelayedCallManager* calls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, calls);
    auto function = [](Object*, void*) -> int { return 0; };
    static int s_Cleanups = 0;
    auto cleanup = [](void*) { ++s_Cleanups; };
    int a = 1, b = 2;
    DelayedCallScheduler* scheduler = GetDelayedCallScheduler();
    ASSERT_NE(scheduler, nullptr);
    scheduler->CallDelayed(function, 7, &a, cleanup, kDelayedCallScriptUpdate, 1.0f, 0.0f);
    scheduler->CallDelayed(function, 7, &b, cleanup, kDelayedCallScriptUpdate, 1.0f, 0.0f);
    EXPECT_EQ(calls->GetCallCount(), 2u);
    // The predicate picks by user data.
    scheduler->CancelCallDelayed(
        7, function, [](void* userData, void* wanted) { return userData == wanted; }, &b);
    EXPECT_EQ(calls->GetCallCount(), 1u);
    EXPECT_EQ(s_Cleanups, 1);
    scheduler->CancelCallDelayed(7, function, nullptr, nullptr);
    EXPECT_EQ(calls->GetCallCount(), 0u);
    EXPECT_EQ(s_Cleanups, 2);
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(calls);
    // Without a manager nothing is scheduled and nothing fails.
    scheduler->CallDelayed(function, 7, &a, cleanup, kDelayedCallScriptUpdate, 1.0f, 0.0f);
    scheduler->CancelCallDelayed(7, function, nullptr, nullptr);
}

TEST_F(MonoManagerLoad, OpensAssembliesInOrderAndRegistersTheCatcher)
{
    // Class 116 "MonoManager" under GlobalGameManager, the class of context slot 5.
    EXPECT_EQ(Object::ClassNameToId("MonoManager"), 116);
    EXPECT_EQ(Object::GetBaseClassId(116), kClassGlobalGameManager);
    EXPECT_STREQ(GetManagerSlotClassName(kMonoManager), "MonoManager");
    EXPECT_FALSE(Object::FindClassInfo(116)->isAbstract);
    EXPECT_EQ(GetMonoManagerPtr(), manager);
    EXPECT_EQ(&GetScriptingManager(), manager);
    ASSERT_EQ(manager->GetAssemblyCount(), 3);
    const ScriptingImagePtr engine = manager->GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(manager->GetAssemblyIndex(engine), 0);
    EXPECT_EQ(manager->GetAssemblyIndex(nullptr), -1);
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    EXPECT_EQ(Scripting::ClassGetImage(EngineClass("Object")), engine);

    // Reloading calls the catcher again; a throwing catcher is logged and the load goes on.
    Calls().clear();
    SetCatcherThrows(true);
    {
        ScriptLog log;
        manager->AfterLoad(0);
        EXPECT_EQ(log.Count("catcher refused") + log.ConsoleCount("catcher refused"), 1u);
    }
    SetCatcherThrows(false);
    EXPECT_EQ(Calls(), std::vector<std::string>{"RegisterUECatcher"});
    EXPECT_EQ(manager->ClassIDForScriptingClass(EngineClass("Transform")), kClassTransform);
}

TEST_F(MonoManagerLoad, EmptyOrUnknownNamesLeaveNullImagesAndLaterOnesAreSearched)
{
    DropManager(manager);
    manager = MakeManager({"", "Missing.dll", "TorvoEngine.dll", "GameScripts.dll"});
    EXPECT_EQ(manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(manager->GetAssemblyImage(2), nullptr);
    EXPECT_NE(Scripting::ClassFromName("GameScripts.dll", "Game", "Recorder"), nullptr);
    EXPECT_EQ(Scripting::ClassFromName("GameScripts.dll", "Game", "Nope"), nullptr);
}

TEST_F(MonoManagerLoad, ClassSearchCoreLibraryFirstThenAssembliesInListOrder)
{
    // Core library first, even when a script assembly has the same name.
    const ScriptingClassPtr arrayList =
        Scripting::ClassFromName("GameScripts.dll", "System.Collections", "ArrayList");
    ASSERT_NE(arrayList, nullptr);
    EXPECT_EQ(Scripting::ClassGetImage(arrayList), reinterpret_cast<ScriptingImagePtr>(rt::GetCorlib()));

    // The same class in two assemblies: the earlier one in the list wins, whatever the assembly name.
    const ScriptingClassPtr twin = Scripting::ClassFromName("MoreScripts.dll", "Game", "Twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(Scripting::ClassGetImageName(twin), "GameScripts.dll");
    DropManager(manager);
    manager = MakeManager({"TorvoEngine.dll", "MoreScripts.dll", "GameScripts.dll"});
    EXPECT_STREQ(Scripting::ClassGetImageName(Scripting::ClassFromName("", "Game", "Twin")),
                 "MoreScripts.dll");
}

TEST_F(RegisteredScripts, LookupsSkipAndEraseDeadEntries)
{
    // Run-time instance IDs go down, and the walk is in ascending order: the scripts made last come
    // first, so the dead ones are met before the live ones.
    MonoScript* liveRecorder = NewScript("Recorder");
    MonoScript* liveBase = NewScript("BaseScript");
    MonoScript* deadRecorder = NewScript("Recorder");
    MonoScript* deadBase = NewScript("BaseScript");
    EXPECT_EQ(manager->GetRegisteredScripts().size(), 4u);
    EXPECT_LT(deadBase->GetInstanceID(), liveRecorder->GetInstanceID());
    const int32_t deadRecorderID = deadRecorder->GetInstanceID();
    const int32_t deadBaseID = deadBase->GetInstanceID();
    Object::DeleteInstance(deadRecorder);
    Object::DeleteInstance(deadBase);

    EXPECT_EQ(manager->FindRuntimeScriptByName("Recorder"), liveRecorder);
    EXPECT_EQ(manager->FindRuntimeScriptByClass(GameClass("BaseScript")), liveBase);
    EXPECT_EQ(manager->FindRuntimeScriptByName("Nope"), nullptr);
    EXPECT_EQ(manager->FindRuntimeScriptByClass(nullptr), nullptr);
    const std::set<int32_t>& set = manager->GetRegisteredScripts();
    EXPECT_EQ(set.count(deadRecorderID), 0u);
    EXPECT_EQ(set.count(deadBaseID), 0u);
    EXPECT_EQ(set.size(), 2u);
    // Class names compare exactly.
    EXPECT_EQ(manager->FindRuntimeScriptByName("recorder"), nullptr);

    Object::DeleteInstance(liveRecorder);
    Object::DeleteInstance(liveBase);
    EXPECT_EQ(manager->FindRuntimeScriptByName("Recorder"), nullptr);
    EXPECT_TRUE(manager->GetRegisteredScripts().empty());
}

TEST_F(RegisteredScripts, FieldDepthMessagesNameTheScriptOfTheDeclaringClass)
{
    MonoScript* base = NewScript("BaseScript");
    const FieldSerializationClasses saved = GetFieldSerializationClasses();
    InstallScriptFieldSerialization();
    const auto lookup = GetFieldSerializationClasses().scriptInstanceIdForClass;
    SetFieldSerializationClasses(saved);
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup(GameClass("BaseScript")), base->GetInstanceID());
    EXPECT_EQ(lookup(GameClass("Recorder")), 0); // no script of that class is registered
    Object::DeleteInstance(base);
}

TEST_F(RegisteredScripts, ScriptsOfOneClassShareOneCacheThatGoesWithTheLastScript)
{
    MonoScript* first = NewScript("Recorder");
    MonoScript* second = MonoScript::CreateForClass(GameClass("Recorder"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetScriptClassName(), "Recorder");
    EXPECT_EQ(second->GetNameSpace(), "Game");
    EXPECT_EQ(second->GetAssemblyName(), "GameScripts.dll");
    EXPECT_EQ(manager->GetRegisteredScripts().count(second->GetInstanceID()), 1u);
    MonoScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(second->GetScriptCache(), cache);
    EXPECT_EQ(cache->GetRefCount(), 3); // the map and two scripts
    EXPECT_EQ(manager->FindScriptCache(GameClass("Recorder")), cache);
    EXPECT_EQ(first->GetScriptClass(), GameClass("Recorder"));
    EXPECT_EQ(first->GetScriptKind(), kScriptKindComponent);
    EXPECT_EQ(first->GetFullClassName(), "Game.Recorder");

    Object::DeleteInstance(first);
    EXPECT_EQ(cache->GetRefCount(), 2);
    Object::DeleteInstance(second);
    EXPECT_EQ(manager->FindScriptCache(GameClass("Recorder")), nullptr);

    // A script of a missing class gets a kind -7 cache; rebuilding after a rename finds the class.
    MonoScript* missing = NewScript("DoesNotExist");
    EXPECT_EQ(missing->GetScriptKind(), kScriptKindMissing);
    EXPECT_EQ(missing->GetScriptClass(), nullptr);
    missing->Init("", "PlainStart", "Game", "GameScripts.dll", false);
    missing->DidReloadFromDisk();
    EXPECT_EQ(missing->GetScriptClass(), GameClass("PlainStart"));
    Object::DeleteInstance(missing);
}

// Scripts made at run time (for a component added by its class, or named in code) have no file to leave
// with: they go with the manager that lists them, while a loaded script stays for its file.
TEST_F(RegisteredScripts, TheScriptsMadeAtRunTimeGoWithTheManagerAndLoadedOnesStay)
{
    MonoScript* forClass = MonoScript::CreateForClass(GameClass("Recorder"));
    ASSERT_NE(forClass, nullptr);
    const int32_t forClassID = forClass->GetInstanceID();
    const int32_t namedID = NewScript("BaseScript")->GetInstanceID();
    MonoScript* loaded = NewScript("PlainStart");
    Object::SetIsPersistent(loaded, true);
    const int32_t loadedID = loaded->GetInstanceID();

    DropManager(manager);
    EXPECT_EQ(Object::IDToPointer(forClassID), nullptr);
    EXPECT_EQ(Object::IDToPointer(namedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(loadedID), loaded);
    Object::SetIsPersistent(loaded, false);
    Object::DeleteInstance(loaded);
}

TEST_F(RegisteredScripts, AfterLoadModes)
{
    MonoScript* script = CreateObjectOfClass<MonoScript>();
    script->Init("", "Recorder", "Game", "GameScripts.dll", false);
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetScriptKind(), kScriptKindNotInitialized);
    // A load from disk (mode 3) of a script that was just read builds its cache.
    script->AfterRead();
    script->AfterLoad(kDidLoadFromDisk);
    MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    // Mode 3 again without a read keeps it; mode 4 rebuilds: the only script lets go of the cache first,
    // so the class gets a newly built one.
    script->AfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(script->GetScriptCache(), cache);
    script->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(manager->FindScriptCache(GameClass("Recorder")), script->GetScriptCache());
    EXPECT_EQ(script->GetScriptCache()->GetRefCount(), 2); // the map and the script
    script->CleanupBeforeDestroy();
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    Object::DeleteInstance(script);
}

TEST_F(MonoManagerTransfer, StreamRoundTripKeepsScriptsAndNames)
{
    MonoScript* a = NewScript("Recorder");
    MonoScript* b = NewScript("BaseScript");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*manager, bytes, 0));
    // Count first, then (instance ID, 0) per element in set order, then the names.
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2);
    int32_t firstID = 0;
    int64_t firstPath = -1;
    std::memcpy(&firstID, bytes.data() + 4, 4);
    std::memcpy(&firstPath, bytes.data() + 8, 8);
    EXPECT_EQ(firstID, *manager->GetRegisteredScripts().begin());
    EXPECT_EQ(firstPath, 0);

    MonoManager* copy = CreateObjectOfClass<MonoManager>();
    copy->GetRegisteredScripts().insert(12345); // cleared by the read
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(copy->GetRegisteredScripts(), manager->GetRegisteredScripts());
    EXPECT_EQ(copy->GetAssemblyNames(), manager->GetAssemblyNames());

    // The type tree: version 2, a "set" of references and a "vector" of strings.
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        manager->TransferTypeTree(writer);
    }
    const std::vector<std::string> lines = DescribeTypeTree(tree);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "0 Base (MonoManager) -1 0x8000 v2");
    EXPECT_EQ(lines[1], "1 m_Scripts (set) -1 0x0 v1");
    EXPECT_EQ(lines[2], "2 Array (Array) -1 0x0 v1");
    EXPECT_EQ(lines[3], "3 size (int) 4 0x0 v1");
    EXPECT_EQ(lines[4], "3 data (PPtr<MonoScript>) 12 0x0 v1");
    EXPECT_EQ(lines[5], "4 m_FileID (int) 4 0x1 v1");
    EXPECT_EQ(lines[6], "4 m_PathID (SInt64) 8 0x1 v1");
    EXPECT_EQ(lines[7], "1 m_AssemblyNames (vector) -1 0x8000 v1");

    // A type-tree-matching read of the same bytes.
    MonoManager* safe = CreateObjectOfClass<MonoManager>();
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        safe->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_EQ(safe->GetRegisteredScripts(), manager->GetRegisteredScripts());
    EXPECT_EQ(safe->GetAssemblyNames(), manager->GetAssemblyNames());

    Object::DeleteInstance(copy);
    Object::DeleteInstance(safe);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}

TEST_F(MonoManagerTransfer, RemappingKeepsTheSetOrderedAndUnique)
{
    manager->GetRegisteredScripts() = {-20, -14, -12};
    class Remap : public GenerateIDFunctor
    {
    public:
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id == -20 ? -12 : (id == -12 ? -30 : id);
        }
        std::vector<int32_t> seen;
    } functor;
    PPtrRemapper remapper(0, true, &functor);
    manager->TransferRemapPPtrs(remapper);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{-20, -14, -12}));
    EXPECT_EQ(manager->GetRegisteredScripts(), (std::set<int32_t>{-30, -14, -12}));
    manager->GetRegisteredScripts().clear();
}

// The scripting manager's class tables, lookups by name and the two tables of common classes.
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestSupport.h"
#include "platform/runtime/Runtime.h"

using namespace smtest;

namespace
{
using ScriptingManagerTables = ScriptManagerTest;
using ScriptingManagerLookups = ScriptManagerTest;
using CommonClassTables = ScriptManagerTest;
using ScriptCacheMap = ScriptManagerTest;
} // namespace

// SetUp has already loaded the manager, so the tables are only read here. The two directions are
// not symmetrical: an id may answer the class of its nearest base, while a class answers only the
// id it is paired with.
TEST_F(ScriptingManagerTables, ClassIDMapsBothWaysWithNearestBaseForClassesWithoutScriptClass)
{
    const ScriptingClassPtr transform = EngineClass("Transform");
    const ScriptingClassPtr object = EngineClass("Object");
    // Stops the test on a failed lookup: a null here could equal a null from the table, and the
    // comparisons below would pass without proving anything.
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassTransform), transform);
    EXPECT_EQ(manager->ClassIDForScriptingClass(transform), kClassTransform);
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassBehaviour), EngineClass("Behaviour"));
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassMonoBehaviour), EngineClass("MonoBehaviour"));
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassGameObject), EngineClass("GameObject"));

    // RectTransform has no script class here: it maps to Transform's, and no pair names it.
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassRectTransform), transform);
    // NamedObject and the managers fall back to TorvoEngine.Object.
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassNamedObject), object);
    EXPECT_EQ(manager->GetScriptingClassForClassID(MonoManager::kClassID), object);
    // RectTransform's id shares Transform's script class, so a pair naming it would compete with
    // Transform's own id when that class is turned back into an id.
    for (const auto& pair : manager->GetClassIDPairs())
        EXPECT_NE(pair.second, kClassRectTransform);

    // Outside the table: null rather than a read past its end.
    EXPECT_EQ(manager->GetScriptingClassForClassID(-1), nullptr);
    // The -1 tried above is also what ClassIDForScriptingClass answers for a class it does not
    // know, so one lookup's result can be passed straight to the other.
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassIdLimit + 5), nullptr);

    // The pairs are sorted by class and unique.
    const auto& pairs = manager->GetClassIDPairs();
    // A strict "less" between neighbours proves both properties at once, since two equal classes
    // side by side would fail it. std::less is used because plain < on unrelated pointers has no
    // guaranteed order.
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_TRUE(std::less<ScriptingClassPtr>()(pairs[i - 1].first, pairs[i].first));
}

// Some classes that are no engine objects still have an id of their own, from 100000 up. This
// lookup does not climb to a base: Recorder answers -1 here, while
// Scripting::GetClassIDForScriptClass gives it MonoBehaviour's id.
TEST_F(ScriptingManagerTables, PseudoClassIDs)
{
    const struct
    {
        const char* nameSpace;
        const char* name;
        int32_t id;
    } cases[] = {
        {"System", "Int32", 100000},
        {"System", "Boolean", 100001},
        {"System", "Single", 100002},
        {"TorvoEngine", "Collision", 100004},
        {"TorvoEngine", "Collision2D", 100007},
        {"System", "String", -1},
        {"Game", "Recorder", -1},
    };
    for (const auto& c : cases)
    {
        const ScriptingClassPtr klass = Class(c.nameSpace, c.name);
        // Null also maps to -1, so without this check the String and Recorder rows would pass even
        // if their classes were not found.
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_EQ(manager->ClassIDForScriptingClass(klass), c.id) << c.name;
    }
    EXPECT_EQ(manager->ClassIDForScriptingClass(nullptr), -1);
}

// The load in SetUp was the first fill and this is the second. If the rebuild added to the old
// content instead of replacing it, the pair count would grow past the one noted beforehand.
TEST_F(ScriptingManagerTables, RebuildStartsFromAnEmptyTable)
{
    const size_t pairCount = manager->GetClassIDPairs().size();
    const size_t idCount = manager->GetClassByClassIDCount();
    manager->RebuildClassIDMap();
    EXPECT_EQ(manager->GetClassIDPairs().size(), pairCount);
    EXPECT_EQ(manager->GetClassByClassIDCount(), idCount);
    // The object model's wrapper classes follow the table (script components excepted).
    EXPECT_EQ(GetWrapperClassForClassID(kClassTransform), EngineClass("Transform"));
}

// The answer comes from climbing the base classes until one has an engine id: DerivedScript goes
// through BaseScript to MonoBehaviour. ScriptableThing also ends at MonoBehaviour's id although it
// derives from ScriptableObject. NotAScript meets no engine class on its way up and gives -1.
TEST_F(ScriptingManagerLookups, ClassIDForScriptClassWalksToTheEngineClass)
{
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(GameClass("Recorder")), kClassMonoBehaviour);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(GameClass("DerivedScript")), kClassMonoBehaviour);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(GameClass("ScriptableThing")), kClassMonoBehaviour);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(EngineClass("Transform")), kClassTransform);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(Class("System", "String")), -1);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(GameClass("NotAScript")), -1);
    EXPECT_EQ(Scripting::GetClassIDForScriptClass(nullptr), -1);

    EXPECT_EQ(Scripting::GetScriptClassForClassIDOrBase(kClassRectTransform), EngineClass("Transform"));
    EXPECT_EQ(Scripting::GetScriptClassForClassIDOrBase(kClassTransform), EngineClass("Transform"));
}

// A slash separates the outer class from the nested one, and both parts have to resolve; a miss in
// either gives null rather than the part that was found.
TEST_F(ScriptingManagerLookups, NestedNames)
{
    const ScriptingClassPtr inner = Scripting::ClassFromNameNested("GameScripts.dll", "Game", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(inner), "Inner");
    EXPECT_EQ(Scripting::ClassGetDeclaringType(inner), GameClass("Outer"));
    EXPECT_EQ(Scripting::ClassFromNameNested("GameScripts.dll", "Game", "Outer/Missing"), nullptr);
    EXPECT_EQ(Scripting::ClassFromNameNested("GameScripts.dll", "Game", "Missing/Inner"), nullptr);
    EXPECT_EQ(Scripting::ClassFromNameNested("GameScripts.dll", "Game", "Recorder"), GameClass("Recorder"));
    // The bare name is not enough for a nested class: it is reached only through its outer class.
    EXPECT_EQ(Scripting::ClassFromNameNested("GameScripts.dll", "Game", "Inner"), nullptr);
    // The identifier joins assembly, namespace and nested path with colons, so its three pieces
    // are the same strings ClassFromNameNested took above. ClassGetName gives only the last part,
    // "Inner".
    EXPECT_EQ(GetClassIdentifier(inner), "GameScripts.dll:Game:Outer/Inner");
    EXPECT_EQ(GetClassIdentifier(GameClass("Recorder")), "GameScripts.dll:Game:Recorder");
}

TEST_F(ScriptingManagerLookups, RequiredLookupsReportWhatIsMissing)
{
    // Has to exist before the lookups, as it records only while alive.
    ScriptLog log;
    EXPECT_EQ(Scripting::RequireClass("GameScripts.dll", "Game", "Nope"), nullptr);
    EXPECT_FALSE(Scripting::RequireMethod("GameScripts.dll", "Game", "Recorder", "Nope").IsValid());
    EXPECT_FALSE(Scripting::RequireMethod("GameScripts.dll", "Game", "Nope", "Update").IsValid());
    // Asserted, not just expected, because the next line reads through the pointer.
    ASSERT_NE(log.FindExact("Unable to find type [GameScripts.dll]Game.Nope"), nullptr);
    EXPECT_EQ(log.FindExact("Unable to find type [GameScripts.dll]Game.Nope")->mode, kLogModeError);
    EXPECT_NE(log.FindExact("Unable to find method Nope in [GameScripts.dll]Game.Recorder"), nullptr);
    EXPECT_NE(log.FindExact("Unable to find method Update in [GameScripts.dll]Game.Nope"), nullptr);

    // A base class's method is found; optional lookups are silent.
    const size_t before = log.entries.size();
    // DerivedScript declares only Update, so Awake has to come from its base; the method's class
    // is then the declaring BaseScript, not the class that was asked for.
    const ScriptingMethodPair awake =
        Scripting::FindMethodByClassName("GameScripts.dll", "Game", "DerivedScript", "Awake");
    ASSERT_TRUE(awake.IsValid());
    EXPECT_EQ(Scripting::MethodGetClass(awake.method), GameClass("BaseScript"));
    EXPECT_FALSE(Scripting::FindMethodByClassName("GameScripts.dll", "Game", "Recorder", "Nope").IsValid());
    // Comparing the total count catches a report of any wording, which a search for one text would
    // not.
    EXPECT_EQ(log.entries.size(), before);
}

TEST_F(ScriptingManagerLookups, CoreClassesAreAllFound)
{
    const CoreScriptingClasses& core = manager->GetCoreClasses();
    const ScriptingClassPtr classes[] = {
        core.enumType,    core.iEnumerator, core.systemObject, core.intPtr,      core.uInt16,
        core.uInt32,      core.int16,       core.int64,        core.boolean,     core.multicastDelegate,
        core.hashtable,   core.arrayList,   core.dateTime,     core.iDictionary, core.iList,
        core.byteType,    core.charType,    core.int32,        core.string,      core.single,
        core.singleArray, core.doubleType};
    for (ScriptingClassPtr klass : classes)
        EXPECT_NE(klass, nullptr);
    EXPECT_EQ(core.engineImage, Scripting::ClassGetImage(EngineClass("Object")));
    // Classes are compared by pointer, so asking for the array class of float again must give the
    // very same class.
    EXPECT_EQ(core.singleArray, Scripting::ArrayClassOf(core.single));
    EXPECT_TRUE(core.iEnumeratorMoveNext.IsValid());
    EXPECT_TRUE(core.iEnumeratorGetCurrent.IsValid());
    EXPECT_TRUE(core.iDisposableDispose.IsValid());
    // The core library is searched first, before the script assemblies.
    EXPECT_EQ(core.arrayList,
              Scripting::ClassFromNameInImage(reinterpret_cast<ScriptingImagePtr>(rt::GetCorlib()),
                                              "System.Collections", "ArrayList"));
}

TEST_F(CommonClassTables, BuiltOnceRequiredMissingEntriesReportedOptionalSilent)
{
    // Missing entries are reported while the table is being built. A table left from earlier use
    // would be answered as it is, and the log below would stay empty.
    RunScriptingClassCacheClearCallbacks(); // start without a table
    ScriptLog log;
    CommonScriptingClasses& table = GetCommonScriptingClasses();
    EXPECT_EQ(table.monoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_EQ(table.object, EngineClass("Object"));
    EXPECT_EQ(table.rpc, EngineClass("RPC"));
    EXPECT_EQ(table.renderTexture, EngineClass("RenderTexture"));
    EXPECT_TRUE(table.unhandledExceptionHandlerRegisterUECatcher.IsValid());
    EXPECT_EQ(table.www, nullptr);
    EXPECT_EQ(table.animationCurve, nullptr);
    EXPECT_EQ(log.Count("Unable to find type [TorvoEngine.dll]TorvoEngine.AnimationCurve"), 1u);
    EXPECT_EQ(log.Count("Unable to find method CallLogCallback in [TorvoEngine.dll]TorvoEngine.Application"),
              1u);
    EXPECT_EQ(log.Count("TorvoEngine.WWW"), 0u);                     // optional class
    EXPECT_EQ(log.Count("OnAfterDeserialize"), 0u);                  // optional method
    EXPECT_EQ(log.Count("Unable to find method FireOnPreCull"), 1u); // required method of an optional class

    // The second call answers the same table without any lookup.
    const size_t reported = log.entries.size();
    // A rebuild would report AnimationCurve and the other missing entries again, so the unchanged
    // entry count shows that none took place.
    EXPECT_EQ(&GetCommonScriptingClasses(), &table);
    EXPECT_EQ(log.entries.size(), reported);
}

TEST_F(CommonClassTables, RefilledInPlaceOnEachRuntimeTableFillAndFreedByTheClearList)
{
    ScriptLog log;
    CommonScriptingClasses* table = &GetCommonScriptingClasses();
    // Drops the reports of the first build, so that the count of 1 below belongs to the refill
    // alone.
    log.entries.clear();
    // The fill list runs when the core table is filled: the common table is filled anew, in place.
    manager->FillCoreScriptingClasses();
    // The same address means that references taken before a refill stay usable after it.
    EXPECT_EQ(&GetCommonScriptingClasses(), table);
    EXPECT_EQ(log.Count("Unable to find type [TorvoEngine.dll]TorvoEngine.AnimationCurve"), 1u);
    EXPECT_EQ(table->monoBehaviour, EngineClass("MonoBehaviour"));

    // From here on the old table pointer is no longer read; the table is fetched again through
    // GetCommonScriptingClasses.
    RunScriptingClassCacheClearCallbacks();
    EXPECT_FALSE(HasCommonScriptingClasses());
    // Built again on the next use, with its callbacks registered once.
    GetCommonScriptingClasses();
    EXPECT_TRUE(HasCommonScriptingClasses());
    log.entries.clear();
    RunScriptingClassCacheFillCallbacks();
    // Had the rebuild registered the fill callback a second time, this run would fill the table
    // twice and report 2.
    EXPECT_EQ(log.Count("Unable to find type [TorvoEngine.dll]TorvoEngine.AnimationCurve"), 1u);
}

TEST_F(ScriptCacheMap, RegisterFindReleaseAndNewObject)
{
    const ScriptingClassPtr recorder = GameClass("Recorder");
    EXPECT_EQ(manager->FindScriptCache(recorder), nullptr);
    MonoScriptCache* cache = GetOrCreateScriptCache(recorder, false, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(manager->FindScriptCache(recorder), cache);
    EXPECT_EQ(GetOrCreateScriptCache(recorder, false, nullptr), cache);
    EXPECT_EQ(cache->GetRefCount(), 1); // the map's

    // A second cache of the class is not entered.
    MonoScriptCache* other = MonoScriptCache::Create(recorder, nullptr);
    // The answer is the cache already entered, so a caller must go on with the returned one. The
    // map takes no hold of the refused cache, which is why the test releases it itself.
    EXPECT_EQ(manager->RegisterScriptCache(other), cache);
    other->Release();

    cache->Retain();
    EXPECT_EQ(cache->GetRefCount(), 2);
    // The count is 2 here, the map's reference and the one just taken. The entry may go only when
    // the map's is the last one left.
    manager->ReleaseScriptCache(recorder); // still held elsewhere: nothing happens
    EXPECT_EQ(manager->FindScriptCache(recorder), cache);
    // Takes the count from 2 to 1, which is enough to drop the entry. The cache pointer is dead
    // after this line, so only the map is asked from then on.
    cache->Release(); // only the map holds it now: the entry goes, the cache is freed
    EXPECT_EQ(manager->FindScriptCache(recorder), nullptr);
    EXPECT_EQ(manager->GetScriptCacheCount(), 0u);

    EXPECT_EQ(manager->NewObject(nullptr), nullptr);
    ScriptingObjectPtr object = manager->NewObject(recorder);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Scripting::ObjectGetClass(object), recorder);
}

// A plain TEST, so no fixture puts a manager in the context slot; the fixture's TearDown empties
// the slot after each of its own tests.
TEST(ScriptingManagerAbsent, LookupsAndCachesWorkWithoutAManager)
{
    ASSERT_EQ(GetScriptingManagerPtr(), nullptr);
    // Without a manager every registered image is searched.
    const ScriptingClassPtr recorder = Scripting::ClassFromName("", "Game", "Recorder");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(Scripting::GetScriptClassForClassIDOrBase(kClassTransform), nullptr);
    // The caller's reference is the only one: retained once, released once, freed.
    MonoScriptCache* cache = GetOrCreateScriptCache(recorder, false, nullptr);
    ASSERT_NE(cache, nullptr);
    // With a manager the count starts at 1 for the map's reference. Here no map holds the cache,
    // so it starts at 0 and the caller has to retain it before releasing it.
    EXPECT_EQ(cache->GetRefCount(), 0);
    cache->Retain();
    EXPECT_EQ(cache->GetRefCount(), 1);
    EXPECT_EQ(cache->GetScriptKind(), kScriptKindComponent);
    cache->Release();
}

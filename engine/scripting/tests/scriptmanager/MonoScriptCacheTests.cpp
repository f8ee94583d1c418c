// Script caches: kinds, the message table and its checks with their exact reports.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/MessageRegistry.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestSupport.h"

using namespace smtest;

namespace
{
using ScriptCacheBuild = ScriptManagerTest;

// Index of a registered message in a cache's method table. The fixed entries come first, so the
// registry's ID is shifted by kScriptMessageFixedCount. The result is used as an index without a
// check, so the name has to be a registered one.
int32_t MessageEntry(const char* name)
{
    return kScriptMessageFixedCount + GetMessageRegistry()->FindMessageID(name);
}

// Global because the RPC callback receives no user argument through which a test could pass its
// own list. It outlives a test, so a test that uses it clears it first.
std::vector<std::string> g_RPCNames;
void RecordRPC(const char* name, uint8_t)
{
    g_RPCNames.push_back(name);
}
} // namespace

// One class per bad signature: the entry stays empty and exactly one report with its text and line.
TEST_F(ScriptCacheBuild, BadSignaturesAreDroppedWithTheirExactReports)
{
    // One script class, the table entry its bad method must leave empty, and the report expected
    // for it.
    struct Case
    {
        const char* className;
        int32_t entry; // fixed entry, or -1 with `message` naming a registered message
        const char* message;
        const char* text;
        // Line number carried inside the report, compared as plain data. Cases that fail the same
        // check share it: 87 for both wrong parameter counts of fixed messages, 242 for both wrong
        // parameter types of registered ones.
        int32_t line;
    };
    // Texts are compared whole, so spacing counts: RenderImageWrongType expects "Script error("
    // without the space that RenderImageOne has, and CollisionWrongType expects nothing between
    // "of type: " and the line break.
    const Case cases[] = {
        {"BadUpdateParameter", kScriptMessageUpdate, nullptr,
         "Script error (BadUpdateParameter): Update() can not take parameters.", 465},
        {"CoroutineUpdate", kScriptMessageUpdate, nullptr,
         "Script error (CoroutineUpdate): Update() can not be a coroutine.", 475},
        {"RenderImageOne", kScriptMessageRenderImageFilter, nullptr,
         "Script error (RenderImageOne): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe "
         "function "
         "will be ignored.",
         87},
        {"RenderImageWrongType", kScriptMessageRenderImageFilter, nullptr,
         "Script error(RenderImageWrongType): OnRenderImage.\nThe function parameters have to be of type: "
         "RenderTexture and RenderTexture.\nThe function will be ignored.",
         116},
        {"NetworkViewThree", kScriptMessageSerializeNetView, nullptr,
         "Script error (NetworkViewThree): OnSerializeNetworkView.\nThe function must have exactly 2 "
         "parameters.\nThe "
         "function will be ignored.",
         87},
        {"CollisionTwoParameters", -1, "OnCollisionEnter",
         "Script error: OnCollisionEnter\nThe message must have 0 or 1 parameters.\nThe message will be "
         "ignored.",
         177},
        {"VisibleWithParameter", -1, "OnBecameVisible",
         "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be "
         "ignored.",
         190},
        {"ParticleWrongType", -1, "OnParticleCollision",
         "Script error: OnParticleCollision\nThis message parameter has to be of type: GameObject\nThe "
         "message will be "
         "ignored.",
         242},
        {"CollisionWrongType", -1, "OnCollisionEnter",
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be "
         "ignored.",
         242},
    };
    for (const Case& c : cases)
    {
        // The cases share one loop body, so a failure has to say which class it came from.
        SCOPED_TRACE(c.className);
        MonoScript* script = CreateObjectOfClass<MonoScript>();
        script->Init("", c.className, "Game", "GameScripts.dll", false);
        // Set up before AfterLoad, the call whose reports are counted below, and fresh for each
        // case so that the count starts from zero.
        ScriptLog log;
        // This goes through the asset's load path rather than MonoScriptCache::Create: the names
        // given to Init lead to the class, and the kind and cache are read from the script
        // afterwards.
        script->AfterLoad(kDefaultAwakeFromLoad);
        // A rejected method costs its own entry and not the whole script, which keeps its
        // component kind. It is an ASSERT because the cache is used next.
        ASSERT_EQ(script->GetScriptKind(), kScriptKindComponent);
        // Registered IDs come from the registry at run time, so the table can't hold them as
        // constants. CollisionTwoParameters, for example, has -1 and is resolved here from
        // "OnCollisionEnter".
        const int32_t entry = c.entry >= 0 ? c.entry : MessageEntry(c.message);
        EXPECT_FALSE(script->GetScriptCache()->GetMethod(entry).IsValid());
        // Stops the test before entries[0] is read from an empty list.
        ASSERT_EQ(log.entries.size(), 1u);
        const ScriptLog::Entry& e = log.entries[0];
        EXPECT_EQ(e.message, c.text);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.file, "Runtime/Mono/MonoScriptCache");
        EXPECT_EQ(e.mode, 0x804u);
        // The report must point at the script asset being loaded and not merely name the class in
        // its text.
        EXPECT_EQ(e.instanceID, script->GetInstanceID());
        Object::DeleteInstance(script);
    }
}

// Counterpart of the bad signatures: checks which entries a class fills, which stay empty, and
// that accepting a method makes no report.
TEST_F(ScriptCacheBuild, AcceptedSignaturesFillTheirEntries)
{
    struct Case
    {
        const char* className;
        std::vector<int32_t> filled;
        // Entries in neither list go unchecked, so a case names just those that matter to it.
        std::vector<int32_t> empty;
    };
    // The entries are not one per method: a plain Start fills both the start and the coroutine
    // entry, an iterator Start just the latter. NetworkViewOne shows that one parameter is
    // accepted where three are refused. StaticUpdate registers an Update, yet its entry stays
    // empty without a report.
    const Case cases[] = {
        {"Recorder",
         {kScriptMessageUpdate, kScriptMessageAwake, kScriptMessageOnEnable},
         {kScriptMessageLateUpdate, kScriptMessageStart, kScriptMessageCoroutineStart}},
        // An iterator Start: only the coroutine entry, silently.
        {"CoroutineUpdate", {kScriptMessageCoroutineStart}, {kScriptMessageStart, kScriptMessageUpdate}},
        {"PlainStart", {kScriptMessageStart, kScriptMessageCoroutineStart}, {}},
        {"RenderImageGood", {kScriptMessageRenderImageFilter}, {}},
        {"NetworkViewOne", {kScriptMessageSerializeNetView}, {}},
        {"AudioFilter", {kScriptMessageAudioFilterRead}, {}},
        {"CollisionAsObject", {MessageEntry("OnCollisionEnter"), MessageEntry("OnCollisionExit")}, {}},
        {"ParticleCollisions",
         {MessageEntry("OnParticleCollision"), MessageEntry("OnApplicationPause"),
          MessageEntry("OnJointBreak")},
         {}},
        {"StaticUpdate", {}, {kScriptMessageUpdate}},
        {"UsableScript", {}, {kScriptMessageUpdate}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ScriptLog log;
        // Built straight from the class with null as the second argument, so no MonoScript asset
        // takes part.
        MonoScriptCache* cache = MonoScriptCache::Create(GameClass(c.className), nullptr);
        EXPECT_EQ(cache->GetScriptKind(), kScriptKindComponent);
        // The table has a slot for each fixed and each registered message, whatever the class
        // implements, so the size is the same for all these cases.
        EXPECT_EQ(cache->GetMethodCount(),
                  kScriptMessageFixedCount + GetMessageRegistry()->GetMessageCount());
        for (int32_t entry : c.filled)
            EXPECT_TRUE(cache->GetMethod(entry).IsValid()) << entry;
        for (int32_t entry : c.empty)
            EXPECT_FALSE(cache->GetMethod(entry).IsValid()) << entry;
        // CoroutineUpdate has two iterator methods. Update may not be one and gives the single
        // report; Start may, and is silent.
        const size_t expectedReports = std::string(c.className) == "CoroutineUpdate" ? 1u : 0u; // its Update
        EXPECT_EQ(log.entries.size(), expectedReports);
        // Gives back the reference that Create handed out; each cache made by Create in these
        // tests is paired with one Release.
        cache->Release();
    }
}

// DerivedScript declares Update, while its parent BaseScript declares Update and Awake. Asking
// each found method for its declaring class shows where the search stopped.
TEST_F(ScriptCacheBuild, MostDerivedDeclarationWinsAndBaseMethodsAreFound)
{
    MonoScriptCache* cache = MonoScriptCache::Create(GameClass("DerivedScript"), nullptr);
    // Either class's Update would make the entry valid, so validity alone proves nothing here; the
    // class comparison that follows does.
    ASSERT_TRUE(cache->GetMethod(kScriptMessageUpdate).IsValid());
    EXPECT_EQ(Scripting::MethodGetClass(cache->GetMethod(kScriptMessageUpdate).method),
              GameClass("DerivedScript"));
    // DerivedScript has no Awake of its own, so a valid entry means the search went on to the
    // parent.
    ASSERT_TRUE(cache->GetMethod(kScriptMessageAwake).IsValid());
    EXPECT_EQ(Scripting::MethodGetClass(cache->GetMethod(kScriptMessageAwake).method),
              GameClass("BaseScript"));
    cache->Release();
}

// A deprecated message differs from a bad signature: it is reported, but its entry is filled and
// the method stays usable.
TEST_F(ScriptCacheBuild, DeprecatedLevelMessageWarnsAndIsKept)
{
    ScriptLog log;
    MonoScriptCache* cache = MonoScriptCache::Create(GameClass("LevelLoaded"), nullptr);
    EXPECT_TRUE(cache->GetMethod(MessageEntry("OnLevelWasLoaded")).IsValid());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "OnLevelWasLoaded was found on LevelLoaded\nThis message has been "
                                      "deprecated and will be removed in a "
                                      "later version of Torvo.\nAdd a delegate to SceneManager.sceneLoaded "
                                      "instead to get notifications after "
                                      "scene loading has completed");
    // Compared as a whole value and not as a bit test, so any further mode bit would fail.
    EXPECT_EQ(log.entries[0].mode, static_cast<uint32_t>(kLogModeWarning));
    // Unlike the signature reports, this warning carries no source file.
    EXPECT_EQ(log.entries[0].file, "");
    cache->Release();
}

// Checks how a class maps to a script kind, then the text for each failing kind and the limits of
// the valid range.
TEST_F(ScriptCacheBuild, KindsAndTheirMessages)
{
    // The classes are looked up while this array is built, so they must be registered before the
    // test body starts. A nested class is named with a slash, as in "Outer/Inner". The interface
    // IUsable is expected to give the same kind as AbstractScript, and a null class counts as
    // missing.
    const struct
    {
        ScriptingClassPtr klass;
        int32_t kind;
    } cases[] = {
        {GameClass("Recorder"), kScriptKindComponent},
        {GameClass("UsableScript"), kScriptKindComponent},
        {Scripting::ClassFromNameNested("", "Game", "Outer/Inner"), kScriptKindComponent},
        {GameClass("ScriptableThing"), kScriptKindScriptableObject},
        {GameClass("AbstractScript"), kScriptKindAbstract},
        {GameClass("IUsable"), kScriptKindAbstract},
        {GameClass("NotAScript"), kScriptKindNotDerived},
        {Class("System", "String"), kScriptKindNotDerived},
        {nullptr, kScriptKindMissing},
    };
    for (const auto& c : cases)
    {
        MonoScriptCache* cache = MonoScriptCache::Create(c.klass, nullptr);
        // The last case has no class, so its name can't be asked for in the failure text.
        EXPECT_EQ(cache->GetScriptKind(), c.kind) << (c.klass ? Scripting::ClassGetName(c.klass) : "null");
        // Negative kinds mark classes that can't be used as scripts; their caches have no method
        // table at all, not one with empty entries.
        if (c.kind < 0)
        {
            EXPECT_EQ(cache->GetMethodCount(), 0);
        }
        cache->Release();
    }

    // Plain numbers instead of the enumerators pin the values themselves, so renumbering the kinds
    // fails here. This text leaves out the class name passed in.
    EXPECT_EQ(GetScriptKindMessage(-7, "X"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(GetScriptKindMessage(-6, "X"),
              "The class named 'X' is generic. Generic MonoBehaviours are not supported!");
    EXPECT_EQ(GetScriptKindMessage(-5, "X"),
              "The class named 'X' is an interface. The script can't be an interface!");
    EXPECT_EQ(GetScriptKindMessage(-4, "AbstractScript"),
              "The class named 'AbstractScript' is abstract. The script class can't be abstract!");
    // An empty class name is replaced by "Unknown" in the text.
    EXPECT_EQ(GetScriptKindMessage(-3, ""), "The class named 'Unknown' does not exist!");
    EXPECT_EQ(GetScriptKindMessage(-2, "X"),
              "The class named 'X' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptKindMessage(-1, "X"), "The class named 'X' is not yet initialized!");
    // 0 is a valid kind and -8 lies below the lowest failing one; both give an empty text, so the
    // messages cover exactly -7 to -1.
    EXPECT_EQ(GetScriptKindMessage(0, "X"), "");
    EXPECT_EQ(GetScriptKindMessage(-8, "X"), "");
    // 2 is the highest valid kind, with 3 and -1 just outside the range.
    EXPECT_TRUE(IsValidScriptKind(2));
    EXPECT_FALSE(IsValidScriptKind(3));
    EXPECT_FALSE(IsValidScriptKind(-1));
}

// StateScript derives from StateMachineBehaviour and carries the shared attribute, Recorder has
// neither, so both flags are seen on and off.
TEST_F(ScriptCacheBuild, AnimatorFlagsAndRPCMethods)
{
    MonoScriptCache* state = MonoScriptCache::Create(GameClass("StateScript"), nullptr);
    EXPECT_EQ(state->GetScriptKind(), kScriptKindScriptableObject);
    EXPECT_TRUE(state->IsStateMachineBehaviour());
    EXPECT_TRUE(state->IsSharedBetweenAnimators());
    state->Release();
    MonoScriptCache* plain = MonoScriptCache::Create(GameClass("Recorder"), nullptr);
    EXPECT_FALSE(plain->IsStateMachineBehaviour());
    EXPECT_FALSE(plain->IsSharedBetweenAnimators());
    plain->Release();

    g_RPCNames.clear();
    // Set before Create, because the RPC methods are reported while the cache is being built, and
    // cleared right after so that later caches don't add to the list.
    SetRPCMethodCallback(&RecordRPC);
    MonoScriptCache* networked = MonoScriptCache::Create(GameClass("NetworkedScript"), nullptr);
    SetRPCMethodCallback(nullptr);
    // NetworkedScript also has Quiet, registered without the RPC attribute, so its absence shows
    // that the attribute decides.
    EXPECT_EQ(g_RPCNames, std::vector<std::string>{"Fire"});
    networked->Release();
}

// Gives one fixed entry a validator and a method name, and shows that what the validator leaves in
// the pair is what the table stores.
TEST_F(ScriptCacheBuild, RegisteredFixedMessagesUseTheirValidator)
{
    // Static, so the lambda can count without a capture and stays convertible to a plain function
    // pointer.
    static int s_Calls = 0;
    auto validator = [](ScriptingMethodPair& method, ScriptingClassPtr, Object*, ScriptingManager&)
    {
        ++s_Calls;
        // Empties the pair it was given. Recorder does have an Update, so an invalid entry
        // afterwards is the validator's doing and not a failed search.
        method = ScriptingMethodPair{};
    };
    RegisterScriptMessage(kScriptMessageAnimatorStateEnter, validator, "Update");
    MonoScriptCache* cache = MonoScriptCache::Create(GameClass("Recorder"), nullptr);
    // The registration is shared by caches built later, so it is undone before any check can fail.
    RegisterScriptMessage(kScriptMessageAnimatorStateEnter, nullptr, nullptr);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_FALSE(cache->GetMethod(kScriptMessageAnimatorStateEnter).IsValid());
    // The same method also fills the normal update entry, which the validator of the other entry
    // must not touch.
    EXPECT_TRUE(cache->GetMethod(kScriptMessageUpdate).IsValid());
    cache->Release();
    EXPECT_STREQ(GetScriptMessageName(kScriptMessageCoroutineStart), "Start");
    // Clearing the registration also cleared the name. The pointer itself is compared, as there is
    // no string to compare.
    EXPECT_EQ(GetScriptMessageName(kScriptMessageAnimatorStateEnter), nullptr);
}

// The first published set wins, later ones are turned away, and the cache frees just the one it
// kept.
TEST_F(ScriptCacheBuild, FieldTransferPlanSetIsPublishedOnceAndFreedWithTheCache)
{
    static std::vector<FieldTransferPlanSet*> s_Freed;
    // Records the pointer instead of freeing it, which is what allows made-up addresses below.
    SetFieldTransferPlanSetDeleter([](FieldTransferPlanSet* set) { s_Freed.push_back(set); });
    MonoScriptCache* cache = MonoScriptCache::Create(GameClass("Recorder"), nullptr);
    // Arbitrary distinct addresses; the test compares them and doesn't read through them.
    auto* first = reinterpret_cast<FieldTransferPlanSet*>(0x1000);
    auto* second = reinterpret_cast<FieldTransferPlanSet*>(0x2000);
    EXPECT_EQ(cache->PublishFieldTransferPlanSet(first), first);
    // The caller gets the set already in place. The second set is not taken over by the cache, as
    // its absence from s_Freed confirms.
    EXPECT_EQ(cache->PublishFieldTransferPlanSet(second), first);
    EXPECT_EQ(cache->GetFieldTransferPlanSet(), first);
    // Must come before the deleter is reset, because this release is what calls it.
    cache->Release();
    SetFieldTransferPlanSetDeleter(nullptr);
    EXPECT_EQ(s_Freed, std::vector<FieldTransferPlanSet*>{first});
}

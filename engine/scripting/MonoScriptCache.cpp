/*
 * Builds, shares and frees the per-class tables that tell the engine which script methods answer
 * its messages. A request first asks the ScriptingManager's map for the class; on a miss, the
 * class is classified, its methods are gathered by name and checked against the fixed and then the
 * registered messages, and the accepted ones are stored by entry index. A method that fails a
 * check leaves its entry empty. Lifetime is counted, with the manager's map holding one reference
 * of its own. The fixed message table and the installed callbacks are file-wide state read when a
 * cache is built or destroyed, so changing them does not rework existing tables.
 */
#include "engine/scripting/MonoScriptCache.h"

#include <map>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"

namespace
{
const char* const kEngineAssembly = "TorvoEngine.dll";
const char* const kScriptCacheFile = "Runtime/Mono/MonoScriptCache";
// Script errors of the cache's checks: error type, reported as script errors.
constexpr uint32_t kScriptCacheErrorMode = kLogModeScriptCompileError | kLogModeLog;

// Read when a cache is destroyed, not when its plan set is published, so a deleter installed late
// also serves caches built before it.
FieldTransferPlanSetDeleter g_PlanSetDeleter = nullptr;
// Read while a cache is built: classes cached before the callback is installed are not reported to
// it. While it is null, Build skips the RPC scan.
RPCMethodCallback g_RPCCallback = nullptr;

// Looks the class up anew at each call. Callers have to cope with null: Build then treats the
// base-class or attribute test as failed, and ValidateMessageParameters accepts nothing but the
// core systemObject class in that position.
ScriptingClassPtr EngineClass(const char* name)
{
    return Scripting::ClassFromNameNested(kEngineAssembly, "TorvoEngine", name);
}

// Log entries refer to objects by instance ID; 0 stands for none, so a cache can be built without
// a script object.
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Takes the manager as a pointer because Build can run without one; the entry then carries 0 as
// the manager's ID. The line argument goes out with kScriptCacheFile as the entry's source
// position.
void ReportScriptError(const std::string& message, int32_t line, Object* scriptObject,
                       const ScriptingManager* manager)
{
    ReportLogEntry(message.c_str(), 0, kScriptCacheFile, line, kScriptCacheErrorMode,
                   InstanceIDOf(scriptObject), manager != nullptr ? manager->GetInstanceID() : 0);
}
// Form for the validators, which get a reference because Build runs them only when a manager
// exists.
void ReportScriptError(const std::string& message, int32_t line, Object* scriptObject,
                       ScriptingManager& manager)
{
    ReportScriptError(message, line, scriptObject, &manager);
}

// The index must be below the method's parameter count; callers compare the count before they come
// here.
ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return Scripting::ClassFromType(Scripting::MethodGetParameterType(method, index));
}

// Keeps a null class printable: a null char pointer would be undefined behaviour in the string
// appends and "%s" formats that use the result.
const char* ClassNameOrEmpty(ScriptingClassPtr klass)
{
    return klass != nullptr ? Scripting::ClassGetName(klass) : "";
}

// Validators of the fixed entries that take parameters.
void ValidateRenderImage(ScriptingMethodPair& method, ScriptingClassPtr klass, Object* scriptObject,
                         ScriptingManager& manager)
{
    // Both parameters have the same class, so one lookup serves both positions.
    ScriptingClassPtr renderTexture = EngineClass("RenderTexture");
    ValidateMessageParameters(method, klass, renderTexture, renderTexture, scriptObject, manager);
}

void ValidateSerializeNetworkView(ScriptingMethodPair& method, ScriptingClassPtr klass, Object* scriptObject,
                                  ScriptingManager& manager)
{
    ScriptingClassPtr bitStream = EngineClass("BitStream");
    // Two signatures are allowed: (BitStream) and (BitStream, NetworkMessageInfo). Any count other
    // than 1 goes to the two-parameter check, so a method without parameters is reported as
    // needing exactly 2. Reading the count first requires a valid method, which Build ensures by
    // passing only methods it has found.
    if (Scripting::MethodGetParameterCount(method.method) == 1)
        ValidateMessageParameters(method, klass, bitStream, scriptObject, manager);
    else
        ValidateMessageParameters(method, klass, bitStream, EngineClass("NetworkMessageInfo"), scriptObject,
                                  manager);
}

void ValidateNetworkInstantiate(ScriptingMethodPair& method, ScriptingClassPtr klass, Object* scriptObject,
                                ScriptingManager& manager)
{
    ValidateMessageParameters(method, klass, EngineClass("NetworkMessageInfo"), scriptObject, manager);
}

void ValidateAudioFilterRead(ScriptingMethodPair& method, ScriptingClassPtr klass, Object* scriptObject,
                             ScriptingManager& manager)
{
    // These two are not TorvoEngine classes, so EngineClass could not find them; they come from
    // the manager's core class table.
    const CoreScriptingClasses& core = manager.GetCoreClasses();
    ValidateMessageParameters(method, klass, core.singleArray, core.int32, scriptObject, manager);
}

// One row of the fixed table. The name is matched exactly against the script's method names, and a
// null name leaves the entry unused. A null validator selects Build's default rule: no parameters,
// and an iterator return only for the two coroutine entries.
struct FixedMessage
{
    const char* name;
    ScriptMessageValidator validator;
};

// The position of a row is its ScriptMessageEntry value, so rows must not be moved or inserted
// without changing the enum. "Start" and "Main" appear twice on purpose, at 5 and 6 for the plain
// form and at 11 and 12 for the form that may be a coroutine. The table is not const because
// RegisterScriptMessage rewrites rows.
FixedMessage g_FixedMessages[kScriptMessageFixedCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &ValidateRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &ValidateSerializeNetworkView},
    {"OnNetworkInstantiate", &ValidateNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &ValidateAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    // Entries 22 to 28 wait for the animator controllers, which register their state messages here.
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

// The instance methods of the class and its bases up to and including TorvoEngine.Object, most
// derived declaration of each name.
void CollectMethodsByName(ScriptingClassPtr klass, std::map<std::string, ScriptingMethodPair>& byName)
{
    // If this class cannot be found, the walk below has no early stop and runs to the root of the
    // hierarchy.
    const ScriptingClassPtr objectClass = EngineClass("Object");
    std::vector<ScriptingMethodPair> methods;
    for (ScriptingClassPtr walk = klass; walk != nullptr; walk = Scripting::ClassGetParent(walk))
    {
        // The methods are gathered before the stop test, so those of TorvoEngine.Object itself are
        // included.
        Scripting::ClassGetMethods(walk, methods);
        if (walk == objectClass)
            break;
    }
    // The list runs from the most derived class to the base. Going through it backwards writes
    // base methods first and lets derived ones overwrite them: with Update in both Base and
    // Derived, Derived's is written last and stays. Overloads share one slot too, so a name yields
    // a single candidate whatever its parameters.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it)
        if (Scripting::MethodIsInstance(it->method))
            byName[Scripting::MethodGetName(it->method)] = *it;
}
} // namespace

// Builds caches; a friend of the cache so that construction stays private.
struct MonoScriptCacheBuilder
{
    // Raw aligned memory plus placement new, so that the cache is accounted to kMemScriptManager.
    // Delete must mirror this with an explicit destructor call and TORVO_FREE under the same
    // label; a plain delete would not match.
    static MonoScriptCache* New()
    {
        return new (TORVO_MALLOC_ALIGNED(kMemScriptManager, sizeof(MonoScriptCache),
                                         alignof(MonoScriptCache))) MonoScriptCache();
    }
    static void Delete(MonoScriptCache* cache)
    {
        cache->~MonoScriptCache();
        TORVO_FREE(kMemScriptManager, cache);
    }
    // A plain store that overwrites the count, usable only while no other holder knows the cache.
    static void SetCount(MonoScriptCache& cache, int32_t count) { cache.m_RefCount.store(count); }
    static void Build(MonoScriptCache& cache, ScriptingClassPtr klass, Object* scriptObject);
};

// Sets the kind first and returns early for classes that cannot be used, which leaves the method
// table empty. For the others it sizes the table, fills the fixed entries, then the registered
// messages, then reports RPC methods and sets the two class flags. Errors are logged against
// scriptObject during the build, so a later request that finds the cache in the manager's map does
// not repeat them.
void MonoScriptCacheBuilder::Build(MonoScriptCache& cache, ScriptingClassPtr klass, Object* scriptObject)
{
    if (klass == nullptr)
    {
        cache.m_ScriptKind = kScriptKindMissing;
        return;
    }
    // Interfaces share the abstract kind here. As this test comes before the generic one, a class
    // that is both abstract and generic gets kind -4, not -6.
    if (Scripting::ClassIsAbstract(klass) || Scripting::ClassIsInterface(klass))
    {
        cache.m_ScriptKind = kScriptKindAbstract;
        return;
    }
    if (Scripting::ClassIsGenericDefinition(klass) || Scripting::ClassIsGenericInstance(klass))
    {
        cache.m_ScriptKind = kScriptKindGeneric;
        return;
    }
    const ScriptingClassPtr monoBehaviour = EngineClass("MonoBehaviour");
    const ScriptingClassPtr scriptableObject = EngineClass("ScriptableObject");
    // The null tests matter because EngineClass may find nothing; the class then falls through to
    // the next test and may end as kScriptKindNotDerived.
    if (monoBehaviour != nullptr && Scripting::ClassIsSubclassOf(klass, monoBehaviour))
        cache.m_ScriptKind = kScriptKindComponent;
    else if (scriptableObject != nullptr && Scripting::ClassIsSubclassOf(klass, scriptableObject))
        cache.m_ScriptKind = kScriptKindScriptableObject;
    else
    {
        cache.m_ScriptKind = kScriptKindNotDerived;
        return;
    }

    ScriptingManager* managerPtr = GetScriptingManagerPtr();
    MessageRegistry* registry = GetMessageRegistry();
    const int32_t messageCount = registry != nullptr ? registry->GetMessageCount() : 0;
    // The size is fixed from the registry's count at this moment. With 10 registered messages the
    // table has 39 entries, and message 4 sits at 29 + 4 = 33. A message registered afterwards has
    // no slot in this cache, and GetMethod answers empty for its index.
    cache.m_Methods.resize_initialized(kScriptMessageFixedCount + messageCount, ScriptingMethodPair{});

    std::map<std::string, ScriptingMethodPair> byName;
    CollectMethodsByName(klass, byName);
    const char* className = Scripting::ClassGetName(klass);
    // The coroutine checks below need this class even when no manager exists, hence the lookup by
    // name as a fallback.
    const ScriptingClassPtr iEnumerator = managerPtr != nullptr
                                              ? managerPtr->GetCoreClasses().iEnumerator
                                              : Scripting::ClassFromName("System.Collections", "IEnumerator");

    // Fixed entries.
    for (int32_t entry = 0; entry < kScriptMessageFixedCount; ++entry)
    {
        const FixedMessage& fixed = g_FixedMessages[entry];
        if (fixed.name == nullptr)
            continue;
        auto found = byName.find(fixed.name);
        if (found == byName.end())
            continue;
        // Works on a copy: the checks clear it to reject the method, while the map keeps the
        // original for other entries of the same name, such as the second "Start".
        ScriptingMethodPair method = found->second;
        // An entry with a validator is judged by it alone; the parameter and coroutine tests in
        // the branches below do not run for it.
        if (fixed.validator != nullptr)
        {
            // Without the manager's class tables the parameters cannot be checked: left out.
            if (managerPtr != nullptr)
                fixed.validator(method, klass, scriptObject, *managerPtr);
            else
                method = ScriptingMethodPair{};
        }
        else if (Scripting::MethodGetParameterCount(method.method) > 0)
        {
            ReportScriptError(std::string("Script error (") + className + "): " + fixed.name +
                                  "() can not take parameters.",
                              465, scriptObject, managerPtr);
            method = ScriptingMethodPair{};
        }
        else if (iEnumerator != nullptr &&
                 Scripting::ClassFromType(Scripting::MethodGetReturnType(method.method)) == iEnumerator)
        {
            // The iterator form is dropped from the plain entries without a report because it is
            // kept under the coroutine entries. An iterator Start() thus leaves entry 5 empty and
            // fills 11, while a plain Start() passes both times and fills 5 and 11. The return
            // type must be IEnumerator itself to count as a coroutine here.
            if (entry == kScriptMessageStart || entry == kScriptMessageMain)
                method = ScriptingMethodPair{};
            else if (entry != kScriptMessageCoroutineStart && entry != kScriptMessageCoroutineMain)
            {
                ReportScriptError(std::string("Script error (") + className + "): " + fixed.name +
                                      "() can not be a coroutine.",
                                  475, scriptObject, managerPtr);
                method = ScriptingMethodPair{};
            }
        }
        cache.m_Methods[entry] = method;
    }

    // Registered messages meant for scripts.
    for (int32_t j = 0; j < messageCount; ++j)
    {
        const EngineMessage* message = registry->GetMessage(j);
        // A skipped message keeps its empty slot, so table positions stay aligned with registry
        // indices.
        if (message == nullptr || !message->HasOption(kSendToScripts) || message->name == nullptr)
            continue;
        auto found = byName.find(message->name);
        if (found == byName.end())
            continue;
        ScriptingMethodPair method = found->second;
        const std::string name = message->name;
        // The warning comes before the signature checks, so it appears even if the method is then
        // refused. It does not drop the method.
        if (name == "OnLevelWasLoaded")
            ReportLogEntry(
                Format("%s was found on %s\n%s", name.c_str(), className,
                       "This message has been deprecated and will be removed in a later version of "
                       "Torvo.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications "
                       "after scene loading has completed"),
                0, kLogModeWarning, InstanceIDOf(scriptObject));
        const int parameterCount = Scripting::MethodGetParameterCount(method.method);
        // The code has two ranges: values above 0 and below kPseudoClassIDInt32 are engine class
        // IDs, while values from kPseudoClassIDInt32 up stand for other parameter types.
        // kMessageParamNone and kMessageParamScriptObject are tested by name.
        const int32_t kind = message->parameterCode;
        // A method without parameters passes all branches and is accepted, even when the message
        // carries a value. Two or more are refused whatever the message declares.
        if (parameterCount >= 2)
        {
            ReportScriptError("Script error: " + name + "\n" + "The message must have 0 or 1 parameters.\n" +
                                  "The message will be ignored.",
                              177, scriptObject, managerPtr);
            method = ScriptingMethodPair{};
        }
        else if (parameterCount == 1 && kind == kMessageParamNone)
        {
            ReportScriptError("Script error: " + name + "\n" + "The message may not have any parameters.\n" +
                                  "The message will be ignored.",
                              190, scriptObject, managerPtr);
            method = ScriptingMethodPair{};
        }
        else if (parameterCount == 1)
        {
            // The tests below are alternatives, tried in turn until one accepts. Without a manager
            // the class tables are not available, so a one-parameter method is then accepted only
            // for kMessageParamScriptObject.
            const ScriptingClassPtr parameter = ParameterClass(method.method, 0);
            bool accepted = false;
            // First choice: the message names its managed parameter class, which must match
            // exactly. A name that the engine image does not resolve is not an error yet; the
            // later tests still run.
            if (message->scriptParameterType != nullptr && managerPtr != nullptr)
            {
                ScriptingClassPtr named = Scripting::ClassFromNameInImage(
                    managerPtr->GetCoreClasses().engineImage, "TorvoEngine", message->scriptParameterType);
                accepted = named != nullptr && named == parameter;
            }
            // A parameter of the core systemObject class can take any value. The null test keeps
            // an unresolved parameter class from matching a null table entry.
            if (!accepted && managerPtr != nullptr && parameter != nullptr &&
                parameter == managerPtr->GetCoreClasses().systemObject)
                accepted = true;
            // For engine classes the handler may declare a base class of what is sent, since the
            // sent object still fits. This is the opposite direction from
            // ValidateMessageParameters, which accepts classes derived from the expected one.
            if (!accepted && managerPtr != nullptr && kind > 0 && kind < kPseudoClassIDInt32)
            {
                const int32_t parameterClassID = managerPtr->ClassIDForScriptingClass(parameter);
                accepted = parameterClassID >= 0 && parameterClassID < kPseudoClassIDInt32 &&
                           Object::IsDerivedFrom(kind, parameterClassID);
            }
            // Pseudo IDs have no inheritance, so the parameter's ID must be equal.
            if (!accepted && managerPtr != nullptr && kind >= kPseudoClassIDInt32)
                accepted = kind == managerPtr->ClassIDForScriptingClass(parameter);
            // For this code any single parameter type passes, with no comparison of classes.
            if (!accepted && kind == kMessageParamScriptObject)
                accepted = true;
            if (!accepted)
            {
                std::string expected;
                // The engine class name is preferred for the report; otherwise the managed name is
                // used. With neither, the type in the message stays blank.
                if (kind > 0 && kind < kPseudoClassIDInt32)
                    expected = Object::ClassIdToName(kind);
                else if (message->scriptParameterType != nullptr)
                    expected = message->scriptParameterType;
                ReportScriptError("Script error: " + name + "\n" +
                                      "This message parameter has to be of type: " + expected + "\n" +
                                      "The message will be ignored.",
                                  242, scriptObject, managerPtr);
                method = ScriptingMethodPair{};
            }
        }
        // Stores the method, or an empty pair if a check above cleared it.
        cache.m_Methods[kScriptMessageFixedCount + j] = method;
    }

    // Methods that legacy networking calls remotely.
    if (g_RPCCallback != nullptr)
    {
        // A missing RPC attribute class skips the scan, as there is nothing to test methods
        // against.
        if (ScriptingClassPtr rpc = EngineClass("RPC"))
        {
            const ScriptingClassPtr objectClass = EngineClass("Object");
            std::vector<ScriptingMethodPair> methods;
            for (ScriptingClassPtr walk = klass; walk != nullptr; walk = Scripting::ClassGetParent(walk))
            {
                Scripting::ClassGetMethods(walk, methods);
                if (walk == objectClass)
                    break;
            }
            // Goes through the full list rather than the by-name map, so overloads and redeclared
            // base methods are reported too, and the callback can receive the same name more than
            // once.
            for (const ScriptingMethodPair& method : methods)
                if (Scripting::MethodIsInstance(method.method) &&
                    Scripting::MethodHasAttribute(method.method, rpc))
                    g_RPCCallback(Scripting::MethodGetName(method.method), method.flags);
        }
    }

    const ScriptingClassPtr stateMachine = EngineClass("StateMachineBehaviour");
    cache.m_IsStateMachineBehaviour =
        stateMachine != nullptr && Scripting::ClassIsSubclassOf(klass, stateMachine);
    const ScriptingClassPtr shared = EngineClass("SharedBetweenAnimatorsAttribute");
    cache.m_IsSharedBetweenAnimators = shared != nullptr && Scripting::ClassHasAttribute(klass, shared);
}

// Build needs only the class, but the class key must also be set before the cache is handed out:
// Retain and Release use it to find the cache in the manager's map.
MonoScriptCache* MonoScriptCache::Create(ScriptingClassPtr klass, Object* scriptObjectForMessages)
{
    MonoScriptCache* cache = MonoScriptCacheBuilder::New();
    cache->m_Class = klass;
    cache->m_ClassKey = klass;
    MonoScriptCacheBuilder::Build(*cache, klass, scriptObjectForMessages);
    // A cache whose kind is negative keeps an empty table.
    if (cache->m_ScriptKind < 0)
        cache->m_Methods.clear();
    // The loop below uses one index for both the method table and the prepared calls, which works
    // only while these three messages are entries 0 to 2.
    static_assert(kScriptMessageUpdate == 0 && kScriptMessageLateUpdate == 1 &&
                  kScriptMessageFixedUpdate == 2);
    // Runs after Build, so methods that were refused are already empty and get no prepared call.
    // The size test covers the empty table of an unusable class.
    for (uint32_t entry = 0; entry < kPreparedUpdateCount; ++entry)
        if (entry < cache->m_Methods.size() && cache->m_Methods[entry])
            cache->m_PreparedUpdates[entry].Prepare(cache->m_Methods[entry].method);
    return cache;
}

// Taking the pointer out with exchange leaves null behind, so the set is handed to the deleter
// once.
MonoScriptCache::~MonoScriptCache()
{
    if (FieldTransferPlanSet* planSet = m_FieldTransferPlanSet.exchange(nullptr))
        if (g_PlanSetDeleter != nullptr)
            g_PlanSetDeleter(planSet);
}

// Counts the caller's reference before touching the map, so the cache is held while it is being
// registered. Relaxed order is enough for an increment, as it publishes no data.
void MonoScriptCache::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
    // The manager's map holds one reference of its own to every cache it lists.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        // Covers a cache that is not in the map, for instance one built before the manager
        // existed: its count goes from 0 to 1 for the caller and to 2 for the map. If registering
        // answers with a different cache, the map does not hold this one and no second reference
        // is counted.
        if (manager->FindScriptCache(m_ClassKey) == nullptr && manager->RegisterScriptCache(this) == this)
            m_RefCount.fetch_add(1, std::memory_order_relaxed);
    }
}

// With a manager, a cache used by one script has count 2: the map's and the script's. Releasing
// the script's leaves 1, and the manager is then asked to let go of its own. The caller must not
// use the cache after this call.
void MonoScriptCache::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference is gone. The
    // acquire-release order makes the writes of other releasing threads visible before the
    // destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MonoScriptCacheBuilder::Delete(this);
        return;
    }
    // When only the manager's map still holds the class's cache, it lets go of it.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->ReleaseScriptCache(m_ClassKey);
}

// Lets several threads build plans for a class at once and settles on one set. If A and B are
// offered together and A wins, both calls return A; the caller that offered B still owns B. The
// release half of the exchange pairs with the acquire load in GetFieldTransferPlanSet, so readers
// see a finished set.
FieldTransferPlanSet* MonoScriptCache::PublishFieldTransferPlanSet(FieldTransferPlanSet* planSet)
{
    FieldTransferPlanSet* expected = nullptr;
    if (m_FieldTransferPlanSet.compare_exchange_strong(expected, planSet, std::memory_order_acq_rel))
        return planSet;
    return expected;
}

void SetFieldTransferPlanSetDeleter(FieldTransferPlanSetDeleter deleter)
{
    g_PlanSetDeleter = deleter;
}

// The script object matters only when a cache has to be built; a found cache is returned as it is.
// Callers must Retain the result before keeping it, since neither path counts a reference for
// them.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, bool /*unused*/,
                                        Object* scriptObjectForMessages)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr)
    {
        if (MonoScriptCache* cache = manager->FindScriptCache(klass))
            return cache;
    }
    MonoScriptCache* cache = MonoScriptCache::Create(klass, scriptObjectForMessages);
    if (manager != nullptr)
        manager->RegisterScriptCache(cache); // the map takes the creation reference
    else
        MonoScriptCacheBuilder::SetCount(*cache, 0); // the caller's Retain is the only reference
    return cache;
}

// Takes effect for caches built afterwards, so entries have to be registered before the first
// cache that needs them. An index outside 0 to 28 is ignored. The name is kept as a pointer, not
// copied, and must stay valid as long as the table refers to it.
void RegisterScriptMessage(int32_t entryIndex, ScriptMessageValidator validator, const char* name)
{
    if (entryIndex < 0 || entryIndex >= kScriptMessageFixedCount)
        return;
    g_FixedMessages[entryIndex].name = name;
    g_FixedMessages[entryIndex].validator = validator;
}

// Null covers both an index out of range and an entry that has no name yet.
const char* GetScriptMessageName(int32_t entryIndex)
{
    if (entryIndex < 0 || entryIndex >= kScriptMessageFixedCount)
        return nullptr;
    return g_FixedMessages[entryIndex].name;
}

void SetRPCMethodCallback(RPCMethodCallback callback)
{
    g_RPCCallback = callback;
}

// Checks the count, then the parameters from left to right, and stops at the first mismatch with
// one report. Rejection clears the caller's pair, which is how Build learns of it, as the
// validators ignore the result. expectedClasses must hold at least count entries.
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass,
                               const ScriptingClassPtr* expectedClasses, int32_t count, Object* scriptObject,
                               ScriptingManager& manager)
{
    // An empty method fails quietly: there is no name to report, and nothing to clear.
    if (!method.IsValid())
        return false;
    const char* className = ClassNameOrEmpty(klass);
    const char* methodName = Scripting::MethodGetName(method.method);
    const int parameterCount = Scripting::MethodGetParameterCount(method.method);
    // Must come before the type loop, which would otherwise ask for parameters that the method
    // does not have.
    if (parameterCount != count)
    {
        const std::string head = Format("Script error (%s): %s.\n", className, methodName);
        ReportScriptError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                 "The function will be ignored."),
                          87, scriptObject, manager);
        method = ScriptingMethodPair{};
        return false;
    }
    const ScriptingClassPtr systemObject = manager.GetCoreClasses().systemObject;
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptingClassPtr parameter = ParameterClass(method.method, i);
        const ScriptingClassPtr expected = expectedClasses[i];
        // The declared parameter is the expected class or one derived from it (interfaces included); a
        // base class of the expected one is refused, so (RenderTexture, Texture) is reported.
        const bool accepted = (parameter != nullptr && parameter == systemObject) ||
                              (expected != nullptr && parameter != nullptr &&
                               (expected == parameter || Scripting::ClassIsSubclassOf(parameter, expected)));
        if (accepted)
            continue;
        std::string message = Format("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        // Names the whole expected signature rather than the one that failed, for example
        // "RenderTexture and RenderTexture". A class that was not found contributes an empty name.
        for (int32_t k = 0; k < count; ++k)
        {
            if (k > 0)
                message += " and ";
            message += ClassNameOrEmpty(expectedClasses[k]);
        }
        message += ".";
        message += "\n";
        message += "The function will be ignored.";
        ReportScriptError(message, 116, scriptObject, manager);
        method = ScriptingMethodPair{};
        return false;
    }
    return true;
}

// The fixed-count forms put their classes into a local array in parameter order and pass its
// length as the exact count. The array needs to live only for the call.
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               Object* scriptObject, ScriptingManager& manager)
{
    const ScriptingClassPtr classes[] = {c1};
    return ValidateMessageParameters(method, klass, classes, 1, scriptObject, manager);
}

bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, Object* scriptObject, ScriptingManager& manager)
{
    const ScriptingClassPtr classes[] = {c1, c2};
    return ValidateMessageParameters(method, klass, classes, 2, scriptObject, manager);
}

bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, ScriptingClassPtr c3, Object* scriptObject,
                               ScriptingManager& manager)
{
    const ScriptingClassPtr classes[] = {c1, c2, c3};
    return ValidateMessageParameters(method, klass, classes, 3, scriptObject, manager);
}

bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, ScriptingClassPtr c3, ScriptingClassPtr c4,
                               Object* scriptObject, ScriptingManager& manager)
{
    const ScriptingClassPtr classes[] = {c1, c2, c3, c4};
    return ValidateMessageParameters(method, klass, classes, 4, scriptObject, manager);
}

// The name is used by all unusable kinds except kScriptKindMissing, for which there is no class to
// name. Kinds without a case, the valid ones among them, give an empty string.
std::string GetScriptKindMessage(int32_t kind, const std::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
    switch (kind)
    {
    case kScriptKindMissing:
        return "The referenced script on this Behaviour is missing!";
    case kScriptKindGeneric:
        return Format("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptKindInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptKindAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptKindClassNotFound:
        return Format("The class named '%s' does not exist!", name);
    case kScriptKindNotDerived:
        return Format("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptKindNotInitialized:
        return Format("The class named '%s' is not yet initialized!", name);
    default:
        return std::string();
    }
}

// Gives an empty string for a null class. For Inner nested in Outer, in namespace Game of an image
// named Scripts, the path grows from "Inner" to "Outer/Inner" and the result is
// "Scripts:Game:Outer/Inner".
std::string GetClassIdentifier(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return std::string();
    std::string path = Scripting::ClassGetName(klass);
    ScriptingClassPtr outermost = klass;
    // Walks outwards and prepends, so the outermost class ends up first. It is remembered because
    // the namespace is read from it: a nested type's own metadata normally has none.
    for (ScriptingClassPtr outer = Scripting::ClassGetDeclaringType(klass); outer != nullptr;
         outer = Scripting::ClassGetDeclaringType(outer))
    {
        path = std::string(Scripting::ClassGetName(outer)) + "/" + path;
        outermost = outer;
    }
    // A null image name becomes an empty first part, and the two colons stay in place, as in
    // ":Game:Player".
    const char* imageName = Scripting::ClassGetImageName(klass);
    return Format("%s:%s:%s", imageName != nullptr ? imageName : "", Scripting::ClassGetNamespace(outermost),
                  path.c_str());
}

#pragma once
// One script cache per script class in use: the class's kind (component script, scriptable object, or
// why it cannot be used) and the table of its methods that implement the engine's script messages,
// checked once when the cache is built. Message dispatch reads a fixed entry of the table.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/scripting/ScriptingInvocationPrepared.h"
#include "engine/scripting/ScriptingTypes.h"
#include <atomic>
#include <cstdint>
#include <string>

class Object;
class ScriptingManager;
struct FieldTransferPlanSet;

// Kinds of script classes. Valid: 0, 1 and 2; negative kinds say why the class cannot be used.
enum ScriptKind : int32_t
{
    kScriptKindComponent = 0,        // derives from MonoBehaviour
    kScriptKindScriptableObject = 1, // derives from ScriptableObject
    kScriptKindOther = 2,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindClassNotFound = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7,
};

// Fixed entries of the method table; registered message j follows at kScriptMessageFixedCount + j.
enum ScriptMessageEntry : int32_t
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate = 1,
    kScriptMessageFixedUpdate = 2,
    kScriptMessageAwake = 3,
    kScriptMessageInternalAwake = 4,
    kScriptMessageStart = 5, // plain form only; an iterator form is dropped here silently
    kScriptMessageMain = 6,
    kScriptMessageRenderObject = 7,
    kScriptMessageOnEnable = 8,
    kScriptMessageOnDisable = 9,
    kScriptMessageOnDisableINTERNAL = 10,
    kScriptMessageCoroutineStart = 11, // "Start", may return an iterator
    kScriptMessageCoroutineMain = 12,
    kScriptMessageRenderImageFilter = 13,
    kScriptMessageDrawGizmos = 14,
    kScriptMessageGUI = 15,
    kScriptMessageValidate = 16,
    kScriptMessageSerializeNetView = 17,
    kScriptMessageNetworkInstantiate = 18,
    kScriptMessageOnDestroy = 19,
    kScriptMessageAudioFilterRead = 20,
    kScriptMessageDidApplyAnimationProperties = 21,
    kScriptMessageAnimatorStateEnter = 22,
    kScriptMessageAnimatorStateExit = 23,
    kScriptMessageAnimatorStateUpdate = 24,
    kScriptMessageAnimatorStateMove = 25,
    kScriptMessageAnimatorStateIK = 26,
    kScriptMessageAnimatorStateMachineEnter = 27,
    kScriptMessageAnimatorStateMachineExit = 28,
    kScriptMessageFixedCount = 29,
};

// Decides about a method found for a fixed entry; clears `method` (after reporting) to drop it.
typedef void (*ScriptMessageValidator)(ScriptingMethodPair& method, ScriptingClassPtr klass,
                                       Object* scriptObject, ScriptingManager& manager);
// Told every instance method carrying the RPC attribute (name, flag byte) when a cache is built.
typedef void (*RPCMethodCallback)(const char* methodName, uint8_t flags);

class MonoScriptCache
{
public:
    // Builds the cache of a class (null included: kind -7). The count starts at 1 (the caller's).
    static MonoScriptCache* Create(ScriptingClassPtr klass, Object* scriptObjectForMessages);

    void Retain();
    void Release();

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    ScriptingClassPtr GetClass() const { return m_Class; }
    ScriptingClassPtr GetClassKey() const { return m_ClassKey; }
    int32_t GetScriptKind() const { return m_ScriptKind; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_IsSharedBetweenAnimators; }
    // Entry i of the method table; empty outside it (kinds below 0 keep an empty table).
    ScriptingMethodPair GetMethod(int32_t index) const
    {
        return static_cast<uint32_t>(index) < m_Methods.size() ? m_Methods[index] : ScriptingMethodPair{};
    }
    int32_t GetMethodCount() const { return static_cast<int32_t>(m_Methods.size()); }
    // The message groups that a behaviour of this class supports, worked out from the method table by
    // its first behaviour and kept here: the table does not change once the cache is built.
    // kMessageGroupsUnknown until then.
    static constexpr uint64_t kMessageGroupsUnknown = ~0ull;
    uint64_t GetSupportedMessageGroups() const
    {
        return m_SupportedMessageGroups.load(std::memory_order_relaxed);
    }
    void SetSupportedMessageGroups(uint32_t groups) const
    {
        m_SupportedMessageGroups.store(groups, std::memory_order_relaxed);
    }
    // The prepared call of an update entry (Update, LateUpdate, FixedUpdate) whose method allows one;
    // null otherwise (no method, or one that needs the general invocation).
    const ScriptingPreparedInvocation* GetPreparedUpdate(int32_t entry) const
    {
        return static_cast<uint32_t>(entry) < kPreparedUpdateCount && m_PreparedUpdates[entry].IsPrepared()
                   ? &m_PreparedUpdates[entry]
                   : nullptr;
    }

    // The class's field-transfer plans; published once by compare-and-swap, freed with the cache.
    FieldTransferPlanSet* GetFieldTransferPlanSet() const
    {
        return m_FieldTransferPlanSet.load(std::memory_order_acquire);
    }
    // Stores `planSet` when none is published yet; answers the published set (the caller frees its own
    // set when another was first).
    FieldTransferPlanSet* PublishFieldTransferPlanSet(FieldTransferPlanSet* planSet);

private:
    MonoScriptCache() = default;
    ~MonoScriptCache();

    std::atomic<int32_t> m_RefCount{1};
    ScriptingClassPtr m_Class = nullptr;
    dynamic_array<ScriptingMethodPair> m_Methods; // label "DynamicArray"
    // Entries 0 to 2 of the method table (the per-frame messages), resolved once when the cache is built.
    static constexpr uint32_t kPreparedUpdateCount = 3;
    ScriptingPreparedInvocation m_PreparedUpdates[kPreparedUpdateCount];
    int32_t m_ScriptKind = kScriptKindNotInitialized;
    ScriptingClassPtr m_ClassKey = nullptr;
    bool m_IsStateMachineBehaviour = false;
    bool m_IsSharedBetweenAnimators = false;
    std::atomic<FieldTransferPlanSet*> m_FieldTransferPlanSet{nullptr};
    mutable std::atomic<uint64_t> m_SupportedMessageGroups{kMessageGroupsUnknown};

    friend struct MonoScriptCacheBuilder;
};

// How field-transfer plan sets are freed (the serialization layer installs it; without one a
// published set is not freed).
typedef void (*FieldTransferPlanSetDeleter)(FieldTransferPlanSet* planSet);
void SetFieldTransferPlanSetDeleter(FieldTransferPlanSetDeleter deleter);

// The manager's cache of the class, else a newly built one (the map then holds it once the caller
// retains it). Adds no reference. `unused` is ignored.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, bool unused,
                                        Object* scriptObjectForMessages);

// Sets one fixed entry's name and validator (entries 22 to 28 are the animator module's).
void RegisterScriptMessage(int32_t entryIndex, ScriptMessageValidator validator, const char* name);
// The name of a fixed entry (null when it has none).
const char* GetScriptMessageName(int32_t entryIndex);
void SetRPCMethodCallback(RPCMethodCallback callback);

// Checks a method's parameters against expected classes; false (entry to be left empty) after
// reporting. The method's flag byte is cleared on rejection.
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass,
                               const ScriptingClassPtr* expectedClasses, int32_t count, Object* scriptObject,
                               ScriptingManager& manager);
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               Object* scriptObject, ScriptingManager& manager);
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, Object* scriptObject, ScriptingManager& manager);
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, ScriptingClassPtr c3, Object* scriptObject,
                               ScriptingManager& manager);
bool ValidateMessageParameters(ScriptingMethodPair& method, ScriptingClassPtr klass, ScriptingClassPtr c1,
                               ScriptingClassPtr c2, ScriptingClassPtr c3, ScriptingClassPtr c4,
                               Object* scriptObject, ScriptingManager& manager);

// The text telling why a script kind cannot be used ("" for valid kinds); "Unknown" stands in for an
// empty class name.
std::string GetScriptKindMessage(int32_t kind, const std::string& className);
inline bool IsValidScriptKind(int32_t kind)
{
    return kind >= 0 && kind <= 2;
}

// "%s:%s:%s": the class's image name, namespace and class path (enclosing classes first, '/').
std::string GetClassIdentifier(ScriptingClassPtr klass);

#pragma once
// The scripting manager: the global manager (context slot 5) that ties engine classes to script
// classes in both directions, keeps one script cache per script class and the set of registered
// script assets, and the two tables of frequently used script classes and methods (the core class
// library's and the engine script assembly's). MonoManager (MonoManager.h) is its concrete class.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/scripting/ScriptingTypes.h"

class MonoScriptCache;

// Pseudo class IDs of script types without an engine class, above every real class ID.
enum : int32_t
{
    kPseudoClassIDInt32 = 100000,
    kPseudoClassIDBoolean = 100001,
    kPseudoClassIDSingle = 100002,
    kPseudoClassIDCollision = 100004,
    kPseudoClassIDCollision2D = 100007,
};

// Classes and methods of the core class library ("mscorlib.dll"), filled when the runtime starts.
// Every entry is required: a missing one is reported and stays empty.
struct CoreScriptingClasses
{
    ScriptingImagePtr engineImage = nullptr; // the assembly of TorvoEngine.Object
    ScriptingClassPtr enumType = nullptr;
    ScriptingClassPtr iEnumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr int16 = nullptr;
    ScriptingClassPtr int64 = nullptr;
    ScriptingClassPtr boolean = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr hashtable = nullptr;
    ScriptingClassPtr arrayList = nullptr;
    ScriptingClassPtr dateTime = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr iList = nullptr;
    ScriptingClassPtr byteType = nullptr;
    ScriptingClassPtr charType = nullptr;
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr string = nullptr;
    ScriptingClassPtr single = nullptr;
    ScriptingClassPtr singleArray = nullptr; // System.Single[]
    ScriptingClassPtr doubleType = nullptr;
    ScriptingMethodPair iEnumeratorMoveNext;
    ScriptingMethodPair iEnumeratorGetCurrent;
    ScriptingMethodPair iDisposableDispose;
};

// Classes and methods of the engine's script assembly ("TorvoEngine.dll"), 128 entries built on first
// use (GetCommonScriptingClasses). Optional entries that are missing stay empty silently; missing
// required ones are reported. Users test an entry before use.
struct CommonScriptingClasses
{
#define COMMON_CLASS(field, nameSpace, name, optional) ScriptingClassPtr field = nullptr;
#define COMMON_METHOD(field, nameSpace, className, methodName, optional) ScriptingMethodPair field;
#include "engine/scripting/ScriptingManager.def"
#undef COMMON_CLASS
#undef COMMON_METHOD
};
inline constexpr int kCommonScriptingClassesEntryCount = 128;

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, CreationRegistration mode);
    ~ScriptingManager() override;

    // Rebuilds the class-by-class-ID array and the sorted (class, class ID) pairs, pseudo IDs
    // included. Runs when the runtime's assemblies are loaded (MonoManager::AfterLoad).
    virtual void RebuildClassIDMap();

    // The nearest script class of an engine class ID; null for IDs outside the table.
    ScriptingClassPtr GetScriptingClassForClassID(int32_t classID) const;
    // The engine class ID or pseudo ID of a script class; -1 when it has none.
    int32_t ClassIDForScriptingClass(ScriptingClassPtr klass) const;
    // A new script object of the class (constructor not run); null for a null class.
    ScriptingObjectPtr NewObject(ScriptingClassPtr klass) const;

    // Script caches by class. The map holds one reference to each cache it lists.
    MonoScriptCache* FindScriptCache(ScriptingClassPtr klass) const;
    // Enters the cache under its class key (taking a reference) when the class has no cache yet;
    // answers the registered cache.
    MonoScriptCache* RegisterScriptCache(MonoScriptCache* cache);
    // Called when a cache's count dropped: when only the map still holds the class's cache, the entry
    // is removed and that last reference released (which frees the cache).
    void ReleaseScriptCache(ScriptingClassPtr klass);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }
    // Drops the map's reference of every cache (shutdown).
    void ReleaseAllScriptCaches();

    // The core class table: runs the class-cache fill callbacks, then looks every entry up.
    void FillCoreScriptingClasses();
    const CoreScriptingClasses& GetCoreClasses() const { return m_CoreClasses; }
    CoreScriptingClasses& GetCoreClasses() { return m_CoreClasses; }

    // Registered script assets (MonoScript instance IDs), ascending.
    std::set<int32_t>& GetRegisteredScripts() { return m_Scripts; }
    const std::set<int32_t>& GetRegisteredScripts() const { return m_Scripts; }

    // The pairs as built, for inspection.
    const std::vector<std::pair<ScriptingClassPtr, int32_t>>& GetClassIDPairs() const
    {
        return m_ClassIDByClass;
    }
    size_t GetClassByClassIDCount() const { return m_ClassByClassID.size(); }

protected:
    std::set<int32_t> m_Scripts;
    CoreScriptingClasses m_CoreClasses;
    std::vector<ScriptingClassPtr> m_ClassByClassID;
    std::map<ScriptingClassPtr, MonoScriptCache*> m_ScriptCaches;
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassIDByClass; // sorted by class
};

// The scripting manager of context slot 5 (GetScriptingManagerPtr: null before it exists).
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();

// The common table, built on the first call (and again after the runtime restarts).
CommonScriptingClasses& GetCommonScriptingClasses();
// Whether the table exists now (no lookup).
bool HasCommonScriptingClasses();

// Callbacks run when the class tables are filled (fill) and when they are dropped (clear), at most 64
// each.
typedef void (*ScriptingClassCacheCallback)();
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback fill,
                                          ScriptingClassCacheCallback clear);
void ClearScriptingClassCacheCallbacks();
// Removes one callback of the clear list (a class going away), and asks whether it is listed.
void UnregisterScriptingClassCacheClearCallback(ScriptingClassCacheCallback clear);
bool IsScriptingClassCacheClearCallbackRegistered(ScriptingClassCacheCallback clear);
// Runs the fill list (FillCoreScriptingClasses does this first) or the clear list (runtime shutdown).
void RunScriptingClassCacheFillCallbacks();
void RunScriptingClassCacheClearCallbacks();

namespace Scripting
{
// The script class of the class ID or, when it has none, of its nearest base class with one.
ScriptingClassPtr GetScriptClassForClassIDOrBase(int32_t classID);
// The engine class ID a script class stands for, walking its bases inside the TorvoEngine.Object
// hierarchy (ScriptableObject counts as MonoBehaviour); -1 when none.
int32_t GetClassIDForScriptClass(ScriptingClassPtr klass);
inline int32_t GetClassIDForScriptingClass(ScriptingClassPtr klass)
{
    return GetClassIDForScriptClass(klass);
}
// Class by name; "Outer/Inner" walks nested classes. The assembly name is used only in messages.
ScriptingClassPtr ClassFromNameNested(const char* assemblyName, const char* nameSpace, const char* name);
// As ClassFromNameNested, logging "Unable to find type [%s]%s.%s" when absent.
ScriptingClassPtr RequireClass(const char* assemblyName, const char* nameSpace, const char* name);
// The first method of that name (any parameter count) in the class or its bases, or empty.
ScriptingMethodPair FindMethodByClassName(const char* assemblyName, const char* nameSpace,
                                          const char* className, const char* methodName);
// As FindMethodByClassName, logging "Unable to find method %s in [%s]%s.%s" when empty.
ScriptingMethodPair RequireMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName);
} // namespace Scripting

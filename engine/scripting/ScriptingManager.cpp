/*
 * Maps engine class IDs to script classes and back, keeps the script caches by script class, and
 * finds script classes and methods by name. FillCoreScriptingClasses has to run before
 * RebuildClassIDMap, because the rebuild takes the classes of its boolean, integer and float
 * pseudo IDs from the core table. The rebuild then writes both directions: a table indexed by
 * class ID and a list sorted by class pointer for binary search. Other class caches join in
 * through fill and clear callbacks, the lazily built common table among them. A failed lookup
 * gives null, -1 or an empty method; the Require variants also log an error.
 */
#include "engine/scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingInvocation.h"

namespace
{
const char* const kEngineAssembly = "TorvoEngine.dll";
const char* const kCoreAssembly = "mscorlib.dll";

// Namespaces searched, in order, for the script class of an engine class.
const char* const kEngineClassNamespaces[] = {"TorvoEngine", "TorvoEngine.Audio",
                                              "TorvoEngine.Experimental.Director", "TorvoEngine.VR"};

CallbackArray<> g_FillCallbacks;
CallbackArray<> g_ClearCallbacks;

// Null until the first GetCommonScriptingClasses and again after FreeCommonTable, so both
// callbacks below have to test it.
CommonScriptingClasses* g_CommonClasses = nullptr;
// Outlives the table: when it is freed and built again the callbacks are still registered, and
// this flag keeps them from being registered twice.
bool g_CommonCallbacksRegistered = false;

// Looked up anew on each call, so no class pointer from an earlier runtime start is held here.
ScriptingClassPtr TorvoObjectClass()
{
    return Scripting::ClassFromNameNested(kEngineAssembly, "TorvoEngine", "Object");
}

// False when either class is null, so without the root class nothing passes. The equality test
// makes the root itself count, whatever ClassIsSubclassOf answers for a class compared with
// itself.
bool IsTorvoObjectOrDerived(ScriptingClassPtr klass, ScriptingClassPtr objectClass)
{
    return klass != nullptr && objectClass != nullptr &&
           (klass == objectClass || Scripting::ClassIsSubclassOf(klass, objectClass));
}

// The entries live in ScriptingManager.def, which is included inside this body and expands through
// the two macros into assignments to the table's fields.
void FillCommonTable(CommonScriptingClasses& table)
{
// An absent class leaves its field null either way; the optional flag only decides whether an
// error is logged. Code that reads a required field can therefore still meet null.
#define COMMON_CLASS(field, nameSpace, name, optional)                                                       \
    table.field = (optional) ? Scripting::ClassFromNameNested(kEngineAssembly, nameSpace, name)              \
                             : Scripting::RequireClass(kEngineAssembly, nameSpace, name);
#define COMMON_METHOD(field, nameSpace, className, methodName, optional)                                     \
    table.field = (optional)                                                                                 \
                      ? Scripting::FindMethodByClassName(kEngineAssembly, nameSpace, className, methodName)  \
                      : Scripting::RequireMethod(kEngineAssembly, nameSpace, className, methodName);
#include "engine/scripting/ScriptingManager.def"
#undef COMMON_CLASS
#undef COMMON_METHOD
}

// Fill callback of the common table: fills it anew in place, so that references to it stay valid and
// no second table is allocated.
void RefillCommonTable()
{
    if (g_CommonClasses == nullptr)
        return;
    *g_CommonClasses = CommonScriptingClasses();
    FillCommonTable(*g_CommonClasses);
}

// Clear callback of the common table: frees it; the next use builds it again.
void FreeCommonTable()
{
    if (g_CommonClasses == nullptr)
        return;
    // The table was made by placement new in TORVO_MALLOC_ALIGNED memory, so it is destroyed by
    // hand and then freed under the same label. References handed out earlier are dead from here
    // on, unlike after a refill.
    g_CommonClasses->~CommonScriptingClasses();
    TORVO_FREE(kMemScriptManager, g_CommonClasses);
    g_CommonClasses = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// ScriptingManager
// ---------------------------------------------------------------------------------------------

ScriptingManager::ScriptingManager(MemoryLabel label, CreationRegistration mode)
    : GlobalGameManager(label, mode)
{
}

ScriptingManager::~ScriptingManager()
{
    ReleaseAllScriptCaches();
}

// After RebuildClassIDMap a class without a script class of its own answers its nearest base's.
// Negative IDs and IDs past the table give null.
ScriptingClassPtr ScriptingManager::GetScriptingClassForClassID(int32_t classID) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassByClassID.size())
        return nullptr;
    return m_ClassByClassID[classID];
}

// Matches the exact class only: a script class derived from a mapped one gives -1. Pseudo IDs are
// answered too, so the result need not be an engine class.
int32_t ScriptingManager::ClassIDForScriptingClass(ScriptingClassPtr klass) const
{
    if (klass == nullptr)
        return -1;
    // The order has to be the std::less order RebuildClassIDMap sorts by, or the binary search
    // would miss entries.
    auto it = std::lower_bound(m_ClassIDByClass.begin(), m_ClassIDByClass.end(), klass,
                               [](const std::pair<ScriptingClassPtr, int32_t>& p, ScriptingClassPtr k)
                               { return std::less<ScriptingClassPtr>()(p.first, k); });
    return (it != m_ClassIDByClass.end() && it->first == klass) ? it->second : -1;
}

ScriptingObjectPtr ScriptingManager::NewObject(ScriptingClassPtr klass) const
{
    return klass != nullptr ? Scripting::ObjectNew(klass) : nullptr;
}

MonoScriptCache* ScriptingManager::FindScriptCache(ScriptingClassPtr klass) const
{
    auto it = m_ScriptCaches.find(klass);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// The first cache registered under a class key stays, so callers must go on with the returned one;
// a different cache passed later is neither stored nor released here. No reference is added on
// storing, yet the release methods give one back per entry: the map takes over a reference the
// cache already has.
MonoScriptCache* ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return nullptr;
    // The subscript creates a null entry for a new key, so one test covers both a new key and an
    // entry that holds null.
    MonoScriptCache*& entry = m_ScriptCaches[cache->GetClassKey()];
    if (entry == nullptr)
        entry = cache;
    return entry;
}

void ScriptingManager::ReleaseScriptCache(ScriptingClassPtr klass)
{
    auto it = m_ScriptCaches.find(klass);
    if (it == m_ScriptCaches.end())
        return;
    MonoScriptCache* cache = it->second;
    // A count above 1 means the cache is held by more than the map; the entry then stays, so that
    // later lookups find the same cache.
    if (cache != nullptr && cache->GetRefCount() > 1)
        return;
    // Erased before the release, so the map never holds a pointer to a cache that Release may have
    // destroyed.
    m_ScriptCaches.erase(it);
    if (cache != nullptr)
        cache->Release();
}

void ScriptingManager::ReleaseAllScriptCaches()
{
    // Swapping into a local map first means that code run by Release finds the member map empty
    // and cannot disturb this loop. Reference counts are not looked at: a cache held elsewhere
    // merely loses the map's reference.
    std::map<ScriptingClassPtr, MonoScriptCache*> caches;
    caches.swap(m_ScriptCaches);
    for (auto& entry : caches)
        if (entry.second != nullptr)
            entry.second->Release();
}

void ScriptingManager::RebuildClassIDMap()
{
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    Object::FindAllDerivedClasses(kClassObject, classIDs, false);
    int32_t highest = -1;
    for (int32_t id : classIDs)
        highest = std::max(highest, id);
    // One slot per ID up to the highest: IDs 1, 4 and 9 give 10 slots. Without any class, highest
    // stays -1 and the count is 1.
    const size_t count = static_cast<size_t>(highest + 1 > 0 ? highest + 1 : 1);

    // A rebuild starts from an empty table, so that no class of an earlier runtime start survives.
    m_ClassByClassID.assign(count, nullptr);
    m_ClassIDByClass.clear();
    ClearWrapperClasses();

    const ScriptingClassPtr objectClass = TorvoObjectClass();

    // The script class of each engine class by its own name.
    std::vector<ScriptingClassPtr> own(count, nullptr);
    for (int32_t id : classIDs)
    {
        const char* name = Object::ClassIdToName(id);
        if (name == nullptr || name[0] == '\0')
            continue;
        for (const char* nameSpace : kEngineClassNamespaces)
        {
            ScriptingClassPtr klass = Scripting::ClassFromName(kEngineAssembly, nameSpace, name);
            // A class that merely shares the name but does not derive from the root is passed
            // over, and the next namespace is tried.
            if (IsTorvoObjectOrDerived(klass, objectClass))
            {
                own[id] = klass;
                break;
            }
        }
    }

    // A pass of its own, because a base class may come later in classIDs than a class derived from
    // it: own must be complete before bases are consulted.
    for (int32_t id : classIDs)
    {
        ScriptingClassPtr klass = nullptr;
        // Climbs to the nearest class that has a script class. If class 20 derives from 8 and only
        // 8 has one, slot 20 gets own[8]. The walk ends with null at kClassObject or at a negative
        // base ID.
        for (int32_t walk = id; walk >= 0;)
        {
            // Listed IDs are below count, but a base ID comes from GetBaseClassId and need not be
            // in the list, hence the range check.
            if (static_cast<size_t>(walk) < count && own[walk] != nullptr)
            {
                klass = own[walk];
                break;
            }
            if (walk == kClassObject)
                break;
            walk = Object::GetBaseClassId(walk);
        }
        m_ClassByClassID[id] = klass;
        if (own[id] != nullptr)
        {
            // Only a class's own script class enters the reverse list; one borrowed from a base
            // would stand there under several IDs.
            m_ClassIDByClass.emplace_back(own[id], id);
            // The object model's wrappers: every class with a script class of its own (derived classes
            // without one use their base's); script components are never wrapped this way.
            if (id != kClassMonoBehaviour)
                SetWrapperClassForClassID(id, own[id]);
        }
    }

    auto addPseudo = [this](ScriptingClassPtr klass, int32_t id)
    {
        // Missing classes are left out, as they would all share the null key.
        if (klass != nullptr)
            m_ClassIDByClass.emplace_back(klass, id);
    };
    addPseudo(Scripting::ClassFromNameNested(kEngineAssembly, "TorvoEngine", "Collision"),
              kPseudoClassIDCollision);
    addPseudo(Scripting::ClassFromNameNested(kEngineAssembly, "TorvoEngine", "Collision2D"),
              kPseudoClassIDCollision2D);
    addPseudo(m_CoreClasses.boolean, kPseudoClassIDBoolean);
    addPseudo(m_CoreClasses.int32, kPseudoClassIDInt32);
    addPseudo(m_CoreClasses.single, kPseudoClassIDSingle);

    // The stable sort keeps insertion order among equal classes and std::unique keeps the first of
    // them. Engine classes were added before the pseudo IDs, so an engine class ID wins if both
    // name the same script class.
    std::stable_sort(
        m_ClassIDByClass.begin(), m_ClassIDByClass.end(),
        [](const std::pair<ScriptingClassPtr, int32_t>& a, const std::pair<ScriptingClassPtr, int32_t>& b)
        { return std::less<ScriptingClassPtr>()(a.first, b.first); });
    m_ClassIDByClass.erase(std::unique(m_ClassIDByClass.begin(), m_ClassIDByClass.end(),
                                       [](const std::pair<ScriptingClassPtr, int32_t>& a,
                                          const std::pair<ScriptingClassPtr, int32_t>& b)
                                       { return a.first == b.first; }),
                           m_ClassIDByClass.end());
}

void ScriptingManager::FillCoreScriptingClasses()
{
    // Runs before the core classes are reset and looked up again, so a fill callback must not
    // count on finding the new ones.
    RunScriptingClassCacheFillCallbacks();

    CoreScriptingClasses& c = m_CoreClasses;
    c = CoreScriptingClasses();
    ScriptingClassPtr objectClass = Scripting::RequireClass(kEngineAssembly, "TorvoEngine", "Object");
    c.engineImage = objectClass != nullptr ? Scripting::ClassGetImage(objectClass) : nullptr;
    c.iEnumerator = Scripting::RequireClass(kCoreAssembly, "System.Collections", "IEnumerator");
    c.systemObject = Scripting::RequireClass(kCoreAssembly, "System", "Object");
    c.string = Scripting::RequireClass(kCoreAssembly, "System", "String");
    c.int32 = Scripting::RequireClass(kCoreAssembly, "System", "Int32");
    c.single = Scripting::RequireClass(kCoreAssembly, "System", "Single");
    c.doubleType = Scripting::RequireClass(kCoreAssembly, "System", "Double");
    c.byteType = Scripting::RequireClass(kCoreAssembly, "System", "Byte");
    c.charType = Scripting::RequireClass(kCoreAssembly, "System", "Char");
    c.intPtr = Scripting::RequireClass(kCoreAssembly, "System", "IntPtr");
    c.uInt16 = Scripting::RequireClass(kCoreAssembly, "System", "UInt16");
    c.uInt32 = Scripting::RequireClass(kCoreAssembly, "System", "UInt32");
    c.int16 = Scripting::RequireClass(kCoreAssembly, "System", "Int16");
    c.int64 = Scripting::RequireClass(kCoreAssembly, "System", "Int64");
    c.boolean = Scripting::RequireClass(kCoreAssembly, "System", "Boolean");
    c.multicastDelegate = Scripting::RequireClass(kCoreAssembly, "System", "MulticastDelegate");
    c.hashtable = Scripting::RequireClass(kCoreAssembly, "System.Collections", "Hashtable");
    c.arrayList = Scripting::RequireClass(kCoreAssembly, "System.Collections", "ArrayList");
    c.iList = Scripting::RequireClass(kCoreAssembly, "System.Collections", "IList");
    c.iDictionary = Scripting::RequireClass(kCoreAssembly, "System.Collections", "IDictionary");
    c.dateTime = Scripting::RequireClass(kCoreAssembly, "System", "DateTime");
    c.iEnumeratorMoveNext =
        Scripting::RequireMethod(kCoreAssembly, "System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorGetCurrent =
        Scripting::RequireMethod(kCoreAssembly, "System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = Scripting::RequireMethod(kCoreAssembly, "System", "IDisposable", "Dispose");
    c.enumType = Scripting::RequireClass(kCoreAssembly, "System", "Enum");
    // Derived from the class found above rather than looked up by name, so it needs the null check
    // that the plain lookups do not.
    c.singleArray = c.single != nullptr ? Scripting::ArrayClassOf(c.single) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Accessors, the common table, callbacks
// ---------------------------------------------------------------------------------------------

ScriptingManager& GetScriptingManager()
{
    // Dereferences without a check: callers that may run before the manager exists need
    // GetScriptingManagerPtr and a null test.
    return *GetScriptingManagerPtr();
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetMonoManagerPtr());
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    if (g_CommonClasses != nullptr)
        return *g_CommonClasses;
    void* memory = TORVO_MALLOC_ALIGNED(kMemScriptManager, sizeof(CommonScriptingClasses),
                                        alignof(CommonScriptingClasses));
    // The global is set before the fill, so a nested call during the fill gets the table as far as
    // it is filled instead of starting a second build.
    g_CommonClasses = new (memory) CommonScriptingClasses();
    FillCommonTable(*g_CommonClasses);
    if (!g_CommonCallbacksRegistered)
    {
        RegisterScriptingClassCacheCallbacks(&RefillCommonTable, &FreeCommonTable);
        g_CommonCallbacksRegistered = true;
    }
    return *g_CommonClasses;
}

// Tests for the table without building it, which GetCommonScriptingClasses would do.
bool HasCommonScriptingClasses()
{
    return g_CommonClasses != nullptr;
}

void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback fill, ScriptingClassCacheCallback clear)
{
    if (fill != nullptr)
        g_FillCallbacks.Register(fill);
    if (clear != nullptr)
        g_ClearCallbacks.Register(clear);
}

void ClearScriptingClassCacheCallbacks()
{
    g_FillCallbacks.Clear();
    g_ClearCallbacks.Clear();
    // With the lists emptied, the next build of the common table has to register its two callbacks
    // again.
    g_CommonCallbacksRegistered = false;
}

void UnregisterScriptingClassCacheClearCallback(ScriptingClassCacheCallback clear)
{
    g_ClearCallbacks.Unregister(clear);
}

bool IsScriptingClassCacheClearCallbackRegistered(ScriptingClassCacheCallback clear)
{
    return g_ClearCallbacks.IsRegistered(clear);
}

void RunScriptingClassCacheFillCallbacks()
{
    g_FillCallbacks.Invoke();
}

void RunScriptingClassCacheClearCallbacks()
{
    g_ClearCallbacks.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Lookups by name and class ID
// ---------------------------------------------------------------------------------------------

namespace Scripting
{
ScriptingClassPtr GetScriptClassForClassIDOrBase(int32_t classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The table already holds inherited classes, so the climb matters for IDs it does not cover or
    // holds as null, such as one past its end.
    for (int32_t id = classID; id >= 0;)
    {
        if (ScriptingClassPtr klass = manager->GetScriptingClassForClassID(id))
            return klass;
        if (id == kClassObject)
            break;
        id = Object::GetBaseClassId(id);
    }
    return nullptr;
}

// Walks up the script class's parents until a name belongs to an engine class of the same kind,
// and gives -1 once the walk leaves the root's tree. It asks the runtime and the object model
// directly and does not use the tables of RebuildClassIDMap.
int32_t GetClassIDForScriptClass(ScriptingClassPtr klass)
{
    const ScriptingClassPtr objectClass = TorvoObjectClass();
    const ScriptingClassPtr monoBehaviour =
        ClassFromNameNested(kEngineAssembly, "TorvoEngine", "MonoBehaviour");
    const ScriptingClassPtr scriptableObject =
        ClassFromNameNested(kEngineAssembly, "TorvoEngine", "ScriptableObject");
    for (; IsTorvoObjectOrDerived(klass, objectClass); klass = ClassGetParent(klass))
    {
        // ScriptableObject is looked up under the name MonoBehaviour, so both kinds of script lead
        // to that engine class.
        const char* name = klass == scriptableObject ? "MonoBehaviour" : ClassGetName(klass);
        const int32_t id = Object::ClassNameToId(name);
        if (id < 0)
            continue;
        // A name match alone is not enough, since a user script can carry an engine class's name.
        // A MonoBehaviour script named like a non-behaviour engine class finds that ID, but the
        // two flags differ and the walk goes on to its parent.
        const bool scriptIsBehaviour =
            (monoBehaviour != nullptr && ClassIsSubclassOf(klass, monoBehaviour)) ||
            (scriptableObject != nullptr && ClassIsSubclassOf(klass, scriptableObject));
        const bool engineIsBehaviour = Object::IsDerivedFrom(id, kClassMonoBehaviour);
        if (scriptIsBehaviour == engineIsBehaviour)
            return id;
    }
    return -1;
}

// The slash separates nesting levels, and the namespace applies to the outermost class only. A
// null name gives null.
ScriptingClassPtr ClassFromNameNested(const char* assemblyName, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (std::strchr(name, '/') == nullptr)
        return ClassFromName(assemblyName, nameSpace, name);

    std::string parts(name);
    size_t start = 0;
    size_t slash = parts.find('/');
    ScriptingClassPtr klass = ClassFromName(assemblyName, nameSpace, parts.substr(0, slash).c_str());
    std::vector<ScriptingClassPtr> nested;
    // For "Outer/Inner" the class Outer is found first; then start is 6, no further slash is found
    // and the part is "Inner". A level that is not found makes klass null, which ends the loop and
    // is the answer.
    while (klass != nullptr && slash != std::string::npos)
    {
        start = slash + 1;
        slash = parts.find('/', start);
        const std::string part =
            parts.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        nested.clear();
        ClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr candidate : nested)
            if (part == ClassGetName(candidate))
            {
                found = candidate;
                break;
            }
        klass = found;
    }
    return klass;
}

// Only reports the failure: null is still returned and the caller carries on with it.
ScriptingClassPtr RequireClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = ClassFromNameNested(assemblyName, nameSpace, name);
    if (klass == nullptr)
        TORVO_ERROR(Format("Unable to find type [%s]%s.%s", assemblyName, nameSpace, name).c_str());
    return klass;
}

// A missing class and a missing method both give an empty pair, so the caller cannot tell them
// apart.
ScriptingMethodPair FindMethodByClassName(const char* assemblyName, const char* nameSpace,
                                          const char* className, const char* methodName)
{
    ScriptingClassPtr klass = ClassFromNameNested(assemblyName, nameSpace, className);
    if (klass == nullptr)
        return ScriptingMethodPair{};
    return FindMethod(klass, methodName);
}

ScriptingMethodPair RequireMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName)
{
    ScriptingMethodPair method = FindMethodByClassName(assemblyName, nameSpace, className, methodName);
    if (!method.IsValid())
        TORVO_ERROR(
            Format("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className)
                .c_str());
    return method;
}
} // namespace Scripting

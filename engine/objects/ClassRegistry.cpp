/*
 * Keeps the table of classes by ID and by name and numbers them so that derivation becomes a range
 * test. Callbacks are entered first; InitializeAllClasses then runs the registration ones, which
 * fill the class and name maps, builds a tree from the base links and numbers it depth first. The
 * other callbacks run afterwards, one stage per call. The object searches walk the instance map
 * under its lock and test the class ID of the objects they find.
 */
#include "engine/objects/ClassRegistry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassTableGeneration.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/Object.h"

namespace class_registry_detail
{
// Indexed by class ID; filled by InitializeAllClasses, so derivation has no answer from here
// before that has run.
ClassRange g_DerivedRanges[kClassIdLimit];
uint32_t g_ClassTableGeneration = 0;
} // namespace class_registry_detail

namespace
{
using class_registry_detail::g_DerivedRanges;

// Compares the text: the default order of const char* keys is by address, and a lookup with an
// equal name in another buffer would miss.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct ClassCallbackEntry
{
    ClassCallback registerClassInfo = nullptr;
    ClassCallback initialize = nullptr;
    ClassCallback postInitialize = nullptr;
    ClassCallback cleanup = nullptr;
};

// The class map is indexed by class ID (ordered by construction); the name map is ordered by C string.
ClassInfo* s_ClassMap[kClassIdLimit];
std::map<const char*, int32_t, CStringLess>* s_NameMap = nullptr;
dynamic_array<ClassCallbackEntry>* s_ClassCallbacks = nullptr;
int32_t s_ClassCount = 0;

std::map<const char*, int32_t, CStringLess>& NameMap()
{
    if (s_NameMap == nullptr)
        s_NameMap = new std::map<const char*, int32_t, CStringLess>();
    return *s_NameMap;
}

// The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails.
bool IsValidClassId(int32_t classID)
{
    return static_cast<uint32_t>(classID) < static_cast<uint32_t>(kClassIdLimit);
}

// The links are indices into the node vector, not pointers, so they stay valid when it grows; -1
// ends a chain.
struct ClassTreeNode
{
    int32_t classID = -1;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
};

// Adds the class after its bases, recursing up the base links, and answers its node index. A class
// already in the tree is answered from index, which also ends the recursion at Object, whose node
// is made beforehand.
int32_t AddClassNode(int32_t classID, std::vector<ClassTreeNode>& nodes, std::vector<int32_t>& index)
{
    if (index[classID] != -1)
        return index[classID];
    const ClassInfo* info = s_ClassMap[classID];
    // A class without a base, or without a record in the map, hangs under class ID 0.
    const int32_t baseID = (info != nullptr && info->base != nullptr) ? info->base->classID : 0;
    const int32_t baseNode =
        (IsValidClassId(baseID) && baseID != classID) ? AddClassNode(baseID, nodes, index) : 0;
    ClassTreeNode node;
    node.classID = classID;
    // The new node goes to the front of its base's children, so siblings are numbered in the
    // reverse of the order they were added.
    node.nextSibling = nodes[baseNode].firstChild;
    nodes.push_back(node);
    const int32_t self = static_cast<int32_t>(nodes.size() - 1);
    nodes[baseNode].firstChild = self;
    index[classID] = self;
    return self;
}

// Numbers a subtree depth first; answers its class count.
int32_t NumberClassNodes(int32_t nodeIndex, int32_t first, const std::vector<ClassTreeNode>& nodes)
{
    // The class itself takes the number first, and each child starts after all those numbered
    // before it. With A and C under Object, B under A, added in the order A, B, C: Object gets (0,
    // 4), C (1, 1), A (2, 2) and B (3, 1). B's 3 lies in A's 2 to 3, C's 1 does not.
    int32_t count = 1;
    for (int32_t child = nodes[nodeIndex].firstChild; child != -1; child = nodes[child].nextSibling)
        count += NumberClassNodes(child, first + count, nodes);
    const int32_t classID = nodes[nodeIndex].classID;
    g_DerivedRanges[classID].first = first;
    g_DerivedRanges[classID].count = count;
    return count;
}
} // namespace

void RegisterClassCallbacks(int32_t classID, ClassCallback registerClassInfo, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (s_ClassCallbacks == nullptr)
    {
        // Placed by hand in labelled memory, so CallClassCleanups has to pair it with an explicit
        // destructor call and TORVO_FREE, not delete.
        void* memory = TORVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(dynamic_array<ClassCallbackEntry>),
                                            alignof(dynamic_array<ClassCallbackEntry>));
        s_ClassCallbacks = new (memory) dynamic_array<ClassCallbackEntry>(kMemBaseObject);
    }
    // The table is indexed by class ID: registering ID 7 in a table of 3 grows it to 8. IDs in the
    // gap have null callbacks, which the loops over the table skip.
    if (s_ClassCallbacks->size() <= static_cast<size_t>(classID))
        s_ClassCallbacks->resize_initialized(static_cast<size_t>(classID) + 1);
    ClassCallbackEntry& entry = (*s_ClassCallbacks)[classID];
    // A slot counts as taken once one of its callbacks is set; registering four null callbacks
    // leaves it free.
    if (entry.registerClassInfo != nullptr || entry.initialize != nullptr ||
        entry.postInitialize != nullptr || entry.cleanup != nullptr)
    {
        const std::string message =
            Format("ClassID: %d is already registered. ClassID's have to be unique", classID);
        ReportLogEntry(message, __LINE__, kLogModeFatalErrorDontExtractStacktrace);
    }
    entry.registerClassInfo = registerClassInfo;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

void RegisterClassInfoWithBase(int32_t classID, ClassInfo& record, int32_t baseClassID,
                               ClassCallback registerBase, const ClassInfo* baseRecord, const char* name,
                               int32_t size, ObjectFactory factory, bool isAbstract)
{
    // Pulls the base in first, so classes can register in whatever order their callbacks run. The
    // base's own later registration then finds its ID taken and does nothing.
    if (Object::FindClassInfo(baseClassID) == nullptr && registerBase != nullptr)
        registerBase();
    Object::RegisterClassInfo(classID, record, baseRecord, name, size, factory, isAbstract);
}

// Object is the root: no base, abstract, no factory.
ClassInfo Object::s_ClassInfo;

const char* Object::GetClassStringStatic()
{
    return "Object";
}

void Object::RegisterClassInfoStatic()
{
    RegisterClassInfo(kClassObject, s_ClassInfo, nullptr, "Object", static_cast<int32_t>(sizeof(Object)),
                      nullptr, true);
}

void Object::RegisterClassInfo(int32_t classID, ClassInfo& record, const ClassInfo* base, const char* name,
                               int32_t size, ObjectFactory factory, bool isAbstract)
{
    // The first registration of an ID wins; a repeated or out-of-range one is ignored without a
    // message.
    if (!IsValidClassId(classID) || s_ClassMap[classID] != nullptr)
        return;
    record.base = base;
    record.factory = factory;
    record.name = name;
    record.classID = classID;
    record.size = size;
    record.isAbstract = isAbstract;
    // The record and the name are kept by pointer, not copied, so both must live as long as the
    // maps use them.
    s_ClassMap[classID] = &record;
    // If two IDs share a name, the name leads to the one registered last.
    NameMap()[name] = classID;
}

void Object::InitializeAllClasses()
{
    // The table is re-read after each call: a registration function may register further callbacks.
    for (size_t i = 0; s_ClassCallbacks != nullptr && i < s_ClassCallbacks->size(); ++i)
    {
        ClassCallback registerClassInfo = (*s_ClassCallbacks)[i].registerClassInfo;
        if (registerClassInfo != nullptr)
            registerClassInfo();
    }
    // A constant rather than a tally of the loop above; GetClassCount answers 0 until this point.
    s_ClassCount = kClassCount;

    // index gives each class ID's place in nodes, -1 while it has none. The loop skips classes
    // already added as the base of an earlier one.
    std::vector<ClassTreeNode> nodes;
    std::vector<int32_t> index(kClassIdLimit, -1);
    nodes.push_back(ClassTreeNode{kClassObject, -1, -1});
    index[kClassObject] = 0;
    for (int32_t classID = 0; classID < kClassIdLimit; ++classID)
        if (s_ClassMap[classID] != nullptr && index[classID] == -1)
            AddClassNode(classID, nodes, index);

    // Ranges of an earlier run must go first, as the numbering writes only classes that are in the
    // tree.
    for (ClassRange& range : g_DerivedRanges)
        range = ClassRange();
    NumberClassNodes(0, 0, nodes);
    // Only registered classes keep a range; Object's own entry stays (0, count) even unregistered,
    // since every class derives from it.
    for (int32_t classID = 1; classID < kClassIdLimit; ++classID)
        if (s_ClassMap[classID] == nullptr && index[classID] != -1)
            g_DerivedRanges[classID] = ClassRange();
    for (int32_t classID = 0; classID < kClassIdLimit; ++classID)
    {
        if (s_ClassMap[classID] == nullptr)
            continue;
        // The record gets the same range as the table, so the two must be renewed together.
        s_ClassMap[classID]->derivedFirst = g_DerivedRanges[classID].first;
        s_ClassMap[classID]->derivedCount = g_DerivedRanges[classID].count;
    }
}

namespace
{
// Runs one stage in ascending class ID order; the member pointer picks which. The table is read
// again at each turn because a callback may grow it: an entry added at a higher ID is still
// reached, one at a lower ID is not.
void CallEachClassCallback(ClassCallback ClassCallbackEntry::*which)
{
    for (size_t i = 0; s_ClassCallbacks != nullptr && i < s_ClassCallbacks->size(); ++i)
    {
        ClassCallback callback = (*s_ClassCallbacks)[i].*which;
        if (callback != nullptr)
            callback();
    }
}
} // namespace

void Object::CallClassInitializers()
{
    CallEachClassCallback(&ClassCallbackEntry::initialize);
}

void Object::CallClassPostInitializers()
{
    CallEachClassCallback(&ClassCallbackEntry::postInitialize);
}

void Object::CallClassCleanups()
{
    CallEachClassCallback(&ClassCallbackEntry::cleanup);
    // Only the callback table is freed. The class and name maps stay, so lookups by ID and name
    // still answer, and a later RegisterClassCallbacks starts a new table.
    if (s_ClassCallbacks != nullptr)
    {
        s_ClassCallbacks->~dynamic_array<ClassCallbackEntry>();
        TORVO_FREE(kMemBaseObject, s_ClassCallbacks);
        s_ClassCallbacks = nullptr;
    }
}

const ClassInfo* Object::FindClassInfo(int32_t classID)
{
    return IsValidClassId(classID) ? s_ClassMap[classID] : nullptr;
}

const char* Object::ClassIdToName(int32_t classID)
{
    const ClassInfo* info = FindClassInfo(classID);
    // An unknown ID gives an empty string, never null.
    return info != nullptr ? info->name : "";
}

int32_t Object::ClassNameToId(const char* name)
{
    // Failure is -1, since 0 is itself a class ID.
    if (name == nullptr || s_NameMap == nullptr)
        return -1;
    auto it = s_NameMap->find(name);
    return it != s_NameMap->end() ? it->second : -1;
}

const char* Object::GetClassName(const Object* object)
{
    return object != nullptr ? ClassIdToName(object->GetStoredClassID()) : "";
}

int32_t Object::GetBaseClassId(int32_t classID)
{
    const ClassInfo* info = FindClassInfo(classID);
    // 0 comes back for an unknown class and for one without a base too, so it does not prove that
    // the class is registered.
    return (info != nullptr && info->base != nullptr) ? info->base->classID : 0;
}

int32_t Object::GetClassCount()
{
    return s_ClassCount;
}

void Object::FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t>& out, bool onlyNonAbstract)
{
    // Appends in ascending class ID order and leaves what out already held.
    for (int32_t id = 0; id < kClassIdLimit; ++id)
    {
        const ClassInfo* info = s_ClassMap[id];
        if (info == nullptr || !IsClassDerivedFrom(id, classID))
            continue;
        if (onlyNonAbstract && info->isAbstract)
            continue;
        out.push_back(id);
    }
}

void Object::FindObjectsOfType(int32_t classID, dynamic_array<Object*>& out, bool sorted)
{
    // Only the part appended here is sorted; entries the caller already had keep their place.
    const size_t start = out.size();
    {
        ObjectRegistryScopedLock lock;
        InstanceIdToObjectMap& map = *GetInstanceIdMapUnlocked();
        for (InstanceIdToObjectMap::iterator it = map.begin(); it != map.end();
             InstanceIdToObjectMap::SkipEmpty(it))
            if (it->second != nullptr && IsClassDerivedFrom(it->second->GetStoredClassID(), classID))
                out.push_back(it->second);
    }
    // Sorting runs after the lock is released; unsorted results come in the map's own order.
    if (sorted)
        std::sort(out.begin() + start, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindObjectIdsOfType(int32_t classID, dynamic_array<int32_t>& out, bool sorted)
{
    const size_t start = out.size();
    {
        ObjectRegistryScopedLock lock;
        InstanceIdToObjectMap& map = *GetInstanceIdMapUnlocked();
        for (InstanceIdToObjectMap::iterator it = map.begin(); it != map.end();
             InstanceIdToObjectMap::SkipEmpty(it))
            if (it->second != nullptr && IsClassDerivedFrom(it->second->GetStoredClassID(), classID))
                out.push_back(it->first);
    }
    // The IDs are signed, so negative ones come first: 5, -2, 3 becomes -2, 3, 5.
    if (sorted)
        std::sort(out.begin() + start, out.end());
}

void ResetClassRegistryForTests()
{
    // Registering classes does not move this number; in this code only the reset does.
    ++class_registry_detail::g_ClassTableGeneration;
    // The records keep their old fields; they are only no longer found, which lets
    // RegisterClassInfo accept their IDs again.
    for (ClassInfo*& info : s_ClassMap)
        info = nullptr;
    if (s_NameMap != nullptr)
        s_NameMap->clear();
    if (s_ClassCallbacks != nullptr)
        s_ClassCallbacks->clear();
    for (ClassRange& range : g_DerivedRanges)
        range = ClassRange();
    s_ClassCount = 0;
}

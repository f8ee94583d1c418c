#include "engine/scripting/ComponentQueries.h"

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"

namespace
{
enum MatchKind
{
    kMatchEngineClass,
    kMatchScriptClass,
    kMatchInterface,
};

struct Matcher
{
    MatchKind kind;
    ScriptingClassPtr klass;
    int32_t classID;
    ScriptingManager* manager;
};

bool IsRegisteredClassID(int32_t classID)
{
    return classID >= 0 && classID < kClassIdLimit && Object::FindClassInfo(classID) != nullptr;
}

Matcher ResolveMatcher(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // An interface is never an engine class: no class-ID lookup for the receiver and layout queries.
    if (Scripting::ClassIsInterface(klass))
        return Matcher{kMatchInterface, klass, -1, manager};
    const int32_t classID = manager != nullptr ? manager->ClassIDForScriptingClass(klass) : -1;
    if (IsRegisteredClassID(classID))
        return Matcher{kMatchEngineClass, klass, classID, manager};
    return Matcher{kMatchScriptClass, klass, -1, manager};
}

// A script component's script class from its script cache; null without a script.
ScriptingClassPtr BehaviourScriptClass(Torvo::Component& component)
{
    return static_cast<MonoBehaviour&>(component).GetScriptClass();
}

// Whether a script class implements an interface, answered once per pair: classes live as long as the
// process and their interfaces never change once set up. Kept per thread in a small direct-mapped table
// (the event, layout and raycast walks ask the same few pairs for every object they pass).
bool ImplementsInterface(ScriptingClassPtr script, ScriptingClassPtr iface)
{
    struct Entry
    {
        ScriptingClassPtr script;
        ScriptingClassPtr iface;
        bool implements;
    };
    constexpr size_t kEntries = 128;
    thread_local Entry table[kEntries] = {};
    const uintptr_t key = (reinterpret_cast<uintptr_t>(script) >> 4) ^ (reinterpret_cast<uintptr_t>(iface) >> 6);
    Entry& entry = table[key % kEntries];
    if (entry.script != script || entry.iface != iface)
        entry = Entry{script, iface, Scripting::ClassIsSubclassOf(script, iface)};
    return entry.implements;
}

bool Matches(const Matcher& matcher, Torvo::Component& component)
{
    const int32_t classID = component.GetClassID();
    switch (matcher.kind)
    {
    case kMatchEngineClass:
        return Object::IsDerivedFrom(classID, matcher.classID);
    case kMatchScriptClass:
    {
        if (classID != kClassMonoBehaviour)
            return false;
        ScriptingClassPtr script = BehaviourScriptClass(component);
        return script != nullptr &&
               (script == matcher.klass || Scripting::ClassIsSubclassOf(script, matcher.klass));
    }
    case kMatchInterface:
    {
        ScriptingClassPtr script = nullptr;
        if (classID == kClassMonoBehaviour)
            script = BehaviourScriptClass(component);
        else if (matcher.manager != nullptr)
            script = matcher.manager->GetScriptingClassForClassID(classID);
        return script != nullptr && ImplementsInterface(script, matcher.klass);
    }
    }
    return false;
}

// The components a query found, in search order: the first 16 in place (most queries find a few, and
// the raycasters and event walks make one per object), the rest in an array of the temporary heap.
class FoundComponents
{
public:
    void push_back(Torvo::Component* component)
    {
        if (m_Count < kInPlace)
            m_InPlace[m_Count] = component;
        else
            m_More.push_back(component);
        ++m_Count;
    }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    Torvo::Component* operator[](size_t i) const
    {
        return i < kInPlace ? m_InPlace[i] : m_More[i - kInPlace];
    }

private:
    static constexpr size_t kInPlace = 16;
    Torvo::Component* m_InPlace[kInPlace];
    size_t m_Count = 0;
    dynamic_array<Torvo::Component*> m_More{kMemTempAlloc};
};

class Search
{
public:
    Search(const ComponentQuery& query, const Matcher& matcher) : m_Query(query), m_Matcher(matcher) {}

    // Examines the game object's components; true once a single query has found its match.
    bool SelfSearch(GameObject& gameObject, bool includeInactive)
    {
        if (!includeInactive && !gameObject.IsActiveInHierarchy())
            return false;
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr || !Matches(m_Matcher, *component))
                continue;
            m_Found.push_back(component);
            if (m_Query.single)
                return true;
        }
        return false;
    }

    // Pre-order over the children: a child is entered when its own active flag is set or inactive
    // ones are included; its self search then includes inactive objects.
    bool SearchChildren(Transform& transform)
    {
        for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        {
            Transform& child = transform.GetChild(i);
            GameObject* childObject = child.GetGameObjectPtr();
            if (childObject == nullptr || (!childObject->IsSelfActive() && !m_Query.includeInactive))
                continue;
            if (SelfSearch(*childObject, true) || SearchChildren(child))
                return true;
        }
        return false;
    }

    void Run()
    {
        GameObject& start = *m_Query.gameObject;
        if (!m_Query.recursive)
        {
            SelfSearch(start, true);
            return;
        }
        if (m_Query.direction == 1)
        {
            if (SelfSearch(start, m_Query.includeInactive))
                return;
            for (Transform* t = start.GetTransform() != nullptr ? start.GetTransform()->GetParent() : nullptr;
                 t != nullptr; t = t->GetParent())
                if (GameObject* ancestor = t->GetGameObjectPtr())
                    if (SelfSearch(*ancestor, m_Query.includeInactive))
                        return;
            return;
        }
        if (SelfSearch(start, true))
            return;
        if (Transform* transform = start.GetTransform())
            SearchChildren(*transform);
    }

    FoundComponents& Found() { return m_Found; }

private:
    const ComponentQuery& m_Query;
    const Matcher& m_Matcher;
    FoundComponents m_Found;
};

ScriptingFieldPtr ListField(ScriptingClassPtr listClass, const char* name)
{
    return Scripting::ClassGetFieldFromName(listClass, name);
}

template <class T> T& FieldAt(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + Scripting::FieldGetOffset(field));
}

// The three fields of a result list's class, looked up by name once per class: a thread's queries fill the
// same few list classes over and over (classes live as long as the process).
struct ListFields
{
    ScriptingClassPtr listClass = nullptr;
    ScriptingFieldPtr items = nullptr;
    ScriptingFieldPtr size = nullptr;
    ScriptingFieldPtr version = nullptr;
};

const ListFields& FieldsOfList(ScriptingClassPtr listClass)
{
    thread_local ListFields last;
    if (last.listClass != listClass)
        last = ListFields{listClass, ListField(listClass, "_items"), ListField(listClass, "_size"),
                          ListField(listClass, "_version")};
    return last;
}

// Stores the wrappers into the list's backing array (replaced when too short), clears the rest of it,
// sets the size and bumps the version.
void FillResultList(ScriptingObjectPtr list, const FoundComponents& found)
{
    const ListFields& fields = FieldsOfList(Scripting::ObjectGetClass(list));
    ScriptingFieldPtr itemsField = fields.items;
    ScriptingFieldPtr sizeField = fields.size;
    ScriptingFieldPtr versionField = fields.version;
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        Scripting::RaiseArgumentException("The result list is not a generic list.");

    const int32_t count = static_cast<int32_t>(found.size());
    ScriptingArrayPtr& items = FieldAt<ScriptingArrayPtr>(list, itemsField);
    if (items == nullptr || Scripting::ArrayGetLength(items) < count)
    {
        ScriptingClassPtr arrayClass = Scripting::ClassFromType(Scripting::FieldGetType(itemsField));
        ScriptingClassPtr elementClass =
            arrayClass != nullptr ? Scripting::ClassGetElementType(arrayClass) : nullptr;
        items = Scripting::ArrayNew(elementClass, count);
    }
    const int32_t length = Scripting::ArrayGetLength(items);
    for (int32_t i = 0; i < length; ++i)
        Scripting::ArraySetPointer(items, i,
                                   i < count ? Scripting::GetOrCreateScriptingObject(found[i]) : nullptr);
    FieldAt<int32_t>(list, sizeField) = count;
    ++FieldAt<int32_t>(list, versionField);
}
} // namespace

ScriptingObjectPtr QueryComponentsByScriptType(const ComponentQuery& query)
{
    if (query.type == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    ScriptingClassPtr klass = Scripting::ClassFromTypeObject(query.type);
    if (klass == nullptr || query.gameObject == nullptr)
        return nullptr;

    const Matcher matcher = ResolveMatcher(klass);
    Search search(query, matcher);
    search.Run();
    FoundComponents& found = search.Found();

    if (query.single)
        return found.empty() ? nullptr : Scripting::GetOrCreateScriptingObject(found[0]);

    if (query.resultList != nullptr)
    {
        FillResultList(query.resultList, found);
        return nullptr;
    }

    ScriptingClassPtr elementClass = klass;
    if (!query.elementTypeIsQueryType && GetCommonScriptingClasses().component != nullptr)
        elementClass = GetCommonScriptingClasses().component;
    const int32_t count = static_cast<int32_t>(found.size());
    ScriptingArrayPtr array = Scripting::ArrayNew(elementClass, count);
    for (int32_t i = 0; i < count; ++i)
        Scripting::ArraySetPointer(array, i, Scripting::GetOrCreateScriptingObject(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromTypeObject(type) : nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // An interface is never an engine class: the event and hit walks ask for one on every object they
    // pass, so they skip the class-ID lookup.
    const bool isInterface = klass != nullptr && Scripting::ClassIsInterface(klass);
    const int32_t classID = klass != nullptr && !isInterface && manager != nullptr
                                ? manager->ClassIDForScriptingClass(klass)
                                : -1;
    if (IsRegisteredClassID(classID))
        return Scripting::GetOrCreateScriptingObject(gameObject.QueryComponentDerivedFrom(classID));
    // A script class or interface on this one object: the first matching component in order, as the
    // general search's single non-recursive query finds it, without resolving the class again.
    if (klass != nullptr)
    {
        const Matcher matcher{isInterface ? kMatchInterface : kMatchScriptClass, klass, -1, manager};
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
                component != nullptr && Matches(matcher, *component))
                return Scripting::GetOrCreateScriptingObject(component);
        return nullptr;
    }

    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.single = true;
    query.includeInactive = true;
    query.direction = 0;
    query.elementTypeIsQueryType = true;
    return QueryComponentsByScriptType(query);
}

/*
 * Carries out engine operations that script code asks for: destroying and unloading objects,
 * producing script-data objects, finding objects and components by type, and sending messages to
 * behaviours by method name. Script-data creation goes through ProduceScriptableObject, whichever
 * entry point is used, and the message functions end in SendToOne, once per game object. Calls
 * into scripts can destroy the objects being worked on, so the code keeps instance IDs across such
 * calls and looks the objects up again before going on. The last part answers the component-adding
 * code's questions about script classes through one static hooks object, which has to be installed
 * first and keeps the attribute answers it has obtained.
 */
#include "engine/scripting/ScriptingObjectOperations.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"

namespace
{
constexpr int32_t kClassAssetBundle = 142;
// Flag-word bit 16 (hide flag 0x4): left out of the searches unless hidden objects are asked for.
constexpr uint32_t kHiddenFromSearchBit = 1u << 16;

MonoBehaviour* AsBehaviour(Object* object)
{
    return dynamic_instanceID_cast<MonoBehaviour>(object);
}

// The kind recorded in a behaviour's script cache; -1 without one.
int32_t ScriptKindOf(Object* object)
{
    MonoBehaviour* behaviour = AsBehaviour(object);
    return behaviour != nullptr ? behaviour->GetScriptKind() : -1;
}

// Covers the components of this one game object and leaves children to the caller. The count is
// read again at each step because SetEnabled can run script code that changes the component list.
void DisableBehaviours(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Behaviour* behaviour = dynamic_instanceID_cast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
}

// Produces a script-data object bound to the class (or to the script asset), connected to `wrapper`
// when one is given; completes it on request.
MonoBehaviour* ProduceScriptableObject(ScriptingClassPtr klass, MonoScript* script,
                                       ScriptingObjectPtr wrapper, bool complete)
{
    // Produced with a new runtime instance ID.
    Object* object = Object::CreateByClassId(kClassMonoBehaviour, 0, kMemBaseObject, kRegisterNow);
    // The class ID alone does not give a typed pointer, so the cast decides whether the production
    // worked.
    MonoBehaviour* behaviour = AsBehaviour(object);
    if (behaviour == nullptr)
    {
        // An object of another type is deleted here, since nobody else holds it yet.
        if (object != nullptr)
            Object::DeleteInstance(object);
        return nullptr;
    }
    // The ID is taken while the object is surely alive. Later checks compare the pointer
    // registered under that ID with `behaviour`, which works without touching memory that may
    // already be freed.
    const int32_t instanceID = behaviour->GetInstanceID();
    if (script != nullptr)
        behaviour->SetScript(PPtr<MonoScript>(script), wrapper);
    else
        behaviour->SetScriptByClass(klass, wrapper);
    // Script code run by the binding may have destroyed it.
    if (Object::IDToPointer(instanceID) != behaviour)
        return nullptr;
    // Without completion the caller gets an object that is bound to its class but has had neither
    // its reset nor its AfterLoad.
    if (complete)
    {
        // The reset steps run before AfterLoad, so that loading code sees default values and not
        // unset ones. Each stage may run script code, hence the repeated lookup after the reset
        // and again after AfterLoad.
        behaviour->Reset();
        behaviour->CompleteReset();
        if (Object::IDToPointer(instanceID) != behaviour)
            return nullptr;
        behaviour->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (Object::IDToPointer(instanceID) != behaviour)
            return nullptr;
    }
    return behaviour;
}

// Calls the named method on the behaviours of one game object, in component order. The result
// tells whether a behaviour with such a method was found, not whether the call succeeded; an
// inactive or empty game object answers false.
bool SendToOne(GameObject& gameObject, const char* name, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool handled = false;
    // The bound is read at each turn because an invoked method may add or remove components; a
    // count saved before the loop could run past the end.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The exact class ID is what makes the static_cast below valid, so this test has to stay
        // in front of it.
        if (component == nullptr || component->GetClassID() != kClassMonoBehaviour)
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
        // A behaviour without a script instance has nothing to invoke the method on.
        if (behaviour.GetInstance() == nullptr)
            continue;
        const ScriptingMethodPair method = FindMethodByNameCached(behaviour.GetScriptClass(), name);
        if (!method.IsValid())
            continue;
        // Set before the call, because the call may destroy the game object.
        handled = true;
        behaviour.InvokeMethodOrCoroutine(method, argument);
        // When the game object is gone, the component list must not be read again. The answer is
        // true because a receiver was found.
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return true;
    }
    return handled;
}

// Walks the hierarchy depth first, a parent before its children. With root A, children B and C,
// and D below B, the order is A, B, D, C.
bool Broadcast(GameObject& gameObject, const char* name, ScriptingObjectPtr argument)
{
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool handled = SendToOne(gameObject, name, argument);
    // Once the receiver has destroyed its own game object, its transform can no longer be asked
    // for children, so the walk ends here with what was handled so far.
    if (Object::IDToPointer(gameObjectID) != &gameObject)
        return handled;
    // The children are collected first, so that changes to the hierarchy during the calls do not
    // disturb the walk.
    std::vector<int32_t> children;
    // Collected after the game object's own call, so children which that call added or removed are
    // already taken into account.
    if (Transform* transform = gameObject.GetTransform())
        for (int32_t i = 0; i < transform->GetChildCount(); ++i)
            children.push_back(transform->GetChild(i).GetGameObjectInstanceID());
    // Each ID is resolved just before use, so a child destroyed by an earlier sibling's method is
    // passed over. The |= evaluates its right side even when `handled` is already true; a
    // short-circuiting || would leave out the remaining children after the first receiver.
    for (int32_t id : children)
        if (GameObject* child = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(id)))
            handled |= Broadcast(*child, name, argument);
    return handled;
}
} // namespace

void DestroyObjectImmediate(Object* object, bool /*allowAssets*/)
{
    DestroyObject(object, kDestroyObjectDefault);
}

// Takes an ID and not a pointer, so an object that no longer exists is simply ignored. Outside
// play mode nothing is destroyed and an error is logged.
void DestroyObjectDelayed(int32_t instanceID, float delay)
{
    if (!IsWorldPlayingForScripts())
    {
        TORVO_ERROR(
            "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
            "you really want to destroy something in edit mode. Since this will destroy objects "
            "permanently.");
        return;
    }
    Object* object = Object::FindOrLoadByInstanceId(instanceID);
    if (object == nullptr)
        return;
    // Without a wait, behaviours are disabled at once so that they stop before the deletion
    // itself. A delay of 2.5 skips this block and the object stays enabled while it waits; a delay
    // of 0 or -1 enters it.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_instanceID_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object))
        {
            // For a game object, its own behaviours come first, then those of its direct children.
            DisableBehaviours(*gameObject);
            if (Transform* transform = gameObject->GetTransform())
                for (int32_t i = 0; i < transform->GetChildCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
        }
    }
    // Disabling may run script code that destroys the object.
    DestroyObjectDelayed(Object::IDToPointer(instanceID), delay);
}

// Only persistent objects qualify, and of those only individual assets. Game objects, asset
// bundles and component-like behaviours are refused with an error and stay loaded.
void UnloadAssetFromScript(Object* object)
{
    if (object == nullptr)
        return;
    const int32_t instanceID = object->GetInstanceID();
    if (!object->IsPersistent())
    {
        TORVO_ERROR_OBJ("UnloadAsset can only be used on assets;", instanceID);
        return;
    }
    const int32_t classID = object->GetClassID();
    // A type refused here, or one that leaves `unload` false below, ends at the shared error at
    // the bottom.
    if (!Object::IsDerivedFrom(classID, kClassGameObject) &&
        !Object::IsDerivedFrom(classID, kClassAssetBundle))
    {
        bool unload = false;
        // MonoBehaviour is the engine class both of script components and of script-data assets,
        // so the class ID cannot separate them. It is tested before the general component rule,
        // and the script kind decides: a ScriptableObject asset is unloaded, a script component is
        // not.
        if (Object::IsDerivedFrom(classID, kClassMonoBehaviour))
        {
            const int32_t kind = ScriptKindOf(object);
            unload = kind == kScriptKindScriptableObject || kind == kScriptKindOther;
        }
        else
            unload = !Object::IsDerivedFrom(classID, kClassComponent);
        if (unload)
        {
            // The persistent manager reloads it when it is referenced again.
            DeleteObjects(&instanceID, 1);
            return;
        }
    }
    TORVO_ERROR_OBJ("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                    "Components or AssetBundles",
                    instanceID);
}

// Answers null for a null type, for a type without a class, and when script code destroyed the new
// object during production. With `complete` false the reset and loading steps have not been run on
// the returned object.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type, bool complete)
{
    ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptableObject(klass, nullptr, nullptr, complete);
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    // A null name becomes an empty one, so both the lookup and the %s in the messages get a real
    // string.
    if (className == nullptr)
        className = "";
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindRuntimeScriptByName(className) : nullptr;
    if (script == nullptr)
    {
        TORVO_ERROR(
            Format("Instance of %s couldn't be created because there is no script with that name.", className)
                .c_str());
        return nullptr;
    }
    // The kind is checked before anything is produced, so a script meant for components is
    // rejected without leaving a half-made object behind.
    if (script->GetScriptKind() != kScriptKindScriptableObject)
    {
        TORVO_ERROR(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           className)
                        .c_str());
        return nullptr;
    }
    ScriptingClassPtr klass = script->GetScriptClass();
    if (klass == nullptr)
    {
        TORVO_ERROR(
            Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                   className)
                .c_str());
        return nullptr;
    }
    // The script asset is passed along with the class, so the object is bound through its
    // MonoScript reference and not by class alone.
    MonoBehaviour* behaviour = ProduceScriptableObject(klass, script, nullptr, true);
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

// Gives an engine object to a script object that was created with plain `new`. The existing
// wrapper is handed to the production, so the script keeps the same object and no second one is
// made.
void CompleteScriptableObjectConstruction(ScriptingObjectPtr wrapper)
{
    // A wrapper that already points to an engine object needs nothing more; going on would attach
    // a second engine object to it.
    if (wrapper == nullptr || Scripting::GetCachedPtrFromScriptingWrapper(wrapper) != nullptr)
        return;
    ScriptingClassPtr klass = Scripting::ObjectGetClass(wrapper);
    const char* nameSpace = Scripting::ClassGetNamespace(klass);
    const char* name = Scripting::ClassGetName(klass);
    const bool hasNamespace = nameSpace != nullptr && nameSpace[0] != '\0';
    // For class Item in namespace Game the text starts with "Game.Item must be instantiated" and
    // ends with "new Item."; without a namespace the prefix and its dot both vanish.
    ReportLogEntry(
        Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
               "new %s.",
               hasNamespace ? nameSpace : "", hasNamespace ? "." : "", name, name),
        __LINE__, kLogModeWarning);
    ProduceScriptableObject(klass, nullptr, wrapper, true);
}

// Searches in two stages: the engine class ID gives a broad set, then the script class narrows it.
// For a script class Enemy derived from MonoBehaviour, the first stage yields behaviours of other
// scripts too, and the subclass test drops them. Mode 2 includes hidden objects, mode 1 keeps to
// active, non-persistent ones, and other values leave out only the hidden. An invalid type answers
// null, whereas a search without matches answers an empty array.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr type, int32_t mode)
{
    ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
    {
        TORVO_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int32_t classID = Scripting::GetClassIDForScriptClass(klass);
    // A negative ID means the class stands for no engine class, so there is nothing to search by.
    if (classID < 0)
    {
        TORVO_ERROR(
            Format("FindAllObjectsOfType: The type has to be derived from TorvoEngine.Object. Type is %s.",
                   Scripting::ClassGetName(klass))
                .c_str());
        return nullptr;
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, objects, true);
    dynamic_array<ScriptingObjectPtr> kept(kMemTempAlloc);
    for (Object* object : objects)
    {
        if (mode != 2 && (object->GetFlagWord() & kHiddenFromSearchBit) != 0)
            continue;
        // Script-data objects belong to no game object, so the persistence and activity tests are
        // not applied to them; even a persistent one is kept in mode 1.
        if (mode == 1 && ScriptKindOf(object) != kScriptKindScriptableObject)
        {
            if (object->IsPersistent())
                continue;
            // A game object is judged by its own active state in the hierarchy and a component by
            // that of its owner. An object that is neither passes once it is known not to be
            // persistent.
            if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object))
            {
                if (!gameObject->IsActiveInHierarchy())
                    continue;
            }
            else if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object))
            {
                GameObject* owner = component->GetGameObjectPtr();
                // A component without a game object cannot be active in a hierarchy and is
                // dropped.
                if (owner == nullptr || !owner->IsActiveInHierarchy())
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = Scripting::GetOrCreateScriptingObject(object);
        if (wrapper == nullptr)
            continue;
        // The comparison uses the wrapper's actual class, because many script classes share one
        // engine class ID. The equality test settles an exact match without the base class walk.
        ScriptingClassPtr wrapperClass = Scripting::ObjectGetClass(wrapper);
        if (wrapperClass == klass || Scripting::ClassIsSubclassOf(wrapperClass, klass))
            kept.push_back(wrapper);
    }

    const int32_t count = static_cast<int32_t>(kept.size());
    // Allocated only after filtering, so the length is exact and no unused slots remain at the
    // end.
    ScriptingArrayPtr array = Scripting::ArrayNew(klass, count);
    for (int32_t i = 0; i < count; ++i)
        Scripting::ArraySetPointer(array, i, kept[i]);
    return array;
}

namespace Scripting
{
bool SendScriptingMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr argument)
{
    return SendToOne(gameObject, name, argument);
}

bool SendScriptingMessage(GameObject& gameObject, const EngineString& name, ScriptingObjectPtr argument)
{
    return SendToOne(gameObject, name.c_str(), argument);
}

// Sends to the game object itself and then to its ancestors up to the root. A receiver does not
// stop the message: for a leaf L under P under R, all three are tried in the order L, P, R, and
// the result is true if one or more had the method.
bool SendScriptingMessageUpwards(GameObject& gameObject, const char* name, ScriptingObjectPtr argument)
{
    if (name == nullptr)
        name = "";
    // The ancestors are collected first: a call may change or destroy the hierarchy.
    std::vector<int32_t> ids;
    ids.push_back(gameObject.GetInstanceID());
    // A game object without a transform yields no ancestors, which leaves only its own ID in the
    // list.
    for (Transform* t = gameObject.GetTransform() != nullptr ? gameObject.GetTransform()->GetParent()
                                                             : nullptr;
         t != nullptr; t = t->GetParent())
        ids.push_back(t->GetGameObjectInstanceID());
    bool handled = false;
    // The stored IDs are resolved one by one, so an ancestor destroyed by an earlier call is
    // skipped while those after it still get the message.
    for (int32_t id : ids)
        if (GameObject* target = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(id)))
            handled |= SendToOne(*target, name, argument);
    return handled;
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const EngineString& name,
                                 ScriptingObjectPtr argument)
{
    return SendScriptingMessageUpwards(gameObject, name.c_str(), argument);
}

bool BroadcastScriptingMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr argument)
{
    return Broadcast(gameObject, name != nullptr ? name : "", argument);
}

bool BroadcastScriptingMessage(GameObject& gameObject, const EngineString& name, ScriptingObjectPtr argument)
{
    return BroadcastScriptingMessage(gameObject, name.c_str(), argument);
}
} // namespace Scripting

// Tries the name as an engine component class first, then as a registered script, and last as the
// class name of a behaviour on this game object. The first kind that matches decides the search.
ScriptingObjectPtr GetComponentByClassName(GameObject& gameObject, const char* className)
{
    if (className == nullptr)
        className = "";
    const int32_t classID = Object::ClassNameToId(className);
    // A known engine component name ends the search here even if the game object has no such
    // component; scripts of the same name are not considered.
    if (classID >= 0 && Object::IsDerivedFrom(classID, kClassComponent))
        return Scripting::GetOrCreateScriptingObject(gameObject.QueryComponentDerivedFrom(classID));

    ScriptingClassPtr klass = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    // If a script is registered but has no class, `klass` stays null and the function answers null
    // without trying the attached behaviours.
    if (MonoScript* script = manager != nullptr ? manager->FindRuntimeScriptByName(className) : nullptr)
        klass = script->GetScriptClass();
    else if (className[0] != '\0')
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            MonoBehaviour* behaviour = AsBehaviour(gameObject.GetComponentPtrAtIndex(i));
            ScriptingClassPtr script = behaviour != nullptr ? behaviour->GetScriptClass() : nullptr;
            // The class name is compared without its namespace. The loop runs to the end, so among
            // several classes of that name the last one found is used.
            if (script != nullptr && std::string(Scripting::ClassGetName(script)) == className)
                klass = script;
        }
    }
    if (klass == nullptr)
        return nullptr;

    // The first match in component order is returned. A subclass counts too: asking for Enemy
    // finds a component of class Boss derived from it.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || component->GetClassID() != kClassMonoBehaviour)
            continue;
        // Reads the script object the component already has and creates none; a behaviour without
        // one is passed over.
        ScriptingObjectPtr wrapper = component->GetCachedScriptObject();
        if (wrapper == nullptr)
            continue;
        ScriptingClassPtr wrapperClass = Scripting::ObjectGetClass(wrapper);
        if (wrapperClass == klass || Scripting::ClassIsSubclassOf(wrapperClass, klass))
            return wrapper;
    }
    return nullptr;
}

namespace
{
// A null class or a missing manager is answered with null, just like a class without a registered
// script, so callers need only one test.
MonoScript* ScriptOfClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return klass != nullptr && manager != nullptr ? manager->FindRuntimeScriptByClass(klass) : nullptr;
}

// Calls a static AttributeHelperEngine method with the class's type object; null when the method is
// missing or throws (the invocation reports the exception; *threw tells the two apart).
ScriptingObjectPtr CallAttributeHelper(ScriptingMethodPair method, ScriptingClassPtr klass,
                                       bool* threw = nullptr)
{
    // Cleared before the early return below, so a missing method counts as "no answer" and not as
    // a throw.
    if (threw != nullptr)
        *threw = false;
    if (!method.IsValid() || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(Scripting::ClassGetTypeObject(klass));
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (threw != nullptr)
        *threw = exception != nullptr;
    // The result is dropped after an exception, so callers never use a value from a call that did
    // not finish.
    return exception == nullptr ? result : nullptr;
}

// The answers of one attribute helper method per script class. AddComponent asks both questions of the
// class at every call; a class's attributes are fixed once it is registered and classes stay for the
// process, so an answer is kept with the method that gave it (a later, other helper asks again). A call
// that threw is not kept.
template <class Answer> class AttributeAnswers
{
public:
    // Looks up a kept answer and otherwise calls `ask`. The lock is released during that call,
    // because it runs script code that may come back here, and std::mutex must not be locked twice
    // by one thread. Two threads may therefore ask the same question at once; the later one then
    // overwrites the entry.
    template <class Ask> Answer Get(ScriptingMethodPair method, ScriptingClassPtr klass, Ask ask)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto found = m_Answers.find(klass);
            // The class alone is not enough for a hit: an answer obtained through another method
            // object is ignored and later replaced.
            if (found != m_Answers.end() && found->second.method == method.method)
                return found->second.answer;
        }
        bool threw = false;
        Answer answer = ask(method, klass, &threw);
        // Nothing is stored for a missing method either, so a class asked about before the helper
        // was available is asked again later. The caller still receives the empty answer this
        // time.
        if (!threw && method.IsValid() && klass != nullptr)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Answers[klass] = Kept{method.method, answer};
        }
        return answer;
    }

private:
    struct Kept
    {
        ScriptingMethodPtr method = nullptr;
        Answer answer{};
    };
    std::mutex m_Mutex;
    // Guarded by m_Mutex. Entries are replaced but not removed, so the map grows by at most one
    // entry per script class.
    std::unordered_map<ScriptingClassPtr, Kept> m_Answers;
};

class ScriptComponentHooks : public ComponentScriptHooks
{
public:
    ScriptState GetScriptState(ScriptingClassPtr klass) override
    {
        MonoScript* script = ScriptOfClass(klass);
        if (script == nullptr)
            return kScriptUnknown;
        // Comes before the switch so that an editor script is reported as such even when its kind
        // is that of a usable component.
        if (script->IsEditorScript())
            return kScriptEditorScript;
        switch (script->GetScriptKind())
        {
        case kScriptKindComponent:
            return kScriptUsable;
        case kScriptKindClassNotFound:
            return kScriptNameMismatch;
        case kScriptKindInterface:
            return kScriptInterface;
        case kScriptKindAbstract:
            return kScriptAbstract;
        case kScriptKindGeneric:
            return kScriptGeneric;
        // Both kinds mean that there is no class to attach yet, so they share one answer.
        case kScriptKindNotInitialized:
        case kScriptKindMissing:
            return kScriptNotCompiled;
        // Covers the kinds not listed above, such as kScriptKindScriptableObject: a valid class,
        // but not one that can be a component.
        default:
            return kScriptNotBehaviour;
        }
    }

    // Prefers the name recorded in the script asset, falls back to the name of the class, and
    // answers an empty string for a null class.
    std::string GetScriptName(ScriptingClassPtr klass) override
    {
        if (MonoScript* script = ScriptOfClass(klass))
            return script->GetScriptClassName();
        return klass != nullptr ? Scripting::ClassGetName(klass) : "";
    }

    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        // The method is read from the common table at each call, so when the table is built again
        // with another method object, AttributeAnswers notices the difference.
        return m_SingleParents.Get(
            GetCommonScriptingClasses().attributeHelperEngineGetParentTypeDisallowingMultipleInclusion, klass,
            [](ScriptingMethodPair method, ScriptingClassPtr asked, bool* threw) -> ScriptingClassPtr
            {
                ScriptingObjectPtr type = CallAttributeHelper(method, asked, threw);
                return type != nullptr ? Scripting::ClassFromTypeObject(type) : nullptr;
            });
    }

    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) override
    {
        return m_Required.Get(
            GetCommonScriptingClasses().attributeHelperEngineGetRequiredComponents, klass,
            [](ScriptingMethodPair method, ScriptingClassPtr asked, bool* threw)
            {
                std::vector<ScriptingClassPtr> classes;
                // The helper answers with an array of type objects, returned as a plain object
                // pointer and therefore cast. A missing method or an exception gives null, which
                // counts as length 0 and yields an empty list.
                auto types = reinterpret_cast<ScriptingArrayPtr>(CallAttributeHelper(method, asked, threw));
                const int32_t count = types != nullptr ? Scripting::ArrayGetLength(types) : 0;
                for (int32_t i = 0; i < count; ++i)
                {
                    ScriptingObjectPtr type = Scripting::ArrayGetPointer(types, i);
                    // A null element is kept as a null class and not skipped, so the list has the
                    // same length and order as the array and its users must expect null entries.
                    classes.push_back(type != nullptr ? Scripting::ClassFromTypeObject(type) : nullptr);
                }
                return classes;
            });
    }

    ScriptingClassPtr GetScriptClassByName(const char* name) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* script = manager != nullptr ? manager->FindRuntimeScriptByName(name) : nullptr;
        return script != nullptr ? script->GetScriptClass() : nullptr;
    }

    ScriptingClassPtr GetScriptClassForEngineClass(int32_t classID) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->GetScriptingClassForClassID(classID) : nullptr;
    }

    // An object that is not a MonoBehaviour is left unchanged. The registered script asset is
    // preferred; binding by class alone serves classes that have none.
    void AssignScript(Object* object, ScriptingClassPtr klass) override
    {
        MonoBehaviour* behaviour = AsBehaviour(object);
        if (behaviour == nullptr)
            return;
        if (MonoScript* script = ScriptOfClass(klass))
            behaviour->SetScript(PPtr<MonoScript>(script));
        else
            behaviour->SetScriptByClass(klass);
    }

    bool CreateScriptForClass(ScriptingClassPtr klass) override
    {
        return klass != nullptr && MonoScript::CreateForClass(klass) != nullptr;
    }

private:
    AttributeAnswers<ScriptingClassPtr> m_SingleParents;
    AttributeAnswers<std::vector<ScriptingClassPtr>> m_Required;
};

// A static object, so the pointer handed out by InstallComponentScriptHooks stays valid until
// static destruction at exit.
ScriptComponentHooks s_ComponentHooks;
} // namespace

void InstallComponentScriptHooks()
{
    SetComponentScriptHooks(&s_ComponentHooks);
}

// Withdraws only the pointer. The hooks object keeps its stored answers, and a later install uses
// them again as long as the helper methods are the same.
void UninstallComponentScriptHooks()
{
    SetComponentScriptHooks(nullptr);
}

/*
 * Adds components to game objects in two phases: a plan that checks the request and gathers what
 * it requires, then the creation of the planned entries. Planning recurses through
 * CanAddComponent, PlanRequired and PlanScript and fills two lists: planned records a class before
 * its requirements are walked, addList after them. A failed plan leaves the game object as it was.
 * Creation can run script code that destroys the component or the game object, so pointers are
 * checked again through instance IDs. The entry points by name and by script type resolve their
 * argument to a class ID and a script, then share AddComponent.
 */
#include "engine/objects/AddComponent.h"

#include <algorithm>
#include <cstring>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Component.h"
#include "engine/objects/EngineClassOfType.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"

namespace
{
bool IsRegisteredClass(int32_t classID)
{
    return Object::FindClassInfo(classID) != nullptr;
}

// Hands out a reference to the pointer so that the setter can assign through it. The
// function-local static is set up before its first use, whatever the order in which other statics
// are initialized.
ComponentScriptHooks*& InstalledScriptHooks()
{
    static ComponentScriptHooks* hooks = nullptr;
    return hooks;
}

// The result goes straight into %s arguments, so a class without a name gives an empty string and
// not null.
const char* ClassName(int32_t classID)
{
    const char* name = Object::ClassIdToName(classID);
    return name != nullptr ? name : "";
}

bool IsAbstractClass(int32_t classID)
{
    const ClassInfo* info = Object::FindClassInfo(classID);
    return info != nullptr && info->isAbstract;
}

// Registration is tested first, so an unknown ID is answered with false before the class hierarchy
// is asked.
bool IsComponentClass(int32_t classID)
{
    return IsRegisteredClass(classID) && Object::IsDerivedFrom(classID, kClassComponent);
}

// Callers may pass no error string. An existing text is replaced, not extended.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

bool GameObjectHasDerived(const GameObject& gameObject, int32_t classID)
{
    return gameObject.QueryComponentDerivedFrom(classID) != nullptr;
}

// A planned class that derives from the wanted one is enough, so a requirement for a base class is
// met by a planned subclass.
bool PlannedHasDerived(const ComponentPlanList& planned, int32_t classID)
{
    for (const ComponentPlanEntry& e : planned)
        if (Object::IsDerivedFrom(e.classID, classID))
            return true;
    return false;
}

// The "Adding component failed" text for an abstract required class.
std::string AbstractRequirementMessage(int32_t classID, GameObject& gameObject)
{
    dynamic_array<int32_t> derived;
    Object::FindAllDerivedClasses(classID, derived, true);
    std::vector<int32_t> ids(derived.begin(), derived.end());
    // Sorting by class ID makes the message independent of the order in which the derived classes
    // were found. Two candidates A and B read as 'A' or 'B'.
    std::sort(ids.begin(), ids.end());
    std::string list;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += "'";
        list += ClassName(ids[i]);
        list += "'";
    }
    return Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                  list.c_str(), gameObject.GetName());
}

bool ScriptClassIsOrDerives(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Null on either side is no match, so two missing classes do not count as the same class.
    if (klass == nullptr || base == nullptr)
        return false;
    return klass == base || GetScriptingBridge().ClassIsSubclassOf(klass, base);
}

// Folds only A to Z, so the result does not depend on the locale. Neither pointer may be null.
bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    // The loop ends at the shorter string, so the strings match only if both have ended: "abc"
    // against "abcd" compares 0 with 'd' and fails.
    return *a == *b;
}

bool PlanRequired(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                  ComponentPlanList& addList, ComponentPlanList& planned, std::string* error)
{
    // Nothing here can choose among the subclasses of an abstract requirement, so the user is told
    // which ones would do. The test comes before CanAddComponent, whose own text for abstract
    // classes speaks of a direct request.
    if (IsAbstractClass(classID))
    {
        SetError(error, AbstractRequirementMessage(classID, gameObject));
        return false;
    }
    return CanAddComponent(gameObject, classID, script, addList, planned, error);
}

// Step 10: the checks and requirements of a script component.
bool PlanScript(GameObject& gameObject, ScriptingClassPtr script, ComponentPlanList& addList,
                ComponentPlanList& planned, std::string* error)
{
    ComponentScriptHooks& hooks = GetComponentScriptHooks();
    ScriptingBridge& bridge = GetScriptingBridge();
    const ComponentScriptHooks::ScriptState state = hooks.GetScriptState(script);
    // An unknown script passes here just like a usable one; the other states end the plan with a
    // message.
    if (state != ComponentScriptHooks::kScriptUnknown && state != ComponentScriptHooks::kScriptUsable)
    {
        const std::string name = hooks.GetScriptName(script);
        // This text stays in place for a state that has no case of its own below. Each replacement
        // must keep exactly one %s, because the script's name is the only argument formatted into
        // it.
        const char* text = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
        switch (state)
        {
        case ComponentScriptHooks::kScriptEditorScript:
            text = "Can't add script behaviour %s because it is an editor script. To attach a script it "
                   "needs to "
                   "be outside the 'Editor' folder.";
            break;
        case ComponentScriptHooks::kScriptNameMismatch:
            text =
                "Can't add script behaviour %s. The scripts file name does not match the name of the class "
                "defined in the script!";
            break;
        case ComponentScriptHooks::kScriptInterface:
            text = "Can't add script behaviour %s. The script can't be an interface!";
            break;
        case ComponentScriptHooks::kScriptAbstract:
            text = "Can't add script behaviour %s. The script class can't be abstract!";
            break;
        case ComponentScriptHooks::kScriptNotCompiled:
            text =
                "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                "finished and try again.";
            break;
        case ComponentScriptHooks::kScriptGeneric:
            text = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
            break;
        default:
            break;
        }
        SetError(error, Format(text, name.c_str()));
        return false;
    }

    // The marked class is the type in the script's ancestry that carries the restriction, and it
    // covers its whole family. If A and B both derive from a marked Base, B is refused on a game
    // object that already has A.
    if (ScriptingClassPtr marked = hooks.GetParentTypeDisallowingMultipleInclusion(script))
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
            // A slot can be empty, and only script components have a script class to compare.
            if (component == nullptr || component->GetClassID() != kClassMonoBehaviour)
                continue;
            ScriptingClassPtr existing = bridge.GetBehaviourScriptClass(component);
            if (!ScriptClassIsOrDerives(existing, marked))
                continue;
            const std::string name = hooks.GetScriptName(script);
            const char* existingName = bridge.GetClassName(existing);
            std::string text =
                Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                       name.c_str(), gameObject.GetName(), existingName);
            // When the existing component is of the marked class itself, the first sentence has
            // already named it.
            if (existing != marked)
                text += Format("\nA GameObject can only contain one '%s' component.",
                               bridge.GetClassName(marked));
            SetError(error, text);
            return false;
        }
    }

    // A requirement is met by a planned entry or by an attached component. Otherwise it is
    // resolved to an engine class or a script and planned in turn.
    for (ScriptingClassPtr required : hooks.GetRequiredComponents(script))
    {
        if (required == nullptr)
            continue;
        bool satisfied = false;
        for (const ComponentPlanEntry& e : planned)
        {
            // Entries for engine classes carry no script, so their script-side class is looked up
            // to make them comparable with the required type.
            ScriptingClassPtr k =
                e.script != nullptr ? e.script : hooks.GetScriptClassForEngineClass(e.classID);
            if (ScriptClassIsOrDerives(k, required))
                satisfied = true;
        }
        for (int32_t i = 0; !satisfied && i < gameObject.GetComponentCount(); ++i)
            if (Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i))
                if (IsComponentOfScriptClass(*component, required))
                    satisfied = true;
        if (satisfied)
            continue;

        int32_t classID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        // A type from the engine's namespace is first looked up by name among the engine classes.
        // If that gives no registered component class, classID stays -1 and the type is treated as
        // a script below.
        if (EqualsIgnoringAsciiCase(bridge.GetClassNamespace(required), "TorvoEngine"))
        {
            const int32_t id = Object::ClassNameToId(bridge.GetClassName(required));
            if (id >= 0 && IsComponentClass(id))
                classID = id;
        }
        if (classID < 0)
        {
            // A required type that is neither an engine component nor a known script is passed
            // over without an error, and the rest of the plan goes on.
            if (hooks.GetScriptState(required) == ComponentScriptHooks::kScriptUnknown)
                continue;
            classID = kClassMonoBehaviour;
            requiredScript = required;
        }
        if (!PlanRequired(gameObject, classID, requiredScript, addList, planned, error))
            return false;
    }
    return true;
}

// Produces and attaches one planned entry; null when it could not be added.
Torvo::Component* AddPlannedComponent(GameObject& gameObject, const ComponentPlanEntry& entry,
                                      std::string* error)
{
    // This looks at the game object as it is now, since entries created earlier from the same plan
    // may have changed it after the checks were made.
    if (entry.classID == kClassTransform && gameObject.QueryComponentExactClass(kClassTransform) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.",
                               ClassName(kClassTransform)));
        return nullptr;
    }

    Object* object = Object::CreateByClassId(entry.classID, 0, gameObject.GetMemoryLabel(), kRegisterNow);
    Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object);
    if (component == nullptr)
    {
        // An object that is not a component was still created and registered, and nothing has
        // taken it over, so it has to be deleted here.
        if (object != nullptr)
            Object::DeleteInstance(object);
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassName(entry.classID)));
        return nullptr;
    }

    // The ID is kept because the calls below may destroy the component. Looking it up again shows
    // whether the pointer is still good without touching what it points to.
    const int32_t instanceID = component->GetInstanceID();
    component->Reset();
    // Attaching comes before the script is assigned, so code run by the assignment already finds
    // the component on its game object.
    gameObject.AddComponentInternal(component);

    if (entry.classID == kClassMonoBehaviour)
    {
        if (entry.script != nullptr)
            GetComponentScriptHooks().AssignScript(component, entry.script);
        // Assigning the script may have ended the component's life. Null is then returned with no
        // error text, so a caller cannot take an empty error for success.
        if (Object::IDToPointer(instanceID) == nullptr)
            return nullptr;
    }

    // The second reset runs with the game object and the script in place, which the first one did
    // not have; the defaults are applied on top of it.
    component->Reset();
    component->ApplyDefaults();

    if (entry.classID == kClassTransform || entry.classID == kClassRectTransform)
    {
        gameObject.EnsureSingleTransform(true, true);
        // Reducing the game object to one transform may remove the new one. The ID then no longer
        // leads to this component, and the pointer must not be used further.
        if (Object::IDToPointer(instanceID) != component)
            return nullptr;
    }

    // The game object is told of the new component before AfterLoad runs on it, so a receiver of
    // the message sees it attached but not yet awakened.
    MessageData data = MessageData::ObjectOfClass(component, kClassComponent);
    gameObject.SendMessage(kOnDidAddComponent, data);
    component->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Script hooks

ComponentScriptHooks& GetComponentScriptHooks()
{
    static ComponentScriptHooks builtIn;
    ComponentScriptHooks* hooks = InstalledScriptHooks();
    // Falling back to the built-in hooks means that callers get a usable reference without testing
    // for null.
    return hooks != nullptr ? *hooks : builtIn;
}

void SetComponentScriptHooks(ComponentScriptHooks* hooks)
{
    // Only the pointer is stored, so the hooks must outlive their installation. Passing null
    // brings the built-in ones back.
    InstalledScriptHooks() = hooks;
}

// ---------------------------------------------------------------------------------------------------
// Planning

bool CanAddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                     ComponentPlanList& addList, ComponentPlanList& planned, std::string* error)
{
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    // The range is tested first, and the message repeats the test, so that an ID outside the
    // limits never reaches the class lookups; its name is printed as empty.
    if (classID < 0 || classID >= kClassIdLimit || !IsComponentClass(classID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.",
                               classID >= 0 && classID < kClassIdLimit ? ClassName(classID) : ""));
        return false;
    }
    const char* name = ClassName(classID);
    // The class's conflicts are looked up once for every component and planned entry below.
    const std::vector<int32_t>& conflicts = GetConflictingComponentClasses(classID);
    // Conflicts extend to subclasses: a component conflicts if it derives from any class on the
    // list.
    auto conflictsWith = [&conflicts](int32_t other)
    {
        for (int32_t c : conflicts)
            if (Object::IsDerivedFrom(other, c))
                return true;
        return false;
    };
    for (int32_t i = 0; !conflicts.empty() && i < gameObject.GetComponentCount(); ++i)
    {
        const int32_t existing = gameObject.GetComponentClassIDAtIndex(i);
        if (conflictsWith(existing))
        {
            SetError(error,
                     Format("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                            "derived component!",
                            name, gameObject.GetName(), ClassName(existing)));
            return false;
        }
    }
    // Planned entries count like attached ones, because they will share the game object with this
    // component once the plan is carried out.
    for (const ComponentPlanEntry& e : planned)
        if (conflictsWith(e.classID))
        {
            SetError(error,
                     Format("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                            "component!",
                            name, gameObject.GetName(), ClassName(e.classID)));
            return false;
        }
    // A component of a derived class also counts as an existing instance here.
    if (!DoesComponentAllowMultipleInstances(classID) && GameObjectHasDerived(gameObject, classID))
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because such a component is already added to the "
                        "game object!",
                        name, gameObject.GetName()));
        return false;
    }
    const uint32_t generatedPrefabBits = kObjectPersistentBit | (0x8u << kObjectHideFlagsShift);
    // Both bits have to be set; a game object that is only persistent passes.
    if ((gameObject.GetFlagWord() & generatedPrefabBits) == generatedPrefabBits)
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because the game object is a generated prefab and "
                        "can only be modified through an AssetPostprocessor.",
                        name, gameObject.GetName()));
        return false;
    }
    // Reached for a class that was asked for directly, since PlanRequired stops an abstract
    // requirement earlier with a list of candidates.
    if (IsAbstractClass(classID))
    {
        SetError(error,
                 Format("Cannot add component of type '%s' because it is abstract. Add component of type "
                        "that is derived from '%s' instead.",
                        name, name));
        return false;
    }

    // Recorded before the requirements are walked, which is what ends a cycle. If A requires B and
    // B requires A, planning B finds A already planned and does not descend again; without this
    // line the recursion would not end.
    planned.push_back(ComponentPlanEntry{classID, script});

    // The tables are never rebuilt while planning, so the list stays valid. A required class that no
    // class of this program registers cannot be added and is not asked for; a list may name a class
    // twice, the second time it is found planned.
    for (int32_t r : GetRequiredComponentClasses(classID))
    {
        if (!IsRegisteredClass(r) || GameObjectHasDerived(gameObject, r) || PlannedHasDerived(planned, r))
            continue;
        if (!PlanRequired(gameObject, r, nullptr, addList, planned, error))
            return false;
    }

    // Script checks run last, when the class's own requirements are already planned and can
    // satisfy those of the script. A script component without a script skips them.
    if (classID == kClassMonoBehaviour && script != nullptr)
        if (!PlanScript(gameObject, script, addList, planned, error))
            return false;

    // Appended after the requirements, so they are created first. If A requires B and B requires
    // C, planned holds A, B, C while addList holds C, B, A.
    addList.push_back(ComponentPlanEntry{classID, script});
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Adding

Torvo::Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                               std::string* error)
{
    ComponentPlanList addList;
    ComponentPlanList planned;
    // After a failure both lists may hold part of a plan; they are dropped here, before anything
    // has been created.
    if (!CanAddComponent(gameObject, classID, script, addList, planned, error))
        return nullptr;

    const int32_t gameObjectID = gameObject.GetInstanceID();
    Torvo::Component* last = nullptr;
    for (const ComponentPlanEntry& entry : addList)
    {
        // A script of an earlier entry may have destroyed the game object (planning runs none).
        if (&entry != addList.begin() && Object::IDToPointer(gameObjectID) != &gameObject)
            return nullptr;
        std::string entryError;
        // The requested component is the last entry, so its result is the one returned. A
        // requirement that fails does not stop the later entries, but its text is still appended
        // to the error.
        last = AddPlannedComponent(gameObject, entry, &entryError);
        if (!entryError.empty() && error != nullptr)
            *error += entryError;
    }
    return last;
}

Torvo::Component* AddComponentByName(GameObject& gameObject, const char* className, std::string* error)
{
    if (className == nullptr)
        className = "";
    static const char kPrefix[] = "TorvoEngine.";
    // The subtraction leaves out the terminating zero: "TorvoEngine.Light" loses 12 characters and
    // becomes "Light". This comparison is case-sensitive, and a name without the prefix is used as
    // it stands.
    if (std::strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;

    const int32_t classID = Object::ClassNameToId(className);
    // An engine component class wins over a script of the same name. A name that belongs to some
    // other engine class still goes on to the script lookup.
    if (classID >= 0 && IsComponentClass(classID))
        return AddComponent(gameObject, classID, nullptr, error);

    // A script class the script manager knows, added as a script component.
    if (ScriptingClassPtr script = GetComponentScriptHooks().GetScriptClassByName(className))
        return AddComponent(gameObject, kClassMonoBehaviour, script, error);

    // Neither lookup gave a component, so the message tells an unknown name from a class of the
    // wrong kind.
    if (classID < 0)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", className));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, const char* const* classNames)
{
    // A missing list means no components; otherwise the list must end with a null entry, which is
    // what stops the loop.
    if (classNames == nullptr)
        return;
    for (; *classNames != nullptr; ++classNames)
    {
        std::string error;
        // A failure is logged against the game object and the remaining names are still tried.
        if (AddComponentByName(gameObject, *classNames, &error) == nullptr)
            ReportLogEntry(error, __LINE__, kLogModeError, gameObject.GetInstanceID());
    }
}

Torvo::Component* ScriptAddComponentByType(GameObject* gameObject, ScriptingClassPtr type)
{
    // Read up front because the game object may be gone by the time the final message is logged. 0
    // stands for no object.
    const int32_t gameObjectID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    if (type == nullptr || gameObject == nullptr)
    {
        ReportLogEntry("AddComponent asking for invalid type", __LINE__, kLogModeWarning, gameObjectID);
        return nullptr;
    }
    ComponentScriptHooks& hooks = GetComponentScriptHooks();
    ScriptingBridge& bridge = GetScriptingBridge();
    ScriptingClassPtr monoBehaviour = hooks.GetScriptClassForEngineClass(kClassMonoBehaviour);

    std::string error;
    Torvo::Component* component = nullptr;
    // The base class itself has no behaviour to run, so it is refused before the subclass test.
    // When the hooks give no class for it, both tests are skipped and the type is treated as an
    // engine type.
    if (monoBehaviour != nullptr && type == monoBehaviour)
    {
        ReportLogEntry("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                       "MonoBehaviour and add it instead.",
                       __LINE__, kLogModeError, gameObjectID);
        return nullptr;
    }
    if (monoBehaviour != nullptr && bridge.ClassIsSubclassOf(type, monoBehaviour))
    {
        // Created before AddComponent is called, so that the plan can already read the state of
        // the new script.
        if (hooks.GetScriptState(type) == ComponentScriptHooks::kScriptUnknown)
            hooks.CreateScriptForClass(type);
        component = AddComponent(*gameObject, kClassMonoBehaviour, type, &error);
    }
    else
    {
        const char* typeName = bridge.GetClassName(type);
        // A negative ID means that the type matches no engine class. Whether the class is a
        // component is left to AddComponent, which reports that through its error.
        const int32_t classID = EngineClassIdOfType(type, typeName);
        if (classID < 0)
        {
            ReportLogEntry(
                Format("AddComponent asking for \"%s\" which is not a Torvo engine type.", typeName),
                __LINE__, kLogModeWarning, gameObjectID);
            return nullptr;
        }
        component = AddComponent(*gameObject, classID, nullptr, &error);
    }
    if (component == nullptr)
    {
        // The game object may have been destroyed by a script while components were added, so the
        // entry refers to it only if its ID still resolves.
        const int32_t stillThere = Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : 0;
        ReportLogEntry(error, __LINE__, kLogModeLog, stillThere);
    }
    return component;
}

// ---------------------------------------------------------------------------------------------------
// Creating game objects

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* const* classNames)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    if (gameObject == nullptr)
        return nullptr;
    // Flags and name are set before AfterLoad and activation, so code that runs in those steps
    // already sees them.
    gameObject->Reset();
    gameObject->SetHideFlags(hideFlags);
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components are added, so they join a game object that is already
    // active. Without the flag they are added to one that has not been activated.
    if (activate)
        gameObject->Activate();
    // A class name that fails is only logged, so the game object is returned even if it lacks some
    // of the components.
    AddComponentsByName(*gameObject, classNames);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, const char* const* classNames)
{
    return CreateGameObjectWithHideFlags(name, true, 0, classNames);
}

GameObject* CreateDefaultGameObject()
{
    // The null entry ends the list for AddComponentsByName.
    static const char* const kNames[] = {"Transform", nullptr};
    return CreateGameObject("New Game Object", kNames);
}

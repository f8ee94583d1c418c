#include "engine/objects/AddComponent.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"

namespace
{
// A rule subject or target: a class name, or a class ID that no class of this program registers.
struct RuleClass
{
    const char* name; // null for a bare class ID
    int32_t classID;
};

#define RC(n)                                                                                                \
    RuleClass                                                                                                \
    {                                                                                                        \
        n, -1                                                                                                \
    }
#define RID(i)                                                                                               \
    RuleClass                                                                                                \
    {                                                                                                        \
        nullptr, i                                                                                           \
    }

struct RuleLine
{
    std::vector<RuleClass> subjects;
    std::vector<RuleClass> targets;
};

const std::vector<RuleLine>& RequiredRuleLines()
{
    static const std::vector<RuleLine> lines = {
        {{RC("Renderer"),
          RC("MeshFilter"),
          RC("ParticleAnimator"),
          RC("EllipsoidParticleEmitter"),
          RC("ParticleSystem"),
          RC("ParticleSystemRenderer"),
          RC("Camera"),
          RC("SpriteRenderer"),
          RC("Rigidbody"),
          RC("Rigidbody2D"),
          RC("Collider2D"),
          RC("Joint2D"),
          RC("GUIElement"),
          RC("AudioSource"),
          RC("AudioListener"),
          RC("TextMesh"),
          RC("Collider"),
          RID(76),
          RID(108),
          RID(122),
          RID(167),
          RID(183)},
         {RC("Transform")}},
        {{RC("Joint"), RC("ConstantForce")}, {RC("Rigidbody")}},
        {{RC("Joint2D"), RID(247)}, {RC("Rigidbody2D")}},
        {{RC("AudioLowPassFilter"), RC("AudioEchoFilter"), RC("AudioDistortionFilter"),
          RC("AudioReverbFilter"), RC("AudioHighPassFilter"), RC("AudioChorusFilter")},
         {RC("AudioBehaviour")}},
        {{RC("TextMesh")}, {RC("MeshRenderer")}},
        {{RC("FlareLayer"), RC("GUILayer")}, {RC("Camera")}},
        {{RC("Canvas")}, {RID(kClassRectTransform)}},
        {{RID(183)}, {RC("SkinnedMeshRenderer")}},
    };
    return lines;
}

const std::vector<RuleLine>& ConflictRuleLines()
{
    static const std::vector<RuleLine> lines = {
        {{RC("MeshFilter")}, {RC("TextMesh"), RC("SpriteRenderer")}},
        {{RC("TextMesh")}, {RC("MeshFilter")}},
        {{RC("MeshRenderer")}, {RC("SpriteRenderer")}},
        {{RC("SpriteRenderer")}, {RC("MeshFilter"), RC("MeshRenderer")}},
        {{RC("Rigidbody"), RC("Collider"), RC("Joint"), RC("ConstantForce")},
         {RC("Rigidbody2D"), RC("Collider2D"), RC("Joint2D")}},
        {{RC("Rigidbody2D"), RC("Collider2D"), RC("Joint2D")},
         {RC("Rigidbody"), RC("Collider"), RC("Joint"), RC("ConstantForce")}},
        {{RID(246)}, {RC("Rigidbody"), RC("Collider"), RC("Joint")}},
        {{RID(248)}, {RC("Rigidbody"), RC("Collider"), RID(248)}},
    };
    return lines;
}

const std::vector<RuleClass>& MultipleRuleClasses()
{
    static const std::vector<RuleClass> classes = {RC("HingeJoint"),
                                                   RC("FixedJoint"),
                                                   RC("ConfigurableJoint"),
                                                   RC("SpringJoint"),
                                                   RC("AudioSource"),
                                                   RC("MonoBehaviour"),
                                                   RC("NetworkView"),
                                                   RC("BoxCollider"),
                                                   RC("SphereCollider"),
                                                   RC("CapsuleCollider"),
                                                   RC("MeshCollider"),
                                                   RC("CircleCollider2D"),
                                                   RC("BoxCollider2D"),
                                                   RC("PolygonCollider2D"),
                                                   RC("HingeJoint2D"),
                                                   RID(45),
                                                   RID(68),
                                                   RID(144),
                                                   RID(191),
                                                   RID(231),
                                                   RID(232),
                                                   RID(234),
                                                   RID(235),
                                                   RID(247),
                                                   RID(254),
                                                   RID(255),
                                                   RID(256),
                                                   RID(257)};
    return classes;
}

#undef RC
#undef RID

// The class ID of a rule class, or -1 when a named class is not registered.
int32_t ResolveRuleClass(const RuleClass& rc)
{
    if (rc.name == nullptr)
        return rc.classID;
    return Object::ClassNameToId(rc.name);
}

bool IsRegisteredClass(int32_t classID)
{
    return Object::FindClassInfo(classID) != nullptr;
}

// The subject and every registered class derived from it (a bare ID stands for itself only).
void ExpandSubject(int32_t classID, std::vector<int32_t>& out)
{
    out.clear();
    if (classID < 0 || classID >= kClassIdLimit)
        return;
    if (!IsRegisteredClass(classID))
    {
        out.push_back(classID);
        return;
    }
    dynamic_array<int32_t> derived;
    Object::FindAllDerivedClasses(classID, derived, false);
    for (int32_t id : derived)
        out.push_back(id);
    if (std::find(out.begin(), out.end(), classID) == out.end())
        out.push_back(classID);
}

void AppendUnique(std::vector<int32_t>& list, int32_t value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

void BuildRuleLines(const std::vector<RuleLine>& lines, std::vector<std::vector<int32_t>>& table,
                    bool keepUnregisteredTargets)
{
    std::vector<int32_t> expanded;
    for (const RuleLine& line : lines)
    {
        std::vector<int32_t> targets;
        for (const RuleClass& t : line.targets)
        {
            const int32_t id = ResolveRuleClass(t);
            if (id < 0 || id >= kClassIdLimit)
                continue;
            if (!keepUnregisteredTargets && !IsRegisteredClass(id))
                continue;
            targets.push_back(id);
        }
        for (const RuleClass& s : line.subjects)
        {
            ExpandSubject(ResolveRuleClass(s), expanded);
            for (int32_t c : expanded)
                for (int32_t t : targets)
                    AppendUnique(table[c], t);
        }
    }
}

std::unique_ptr<ComponentRules>& RulesSlot()
{
    static std::unique_ptr<ComponentRules> rules;
    return rules;
}

ComponentScriptHooks*& InstalledScriptHooks()
{
    static ComponentScriptHooks* hooks = nullptr;
    return hooks;
}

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

bool IsComponentClass(int32_t classID)
{
    return IsRegisteredClass(classID) && Object::IsDerivedFrom(classID, kClassComponent);
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

bool ConflictsWith(int32_t classID, int32_t otherClassID)
{
    for (int32_t c : GetComponentRules().conflicting[classID])
        if (Object::IsDerivedFrom(otherClassID, c))
            return true;
    return false;
}

bool GameObjectHasDerived(const GameObject& gameObject, int32_t classID)
{
    return gameObject.QueryComponentDerivedFrom(classID) != nullptr;
}

bool PlannedHasDerived(const std::vector<ComponentPlanEntry>& planned, int32_t classID)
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
    if (klass == nullptr || base == nullptr)
        return false;
    return klass == base || GetScriptingBridge().ClassIsSubclassOf(klass, base);
}

// The script class of a component: its script for script components, the one standing for its
// engine class otherwise.
ScriptingClassPtr ScriptClassOfComponent(Torvo::Component& component)
{
    if (component.GetClassID() == kClassMonoBehaviour)
        return GetScriptingBridge().GetBehaviourScriptClass(&component);
    return GetComponentScriptHooks().GetScriptClassForEngineClass(component.GetClassID());
}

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
    return *a == *b;
}

bool PlanRequired(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                  std::vector<ComponentPlanEntry>& addList, std::vector<ComponentPlanEntry>& planned,
                  std::string* error)
{
    if (IsAbstractClass(classID))
    {
        SetError(error, AbstractRequirementMessage(classID, gameObject));
        return false;
    }
    return CanAddComponent(gameObject, classID, script, addList, planned, error);
}

// Step 10: the checks and requirements of a script component.
bool PlanScript(GameObject& gameObject, ScriptingClassPtr script, std::vector<ComponentPlanEntry>& addList,
                std::vector<ComponentPlanEntry>& planned, std::string* error)
{
    ComponentScriptHooks& hooks = GetComponentScriptHooks();
    ScriptingBridge& bridge = GetScriptingBridge();
    const ComponentScriptHooks::ScriptState state = hooks.GetScriptState(script);
    if (state != ComponentScriptHooks::kScriptUnknown && state != ComponentScriptHooks::kScriptUsable)
    {
        const std::string name = hooks.GetScriptName(script);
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

    if (ScriptingClassPtr marked = hooks.GetParentTypeDisallowingMultipleInclusion(script))
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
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
            if (existing != marked)
                text += Format("\nA GameObject can only contain one '%s' component.",
                               bridge.GetClassName(marked));
            SetError(error, text);
            return false;
        }
    }

    for (ScriptingClassPtr required : hooks.GetRequiredComponents(script))
    {
        if (required == nullptr)
            continue;
        bool satisfied = false;
        for (const ComponentPlanEntry& e : planned)
        {
            ScriptingClassPtr k =
                e.script != nullptr ? e.script : hooks.GetScriptClassForEngineClass(e.classID);
            if (ScriptClassIsOrDerives(k, required))
                satisfied = true;
        }
        for (int32_t i = 0; !satisfied && i < gameObject.GetComponentCount(); ++i)
            if (Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i))
                if (ScriptClassOfComponent(*component) == required)
                    satisfied = true;
        if (satisfied)
            continue;

        int32_t classID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        if (EqualsIgnoringAsciiCase(bridge.GetClassNamespace(required), "TorvoEngine"))
        {
            const int32_t id = Object::ClassNameToId(bridge.GetClassName(required));
            if (id >= 0 && IsComponentClass(id))
                classID = id;
        }
        if (classID < 0)
        {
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
        if (object != nullptr)
            Object::DeleteInstance(object);
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassName(entry.classID)));
        return nullptr;
    }

    const int32_t instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(component);

    if (entry.classID == kClassMonoBehaviour)
    {
        if (entry.script != nullptr)
            GetComponentScriptHooks().AssignScript(component, entry.script);
        if (Object::IDToPointer(instanceID) == nullptr)
            return nullptr;
    }

    component->Reset();
    component->ApplyDefaults();

    if (entry.classID == kClassTransform || entry.classID == kClassRectTransform)
    {
        gameObject.EnsureSingleTransform(true, true);
        if (Object::IDToPointer(instanceID) != component)
            return nullptr;
    }

    MessageData data = MessageData::ObjectOfClass(component, kClassComponent);
    gameObject.SendMessage(kOnDidAddComponent, data);
    component->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Rule table

const ComponentRules& GetComponentRules()
{
    std::unique_ptr<ComponentRules>& slot = RulesSlot();
    if (slot == nullptr)
    {
        auto rules = std::make_unique<ComponentRules>();
        rules->required.resize(kClassIdLimit);
        rules->conflicting.resize(kClassIdLimit);
        rules->allowMultiple.assign(kClassIdLimit, false);
        BuildRuleLines(RequiredRuleLines(), rules->required, false);
        BuildRuleLines(ConflictRuleLines(), rules->conflicting, true);
        for (const RuleClass& rc : MultipleRuleClasses())
        {
            const int32_t id = ResolveRuleClass(rc);
            if (id >= 0 && id < kClassIdLimit)
                rules->allowMultiple[id] = true;
        }
        slot = std::move(rules);
    }
    return *slot;
}

void ResetComponentRulesForTests()
{
    RulesSlot().reset();
}

const std::vector<int32_t>& GetRequiredComponentClasses(int32_t classID)
{
    static const std::vector<int32_t> none;
    if (classID < 0 || classID >= kClassIdLimit)
        return none;
    return GetComponentRules().required[classID];
}

ComponentScriptHooks& GetComponentScriptHooks()
{
    static ComponentScriptHooks builtIn;
    ComponentScriptHooks* hooks = InstalledScriptHooks();
    return hooks != nullptr ? *hooks : builtIn;
}

void SetComponentScriptHooks(ComponentScriptHooks* hooks)
{
    InstalledScriptHooks() = hooks;
}

// ---------------------------------------------------------------------------------------------------
// Planning

bool CanAddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                     std::vector<ComponentPlanEntry>& addList, std::vector<ComponentPlanEntry>& planned,
                     std::string* error)
{
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (classID < 0 || classID >= kClassIdLimit || !IsComponentClass(classID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.",
                               classID >= 0 && classID < kClassIdLimit ? ClassName(classID) : ""));
        return false;
    }
    const char* name = ClassName(classID);
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int32_t existing = gameObject.GetComponentClassIDAtIndex(i);
        if (ConflictsWith(classID, existing))
        {
            SetError(error,
                     Format("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                            "derived component!",
                            name, gameObject.GetName(), ClassName(existing)));
            return false;
        }
    }
    for (const ComponentPlanEntry& e : planned)
        if (ConflictsWith(classID, e.classID))
        {
            SetError(error,
                     Format("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                            "component!",
                            name, gameObject.GetName(), ClassName(e.classID)));
            return false;
        }
    if (!GetComponentRules().allowMultiple[classID] && GameObjectHasDerived(gameObject, classID))
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because such a component is already added to the "
                        "game object!",
                        name, gameObject.GetName()));
        return false;
    }
    const uint32_t generatedPrefabBits = kObjectPersistentBit | (0x8u << kObjectHideFlagsShift);
    if ((gameObject.GetFlagWord() & generatedPrefabBits) == generatedPrefabBits)
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because the game object is a generated prefab and "
                        "can only be modified through an AssetPostprocessor.",
                        name, gameObject.GetName()));
        return false;
    }
    if (IsAbstractClass(classID))
    {
        SetError(error,
                 Format("Cannot add component of type '%s' because it is abstract. Add component of type "
                        "that is derived from '%s' instead.",
                        name, name));
        return false;
    }

    planned.push_back(ComponentPlanEntry{classID, script});

    // Copied: planning a requirement may rebuild nothing, but the rule vector stays stable anyway.
    const std::vector<int32_t>& required = GetComponentRules().required[classID];
    for (int32_t r : required)
    {
        if (GameObjectHasDerived(gameObject, r) || PlannedHasDerived(planned, r))
            continue;
        if (!PlanRequired(gameObject, r, nullptr, addList, planned, error))
            return false;
    }

    if (classID == kClassMonoBehaviour && script != nullptr)
        if (!PlanScript(gameObject, script, addList, planned, error))
            return false;

    addList.push_back(ComponentPlanEntry{classID, script});
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Adding

Torvo::Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                               std::string* error)
{
    std::vector<ComponentPlanEntry> addList;
    std::vector<ComponentPlanEntry> planned;
    if (!CanAddComponent(gameObject, classID, script, addList, planned, error))
        return nullptr;

    const int32_t gameObjectID = gameObject.GetInstanceID();
    Torvo::Component* last = nullptr;
    for (const ComponentPlanEntry& entry : addList)
    {
        // A script of an earlier entry may have destroyed the game object.
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return nullptr;
        std::string entryError;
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
    if (std::strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;

    const int32_t classID = Object::ClassNameToId(className);
    if (classID >= 0 && IsComponentClass(classID))
        return AddComponent(gameObject, classID, nullptr, error);

    // A script class the script manager knows, added as a script component.
    if (ScriptingClassPtr script = GetComponentScriptHooks().GetScriptClassByName(className))
        return AddComponent(gameObject, kClassMonoBehaviour, script, error);

    if (classID < 0)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", className));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, const char* const* classNames)
{
    if (classNames == nullptr)
        return;
    for (; *classNames != nullptr; ++classNames)
    {
        std::string error;
        if (AddComponentByName(gameObject, *classNames, &error) == nullptr)
            ReportLogEntry(error.c_str(), 0, "", __LINE__, kLogModeError, gameObject.GetInstanceID(), 0);
    }
}

Torvo::Component* ScriptAddComponentByType(GameObject* gameObject, ScriptingClassPtr type)
{
    const int32_t gameObjectID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    if (type == nullptr || gameObject == nullptr)
    {
        ReportLogEntry("AddComponent asking for invalid type", 0, "", __LINE__, kLogModeWarning, gameObjectID,
                       0);
        return nullptr;
    }
    ComponentScriptHooks& hooks = GetComponentScriptHooks();
    ScriptingBridge& bridge = GetScriptingBridge();
    ScriptingClassPtr monoBehaviour = hooks.GetScriptClassForEngineClass(kClassMonoBehaviour);

    std::string error;
    Torvo::Component* component = nullptr;
    if (monoBehaviour != nullptr && type == monoBehaviour)
    {
        ReportLogEntry("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                       "MonoBehaviour and add it instead.",
                       0, "", __LINE__, kLogModeError, gameObjectID, 0);
        return nullptr;
    }
    if (monoBehaviour != nullptr && bridge.ClassIsSubclassOf(type, monoBehaviour))
    {
        if (hooks.GetScriptState(type) == ComponentScriptHooks::kScriptUnknown)
            hooks.CreateScriptForClass(type);
        component = AddComponent(*gameObject, kClassMonoBehaviour, type, &error);
    }
    else
    {
        const char* typeName = bridge.GetClassName(type);
        const int32_t classID = Object::ClassNameToId(typeName);
        if (classID < 0)
        {
            ReportLogEntry(
                Format("AddComponent asking for \"%s\" which is not a Torvo engine type.", typeName).c_str(),
                0, "", __LINE__, kLogModeWarning, gameObjectID, 0);
            return nullptr;
        }
        component = AddComponent(*gameObject, classID, nullptr, &error);
    }
    if (component == nullptr)
    {
        const int32_t stillThere = Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : 0;
        ReportLogEntry(error.c_str(), 0, "", __LINE__, kLogModeLog, stillThere, 0);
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
    gameObject->Reset();
    gameObject->SetHideFlags(hideFlags);
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (activate)
        gameObject->Activate();
    AddComponentsByName(*gameObject, classNames);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, const char* const* classNames)
{
    return CreateGameObjectWithHideFlags(name, true, 0, classNames);
}

GameObject* CreateDefaultGameObject()
{
    static const char* const kNames[] = {"Transform", nullptr};
    return CreateGameObject("New Game Object", kNames);
}

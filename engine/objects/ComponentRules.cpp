/*
 * Answers which component classes a class ID requires, which it conflicts with and whether it may
 * repeat on one game object. RegisterRules feeds the registration functions, which write the maps
 * and the set in s_Tables and mirror entries with an ID in range into the flat array s_RuleIndex.
 * The first query triggers that build; later queries read the array for IDs in range and the maps
 * for the rest. The array holds pointers into the maps, so the two must be emptied together.
 * Derived classes are looked up while a rule is registered, so classes have to be registered
 * before the first query.
 */
#include "engine/objects/ComponentRules.h"

#include <initializer_list>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"

namespace
{
// Null before creation and after destruction; Tables() is the access that creates on demand.
ComponentRequirementTables* s_Tables = nullptr;

// The initialiser runs during static initialisation and hands the create and destroy functions to
// the callback list.
const int s_TablesRegistered = GetStaticCallbackList().Register(
    0, &CreateComponentRequirementTables, &DestroyComponentRequirementTables, 0, nullptr);

ComponentRequirementTables& Tables()
{
    // A rule or query that arrives before the start-up callback creates the tables here; the
    // callback then finds them present and returns.
    if (s_Tables == nullptr)
        CreateComponentRequirementTables(nullptr);
    return *s_Tables;
}

const std::vector<int32_t>& NoClasses()
{
    // Queries return references, so the empty answer needs an object that outlives the call.
    static const std::vector<int32_t> none;
    return none;
}

// Class A and every registered class derived from it; an unregistered ID stands for itself.
void ExpandRuleSubject(int32_t classA, dynamic_array<int32_t>& out)
{
    // The caller's array is replaced, not extended.
    out.clear();
    if (classA >= 0 && classA < kClassIdLimit && Object::FindClassInfo(classA) != nullptr)
        Object::FindAllDerivedClasses(classA, out, false);
    else
        out.push_back(classA);
}

// Every add asks for its class's rules: the tables' entries of a class with a registered ID are also
// reachable by ID here. The pointers name map values, which stay where they are while other entries
// come and go; the index is cleared whenever the tables are emptied or destroyed.
struct ClassRuleIndex
{
    // Null means that no rule was registered for this ID; the queries turn it into the empty list.
    const std::vector<int32_t>* requirements;
    const std::vector<int32_t>* conflicts;
    bool multipleInstances;
};
// Static storage starts zeroed, so each entry reads as "no rules" even before the tables exist.
ClassRuleIndex s_RuleIndex[kClassIdLimit];

bool IsIndexedClass(int32_t classID)
{
    // The cast folds two tests into one: -1 becomes 4294967295, which fails the comparison just as
    // an ID at or above the limit does.
    return static_cast<uint32_t>(classID) < static_cast<uint32_t>(kClassIdLimit);
}

void ClearRuleIndex()
{
    for (ClassRuleIndex& entry : s_RuleIndex)
        entry = ClassRuleIndex{nullptr, nullptr, false};
}

// Appends classB to the list of classA and of each class derived from it. Nothing filters
// duplicates, so a class that is reached through two rules naming the same classB holds it twice.
void RegisterRule(std::map<int32_t, std::vector<int32_t>>& table, int32_t classA, int32_t classB)
{
    dynamic_array<int32_t> subjects;
    ExpandRuleSubject(classA, subjects);
    ComponentRequirementTables& tables = Tables();
    for (int32_t id : subjects)
    {
        // The first rule of an ID creates its list. Later appends may move the elements but not
        // the vector object inside the map node, so the address stored in the index stays good.
        std::vector<int32_t>& list = table[id];
        list.push_back(classB);
        if (!IsIndexedClass(id))
            continue;
        // The table is recognised by its address, which is why callers must pass a member of
        // Tables() and not a copy.
        if (&table == &tables.requirements)
            s_RuleIndex[id].requirements = &list;
        else if (&table == &tables.conflicts)
            s_RuleIndex[id].conflicts = &list;
    }
}

// Takes the exact ID only, without the expansion to derived classes that RegisterRule does:
// allowing 59 says nothing about 57 or about classes derived from 59.
void AddMultipleInstances(int32_t classID)
{
    Tables().multipleInstances.insert(classID);
    if (IsIndexedClass(classID))
        s_RuleIndex[classID].multipleInstances = true;
}

// Class IDs of the rule list.
enum : int32_t
{
    kTransform = 4,
    kParticleAnimator = 12,
    kEllipsoidParticleEmitter = 15,
    kCamera = 20,
    kMeshRenderer = 23,
    kRenderer = 25,
    kMeshFilter = 33,
    kRigidbody2D = 50,
    kCollider2D = 53,
    kRigidbody = 54,
    kCollider = 56,
    kJoint = 57,
    kCircleCollider2D = 58,
    kHingeJoint = 59,
    kPolygonCollider2D = 60,
    kBoxCollider2D = 61,
    kMeshCollider = 64,
    kBoxCollider = 65,
    kConstantForce = 75,
    kAudioListener = 81,
    kAudioSource = 82,
    kGUILayer = 92,
    kTextMesh = 102,
    kMonoBehaviour = 114,
    kFlareLayer = 124,
    kGUIElement = 133,
    kSphereCollider = 135,
    kCapsuleCollider = 136,
    kSkinnedMeshRenderer = 137,
    kFixedJoint = 138,
    kSpringJoint = 145,
    kNetworkView = 148,
    kConfigurableJoint = 153,
    kAudioReverbFilter = 164,
    kAudioHighPassFilter = 165,
    kAudioChorusFilter = 166,
    kAudioEchoFilter = 168,
    kAudioLowPassFilter = 169,
    kAudioDistortionFilter = 170,
    kAudioBehaviour = 180,
    kParticleSystem = 198,
    kParticleSystemRenderer = 199,
    kSpriteRenderer = 212,
    kCanvas = 223,
    kRectTransform = 224,
    kJoint2D = 230,
    kHingeJoint2D = 233,
};

// Runs from BuildComponentRequirementTables on emptied tables. The order of the calls is the order
// of the entries in each list.
void RegisterRules()
{
    for (int32_t c : {kRenderer, kMeshFilter, kParticleAnimator, kEllipsoidParticleEmitter, kParticleSystem,
                      kParticleSystemRenderer, kCamera})
        RegisterComponentRequirement(c, kTransform);

    // A conflict is stored only under its first class, so both directions are registered. Without
    // the second call a query for 102 would not name 33.
    RegisterComponentConflict(kMeshFilter, kTextMesh);
    RegisterComponentConflict(kTextMesh, kMeshFilter);

    RegisterComponentRequirement(kSpriteRenderer, kTransform);

    RegisterComponentConflict(kMeshFilter, kSpriteRenderer);
    RegisterComponentConflict(kMeshRenderer, kSpriteRenderer);
    RegisterComponentConflict(kSpriteRenderer, kMeshFilter);
    RegisterComponentConflict(kSpriteRenderer, kMeshRenderer);

    RegisterComponentRequirement(kRigidbody, kTransform);

    // Four 3D classes against three 2D classes give 12 conflicts; the mirrored loop further down
    // adds the 12 in the other direction.
    for (int32_t c : {kRigidbody, kCollider, kJoint, kConstantForce})
        for (int32_t other : {kRigidbody2D, kCollider2D, kJoint2D})
            RegisterComponentConflict(c, other);

    for (int32_t c : {kRigidbody2D, kCollider2D, kJoint2D})
        RegisterComponentRequirement(c, kTransform);

    AddMultipleInstances(kHingeJoint2D);

    // The list of 230 already holds 4 from the loop above, so it now reads 4, 50.
    RegisterComponentRequirement(kJoint2D, kRigidbody2D);

    for (int32_t c : {kRigidbody2D, kCollider2D, kJoint2D})
        for (int32_t other : {kRigidbody, kCollider, kJoint, kConstantForce})
            RegisterComponentConflict(c, other);

    for (int32_t c : {kGUIElement, kAudioSource, kAudioListener})
        RegisterComponentRequirement(c, kTransform);

    for (int32_t c : {kAudioLowPassFilter, kAudioEchoFilter, kAudioDistortionFilter, kAudioReverbFilter,
                      kAudioHighPassFilter, kAudioChorusFilter})
        RegisterComponentRequirement(c, kAudioBehaviour);

    RegisterComponentRequirement(kTextMesh, kTransform);
    RegisterComponentRequirement(kTextMesh, kMeshRenderer);

    RegisterComponentRequirement(kCollider, kTransform);
    RegisterComponentRequirement(kJoint, kRigidbody);
    RegisterComponentRequirement(kConstantForce, kRigidbody);

    RegisterComponentRequirement(kFlareLayer, kCamera);
    RegisterComponentRequirement(kGUILayer, kCamera);

    RegisterComponentRequirement(kCanvas, kRectTransform);

    // Concrete classes are listed one by one because permission to repeat is not passed on from a
    // base such as 56 or 57.
    for (int32_t c : {kHingeJoint, kFixedJoint, kConfigurableJoint, kSpringJoint, kAudioSource,
                      kMonoBehaviour, kNetworkView, kBoxCollider, kSphereCollider, kCapsuleCollider,
                      kMeshCollider, kCircleCollider2D, kBoxCollider2D, kPolygonCollider2D})
        AddMultipleInstances(c);

    // Rules of class IDs that no class of this program registers; they never occur on a game object
    // but keep their entries.
    for (int32_t c : {76, 108, 122, 167, 183})
        RegisterComponentRequirement(c, kTransform);
    RegisterComponentRequirement(247, kRigidbody2D);
    // 183 also took part in the loop above, so its list becomes 4, 137.
    RegisterComponentRequirement(183, kSkinnedMeshRenderer);
    for (int32_t other : {kRigidbody, kCollider, kJoint})
        RegisterComponentConflict(246, other);
    // The element type is spelled out because the list mixes enumerators with a plain int, from
    // which the compiler cannot deduce one type. 248 names itself too, so its conflicts are 54, 56
    // and 248.
    for (int32_t other : std::initializer_list<int32_t>{kRigidbody, kCollider, 248})
        RegisterComponentConflict(248, other);
    for (int32_t c : {45, 68, 144, 191, 231, 232, 234, 235, 247, 254, 255, 256, 257})
        AddMultipleInstances(c);
}

// Uses find instead of operator[] so that a query never adds an empty entry to the map.
const std::vector<int32_t>& Lookup(const std::map<int32_t, std::vector<int32_t>>& table, int32_t classID)
{
    auto it = table.find(classID);
    return it != table.end() ? it->second : NoClasses();
}
} // namespace

// Does nothing when the tables exist, so an early creation through Tables() and the start-up
// callback can both happen. The new tables are empty and not yet built.
void CreateComponentRequirementTables(void*)
{
    if (s_Tables != nullptr)
        return;
    void* memory = TORVO_MALLOC(kMemDefault, sizeof(ComponentRequirementTables));
    s_Tables = new (memory) ComponentRequirementTables();
    ClearRuleIndex();
}

void DestroyComponentRequirementTables(void*)
{
    if (s_Tables == nullptr)
        return;
    // The index goes first, since its pointers would dangle once the maps are destroyed.
    ClearRuleIndex();
    // The object was placed into TORVO_MALLOC memory, so it is destroyed by hand and the memory
    // returned with the matching TORVO_FREE.
    s_Tables->~ComponentRequirementTables();
    TORVO_FREE(kMemDefault, s_Tables);
    s_Tables = nullptr;
}

// Does not trigger the build: before the first query the result can be empty.
const ComponentRequirementTables& GetComponentRequirementTables()
{
    return Tables();
}

// Does not trigger the build either. The build clears the tables first, so an additional rule
// lasts only when it is registered after BuildComponentRequirementTables has run.
void RegisterComponentRequirement(int32_t classA, int32_t classB)
{
    RegisterRule(Tables().requirements, classA, classB);
}

void RegisterComponentConflict(int32_t classA, int32_t classB)
{
    RegisterRule(Tables().conflicts, classA, classB);
}

void BuildComponentRequirementTables()
{
    ComponentRequirementTables& tables = Tables();
    if (tables.built)
        return;
    // Set before the rules are registered, so a query made meanwhile returns at the check above
    // instead of starting a second build.
    tables.built = true;
    tables.requirements.clear();
    tables.conflicts.clear();
    tables.multipleInstances.clear();
    // Clearing the maps has freed the vectors the index pointed to, so it must be reset before
    // anything reads it.
    ClearRuleIndex();
    RegisterRules();
}

const std::vector<int32_t>& GetRequiredComponentClasses(int32_t classID)
{
    BuildComponentRequirementTables();
    // RegisterRule mirrors each map entry with an ID in range, so a null pointer here is a final
    // answer and the map need not be searched.
    if (IsIndexedClass(classID))
    {
        const std::vector<int32_t>* list = s_RuleIndex[classID].requirements;
        return list != nullptr ? *list : NoClasses();
    }
    return Lookup(Tables().requirements, classID);
}

const std::vector<int32_t>& GetConflictingComponentClasses(int32_t classID)
{
    BuildComponentRequirementTables();
    if (IsIndexedClass(classID))
    {
        const std::vector<int32_t>* list = s_RuleIndex[classID].conflicts;
        return list != nullptr ? *list : NoClasses();
    }
    return Lookup(Tables().conflicts, classID);
}

bool DoesComponentAllowMultipleInstances(int32_t classID)
{
    BuildComponentRequirementTables();
    if (IsIndexedClass(classID))
        return s_RuleIndex[classID].multipleInstances;
    return Tables().multipleInstances.count(classID) != 0;
}

bool IsComponentOfScriptClass(Torvo::Component& component, ScriptingClassPtr scriptClass)
{
    if (scriptClass == nullptr)
        return false;
    ScriptingBridge& bridge = GetScriptingBridge();
    const int32_t classID = component.GetClassID();
    // A script component is asked through its instance, since many scripts share one class ID; for
    // an engine class the ID alone decides.
    ScriptingClassPtr klass = Object::IsDerivedFrom(classID, kClassMonoBehaviour)
                                  ? bridge.GetBehaviourScriptClass(&component)
                                  : GetComponentScriptHooks().GetScriptClassForEngineClass(classID);
    if (klass == nullptr)
        return false;
    // Equality is tested separately, so the result does not depend on whether the bridge counts a
    // class as its own subclass.
    return klass == scriptClass || bridge.ClassIsSubclassOf(klass, scriptClass);
}

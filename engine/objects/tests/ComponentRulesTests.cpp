// Component requirement and conflict rules against stand-ins of the component classes of other
// subsystems, registered under their class IDs with their bases.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include <algorithm>
#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ComponentRules.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"

namespace crtest
{
#define CR_TEST_COMPONENT(Name, Base, ID)                                                                    \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        TORVO_DECLARE_CLASS(Name, Base, ID)                                                                  \
                                                                                                             \
    public:                                                                                                  \
        Name(MemoryLabel label, CreationRegistration mode) : Base(label, mode) {}                            \
    };

// As above, with empty manager hooks for classes under Behaviour. AudioSource and AudioListener
// can use the plain macro because they inherit these overrides from AudioBehaviour.
#define CR_TEST_BEHAVIOUR(Name, Base, ID)                                                                    \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        TORVO_DECLARE_CLASS(Name, Base, ID)                                                                  \
                                                                                                             \
    public:                                                                                                  \
        Name(MemoryLabel label, CreationRegistration mode) : Base(label, mode) {}                            \
        void AddToManager() override {}                                                                      \
        void RemoveFromManager() override {}                                                                 \
    };

// Each line expands to an ordinary class definition, so a base has to stand before the classes
// under it. IDs need not follow that order: AnchoredJoint2D is 229 and its base Joint2D is 230.
CR_TEST_COMPONENT(Renderer, Torvo::Component, 25)
CR_TEST_COMPONENT(MeshRenderer, Renderer, 23)
CR_TEST_COMPONENT(SpriteRenderer, Renderer, 212)
CR_TEST_COMPONENT(ParticleSystemRenderer, Renderer, 199)
CR_TEST_COMPONENT(SkinnedMeshRenderer, Renderer, 137)
CR_TEST_COMPONENT(MeshFilter, Torvo::Component, 33)
CR_TEST_COMPONENT(TextMesh, Torvo::Component, 102)
CR_TEST_BEHAVIOUR(Camera, Behaviour, 20)
CR_TEST_BEHAVIOUR(FlareLayer, Behaviour, 124)
CR_TEST_BEHAVIOUR(Canvas, Behaviour, 223)
CR_TEST_COMPONENT(Rigidbody, Torvo::Component, 54)
CR_TEST_COMPONENT(Collider, Torvo::Component, 56)
CR_TEST_COMPONENT(BoxCollider, Collider, 65)
CR_TEST_COMPONENT(Joint, Torvo::Component, 57)
CR_TEST_COMPONENT(HingeJoint, Joint, 59)
CR_TEST_COMPONENT(ConstantForce, Torvo::Component, 75)
CR_TEST_COMPONENT(Rigidbody2D, Torvo::Component, 50)
CR_TEST_COMPONENT(Collider2D, Torvo::Component, 53)
CR_TEST_COMPONENT(BoxCollider2D, Collider2D, 61)
CR_TEST_COMPONENT(Joint2D, Torvo::Component, 230)
CR_TEST_COMPONENT(AnchoredJoint2D, Joint2D, 229)
CR_TEST_COMPONENT(HingeJoint2D, AnchoredJoint2D, 233)
CR_TEST_BEHAVIOUR(AudioBehaviour, Behaviour, 180)
CR_TEST_COMPONENT(AudioSource, AudioBehaviour, 82)
CR_TEST_COMPONENT(AudioListener, AudioBehaviour, 81)
CR_TEST_BEHAVIOUR(AudioLowPassFilter, Behaviour, 169)
CR_TEST_BEHAVIOUR(MonoBehaviour, Behaviour, 114)
} // namespace crtest

// The abstract form is for classes that serve purely as bases here, such as Renderer and Joint2D;
// those the tests create through Make have to use the other form.
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::Renderer, "Renderer")
TORVO_IMPLEMENT_CLASS(crtest::MeshRenderer, "MeshRenderer")
TORVO_IMPLEMENT_CLASS(crtest::SpriteRenderer, "SpriteRenderer")
TORVO_IMPLEMENT_CLASS(crtest::ParticleSystemRenderer, "ParticleSystemRenderer")
TORVO_IMPLEMENT_CLASS(crtest::SkinnedMeshRenderer, "SkinnedMeshRenderer")
TORVO_IMPLEMENT_CLASS(crtest::MeshFilter, "MeshFilter")
TORVO_IMPLEMENT_CLASS(crtest::TextMesh, "TextMesh")
TORVO_IMPLEMENT_CLASS(crtest::Camera, "Camera")
TORVO_IMPLEMENT_CLASS(crtest::FlareLayer, "FlareLayer")
TORVO_IMPLEMENT_CLASS(crtest::Canvas, "Canvas")
TORVO_IMPLEMENT_CLASS(crtest::Rigidbody, "Rigidbody")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::Collider, "Collider")
TORVO_IMPLEMENT_CLASS(crtest::BoxCollider, "BoxCollider")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::Joint, "Joint")
TORVO_IMPLEMENT_CLASS(crtest::HingeJoint, "HingeJoint")
TORVO_IMPLEMENT_CLASS(crtest::ConstantForce, "ConstantForce")
TORVO_IMPLEMENT_CLASS(crtest::Rigidbody2D, "Rigidbody2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::Collider2D, "Collider2D")
TORVO_IMPLEMENT_CLASS(crtest::BoxCollider2D, "BoxCollider2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::Joint2D, "Joint2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::AnchoredJoint2D, "AnchoredJoint2D")
TORVO_IMPLEMENT_CLASS(crtest::HingeJoint2D, "HingeJoint2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(crtest::AudioBehaviour, "AudioBehaviour")
TORVO_IMPLEMENT_CLASS(crtest::AudioSource, "AudioSource")
TORVO_IMPLEMENT_CLASS(crtest::AudioListener, "AudioListener")
TORVO_IMPLEMENT_CLASS(crtest::AudioLowPassFilter, "AudioLowPassFilter")
TORVO_IMPLEMENT_CLASS(crtest::MonoBehaviour, "MonoBehaviour")

namespace
{
using crtest::MonoBehaviour;
using IdList = std::vector<int32_t>;

// The fold over the comma operator registers the classes from left to right. None of them has an
// initialiser, post-initialiser or cleanup, hence the three nulls.
template <class... T> void RegisterTestClasses()
{
    (RegisterClassCallbacks(T::kClassID, &T::RegisterClassInfoStatic, nullptr, nullptr, nullptr), ...);
}

// Reads the table as it stands and builds nothing, so a test has to trigger the build before
// calling it. The static empty list lets an ID without an entry be answered by reference too.
const IdList& Required(int32_t id)
{
    static const IdList none;
    const auto& table = GetComponentRequirementTables().requirements;
    auto it = table.find(id);
    return it != table.end() ? it->second : none;
}

// The tables are shared by the whole program and filled on demand, so rules registered by one test
// would otherwise reach the next.
class ComponentRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from empty, unbuilt tables.
        DestroyComponentRequirementTables();
        CreateComponentRequirementTables();
    }
};

TEST_F(ComponentRulesTest, ClassWithoutRulesAnswersNothing)
{
    EXPECT_TRUE(GetRequiredComponentClasses(kClassTransform).empty());
    EXPECT_TRUE(GetConflictingComponentClasses(kClassTransform).empty());
    EXPECT_FALSE(DoesComponentAllowMultipleInstances(kClassTransform));
    // IDs that name no class have to answer with an empty list, the same as a class without rules.
    EXPECT_TRUE(GetConflictingComponentClasses(-3).empty());
    EXPECT_TRUE(GetConflictingComponentClasses(5000).empty());
}

TEST_F(ComponentRulesTest, RequirementListsReachDerivedClassesInRuleOrder)
{
    // Called only for its side effect: it fills the tables, which Required reads without building
    // them.
    GetConflictingComponentClasses(kClassTransform);
    struct Case
    {
        int32_t classID;
        IdList required;
    } cases[] = {
        {23, {4}},       // MeshRenderer through Renderer
        {199, {4, 4}},   // ParticleSystemRenderer: through Renderer and by its own rule
        {212, {4, 4}},   // SpriteRenderer likewise
        {102, {4, 23}},  // TextMesh: Transform, then MeshRenderer
        {65, {4}},       // BoxCollider through Collider
        {59, {54}},      // HingeJoint through Joint
        {75, {54}},      // ConstantForce
        {233, {4, 50}},  // HingeJoint2D: Transform then Rigidbody2D through Joint2D
        {229, {4, 50}},  // AnchoredJoint2D
        {61, {4}},       // BoxCollider2D through Collider2D
        {169, {180}},    // AudioLowPassFilter
        {124, {20}},     // FlareLayer
        {223, {224}},    // Canvas
        {82, {4}},       // AudioSource
        {183, {4, 137}}, // an ID no class registers keeps its rules
    };
    // Compared element by element, so order and repeats count: {4, 4} is not {4}. Requirements of
    // required classes are not added: TextMesh (102) needs 23, but the 4 that 23 needs itself does
    // not follow as a third element.
    for (const Case& c : cases)
        EXPECT_EQ(Required(c.classID), c.required) << "class " << c.classID;
}

TEST_F(ComponentRulesTest, ConflictListsInRuleOrder)
{
    // The lists name bases and not the classes under them: BoxCollider (65) lists 53 and 230, but
    // neither 61 nor 233. Comparing for equal IDs alone would therefore miss a BoxCollider2D.
    struct Case
    {
        int32_t classID;
        IdList conflicts;
    } cases[] = {
        {33, {102, 212}},        // MeshFilter
        {102, {33}},             // TextMesh
        {23, {212}},             // MeshRenderer
        {212, {33, 23}},         // SpriteRenderer
        {54, {50, 53, 230}},     // Rigidbody
        {65, {50, 53, 230}},     // BoxCollider through Collider
        {59, {50, 53, 230}},     // HingeJoint through Joint
        {50, {54, 56, 57, 75}},  // Rigidbody2D
        {61, {54, 56, 57, 75}},  // BoxCollider2D through Collider2D
        {233, {54, 56, 57, 75}}, // HingeJoint2D through Joint2D
        {248, {54, 56, 248}},    // an unregistered ID conflicting with itself
    };
    // The first of these queries fills the tables, so no explicit build is needed.
    for (const Case& c : cases)
        EXPECT_EQ(GetConflictingComponentClasses(c.classID), c.conflicts) << "class " << c.classID;
}

TEST_F(ComponentRulesTest, MultipleInstancesByExactClass)
{
    // A base stays at no even where a class under it says yes: 229 and 230 against 233, or 56
    // against 65.
    for (int32_t yes : {233, 114, 82, 65, 61, 59})
        EXPECT_TRUE(DoesComponentAllowMultipleInstances(yes)) << yes;
    // Joint2D, AnchoredJoint2D, AudioListener, Collider, Rigidbody: derived or listed classes do not count.
    for (int32_t no : {230, 229, 81, 56, 54, 4})
        EXPECT_FALSE(DoesComponentAllowMultipleInstances(no)) << no;
}

TEST_F(ComponentRulesTest, FirstQueryOfAnyKindFillsAllTablesOnce)
{
    // Has to be read before any query, since the next line already fills the tables.
    EXPECT_FALSE(GetComponentRequirementTables().built);
    EXPECT_FALSE(DoesComponentAllowMultipleInstances(4));
    const ComponentRequirementTables& tables = GetComponentRequirementTables();
    EXPECT_TRUE(tables.built);
    EXPECT_FALSE(tables.requirements.empty());
    EXPECT_FALSE(tables.conflicts.empty());
    // Sizes are noted to catch a second fill: if the rules were appended again, TextMesh's two
    // requirements would become four.
    const size_t requirements = Required(102).size();
    const size_t conflicts = tables.conflicts.size();
    GetConflictingComponentClasses(33);
    BuildComponentRequirementTables();
    EXPECT_EQ(Required(102).size(), requirements);
    EXPECT_EQ(tables.conflicts.size(), conflicts);
}

// The queries answer rules registered after the tables were built, and forget them with the tables.
TEST_F(ComponentRulesTest, QueriesFollowLaterRulesAndForgetThemWithTheTables)
{
    // The build and the two empty answers come first on purpose: the new rules then land on
    // finished tables, and an answer remembered from these queries would show up as stale.
    BuildComponentRequirementTables();
    ASSERT_TRUE(GetRequiredComponentClasses(kClassTransform).empty());
    ASSERT_TRUE(GetConflictingComponentClasses(kClassTransform).empty());
    RegisterComponentRequirement(kClassTransform, 33);
    RegisterComponentConflict(kClassTransform, 102);
    EXPECT_EQ(GetRequiredComponentClasses(kClassTransform), IdList{33});
    EXPECT_EQ(GetConflictingComponentClasses(kClassTransform), IdList{102});

    // Recreating the tables has to drop both the added rules and anything the queries kept from
    // earlier answers.
    DestroyComponentRequirementTables();
    CreateComponentRequirementTables();
    EXPECT_TRUE(GetRequiredComponentClasses(kClassTransform).empty());
    EXPECT_TRUE(GetConflictingComponentClasses(kClassTransform).empty());
}

// Whatever definition of the requirement query the module links, it agrees with the table as a set.
TEST_F(ComponentRulesTest, RequirementQueryAgreesWithTable)
{
    // Built explicitly, because the expected side is read through Required, which would give empty
    // lists for unbuilt tables.
    BuildComponentRequirementTables();
    for (int32_t id = 0; id < kClassIdLimit; ++id)
    {
        // Rules may exist for an ID without a class, such as 183, but the query is compared for
        // registered classes only.
        if (Object::FindClassInfo(id) == nullptr)
            continue;
        const IdList& answer = GetRequiredComponentClasses(id);
        // Required returns a reference to the same list both times, so the two iterators belong to
        // one container. As sets, {4, 4} and {4} agree.
        std::set<int32_t> expected(Required(id).begin(), Required(id).end());
        EXPECT_EQ(std::set<int32_t>(answer.begin(), answer.end()), expected) << "class " << id;
    }
}

// Script classes stand in as opaque addresses; the bridge and the script hooks answer for them.
ScriptingClassPtr Klass(uintptr_t n)
{
    // Encodes n as the address n * 16, so Klass(6) is 0x60 and dividing by 16 gives 6 back. These
    // pointers are only compared and divided and must not be dereferenced.
    return reinterpret_cast<ScriptingClassPtr>(n * 16);
}

// Answers with one script class for any object, so a test sets m_BehaviourScript to suit the
// behaviour it is asking about.
class FakeBridge : public ScriptingBridge
{
public:
    ScriptingClassPtr m_BehaviourScript = nullptr;
    ScriptingClassPtr GetBehaviourScriptClass(Object*) override { return m_BehaviourScript; }
    // Class n derives from every class below n that divides it.
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        const uintptr_t k = reinterpret_cast<uintptr_t>(klass) / 16,
                        b = reinterpret_cast<uintptr_t>(base) / 16;
        // Klass(12) under Klass(3): 12 % 3 is 0, so true; under Klass(5) the rest is 2, so false.
        // The test for 0 prevents a division by zero on a null base. A class is not its own
        // subclass here, so the code under test has to accept equality itself. A null klass gives
        // k = 0 and would pass for any base, so a missing script has to be caught before this is
        // asked.
        return b != 0 && k != b && k % b == 0;
    }
};

class FakeHooks : public ComponentScriptHooks
{
public:
    ScriptingClassPtr GetScriptClassForEngineClass(int32_t classID) override
    {
        // Only BoxCollider (65) has a script class; the null for other IDs is what the Rigidbody
        // check relies on.
        return classID == 65 ? Klass(6) : nullptr;
    }
};

class IsComponentOfScriptClassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The bridge and the hooks are registered by address and live in the fixture, so TearDown
        // has to unregister them before the fixture goes away.
        SetScriptingBridge(&m_Bridge);
        SetComponentScriptHooks(&m_Hooks);
    }
    void TearDown() override
    {
        SetComponentScriptHooks(nullptr);
        SetScriptingBridge(nullptr);
        // Runs after both fakes are unregistered, so deleting the objects no longer calls into
        // them.
        for (Object* o : m_Objects)
            Object::DeleteInstance(o);
    }
    Torvo::Component& Make(int32_t classID)
    {
        // The cast below is unchecked, so classID has to name a concrete class under Component.
        // The object is recorded because nothing else owns it: it has no game object.
        Object* o = Object::CreateByClassId(classID, 0, kMemBaseObject, kRegisterNow);
        m_Objects.push_back(o);
        return *static_cast<Torvo::Component*>(o);
    }

    FakeBridge m_Bridge;
    FakeHooks m_Hooks;
    std::vector<Object*> m_Objects;
};

TEST_F(IsComponentOfScriptClassTest, BehaviourByItsScript)
{
    Torvo::Component& behaviour = Make(114);
    // The script is class 12: 12 matches as the class itself, 3 as a divisor, 5 not at all, and a
    // null class never matches.
    m_Bridge.m_BehaviourScript = Klass(12);
    EXPECT_TRUE(IsComponentOfScriptClass(behaviour, Klass(12)));
    EXPECT_TRUE(IsComponentOfScriptClass(behaviour, Klass(3)));
    EXPECT_FALSE(IsComponentOfScriptClass(behaviour, Klass(5)));
    EXPECT_FALSE(IsComponentOfScriptClass(behaviour, nullptr));
    m_Bridge.m_BehaviourScript = nullptr; // a behaviour without a script
    EXPECT_FALSE(IsComponentOfScriptClass(behaviour, Klass(12)));
}

TEST_F(IsComponentOfScriptClassTest, EngineComponentByTheScriptClassOfItsClass)
{
    Torvo::Component& collider = Make(65);
    m_Bridge.m_BehaviourScript = Klass(6); // not consulted for engine components
    // The hooks give Klass(6) for a BoxCollider: 6 is equal and 2 divides it, while 4 leaves a
    // rest of 2.
    EXPECT_TRUE(IsComponentOfScriptClass(collider, Klass(6)));
    EXPECT_TRUE(IsComponentOfScriptClass(collider, Klass(2)));
    EXPECT_FALSE(IsComponentOfScriptClass(collider, Klass(4)));
    // This line shows that the behaviour script is left aside: the bridge still offers Klass(6),
    // and using it would make the answer true.
    EXPECT_FALSE(IsComponentOfScriptClass(Make(54), Klass(6))); // no script class for Rigidbody
}
} // namespace

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    using namespace crtest;
    RegisterTestClasses<Renderer, MeshRenderer, SpriteRenderer, ParticleSystemRenderer, SkinnedMeshRenderer,
                        MeshFilter, TextMesh, Camera, FlareLayer, Canvas, Rigidbody, Collider, BoxCollider,
                        Joint, HingeJoint, ConstantForce, Rigidbody2D, Collider2D, BoxCollider2D, Joint2D,
                        AnchoredJoint2D, HingeJoint2D, AudioBehaviour, AudioSource, AudioListener,
                        AudioLowPassFilter, MonoBehaviour>();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // Only the function's address is handed over; the registration happens when the test main
    // calls it.
    startup.registerClasses = &RegisterClasses;
    return startup;
}

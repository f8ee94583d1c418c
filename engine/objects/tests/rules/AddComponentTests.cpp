/*
 * Checks how components are added to game objects, by class ID, by name and from script types, and
 * how script types are matched to engine classes. Fake script classes are plain records whose
 * addresses act as class handles; FakeBridge and FakeHooks answer the engine's questions about
 * them by reading those records. The fixture installs both fakes globally before making a game
 * object and clears them after destroying it. Tests then compare the component list, in order, and
 * the exact error or log text, since a refusal has to leave the list as it was. The
 * EngineClassOfType tests use no fixture: they call the type lookup directly and read its counter
 * of lookups by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/EngineClassOfType.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace rules_test;

namespace
{
// Names are returned in component index order, so comparing the result checks the order of adding
// and not only which components are present.
std::vector<std::string> ClassNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::ClassIdToName(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}

// Script classes are addresses of these records; the fake bridge answers for them.
struct FakeScriptClass
{
    const char* nameSpace;
    const char* name;
    // Null ends the chain that ClassIsSubclassOf walks. ElitePlayer leads to Player, then to
    // MonoBehaviour, then stops.
    const FakeScriptClass* base;
};
// The address is the identity of the class, so pass the record itself: a copy of kPlayerScript
// would be a different class to the fakes. The const_cast only fits the handle type; the fakes
// read records through const pointers.
ScriptingClassPtr AsClass(const FakeScriptClass& c)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<FakeScriptClass*>(&c));
}
const FakeScriptClass* AsFake(ScriptingClassPtr c)
{
    return reinterpret_cast<const FakeScriptClass*>(c);
}

// The TorvoEngine records have no base, so Collider and Rigidbody don't count as script
// behaviours. The scripts below reach kMonoBehaviourClass through their base pointers.
const FakeScriptClass kMonoBehaviourClass{"TorvoEngine", "MonoBehaviour", nullptr};
const FakeScriptClass kColliderClass{"TorvoEngine", "Collider", nullptr};
const FakeScriptClass kRigidbodyClass{"TorvoEngine", "Rigidbody", nullptr};
const FakeScriptClass kPlayerScript{"", "Player", &kMonoBehaviourClass};
const FakeScriptClass kElitePlayerScript{"", "ElitePlayer", &kPlayerScript};
const FakeScriptClass kEditorScript{"", "EditorTool", &kMonoBehaviourClass};
const FakeScriptClass kNeedsColliderScript{"", "NeedsCollider", &kMonoBehaviourClass};
const FakeScriptClass kNeedsRigidbodyScript{"", "NeedsRigidbody", &kMonoBehaviourClass};

// Keeps no state of its own: each answer comes from the class record or from the MonoBehaviour
// passed in. One shared instance can therefore serve all the tests.
class FakeBridge : public ScriptingBridge
{
public:
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // The walk starts at klass itself, so a class counts as its own subclass.
        // GetParentTypeDisallowingMultipleInclusion needs this to return Player for Player as well
        // as for ElitePlayer. A null klass gives false.
        for (const FakeScriptClass* c = AsFake(klass); c != nullptr; c = c->base)
            if (c == AsFake(base))
                return true;
        return false;
    }
    const char* GetClassName(ScriptingClassPtr klass) override { return AsFake(klass)->name; }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return AsFake(klass)->nameSpace; }
    ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour) override
    {
        // The cast is unchecked, so the object has to be a MonoBehaviour.
        return static_cast<MonoBehaviour*>(behaviour)->m_Script;
    }
    std::string GetBehaviourScriptClassName(Object* behaviour) override
    {
        ScriptingClassPtr c = GetBehaviourScriptClass(behaviour);
        // A behaviour with no script assigned has a null class, which must not be dereferenced for
        // its name.
        return c != nullptr ? AsFake(c)->name : "";
    }
    bool IsBehaviourDestroyInProgress(Object* behaviour) override
    {
        return static_cast<MonoBehaviour*>(behaviour)->m_DestroyInProgress;
    }
};

// Supplies the script rules that the adding code asks for: whether a script is usable, what it
// requires, and which base type may appear only once. Class lookups go by record address, except
// GetScriptClassByName, which knows a single name.
class FakeHooks : public ComponentScriptHooks
{
public:
    ScriptState GetScriptState(ScriptingClassPtr klass) override
    {
        // Tested first so that a test can give its chosen class any state, whatever the rules
        // below would say about that record.
        if (AsFake(klass) == statedClass)
            return state;
        if (AsFake(klass) == &kEditorScript)
            return kScriptEditorScript;
        // A record with a namespace is reported as unknown to the script manager, which separates
        // engine types from user scripts.
        if (AsFake(klass)->nameSpace[0] != 0)
            return kScriptUnknown;
        return kScriptUsable;
    }
    std::string GetScriptName(ScriptingClassPtr klass) override { return AsFake(klass)->name; }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        // Player and everything derived from it share one answer, Player, so they exclude each
        // other on a game object. Other scripts get null and may repeat.
        return GetBridge().ClassIsSubclassOf(klass, AsClass(kPlayerScript)) ? AsClass(kPlayerScript)
                                                                            : nullptr;
    }
    // Requirements are given as script-side handles, not class IDs. One script asks for the
    // abstract Collider and the other for the concrete Rigidbody, to reach both outcomes in
    // ScriptRules.
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) override
    {
        if (AsFake(klass) == &kNeedsColliderScript)
            return {AsClass(kColliderClass)};
        if (AsFake(klass) == &kNeedsRigidbodyScript)
            return {AsClass(kRigidbodyClass)};
        return {};
    }
    ScriptingClassPtr GetScriptClassForEngineClass(int32_t classID) override
    {
        if (classID == kClassMonoBehaviour)
            return AsClass(kMonoBehaviourClass);
        if (classID == Rigidbody::kClassID)
            return AsClass(kRigidbodyClass);
        // Null means the engine class has no script-side counterpart among the fakes.
        return nullptr;
    }
    ScriptingClassPtr GetScriptClassByName(const char* name) override
    {
        return std::string(name) == "Player" ? AsClass(kPlayerScript) : nullptr;
    }
    void AssignScript(Object* behaviour, ScriptingClassPtr klass) override
    {
        static_cast<MonoBehaviour*>(behaviour)->m_Script = klass;
    }
    // A function-local static outlives every fixture, so the pointer handed to SetScriptingBridge
    // stays valid for the whole test.
    static FakeBridge& GetBridge()
    {
        static FakeBridge bridge;
        return bridge;
    }

    // A script class whose state the test chooses.
    const FakeScriptClass* statedClass = nullptr;
    // Read only for the class that statedClass points to; while that is null, the records keep
    // their fixed answers.
    ScriptState state = kScriptUsable;
};

class AddComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fakes go in before the game object is made, so they are in place for any component
        // added to it.
        SetScriptingBridge(&FakeHooks::GetBridge());
        SetComponentScriptHooks(&m_Hooks);
        m_GameObject = MakeEmptyGameObject("Hero");
    }
    void TearDown() override
    {
        // The game object is destroyed while the bridge can still answer for its script
        // components. The hooks are a fixture member, so the global pointer to them has to be
        // cleared before the fixture is gone.
        DestroyObject(m_GameObject);
        SetComponentScriptHooks(nullptr);
        SetScriptingBridge(nullptr);
    }
    // Passes a null script class, so it suits engine classes only; script components call
    // AddComponent directly with their class. The error text is optional.
    template <class T> Torvo::Component* Add(std::string* error = nullptr)
    {
        return AddComponent(*m_GameObject, T::kClassID, nullptr, error);
    }

    FakeHooks m_Hooks;
    GameObject* m_GameObject = nullptr;
};
} // namespace

TEST_F(AddComponentTest, RequiredComponentsComeFirstInRuleOrder)
{
    // The object starts with no components at all, not even a Transform, so the list below shows
    // everything that one call brought in.
    Torvo::Component* textMesh = Add<TextMesh>();
    ASSERT_NE(textMesh, nullptr);
    EXPECT_EQ(textMesh->GetClassID(), TextMesh::kClassID);
    EXPECT_EQ(ClassNames(*m_GameObject), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
    EXPECT_EQ(textMesh->GetGameObjectPtr(), m_GameObject);

    // The rule applies to derived classes: a HingeJoint (a Joint) brings a Rigidbody.
    ASSERT_NE(Add<HingeJoint>(), nullptr);
    EXPECT_EQ(ClassNames(*m_GameObject),
              (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh", "Rigidbody", "HingeJoint"}));
    // A repeatable class may come again; a once-only one may not.
    EXPECT_NE(Add<HingeJoint>(), nullptr);
    std::string error;
    EXPECT_EQ(Add<Rigidbody>(&error), nullptr);
    EXPECT_EQ(error,
              "Can't add component 'Rigidbody' to Hero because such a component is already added to the "
              "game object!");
    // The second HingeJoint finds a Rigidbody already there and adds only itself, taking the count
    // from 5 to 6. The refused Rigidbody leaves it at 6.
    EXPECT_EQ(m_GameObject->GetComponentCount(), 6);
}

TEST_F(AddComponentTest, TwoDimensionalJointBringsItsBody)
{
    // Adding Transform beforehand shows that a requirement already met is not added twice: the
    // joint brings only Rigidbody2D with it.
    ASSERT_NE(Add<Transform>(), nullptr);
    ASSERT_NE(Add<HingeJoint2D>(), nullptr);
    EXPECT_EQ(ClassNames(*m_GameObject),
              (std::vector<std::string>{"Transform", "Rigidbody2D", "HingeJoint2D"}));
}

TEST_F(AddComponentTest, RefusalsLeaveTheGameObjectUntouched)
{
    struct Case
    {
        // Added one by one before the refused class, along with whatever they require themselves.
        std::vector<int32_t> present;
        int32_t added;
        const char* message;
    };
    const Case cases[] = {
        {{Rigidbody2D::kClassID},
         BoxCollider::kClassID,
         "Can't add component 'BoxCollider' to Hero because it conflicts with the existing 'Rigidbody2D' "
         "derived "
         "component!"},
        {{SpriteRenderer::kClassID},
         MeshFilter::kClassID,
         "Can't add component 'MeshFilter' to Hero because it conflicts with the existing 'SpriteRenderer' "
         "derived "
         "component!"},
        // The requirement MeshRenderer is the one that conflicts; TextMesh itself is not added either.
        {{SpriteRenderer::kClassID},
         TextMesh::kClassID,
         "Can't add component 'MeshRenderer' to Hero because it conflicts with the existing 'SpriteRenderer' "
         "derived component!"},
        {{Transform::kClassID},
         Transform::kClassID,
         "Can't add component 'Transform' to Hero because such a component is already added to the game "
         "object!"},
        {{},
         Renderer::kClassID,
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is "
         "derived "
         "from 'Renderer' instead."},
        {{}, PlainAsset::kClassID, "Can't add component because 'PlainAsset' is not derived from Component."},
        {{}, kClassGameObject, "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Each case gets its own object, so components from one case can't cause the conflict
        // expected in another.
        GameObject* gameObject = MakeEmptyGameObject("Hero");
        for (int32_t id : c.present)
            ASSERT_NE(AddComponent(*gameObject, id), nullptr);
        // Taken after the setup, because the present classes may have brought requirements along.
        // Comparing with this list also catches a requirement added before the refusal was found.
        const std::vector<std::string> before = ClassNames(*gameObject);
        std::string error;
        EXPECT_EQ(AddComponent(*gameObject, c.added, nullptr, &error), nullptr);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(ClassNames(*gameObject), before);
        DestroyObject(gameObject);
    }
}

TEST_F(AddComponentTest, ConflictWithAnEarlierPlannedEntry)
{
    // SpriteRenderer conflicts with MeshRenderer: a plan holding MeshRenderer refuses it.
    ComponentPlanList addList;
    // The game object is empty, so the conflict can come only from the planned list. The text
    // differs to match: it says 'the' component, where a clash with one already attached says 'the
    // existing'.
    ComponentPlanList planned{{MeshRenderer::kClassID, nullptr}};
    std::string error;
    EXPECT_FALSE(CanAddComponent(*m_GameObject, SpriteRenderer::kClassID, nullptr, addList, planned, &error));
    EXPECT_EQ(error,
              "Can't add component 'SpriteRenderer' to Hero because it conflicts with the 'MeshRenderer' "
              "derived component!");
}

TEST_F(AddComponentTest, GameObjectStatesThatRefuseAdding)
{
    std::string error;
    // The refusal is checked with the persistent mark and the hide flags set together. Both are
    // put back afterwards so that TearDown destroys an ordinary object.
    Object::SetIsPersistent(m_GameObject, true);
    m_GameObject->SetHideFlags(0x8);
    EXPECT_EQ(Add<Rigidbody>(&error), nullptr);
    EXPECT_EQ(error,
              "Can't add component 'Rigidbody' to Hero because the game object is a generated prefab and "
              "can only be modified through an AssetPostprocessor.");
    m_GameObject->SetHideFlags(0);
    Object::SetIsPersistent(m_GameObject, false);

    GameObject* dying = MakeEmptyGameObject("Dying");
    // Announces the destruction by hand and stops there, which holds the object in the state where
    // adding is refused. It is then deleted directly instead of going through DestroyObject.
    dying->GameObjectWillBeDestroyed();
    EXPECT_EQ(AddComponent(*dying, Rigidbody::kClassID, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
    Object::DeleteInstance(dying);
}

TEST_F(AddComponentTest, ByName)
{
    std::string error;
    // A name qualified with the engine namespace finds the same class as the bare name would.
    Torvo::Component* source = AddComponentByName(*m_GameObject, "TorvoEngine.AudioSource", &error);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClassID(), AudioSource::kClassID);

    EXPECT_EQ(AddComponentByName(*m_GameObject, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*m_GameObject, "PlainAsset", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'PlainAsset' is not derived from Component.");

    // A script class known to the script manager becomes a script component.
    Torvo::Component* player = AddComponentByName(*m_GameObject, "Player", &error);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetClassID(), kClassMonoBehaviour);
    // The class ID is the same for every script component, so the script handle is what shows that
    // Player was attached.
    EXPECT_EQ(static_cast<MonoBehaviour*>(player)->m_Script, AsClass(kPlayerScript));

    LogCapture log;
    // The list ends at the null entry, which callers have to supply.
    const char* const names[] = {"Rigidbody", "Nope", nullptr};
    AddComponentsByName(*m_GameObject, names);
    // Exactly one entry means that Rigidbody was added silently and only the unknown name was
    // reported. This form has no error argument, so the failure goes to the log.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Can't add component because class 'Nope' doesn't exist!");
    EXPECT_EQ(log.Entries()[0].mode & kLogModeError, static_cast<uint32_t>(kLogModeError));
}

TEST_F(AddComponentTest, ScriptRules)
{
    std::string error;
    // kEditorScript gets its state from a fixed rule in FakeHooks, so no statedClass is needed
    // here.
    EXPECT_EQ(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(kEditorScript), &error), nullptr);
    EXPECT_EQ(error,
              "Can't add script behaviour EditorTool because it is an editor script. To attach a script it "
              "needs to be outside the 'Editor' folder.");

    // A required abstract engine class lists its concrete classes.
    EXPECT_EQ(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(kNeedsColliderScript), &error),
              nullptr);
    EXPECT_EQ(error,
              "Adding component failed. Add required component of type 'BoxCollider' to the game object "
              "'Hero' first.");
    // Nothing at all was added, so the next step still starts from an empty object.
    EXPECT_EQ(m_GameObject->GetComponentCount(), 0);

    // A required concrete engine class is planned before the script, with its own requirements.
    ASSERT_NE(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(kNeedsRigidbodyScript), &error),
              nullptr);
    EXPECT_EQ(ClassNames(*m_GameObject),
              (std::vector<std::string>{"Transform", "Rigidbody", "MonoBehaviour"}));

    // Only one Player (or derived) per game object.
    ASSERT_NE(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(kElitePlayerScript), &error), nullptr);
    // The exclusive type of Player is Player, and the attached ElitePlayer derives from it, so the
    // add is refused. The message names both the class found and the shared base.
    EXPECT_EQ(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(kPlayerScript), &error), nullptr);
    EXPECT_EQ(error,
              "Can't add 'Player' to Hero because a 'ElitePlayer' is already added to the game object!\n"
              "A GameObject can only contain one 'Player' component.");
}

// Every unusable state of a known script refuses the plan with its own text and adds nothing.
TEST_F(AddComponentTest, EachUnusableScriptStateHasItsMessage)
{
    const FakeScriptClass broken{"", "Broken", &kMonoBehaviourClass};
    // From here the hooks answer for this record with m_Hooks.state. The hooks belong to the
    // fixture, so the choice doesn't carry over to other tests.
    m_Hooks.statedClass = &broken;
    const struct
    {
        ComponentScriptHooks::ScriptState state;
        const char* error;
    } cases[] = {
        {ComponentScriptHooks::kScriptNameMismatch, "Can't add script behaviour Broken. The scripts file "
                                                    "name does not match the name of the class defined "
                                                    "in the script!"},
        {ComponentScriptHooks::kScriptEditorScript, "Can't add script behaviour Broken because it is an "
                                                    "editor script. To attach a script it needs to be "
                                                    "outside the 'Editor' folder."},
        {ComponentScriptHooks::kScriptInterface,
         "Can't add script behaviour Broken. The script can't be an interface!"},
        {ComponentScriptHooks::kScriptAbstract,
         "Can't add script behaviour Broken. The script class can't be abstract!"},
        {ComponentScriptHooks::kScriptNotCompiled, "Script Broken has not finished compilation yet. Please "
                                                   "wait until compilation of the script has finished "
                                                   "and try again."},
        {ComponentScriptHooks::kScriptGeneric,
         "Can't add script behaviour Broken. Generic MonoBehaviours are not supported!"},
        {ComponentScriptHooks::kScriptNotBehaviour,
         "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
    };
    // One game object serves all the cases, which works because each refusal is checked to leave
    // it with no components.
    for (const auto& c : cases)
    {
        m_Hooks.state = c.state;
        std::string error;
        EXPECT_EQ(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(broken), &error), nullptr)
            << c.state;
        EXPECT_EQ(error, c.error) << c.state;
        EXPECT_EQ(m_GameObject->GetComponentCount(), 0) << c.state;
    }

    // Once usable, the same script class is added.
    m_Hooks.state = ComponentScriptHooks::kScriptUsable;
    std::string error;
    ASSERT_NE(AddComponent(*m_GameObject, kClassMonoBehaviour, AsClass(broken), &error), nullptr) << error;
    // No Transform appears: a script without requirements is added alone, even to an empty object.
    EXPECT_EQ(ClassNames(*m_GameObject), std::vector<std::string>{"MonoBehaviour"});
}

TEST_F(AddComponentTest, ScriptSideAddingByType)
{
    LogCapture log;
    EXPECT_EQ(ScriptAddComponentByType(m_GameObject, nullptr), nullptr);
    EXPECT_EQ(ScriptAddComponentByType(m_GameObject, AsClass(kMonoBehaviourClass)), nullptr);
    // Carries the engine namespace and has no MonoBehaviour base, so it is treated as an engine
    // type, but no engine class has its name.
    const FakeScriptClass notEngine{"TorvoEngine", "Vehicle", nullptr};
    EXPECT_EQ(ScriptAddComponentByType(m_GameObject, AsClass(notEngine)), nullptr);
    EXPECT_NE(ScriptAddComponentByType(m_GameObject, AsClass(kRigidbodyClass)), nullptr);
    EXPECT_EQ(ScriptAddComponentByType(m_GameObject, AsClass(kRigidbodyClass)), nullptr);

    // Five calls give four entries, because the successful Rigidbody add logs nothing. The entries
    // follow the order of the failing calls.
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].message, "AddComponent asking for invalid type");
    EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, static_cast<uint32_t>(kLogModeWarning));
    EXPECT_EQ(log.Entries()[0].instanceID, m_GameObject->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].message, "AddComponent with MonoBehaviour is not allowed. Create a class that "
                                        "derives from MonoBehaviour and add it instead.");
    EXPECT_EQ(log.Entries()[2].message,
              "AddComponent asking for \"Vehicle\" which is not a Torvo engine type.");
    EXPECT_EQ(log.Entries()[3].message, "Can't add component 'Rigidbody' to Hero because such a component is "
                                        "already added to the game object!");
    // The refusal of a duplicate is logged as a plain message, while the invalid type above is a
    // warning.
    EXPECT_EQ(log.Entries()[3].mode & kLogModeLog, static_cast<uint32_t>(kLogModeLog));
}

// The engine class of a script type is remembered once for every thread: an answer the main thread found
// serves the workers with no lookup by name of their own, and many types looked up from several threads at
// once (more than the table holds) each get their own class.
TEST(EngineClassOfType, OneTableServesEveryThread)
{
    // Static, so the addresses stay taken after the test ends. Answers are remembered by address
    // in a table that outlives the test, and a later record must not land on one of these.
    static FakeScriptClass types[600];
    const char* const kNames[] = {"Rigidbody",  "Collider", "BoxCollider",
                                  "MeshFilter", "Renderer", "Vehicle"};
    for (size_t i = 0; i < std::size(types); ++i)
        types[i] = FakeScriptClass{"TorvoEngine", kNames[i % std::size(kNames)], nullptr};
    // The reference answer asks the class registry directly. Workers call it as well, so the
    // unchanged counter below also relies on this path not being counted.
    auto expected = [&](size_t i) { return Object::ClassNameToId(types[i].name); };
    // Pins down the two kinds of answer first, so that a registry without these classes can't make
    // every comparison pass as -1 against -1. Index 5 is Vehicle, which names no engine class.
    ASSERT_EQ(expected(0), Rigidbody::kClassID);
    ASSERT_EQ(expected(5), -1);

    ASSERT_EQ(EngineClassIdOfType(AsClass(types[0]), types[0].name), Rigidbody::kClassID);
    ASSERT_EQ(EngineClassIdOfType(AsClass(types[1]), types[1].name), Collider::kClassID);
    // Read only after both types have been looked up once, so that any later increase comes from
    // the workers.
    const uint32_t found = EngineClassOfTypeNameLookups();
    std::vector<std::thread> workers;
    // One slot for each worker, so the threads never write to the same element. The totals are
    // read only after the joins.
    std::vector<int> wrong(4, 0);
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (int n = 0; n < 100; ++n)
                    for (size_t i = 0; i < 2; ++i)
                        wrong[(size_t)w] +=
                            EngineClassIdOfType(AsClass(types[i]), types[i].name) != expected(i);
            });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(EngineClassOfTypeNameLookups(), found) << "a worker looked a remembered type up by name again";
    EXPECT_EQ(wrong, std::vector<int>(4, 0));

    // The threads have been joined, so their objects may be destroyed; destroying a joinable
    // std::thread would end the process. The wrong counts are kept, being still zero if the first
    // round passed.
    workers.clear();
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (int pass = 0; pass < 3; ++pass)
                    for (size_t i = 0; i < std::size(types); ++i)
                    {
                        // 7 and 600 share no factor, so each pass visits all 600 types once, in a
                        // scattered order. The offset starts workers at 0, 131, 262 and 393:
                        // worker 1 goes 131, 138 and so on, and at i = 67 reaches 469 + 131 = 600,
                        // which wraps to 0.
                        const size_t k = (i * 7 + (size_t)w * 131) % std::size(types);
                        wrong[(size_t)w] +=
                            EngineClassIdOfType(AsClass(types[k]), types[k].name) != expected(k);
                    }
            });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A remembered answer stands only while the type still names that class: a type that names another
// class (a type record of a runtime that has gone, its address taken again) gets the other class, and a
// name of no engine class is never remembered.
TEST(EngineClassOfType, AnswersFollowTheTypesName)
{
    static FakeScriptClass type{"TorvoEngine", "Rigidbody", nullptr};
    EXPECT_EQ(EngineClassIdOfType(AsClass(type), type.name), Rigidbody::kClassID);
    // Same address, new name: the answer remembered for Rigidbody must be rejected, so the address
    // alone is not enough to accept one.
    type.name = "BoxCollider";
    EXPECT_EQ(EngineClassIdOfType(AsClass(type), type.name), BoxCollider::kClassID);
    const std::string copy = "BoxCollider"; // the same name at another address
    EXPECT_EQ(EngineClassIdOfType(AsClass(type), copy.c_str()), BoxCollider::kClassID);
    type.name = "Vehicle";
    // Read after the renaming and just before the two calls. Both must search by name, giving
    // exactly 2 more, because a failed search leaves nothing to reuse.
    const uint32_t before = EngineClassOfTypeNameLookups();
    EXPECT_EQ(EngineClassIdOfType(AsClass(type), type.name), -1);
    EXPECT_EQ(EngineClassIdOfType(AsClass(type), type.name), -1);
    EXPECT_EQ(EngineClassOfTypeNameLookups(), before + 2);
}

TEST_F(AddComponentTest, CreatingGameObjects)
{
    // MeshRenderer is not named here but arrives as a requirement of TextMesh, between the two
    // named classes.
    const char* const names[] = {"Transform", "TextMesh", nullptr};
    GameObject* created = CreateGameObject("Label", names);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->GetName(), "Label");
    EXPECT_TRUE(created->IsActiveInHierarchy());
    EXPECT_EQ(ClassNames(*created), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
    DestroyObject(created);

    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 0x1, names);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(hidden->GetHideFlags(), 0x1u);
    // Index 1 is the MeshRenderer that TextMesh brought in, so the flags reach required components
    // too, not only the object and the classes named.
    EXPECT_EQ(hidden->GetComponentPtrAtIndex(1)->GetHideFlags(), 0x1u);
    DestroyObject(hidden);

    GameObject* plain = CreateDefaultGameObject();
    EXPECT_STREQ(plain->GetName(), "New Game Object");
    EXPECT_EQ(ClassNames(*plain), (std::vector<std::string>{"Transform"}));
    DestroyObject(plain);
}

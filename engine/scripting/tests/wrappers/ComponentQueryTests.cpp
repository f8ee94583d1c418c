// Component queries by script type: engine classes, behaviour classes and interfaces, the self,
// parent and pre-order child searches with their include-inactive rules, arrays and result lists.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/transform/Transform.h"
#include "engine/scripting/ComponentQueries.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"
#include "engine/scripting/tests/wrappers/WrappersTestSupport.h"
#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

namespace
{
using namespace wrtest;

// Goes through the same lookup that scripts use, so an expected engine component can be compared
// by pointer with what a query returned.
ScriptingObjectPtr W(Object& object)
{
    return Scripting::GetOrCreateScriptingObject(&object);
}

// Copies a managed array into a vector so that one EXPECT_EQ compares both length and order. The
// cast to an array is unchecked, so the argument has to come from a query that collects an array,
// not from a single search.
std::vector<ScriptingObjectPtr> Elements(ScriptingObjectPtr arrayObject)
{
    auto array = reinterpret_cast<ScriptingArrayPtr>(arrayObject);
    std::vector<ScriptingObjectPtr> out;
    for (int32_t i = 0; i < Scripting::ArrayGetLength(array); ++i)
        out.push_back(Scripting::ArrayGetPointer(array, i));
    return out;
}

// root (Rigidbody2D, Enemy)
//   first (inactive: Boss)
//     inner (Helper)
//   second (Helper, Enemy)
struct ComponentQueryTest : testing::Test
{
    // The members are built in declaration order, so scene has to stand first and each parent
    // before the children that name it. The AddScript order counts too: second receives its Helper
    // before its Enemy.
    SceneBuilder scene;
    GameObject& root = scene.Make("root");
    GameObject& first = scene.Make("first", &root);
    GameObject& inner = scene.Make("inner", &first);
    GameObject& second = scene.Make("second", &root);
    Rigidbody2D& body = scene.AddEngine<Rigidbody2D>(root);
    MonoBehaviour& rootEnemy = scene.AddScript(root, Klass("Game", "Enemy"));
    MonoBehaviour& boss = scene.AddScript(first, Klass("Game", "Boss"));
    MonoBehaviour& innerHelper = scene.AddScript(inner, Klass("Game", "Helper"));
    MonoBehaviour& secondHelper = scene.AddScript(second, Klass("Game", "Helper"));
    MonoBehaviour& secondEnemy = scene.AddScript(second, Klass("Game", "Enemy"));

    // Runs once every member exists, so the whole tree is built while active and only then does
    // first go inactive, with inner below it.
    void SetUp() override { first.Deactivate(0); }

    // Fills a query from its arguments and runs it. The result depends on the mode: with single
    // set it is one component or null, without it an array, and with a result list the matches go
    // into that list. In these tests direction 0 searches the children and 1 the parents.
    // elementType decides whether the array is typed by the queried class or by Component.
    ScriptingObjectPtr Run(GameObject& start, const char* ns, const char* name, bool recursive, bool single,
                           bool includeInactive, int32_t direction, bool elementType = true,
                           ScriptingObjectPtr list = nullptr)
    {
        ComponentQuery q;
        q.gameObject = &start;
        q.type = TypeOf(ns, name);
        q.resultList = list;
        q.recursive = recursive;
        q.single = single;
        q.includeInactive = includeInactive;
        q.direction = direction;
        q.elementTypeIsQueryType = elementType;
        return QueryComponentsByScriptType(q);
    }
};

TEST_F(ComponentQueryTest, GetComponentByEngineClassBehaviourClassAndInterface)
{
    // No list or direction is involved here: GetComponentOfType looks at the given game object
    // alone.
    EXPECT_EQ(GetComponentOfType(root, TypeOf("Game", "Enemy")), rootEnemy.GetInstance());
    EXPECT_EQ(GetComponentOfType(root, TypeOf("TorvoEngine", "Rigidbody2D")), W(body));
    // Several components of root derive from Component; the Transform is the one returned, ahead
    // of the body and the Enemy added later.
    EXPECT_EQ(GetComponentOfType(root, TypeOf("TorvoEngine", "Component")), W(*root.GetTransform()));
    // A behaviour implementing the interface; an engine component whose script class implements it.
    EXPECT_EQ(GetComponentOfType(root, TypeOf("Game", "IDamageable")), rootEnemy.GetInstance());
    EXPECT_EQ(GetComponentOfType(root, TypeOf("Game", "IPhysical")), W(body));
    // A derived behaviour matches its base class; unrelated types find nothing.
    EXPECT_EQ(GetComponentOfType(first, TypeOf("Game", "Enemy")), boss.GetInstance());
    // root has no Helper of its own. Those on inner and second are not found, which shows that the
    // lookup does not descend. The two System types after it are no components at all, and they
    // too give null instead of an exception.
    EXPECT_EQ(GetComponentOfType(root, TypeOf("Game", "Helper")), nullptr);
    EXPECT_EQ(GetComponentOfType(root, TypeOf("System", "Int32")), nullptr);
    EXPECT_EQ(GetComponentOfType(root, TypeOf("System", "String")), nullptr);
}

TEST_F(ComponentQueryTest, NullTypeRaisesArgumentException)
{
    // Everything but the game object keeps its default, so the query reaches the type check
    // without a type.
    ComponentQuery q;
    q.gameObject = &root;
    try
    {
        QueryComponentsByScriptType(q);
        // Without this line a query that simply returned would let the test pass with nothing
        // checked.
        ADD_FAILURE() << "no exception";
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassFromName("System", "ArgumentException")));
        EXPECT_EQ(e.Message(), "Type cannot be null.");
    }
}

TEST_F(ComponentQueryTest, ChildrenSearchIsPreOrderAndSkipsInactiveChildren)
{
    // Without inactive objects the inactive child's subtree is skipped.
    EXPECT_EQ(Run(root, "Game", "Helper", true, true, false, 0), secondHelper.GetInstance());
    // With them, the first child's subtree comes before the second child.
    EXPECT_EQ(Run(root, "Game", "Helper", true, true, true, 0), innerHelper.GetInstance());
    // The start game object is searched even when it is inactive.
    EXPECT_EQ(Run(first, "Game", "Boss", true, true, false, 0), boss.GetInstance());
    // inner is found although its parent is inactive, because that parent is the start object: an
    // inactive start does not close off what lies below it.
    EXPECT_EQ(Run(first, "Game", "Helper", true, true, false, 0), innerHelper.GetInstance());
}

TEST_F(ComponentQueryTest, ParentSearchSkipsInactiveAncestorsAndGoesOn)
{
    // The walk goes inner (only a Helper), first (a Boss, which is also an Enemy) and root. With
    // inactive objects left out, first is passed over but the walk does not end there, so root's
    // Enemy is the answer. With them included, the nearer Boss wins.
    EXPECT_EQ(Run(inner, "Game", "Enemy", true, true, false, 1), rootEnemy.GetInstance());
    EXPECT_EQ(Run(inner, "Game", "Enemy", true, true, true, 1), boss.GetInstance());
    // Not recursive: the game object itself, whether active or not.
    EXPECT_EQ(Run(inner, "Game", "Helper", false, true, false, 1), innerHelper.GetInstance());
    // Ancestors that would match exist, yet direction 1 has no effect without recursion: inner
    // holds no Enemy itself, so the result is null.
    EXPECT_EQ(Run(inner, "Game", "Enemy", false, true, false, 1), nullptr);
}

TEST_F(ComponentQueryTest, CollectingIntoAnArrayInSearchOrder)
{
    // Pre-order visits root, first, inner, second. That gives Enemy, then the Boss as a derived
    // match, nothing from inner, then second's Enemy.
    ScriptingObjectPtr all = Run(root, "Game", "Enemy", true, false, true, 0);
    EXPECT_EQ(Elements(all), (std::vector<ScriptingObjectPtr>{rootEnemy.GetInstance(), boss.GetInstance(),
                                                              secondEnemy.GetInstance()}));
    EXPECT_EQ(Scripting::ClassGetElementType(Scripting::ObjectGetClass(all)), Klass("Game", "Enemy"));
    // Leaving out inactive objects drops first and with it the Boss, so two of the three matches
    // remain. The last argument is false, which makes the result an array of Component instead of
    // one typed by the interface.
    ScriptingObjectPtr active = Run(root, "Game", "IDamageable", true, false, false, 0, false);
    EXPECT_EQ(Elements(active),
              (std::vector<ScriptingObjectPtr>{rootEnemy.GetInstance(), secondEnemy.GetInstance()}));
    EXPECT_EQ(Scripting::ClassGetElementType(Scripting::ObjectGetClass(active)),
              Klass("TorvoEngine", "Component"));
    EXPECT_TRUE(Elements(Run(root, "System", "Int32", true, false, true, 0)).empty());
}

// More matches than a query keeps in place (16): all of them, in search order, into an array and a list.
TEST_F(ComponentQueryTest, ManyMatchesComeBackInSearchOrder)
{
    // The first 20 helpers sit on crowd itself and the other 20 on one child each. The limit of 16
    // is thus passed within a single game object, and the order still has to hold when the search
    // moves on to the children.
    GameObject& crowd = scene.Make("crowd", &root);
    std::vector<ScriptingObjectPtr> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(
            scene.AddScript(i < 20 ? crowd : scene.Make("member", &crowd), Klass("Game", "Helper"))
                .GetInstance());
    EXPECT_EQ(Elements(Run(crowd, "Game", "Helper", true, false, true, 0)), expected);
    auto* list = rt::NewObject<rt::List<ScriptComponent*>>();
    Run(crowd, "Game", "Helper", true, false, true, 0, true, reinterpret_cast<ScriptingObjectPtr>(list));
    // An ASSERT, because the loop below reads items 0 to 39 and must not run on a shorter list.
    ASSERT_EQ(list->m_size, 40);
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*list->m_items)[i]), expected[static_cast<size_t>(i)])
            << i;
}

TEST_F(ComponentQueryTest, CollectingIntoAListReusesOrReplacesItsBackingArray)
{
    using ComponentList = rt::List<ScriptComponent*>;
    // Six stale entries in a backing array with room for six. The query finds three components, so
    // the array is large enough to be kept and its tail has to be dealt with.
    ComponentList* list = rt::NewObject<ComponentList>(6);
    for (int i = 0; i < 6; ++i)
        list->Add(reinterpret_cast<ScriptComponent*>(W(*root.GetTransform())));
    // Both are noted before the query, to tell afterwards whether the array was swapped and how
    // often the version moved.
    rt::Array<ScriptComponent*>* backing = list->m_items;
    const int32_t version = list->m_version;

    auto listObject = reinterpret_cast<ScriptingObjectPtr>(list);
    // With a result list the matches are delivered through the list alone, and the return value is
    // null.
    EXPECT_EQ(Run(root, "Game", "Enemy", true, false, true, 0, true, listObject), nullptr);
    EXPECT_EQ(list->m_items, backing);
    EXPECT_EQ(list->m_size, 3);
    // The version rises once for the whole fill, not once per element. List enumerators compare it
    // to notice that the list changed under them.
    EXPECT_EQ(list->m_version, version + 1);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*backing)[2]), secondEnemy.GetInstance());
    // The slots past the new size are cleared. Otherwise the list would keep the old wrappers
    // reachable for the garbage collector although its size no longer covers them.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ((*backing)[i], nullptr) << i;

    // Room for one, but three matches: the backing array is replaced by a new one of exactly three
    // elements.
    ComponentList* small = rt::NewObject<ComponentList>(1);
    Run(root, "Game", "Enemy", true, false, true, 0, true, reinterpret_cast<ScriptingObjectPtr>(small));
    ASSERT_NE(small->m_items, nullptr);
    EXPECT_EQ(small->m_items->Length(), 3);
    EXPECT_EQ(small->m_size, 3);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*small->m_items)[0]), rootEnemy.GetInstance());
}

// Lists of different classes in turn, and an object that is no list between them: each is filled through
// its own class's fields (the lookup is kept per class) and the one without them is refused.
TEST_F(ComponentQueryTest, ResultListsOfDifferentClassesInTurnAreEachFilledAndANonListIsRefused)
{
    auto* components = rt::NewObject<rt::List<ScriptComponent*>>();
    auto* objects = rt::NewObject<rt::List<rt::Object*>>();
    auto* notAList = reinterpret_cast<ScriptingObjectPtr>(rt::StringNew("list"));
    // The second round repeats each class after its fields have been looked up once, and after the
    // refusal of the string, so a stale or mixed-up lookup would show here.
    for (int round = 0; round < 2; ++round)
    {
        Run(root, "Game", "Enemy", true, false, true, 0, true,
            reinterpret_cast<ScriptingObjectPtr>(components));
        // Still 3 in the second round: a fill replaces the earlier contents and does not append to
        // them.
        EXPECT_EQ(components->m_size, 3);
        Run(root, "Game", "Helper", true, false, true, 0, true,
            reinterpret_cast<ScriptingObjectPtr>(objects));
        // The two Helpers are inner's and second's, in that order, so index 1 is second's.
        EXPECT_EQ(objects->m_size, 2);
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*objects->m_items)[1]), secondHelper.GetInstance());
        try
        {
            Run(root, "Game", "Enemy", true, false, true, 0, true, notAList);
            ADD_FAILURE() << "a string was filled as a list";
        }
        catch (const rt::ManagedException& e)
        {
            EXPECT_TRUE(e.Is(rt::ClassFromName("System", "ArgumentException")));
            EXPECT_EQ(e.Message(), "The result list is not a generic list.");
        }
    }
}
} // namespace

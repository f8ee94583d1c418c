// TorvoEngine.Object: null semantics, instance IDs, destruction and copying; game objects and
// components.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

namespace
{
using namespace TorvoEngine;
using apitest::Raised;
using apitest::State;

// Goes through the scripting constructor, so the object gets its native counterpart and
// State().createdGameObjects rises by one.
GameObject* NewGameObject(const char* name)
{
    return rt::NewObject<GameObject>(rt::StringNew(name));
}

// Two destroyed objects are needed: each one equals null, yet they do not equal each other. The
// comparison is therefore not transitive, and code must not conclude that two objects are the same
// because both compare equal to null.
TEST(EngineObject, NullSemanticsFromEitherSide)
{
    GameObject* live = NewGameObject("live");
    GameObject* dead = NewGameObject("dead");
    GameObject* dead2 = NewGameObject("dead2");
    apitest::FakeDestroy(dead);
    apitest::FakeDestroy(dead2);

    EXPECT_TRUE(Object::CompareObjects(nullptr, nullptr));
    EXPECT_TRUE(Object::CompareObjects(dead, nullptr));
    EXPECT_TRUE(Object::CompareObjects(nullptr, dead));
    EXPECT_FALSE(Object::CompareObjects(dead, dead2)); // identity, not the native objects
    EXPECT_TRUE(Object::CompareObjects(dead, dead));
    EXPECT_FALSE(Object::CompareObjects(live, nullptr));
    EXPECT_FALSE(Object::CompareObjects(nullptr, live));
    EXPECT_TRUE(Object::op_Implicit(live));
    EXPECT_FALSE(Object::op_Implicit(dead));
    EXPECT_FALSE(Object::op_Implicit(nullptr));

    // The C++ reference type follows the same rule.
    rt::Ref<GameObject> deadRef(dead);
    rt::Ref<GameObject> liveRef(live);
    EXPECT_TRUE(deadRef == nullptr);
    EXPECT_FALSE(liveRef == nullptr);
    EXPECT_FALSE(static_cast<bool>(deadRef));

    // Equals: a non-engine argument counts as null.
    EXPECT_TRUE(dead->Equals(RT_STR("text")));
    EXPECT_FALSE(live->Equals(RT_STR("text")));
    EXPECT_TRUE(rt::ObjectEquals(dead, nullptr));
    // Unlike the comparisons above, HasNativeObject has no answer for a null reference and raises.
    // A destroyed object is fine and gives false, so callers must rule out null first.
    EXPECT_THAT(Raised([] { Object::HasNativeObject(nullptr); }),
                testing::StartsWith("NullReferenceException"));
    EXPECT_FALSE(Object::HasNativeObject(dead));
}

// The id is read straight from the native object at instanceIDOffset. The offset is asked for once
// and kept in a static, so later reads on any object need no further offset call.
TEST(EngineObject, InstanceIdReadsNativeMemoryAfterOneOffsetCall)
{
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b");
    const int before = State().offsetCalls;
    EXPECT_EQ(a->GetInstanceID(), apitest::NativeOf(a)->instanceID);
    EXPECT_EQ(b->GetInstanceID(), apitest::NativeOf(b)->instanceID);
    // Objects created at run time carry negative, even ids here.
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    // At most one and not exactly one: an earlier test in the same process may already have
    // fetched the offset, and then the difference is 0.
    EXPECT_LE(State().offsetCalls - before, 1);
    EXPECT_EQ(Object::instanceIDOffset, static_cast<int32_t>(offsetof(apitest::FakeObject, instanceID)));
    apitest::FakeDestroy(a);
    // A destroyed object answers 0 and does not raise, unlike get_name, which raises on a
    // destroyed receiver.
    EXPECT_EQ(a->GetInstanceID(), 0);
}

TEST(EngineObject, DestroyFormsPassTheirDefaults)
{
    GameObject* a = NewGameObject("a");
    Object::Destroy(a);
    // The form without a delay passes 0. The object compares equal to null directly after the
    // call.
    EXPECT_EQ(State().lastDestroyDelay, 0.0f);
    EXPECT_TRUE(Object::CompareObjects(a, nullptr));
    GameObject* b = NewGameObject("b");
    Object::DestroyImmediate(b);
    // The short form passes 0 for the flag.
    EXPECT_EQ(State().lastDestroyImmediateFlag, 0);
    // A destroyed receiver reaches the body, which raises with an empty message.
    EXPECT_EQ(Raised([&] { Object::Destroy(a); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { a->get_name(); }), "NullReferenceException: ");
}

TEST(EngineObject, InstantiateChecksAndForms)
{
    GameObject* original = NewGameObject("orig");
    // The cast gives the null argument a type, which selects the overload taking one Object*. The
    // generic form is checked separately because it is its own entry point.
    EXPECT_THAT(Raised([] { Object::Instantiate(static_cast<Object*>(nullptr)); }),
                testing::StartsWith("ArgumentException"));
    EXPECT_THAT(Raised([] { Object::Instantiate<GameObject>(nullptr); }),
                testing::StartsWith("ArgumentException"));
    // A null parent skips the check: the native body raises instead.
    EXPECT_EQ(Raised([] { Object::Instantiate(nullptr, Vector3{}, Quaternion::get_identity(), nullptr); }),
              "NullReferenceException: ");
    EXPECT_EQ(Raised([] { Object::Instantiate(nullptr, static_cast<Transform*>(nullptr), false); }),
              "NullReferenceException: ");

    // The recording body puts the route taken into the copy's name: unchanged without a parent,
    // "orig (parented)" with one, and "copy under parent" for the form with position and rotation.
    // The names below therefore show which native call was reached.
    Object* copy = Object::Instantiate(original, static_cast<Transform*>(nullptr), false);
    EXPECT_EQ(rt::StringToUtf8(copy->get_name()), "orig"); // no parent, flag ignored
    GameObject* parentGo = NewGameObject("parent");
    Object* under = Object::Instantiate(original, parentGo->get_transform(), false);
    EXPECT_EQ(rt::StringToUtf8(under->get_name()), "orig (parented)");
    Object* placed = Object::Instantiate(original, Vector3{1, 2, 3}, Quaternion::get_identity(),
                                         parentGo->get_transform());
    EXPECT_EQ(rt::StringToUtf8(placed->get_name()), "copy under parent");
    // Read from the native side, to show that the position arrived there and not just the parent.
    EXPECT_EQ(apitest::NativeOf(placed)->position.z, 3.0f);
    GameObject* typed = Object::Instantiate<GameObject>(original);
    EXPECT_NE(typed, original);
}

TEST(EngineObject, FindObjectOfType)
{
    // Null is a normal answer of the generic form, whereas the type in the next case makes the
    // call raise.
    EXPECT_EQ(Object::FindObjectOfType<GameObject>(), nullptr);
    // A type outside the engine object base: no array, so reading its length raises.
    EXPECT_THAT(Raised([] { Object::FindObjectOfType(TypeOf<rt::String>()); }),
                testing::StartsWith("NullReferenceException"));
}

TEST(GameObjectApi, CreationAndComponents)
{
    // The counter runs on across tests, so only its growth is compared: one for the unnamed object
    // and one for "car".
    const int before = State().createdGameObjects;
    GameObject* unnamed = rt::NewObject<GameObject>();
    EXPECT_EQ(rt::StringToUtf8(unnamed->get_name()), "New Game Object");
    GameObject* go = NewGameObject("car");
    EXPECT_EQ(State().createdGameObjects, before + 2);

    EXPECT_EQ(go->GetComponent<apitest::Rigid>(), nullptr);
    apitest::Rigid* rigid = go->AddComponent<apitest::Rigid>();
    ASSERT_NE(rigid, nullptr);
    EXPECT_EQ(go->GetComponent<apitest::Rigid>(), rigid);
    // A component looks up its siblings through its game object, so asking the component for its
    // own type gives the component itself.
    EXPECT_EQ(rigid->GetComponent<apitest::Rigid>(), rigid);
    EXPECT_EQ(go->GetComponent<Transform>(), go->get_transform());
    EXPECT_EQ(rigid->get_gameObject(), go);
    // A native result that is not a T gives null, never an exception.
    EXPECT_EQ(go->AddComponent<apitest::Unaddable>(), nullptr);

    rt::Array<apitest::Rigid*>* all = go->GetComponents<apitest::Rigid>();
    ASSERT_EQ(all->Length(), 1);
    // The flag separates two native routes: the form that returns an array asks for a typed one
    // (true), while the form that fills a caller's list passes false.
    EXPECT_TRUE(State().lastComponentsTypedFlag);
    go->GetComponents<apitest::Rigid>(rt::NewObject<rt::List<apitest::Rigid*>>());
    EXPECT_FALSE(State().lastComponentsTypedFlag);
    go->GetComponentsInParent<apitest::Rigid>(false);
    EXPECT_TRUE(State().lastComponentsTypedFlag);
    // The search through parents also sets the reverse flag, which tells it apart from the plain
    // search on the object.
    EXPECT_TRUE(State().lastComponentsReverse);
    EXPECT_EQ(go->GetComponents(TypeOf<Component>())->Length(), 3);

    apitest::FakeDestroy(go);
    EXPECT_EQ(Raised([&] { go->GetComponent<apitest::Rigid>(); }), "NullReferenceException: ");
}

// The constructor creates the native object first and reads the component array afterwards. A null
// array therefore raises with the game object already made, which is why the counter still goes up
// by one.
TEST(GameObjectApi, NullComponentArrayRaisesAfterCreation)
{
    const int before = State().createdGameObjects;
    EXPECT_THAT(
        Raised([] { rt::NewObject<GameObject>(RT_STR("x"), static_cast<rt::Array<rt::Object*>*>(nullptr)); }),
        testing::StartsWith("NullReferenceException"));
    EXPECT_EQ(State().createdGameObjects, before + 1);
}

TEST(GameObjectApi, MessageDefaultsAndComponentForwarding)
{
    GameObject* go = NewGameObject("msg");
    go->SendMessage(RT_STR("OnHit"));
    EXPECT_EQ(State().lastMessageName, "OnHit");
    EXPECT_EQ(State().lastMessageValue, nullptr);
    // The short form sends a null value and option 0, so a receiver is required unless the caller
    // passes DontRequireReceiver, which travels as 1.
    EXPECT_EQ(State().lastMessageOptions, 0);
    Transform* t = go->get_transform();
    t->SendMessage(RT_STR("OnOther"), SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(State().lastMessageOptions, 1);
    // The tag is asked for on the transform, and the answer carries the name of the game object it
    // belongs to.
    EXPECT_EQ(rt::StringToUtf8(t->get_tag()), "tag of msg");
}
} // namespace

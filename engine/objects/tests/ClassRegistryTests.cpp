/*
 * Checks that the registry's range test, built on derivedFirst and derivedCount, answers like a
 * walk over the base pointers, and that lookups by name, ID and type agree with the registered
 * classes. The first tests read the registry as the test program filled it. The FreshClassRegistry
 * tests empty it, register a small tree of their own and initialise it; their TearDown puts the
 * standard classes back, because the registry is shared with every other test in the program.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace objects_test;

namespace
{
// Probes each ID below kClassIdLimit, so the result is ascending and free of duplicates.
std::vector<int32_t> RegisteredClassIDs()
{
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < kClassIdLimit; ++id)
        if (Object::FindClassInfo(id) != nullptr)
            ids.push_back(id);
    return ids;
}

// The slow answer: walk the base chain.
bool WalksUpTo(int32_t derived, int32_t base)
{
    // The walk starts at the class itself, so a registered class counts as derived from itself; an
    // unregistered ID has no record and gives false at once.
    for (const ClassInfo* info = Object::FindClassInfo(derived); info != nullptr; info = info->base)
        if (info->classID == base)
            return true;
    return false;
}

std::vector<int32_t> ToVector(const dynamic_array<int32_t>& array)
{
    return std::vector<int32_t>(array.begin(), array.end());
}
} // namespace

TEST(ClassRegistry, RangeTestAgreesWithTheBaseChainForEveryPair)
{
    const std::vector<int32_t> ids = RegisteredClassIDs();
    // Guards against a nearly empty registry, where the loops below would pass without proving
    // much.
    ASSERT_GE(ids.size(), 10u);
    for (int32_t c : ids)
    {
        EXPECT_TRUE(Object::IsDerivedFrom(c, c)) << c;
        EXPECT_TRUE(Object::IsDerivedFrom(c, kClassObject)) << c;
        for (int32_t b : ids)
            EXPECT_EQ(Object::IsDerivedFrom(c, b), WalksUpTo(c, b)) << c << " from " << b;
    }
}

TEST(ClassRegistry, KnownRelations)
{
    struct Case
    {
        int32_t derived;
        int32_t base;
        bool expected;
    };
    // Beside true relations and their reverse, 500 is tried on both sides, -3 only as the derived
    // class and 5000 only as the base; each has to answer false.
    const Case cases[] = {
        {kClassGameObject, kClassEditorExtension, true},
        {kClassGameObject, kClassComponent, false},
        {kClassTransform, kClassComponent, true},
        {kClassTransform, kClassEditorExtension, true},
        {kClassComponent, kClassTransform, false},
        {114, 8, true},
        {61, 53, true},
        {53, 61, false},
        {kTestComponentID, kClassComponent, true},
        {kDerivedTestComponentID, kTestComponentID, true},
        {kTestAssetID, kClassComponent, false},
        {500, kClassObject, false}, // unregistered
        {kClassTransform, 500, false},
        {-3, kClassObject, false},
        {kClassTransform, 5000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::IsDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
    EXPECT_TRUE(Transform::s_ClassInfo.IsDerivedFrom(Torvo::Component::s_ClassInfo));
    EXPECT_FALSE(GameObject::s_ClassInfo.IsDerivedFrom(Torvo::Component::s_ClassInfo));
}

TEST(ClassRegistry, NamesIdsAndBases)
{
    EXPECT_EQ(Object::GetClassCount(), 327);
    EXPECT_EQ(Object::ClassNameToId("Transform"), 4);
    EXPECT_EQ(Object::ClassNameToId("GameObject"), 1);
    EXPECT_EQ(Object::ClassNameToId("Component"), 2);
    EXPECT_EQ(Object::ClassNameToId("EditorExtension"), 18);
    // An unknown or null name gives -1, while an unknown ID further down gives an empty string
    // rather than null.
    EXPECT_EQ(Object::ClassNameToId("NoSuchClass"), -1);
    EXPECT_EQ(Object::ClassNameToId(nullptr), -1);
    EXPECT_STREQ(Object::ClassIdToName(0), "Object");
    EXPECT_STREQ(Object::ClassIdToName(4), "Transform");
    EXPECT_STREQ(Object::ClassIdToName(500), "");
    EXPECT_EQ(Object::GetBaseClassId(kClassTransform), kClassComponent);
    EXPECT_EQ(Object::GetBaseClassId(kClassComponent), kClassEditorExtension);
    // The root answers 0, which is its own ID, so a loop that climbs by ID has to stop at 0 and
    // cannot wait for an invalid value.
    EXPECT_EQ(Object::GetBaseClassId(kClassObject), 0);

    const ClassInfo* object = Object::FindClassInfo(0);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isAbstract);
    EXPECT_EQ(object->factory, nullptr);
    // Object is the root: its range starts at 0 and its count covers all registered classes,
    // itself included.
    EXPECT_EQ(object->derivedFirst, 0);
    EXPECT_EQ(object->derivedCount, static_cast<int32_t>(RegisteredClassIDs().size()));
    EXPECT_EQ(Object::FindClassInfo(kClassGameObject)->size, static_cast<int32_t>(sizeof(GameObject)));
    EXPECT_EQ(Object::FindClassInfo(500), nullptr);

    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    EXPECT_STREQ(Object::GetClassName(asset), "TestAsset");
    Object::DeleteInstance(asset);
}

TEST(ClassRegistry, FindAllDerivedClassesInAscendingOrder)
{
    dynamic_array<int32_t> all;
    Object::FindAllDerivedClasses(53, all, false);
    EXPECT_EQ(ToVector(all), (std::vector<int32_t>{53, 61}));
    dynamic_array<int32_t> concrete;
    // With the last argument true the abstract class 53 drops out and 61 remains, although 61 was
    // reached through it.
    Object::FindAllDerivedClasses(53, concrete, true);
    EXPECT_EQ(ToVector(concrete), std::vector<int32_t>{61});

    dynamic_array<int32_t> components;
    Object::FindAllDerivedClasses(kClassComponent, components, true);
    // The queried class is part of its own answer, and the order follows the IDs, not the depth in
    // the tree.
    EXPECT_EQ(ToVector(components), (std::vector<int32_t>{2, 4, 54, 61, 114, kTestComponentID,
                                                          kDerivedTestComponentID, kSilentComponentID}));
}

TEST(ClassRegistry, FindObjectsOfTypeWalksTheRegistry)
{
    TestComponent* a = CreateObjectOfClass<TestComponent>();
    DerivedTestComponent* b = CreateObjectOfClass<DerivedTestComponent>();
    TestAsset* c = CreateObjectOfClass<TestAsset>();

    dynamic_array<Object*> objects;
    // The query also finds the derived component. Results come in ascending ID order, which here
    // is the reverse of the order of creation.
    Object::FindObjectsOfType(kTestComponentID, objects, true);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], b); // b has the lower (more negative) ID
    EXPECT_EQ(objects[1], a);

    dynamic_array<int32_t> ids;
    Object::FindObjectIdsOfType(kTestAssetID, ids, true);
    EXPECT_EQ(ToVector(ids), std::vector<int32_t>{c->GetInstanceID()});

    // Objects left alive would turn up in later queries by type.
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
    Object::DeleteInstance(c);
}

// A registry built from a class tree of its own; the standard classes are restored afterwards.
namespace fresh
{
// Abstract class whose ID, 1600, lies between those of its two derived classes, 1500 and 1700, so
// ascending ID order does not put the base first.
class Mid : public EditorExtension
{
    TORVO_DECLARE_CLASS(Mid, EditorExtension, 1600)

public:
    Mid(MemoryLabel label, CreationRegistration mode) : EditorExtension(label, mode) {}
};

// Registered in the callback table before its base.
class Leaf : public Mid
{
    TORVO_DECLARE_CLASS(Leaf, Mid, 1500)

public:
    Leaf(MemoryLabel label, CreationRegistration mode) : Mid(label, mode) {}
};

class Sibling : public Mid
{
    TORVO_DECLARE_CLASS(Sibling, Mid, 1700)

public:
    Sibling(MemoryLabel label, CreationRegistration mode) : Mid(label, mode) {}
};

// The callbacks that count are lambdas without captures, so they cannot reach a test's locals and
// the counters live at namespace scope.
int s_FirstInit = 0;
int s_SecondInit = 0;
int s_PostInit = 0;
int s_Cleanup = 0;
} // namespace fresh

TORVO_IMPLEMENT_ABSTRACT_CLASS(fresh::Mid, "Mid")
TORVO_IMPLEMENT_CLASS(fresh::Leaf, "Leaf")
TORVO_IMPLEMENT_CLASS(fresh::Sibling, "Sibling")

class FreshClassRegistry : public testing::Test
{
protected:
    // Each test starts with an empty registry and has to register its classes and call
    // InitializeAllClasses itself.
    void SetUp() override { ResetClassRegistryForTests(); }
    void TearDown() override
    {
        // The reset has to come first: it drops the test's own tree before the standard callbacks
        // are registered again and the class records are rebuilt from them.
        ResetClassRegistryForTests();
        RegisterObjectModelClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterTestClassCallbacks();
        Object::InitializeAllClasses();
    }
};

TEST_F(FreshClassRegistry, ClassRegisteredBeforeItsBaseGetsARangeInsideIt)
{
    // Only Object and the two concrete classes get callbacks. Leaf is registered before Mid has a
    // record, so its place in Mid's range cannot simply follow the order of registration.
    RegisterClassCallbacks(0, &Object::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(1500, &fresh::Leaf::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(1700, &fresh::Sibling::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();

    // Mid and EditorExtension came in through Leaf's registration.
    ASSERT_NE(Object::FindClassInfo(1600), nullptr);
    ASSERT_NE(Object::FindClassInfo(kClassEditorExtension), nullptr);
    const ClassInfo& mid = *Object::FindClassInfo(1600);
    // Mid, Leaf and Sibling: the count includes the class itself. Were derivedFirst 2, all three
    // would have to lie in 2 to 4.
    EXPECT_EQ(mid.derivedCount, 3);
    for (int32_t id : {1500, 1600, 1700})
    {
        const ClassInfo& info = *Object::FindClassInfo(id);
        EXPECT_GE(info.derivedFirst, mid.derivedFirst);
        EXPECT_LT(info.derivedFirst, mid.derivedFirst + mid.derivedCount);
        EXPECT_TRUE(Object::IsDerivedFrom(id, kClassEditorExtension));
    }
    // Siblings share a base, yet neither may fall into the other's range.
    EXPECT_FALSE(Object::IsDerivedFrom(1500, 1700));
    EXPECT_FALSE(Object::IsDerivedFrom(1700, 1500));
    // Classes no longer registered fall outside every range.
    EXPECT_FALSE(Object::IsDerivedFrom(kClassGameObject, kClassObject));

    dynamic_array<int32_t> concrete;
    Object::FindAllDerivedClasses(1600, concrete, true);
    EXPECT_EQ(ToVector(concrete), (std::vector<int32_t>{1500, 1700}));
}

TEST_F(FreshClassRegistry, RegisteringCallbacksTwiceReportsAndKeepsTheLast)
{
    LogCapture log;
    // The counters outlive a test, so they are cleared in case the test runs more than once.
    fresh::s_FirstInit = fresh::s_SecondInit = fresh::s_PostInit = fresh::s_Cleanup = 0;
    RegisterClassCallbacks(
        1500, &fresh::Leaf::RegisterClassInfoStatic, [] { ++fresh::s_FirstInit; }, nullptr, nullptr);
    RegisterClassCallbacks(
        1500, &fresh::Leaf::RegisterClassInfoStatic, [] { ++fresh::s_SecondInit; },
        [] { ++fresh::s_PostInit; }, [] { ++fresh::s_Cleanup; });
    RegisterClassCallbacks(
        1500, &fresh::Leaf::RegisterClassInfoStatic, [] { ++fresh::s_SecondInit; },
        [] { ++fresh::s_PostInit; }, [] { ++fresh::s_Cleanup; });
    // Three registrations give two reports, because the first one of an ID is accepted silently.
    EXPECT_EQ(log.Count("ClassID: 1500 is already registered. ClassID's have to be unique"), 2u);
    ASSERT_NE(log.Find("ClassID: 1500"), nullptr);
    EXPECT_EQ(log.Find("ClassID: 1500")->mode, 0x8011u);

    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    Object::CallClassPostInitializers();
    // Each registration replaces the callbacks before it. The first initialiser never runs, and
    // the second counter stands at 1 rather than 2, so the sets are not added up.
    EXPECT_EQ(fresh::s_FirstInit, 0);
    EXPECT_EQ(fresh::s_SecondInit, 1);
    EXPECT_EQ(fresh::s_PostInit, 1);

    // A second class-info registration of the same ID is ignored; the first record stays.
    ClassInfo other;
    // The rejected record must leave no trace: the ID still answers Leaf, and the name Impostor is
    // not entered either.
    Object::RegisterClassInfo(1500, other, nullptr, "Impostor", 8, nullptr, true);
    EXPECT_STREQ(Object::ClassIdToName(1500), "Leaf");
    EXPECT_EQ(Object::ClassNameToId("Impostor"), -1);

    Object::CallClassCleanups();
    EXPECT_EQ(fresh::s_Cleanup, 1);
}

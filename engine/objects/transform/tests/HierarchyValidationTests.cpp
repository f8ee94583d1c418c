// Damaged hierarchies as a load reads them (links set on both sides as the file has them, nothing woken
// yet): the integration check refuses every broken link with one line naming the object, leaves a
// hierarchy whose links are named from both sides and free of cycles, and destroying the roots then
// frees every object once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/HierarchyValidation.h"
#include "engine/objects/transform/tests/TransformWorld.h"

namespace
{
// Objects made as a reader makes them: registered, linked, not woken.
struct ReadWorld
{
    std::map<std::string, GameObject*> gameObjects;
    std::vector<Object*> objects;

    Transform& Add(const std::string& name)
    {
        GameObject* gameObject = CreateObjectOfClass<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name.c_str());
        Transform* transform = CreateObjectOfClass<Transform>();
        transform->Reset();
        gameObject->GetComponentContainerInternal().push_back(
            GameObject::ComponentPair{Transform::kClassID, transform});
        transform->SetGameObjectInternal(gameObject);
        gameObjects[name] = gameObject;
        objects.push_back(gameObject);
        objects.push_back(transform);
        return *transform;
    }
    Transform& operator[](const std::string& name)
    {
        return *gameObjects.at(name)->QueryComponent<Transform>();
    }
    static void Link(Transform& father, Transform& child)
    {
        child.SetParentInternal(&father);
        father.GetChildrenInternal().push_back(DirectRef<Transform>(&child));
    }
};

struct Case
{
    const char* name;
    std::function<void(ReadWorld&)> build;
    // The refusal lines in order: the object each names and what it says of the link.
    std::vector<std::pair<const char*, const char*>> lines;
    // When set, A's child list after the check (Describe).
    const char* childrenOfA = nullptr;
};

std::string Describe(Transform& transform)
{
    std::string out = transform.GetName();
    out += "(";
    for (const DirectRef<Transform>& child : transform.GetChildrenInternal())
        out += std::string(" ") + child->GetName();
    return out + " )";
}
} // namespace

class HierarchyValidation : public TransformWorldTest
{
};

TEST_F(HierarchyValidation, RefusesEachBrokenLinkAndDestroysCleanly)
{
    const Case cases[] = {
        {"intact hierarchy",
         [](ReadWorld& w) { ReadWorld::Link(w.Add("A"), w.Add("B")), ReadWorld::Link(w["B"], w.Add("C")); },
         {}},
        {"father does not list the child",
         [](ReadWorld& w) { w.Add("A"), w.Add("B").SetParentInternal(&w["A"]); },
         {{"Transform 'B' (instance ID", "does not list it as a child; it is appended to its children"}},
         "A( B )"},
        {"father lists others but not the child",
         [](ReadWorld& w)
         {
             ReadWorld::Link(w.Add("A"), w.Add("B"));
             w.Add("C").SetParentInternal(&w["A"]);
         },
         {{"Transform 'C' (instance ID", "it is appended to its children"}},
         "A( B C )"},
        {"child entry names another father",
         [](ReadWorld& w)
         {
             ReadWorld::Link(w.Add("A"), w.Add("B"));
             w.Add("C").GetChildrenInternal().push_back(DirectRef<Transform>(&w["B"]));
         },
         {{"Transform 'C' (instance ID", "names another father; dropped"}}},
        {"child entry is no transform",
         [](ReadWorld& w) { w.Add("A").GetChildrenInternal().push_back(DirectRef<Transform>(nullptr)); },
         {{"Transform 'A' (instance ID", "a child entry is no transform; dropped"}}},
        {"child listed twice",
         [](ReadWorld& w)
         {
             ReadWorld::Link(w.Add("A"), w.Add("B"));
             w["A"].GetChildrenInternal().push_back(DirectRef<Transform>(&w["B"]));
         },
         {{"Transform 'A' (instance ID", "is listed twice; kept once"}}},
        {"own father",
         [](ReadWorld& w)
         {
             Transform& a = w.Add("A");
             ReadWorld::Link(a, a);
         },
         {{"Transform 'A' (instance ID", "names itself as its father"},
          {"Transform 'A' (instance ID", "names another father; dropped"}}},
        {"cycle of three",
         [](ReadWorld& w)
         {
             // Walked from A (read first): A, its father C, then B, whose father A closes the walk.
             w.Add("A"), w.Add("B"), w.Add("C");
             ReadWorld::Link(w["A"], w["B"]);
             ReadWorld::Link(w["B"], w["C"]);
             ReadWorld::Link(w["C"], w["A"]);
         },
         {{"Transform 'B' (instance ID", "is below it; the cycle is broken"}}},
        {"component not listed by its game object",
         [](ReadWorld& w)
         {
             ReadWorld::Link(w.Add("A"), w.Add("B"));
             TransformListener* listener = CreateObjectOfClass<TransformListener>();
             listener->SetGameObjectInternal(w.gameObjects["A"]);
             w.objects.push_back(listener);
         },
         {{"TransformListener 'A' (instance ID", "does not list it; destroyed"}}},
        {"component names another game object",
         [](ReadWorld& w)
         {
             w.Add("A"), w.Add("B");
             TransformListener* listener = CreateObjectOfClass<TransformListener>();
             listener->SetGameObjectInternal(w.gameObjects["B"]);
             w.gameObjects["A"]->GetComponentContainerInternal().push_back(
                 GameObject::ComponentPair{TransformListener::kClassID, listener});
             w.objects.push_back(listener);
         },
         {{"GameObject 'A' (instance ID", "names another game object; dropped"},
          {"TransformListener 'B'", "does not list it; destroyed"}}},
        {"component listed twice by its game object",
         [](ReadWorld& w)
         {
             w.Add("A");
             TransformListener* listener = CreateObjectOfClass<TransformListener>();
             listener->SetGameObjectInternal(w.gameObjects["A"]);
             for (int i = 0; i < 2; ++i)
                 w.gameObjects["A"]->GetComponentContainerInternal().push_back(
                     GameObject::ComponentPair{TransformListener::kClassID, listener});
             w.objects.push_back(listener);
         },
         {{"GameObject 'A' (instance ID", "is listed twice; kept once"}}},
        {"transform its game object does not list, with a child",
         [](ReadWorld& w)
         {
             ReadWorld::Link(w.Add("A"), w.Add("B"));
             ReadWorld::Link(w["B"], w.Add("C"));
             w.gameObjects["B"]->GetComponentContainerInternal().clear();
         },
         {{"Transform 'B' (instance ID", "does not list it; destroyed"},
          {"Transform 'C' (instance ID", "was refused; it becomes a root"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        ReadWorld world;
        c.build(world);
        std::vector<int32_t> ids;
        for (Object* object : world.objects)
            ids.push_back(object->GetInstanceID());
        const int refused = RefuseBrokenHierarchyLinks(world.objects);

        std::vector<std::string> logged;
        for (const std::string& line : LogCapture::Lines())
            if (line.find("Broken hierarchy link") != std::string::npos)
                logged.push_back(line);
        ASSERT_EQ(logged.size(), c.lines.size());
        for (size_t i = 0; i < logged.size(); ++i)
        {
            EXPECT_NE(logged[i].find(c.lines[i].first), std::string::npos) << logged[i];
            EXPECT_NE(logged[i].find(c.lines[i].second), std::string::npos) << logged[i];
        }
        EXPECT_EQ(refused, capture.Count("Broken hierarchy link")) << "one line per refused link";
        if (c.childrenOfA != nullptr)
        {
            EXPECT_EQ(Describe(world["A"]), c.childrenOfA);
        }

        // Every link left is named from both sides, once, and every father chain ends at a root.
        std::vector<GameObject*> roots;
        for (auto& [name, gameObject] : world.gameObjects)
        {
            Transform* transform = gameObject->QueryComponent<Transform>();
            if (transform == nullptr)
            {
                roots.push_back(gameObject);
                continue;
            }
            EXPECT_EQ(transform->GetGameObjectPtr(), gameObject);
            if (Transform* father = transform->GetParent())
            {
                int listed = 0;
                for (const DirectRef<Transform>& child : father->GetChildrenInternal())
                    listed += child.Get() == transform;
                EXPECT_EQ(listed, 1) << Describe(*father) << " and " << name;
            }
            else
                roots.push_back(gameObject);
            for (const DirectRef<Transform>& child : transform->GetChildrenInternal())
                EXPECT_EQ(child->GetParent(), transform) << Describe(*transform);
            std::set<Transform*> seen;
            for (Transform* up = transform; up != nullptr; up = up->GetParent())
                ASSERT_TRUE(seen.insert(up).second) << name << " is in a cycle";
        }

        for (GameObject* root : roots)
            DestroyGameObjectHierarchy(*root);
        for (int32_t id : ids)
            EXPECT_EQ(Object::IDToPointer(id), nullptr) << "object " << id << " outlived its hierarchy";
        LogCapture::Lines().clear();
    }
}

// Links that a damaged file resolves to objects of the scene being replaced (loaded before from the same
// file, alive until the batch delete frees them) are refused without following them: the component entry
// is dropped, the father link cut, and the old objects are neither read nor changed.
TEST_F(HierarchyValidation, LinksToObjectsNotLoadedWithTheSceneAreNeverFollowed)
{
    LogCapture capture;
    ReadWorld old;
    Transform& oldRoot = old.Add("Old");
    TransformListener* oldListener = CreateObjectOfClass<TransformListener>();
    ReadWorld world;
    Transform& a = world.Add("A");
    Transform& b = world.Add("B");
    // A lists the old listener (which names A back, so nothing else would refuse it); B names the old
    // root as its father, and the old root lists B.
    oldListener->SetGameObjectInternal(world.gameObjects["A"]);
    world.gameObjects["A"]->GetComponentContainerInternal().push_back(
        GameObject::ComponentPair{TransformListener::kClassID, oldListener});
    ReadWorld::Link(oldRoot, b);

    EXPECT_EQ(RefuseBrokenHierarchyLinks(world.objects), 2);
    std::vector<std::string> logged;
    for (const std::string& line : LogCapture::Lines())
        if (line.find("Broken hierarchy link") != std::string::npos)
            logged.push_back(line);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("GameObject 'A'"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("a component entry names no object loaded with its scene; dropped"), std::string::npos)
        << logged[0];
    EXPECT_NE(logged[1].find("Transform 'B'"), std::string::npos) << logged[1];
    EXPECT_NE(logged[1].find("its father is no object loaded with its scene; it becomes a root"), std::string::npos)
        << logged[1];
    EXPECT_EQ(world.gameObjects["A"]->GetComponentIndex(oldListener), -1);
    EXPECT_EQ(b.GetParent(), nullptr);
    EXPECT_EQ(a.GetParent(), nullptr);
    // The old objects are as they were: the validator wrote nothing into them.
    EXPECT_EQ(oldListener->GetGameObjectPtr(), world.gameObjects["A"]);
    ASSERT_EQ(oldRoot.GetChildrenInternal().size(), 1u);
    EXPECT_EQ(oldRoot.GetChildrenInternal()[0].Get(), &b);

    oldRoot.GetChildrenInternal().clear();
    oldListener->SetGameObjectInternal(nullptr);
    DestroyObject(oldListener);
    DestroyGameObjectHierarchy(*old.gameObjects["Old"]);
    DestroyGameObjectHierarchy(*world.gameObjects["A"]);
    DestroyGameObjectHierarchy(*world.gameObjects["B"]);
    LogCapture::Lines().clear();
}

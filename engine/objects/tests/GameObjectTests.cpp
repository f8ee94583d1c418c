/*
 * Drives game objects through component lists, names, layers, tags, activation, messages and the
 * repair of damaged data. The test components append their calls to a shared CallLog; a test
 * clears it just before the action it examines and then compares the recorded instance IDs, which
 * fixes both who was called and in what order. LogCapture serves the same purpose for reported
 * errors. Make records each game object as a root for TearDown, children go with their parent, and
 * a component left detached is deleted by the test that detached it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace objects_test;

namespace
{
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override { CallLog().clear(); }
    void TearDown() override
    {
        // DestroyHierarchy takes the children along, so the list may hold roots only: an object
        // that is also below another root would be destroyed twice.
        for (GameObject* g : m_Roots)
            DestroyHierarchy(g);
        // Drops whatever the destruction itself recorded.
        CallLog().clear();
    }

    GameObject* Make(const char* name, bool active = true)
    {
        GameObject* g = MakeGameObject(name, active);
        m_Roots.push_back(g);
        return g;
    }
    // A game object under a parent (kept out of the list of roots).
    GameObject* MakeChild(GameObject& parent, const char* name, bool active = true)
    {
        GameObject* g = MakeGameObject(name, active);
        g->GetTransform()->SetParent(parent.GetTransform());
        return g;
    }

    std::vector<GameObject*> m_Roots;
};

// Picks the records with one value, such as the mode of an AfterLoad, and keeps their order, so
// comparing the result with a list also checks the sequence of calls.
std::vector<int32_t> InstanceIDsOf(const std::vector<CallRecord>& records, int32_t value)
{
    std::vector<int32_t> ids;
    for (const CallRecord& r : records)
        if (r.value == value)
            ids.push_back(r.instanceID);
    return ids;
}

size_t CountMessagesTo(const Object& object, const EngineMessage& message)
{
    size_t n = 0;
    // For Message records the value is the message ID, so receiver and message have to match
    // together.
    for (const CallRecord& r : CallsOf("Message"))
        if (r.instanceID == object.GetInstanceID() && r.value == message.messageID)
            ++n;
    return n;
}
} // namespace

TEST_F(GameObjectTest, AddingAndQueryingComponents)
{
    GameObject* go = Make("Holder");
    // Set before the components exist, so that the check on `test` shows a new component taking
    // over the flags of its game object.
    go->SetHideFlags(0x5);
    TestComponent* test = AddNewComponent<TestComponent>(*go);
    DerivedTestComponent* derived = AddNewComponent<DerivedTestComponent>(*go);
    SilentComponent* silent = AddNewComponent<SilentComponent>(*go);

    // The transform that MakeGameObject provides, at index 0, and the three just added.
    ASSERT_EQ(go->GetComponentCount(), 4);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), kClassTransform);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kTestComponentID);
    EXPECT_EQ(test->GetGameObjectPtr(), go);
    EXPECT_EQ(test->GetHideFlags(), 0x5u);
    EXPECT_EQ(go->GetTransform(), go->GetComponentPtrAtIndex(0));

    // Added to an active game object: AfterLoad with mode 8.
    EXPECT_EQ(
        InstanceIDsOf(CallsOf("AfterLoad"), kActivateAwakeFromLoad),
        (std::vector<int32_t>{test->GetInstanceID(), derived->GetInstanceID(), silent->GetInstanceID()}));

    EXPECT_EQ(go->QueryComponentExactClass(kTestComponentID), test);
    EXPECT_EQ(go->QueryComponentExactClass(kDerivedTestComponentID), derived);
    // Both test components qualify here; the one listed first is returned.
    EXPECT_EQ(go->QueryComponentDerivedFrom(kTestComponentID), test);
    EXPECT_EQ(go->QueryComponent<SilentComponent>(), silent);
    EXPECT_EQ(go->QueryComponentDerivedFrom(54), nullptr);
    EXPECT_EQ(go->CountComponentsDerivedFrom(kTestComponentID), 2);
    EXPECT_EQ(go->CountComponentsDerivedFrom(kClassComponent), 4);
    EXPECT_EQ(go->GetComponentIndex(silent), 3);
    // Nothing on the object is of class 54, so the answer has to come from the second ID in the
    // array.
    const int32_t conflicts[] = {54, kSilentComponentID};
    EXPECT_EQ(go->FindConflictingComponent(conflicts, 2), silent);

    // Removing: the others hear of it, and the removed one is detached.
    CallLog().clear();
    go->RemoveComponentAtIndex(3);
    EXPECT_EQ(silent->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(CountMessagesTo(*test, kOnDidRemoveComponent), 1u);
    EXPECT_EQ(CountMessagesTo(*derived, kOnDidRemoveComponent), 1u);
    // Removal detaches the component without deleting it, so the test has to.
    Object::DeleteInstance(silent);

    // A component added to an inactive game object gets mode 0.
    GameObject* idle = Make("Idle", false);
    CallLog().clear();
    TestComponent* late = AddNewComponent<TestComponent>(*idle);
    EXPECT_EQ(InstanceIDsOf(CallsOf("AfterLoad"), kDefaultAwakeFromLoad),
              std::vector<int32_t>{late->GetInstanceID()});
}

TEST_F(GameObjectTest, ComponentNamesFollowTheirGameObject)
{
    TestComponent* detached = CreateObjectOfClass<TestComponent>();
    EXPECT_STREQ(detached->GetName(), "TestComponent");
    // A detached component has no name of its own to change: it keeps answering with its class
    // name.
    detached->SetName("Ignored");
    EXPECT_STREQ(detached->GetName(), "TestComponent");
    Object::DeleteInstance(detached);

    Torvo::Component* plain = CreateObjectOfClass<Torvo::Component>();
    EXPECT_STREQ(plain->GetName(), "Component");
    Object::DeleteInstance(plain);

    GameObject* go = Make("Named");
    TestComponent* attached = AddNewComponent<TestComponent>(*go);
    EXPECT_STREQ(attached->GetName(), "Named");
    // The name belongs to the game object, so naming a component renames the object that holds it.
    attached->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
}

TEST_F(GameObjectTest, LayersInRangeAreAcceptedAndSent)
{
    GameObject* go = Make("Layered");
    TestComponent* test = AddNewComponent<TestComponent>(*go);
    LogCapture log;
    CallLog().clear();
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(CountMessagesTo(*test, kOnLayersChanged), 1u);

    // 32 is the first value past the range, and -1 converts to the largest uint32_t. Both are
    // refused: the layer stays 31 and no message is sent.
    for (uint32_t bad : {32u, static_cast<uint32_t>(-1)})
    {
        go->SetLayer(bad);
        EXPECT_EQ(go->GetLayer(), 31u);
    }
    // Still the one message from SetLayer(31).
    EXPECT_EQ(CountMessagesTo(*test, kOnLayersChanged), 1u);
    ASSERT_EQ(
        log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    // The report carries no instance ID, so it does not lead back to the game object.
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(GameObjectTest, TagsMoveGameObjectsBetweenTheActiveLists)
{
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->untagged.next->owner, second); // insertion at the front

    // Setting a tag moves the node from the untagged to the tagged list, again to the front, while
    // `second` stays where it was.
    first->SetTag(5);
    EXPECT_EQ(lists->tagged.next->owner, first);
    EXPECT_EQ(lists->untagged.next->owner, second);
    second->SetTag(5);
    EXPECT_EQ(lists->tagged.next->owner, second);

    dynamic_array<GameObject*> found;
    // The result follows the list, so the object tagged last comes first.
    FindGameObjectsWithTag(5, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], second);
    EXPECT_EQ(found[1], first);

    // Inactive game objects are in no list.
    second->Deactivate(0);
    EXPECT_FALSE(second->GetActiveListNode().IsInList());
    dynamic_array<GameObject*> again;
    FindGameObjectsWithTag(5, again);
    EXPECT_EQ(again.size(), 1u);
}

TEST_F(GameObjectTest, ActivationRunsAfterLoadOnceForEveryComponentInClassOrder)
{
    GameObject* parent = Make("Parent", false);
    // The script is added first though it has to wake last, and the parent's components come
    // before the children's, so creation order cannot produce the expected sequence by accident.
    TestScriptBehaviour* script = AddNewComponent<TestScriptBehaviour>(*parent);
    TestComponent* parentTest = AddNewComponent<TestComponent>(*parent);
    std::vector<GameObject*> children;
    for (const char* name : {"A", "B", "C"})
        children.push_back(MakeChild(*parent, name));
    TestRigidbody* body = AddNewComponent<TestRigidbody>(*children[0]);
    TestBoxCollider2D* box = AddNewComponent<TestBoxCollider2D>(*children[1]);
    TestComponent* childTest = AddNewComponent<TestComponent>(*children[2]);
    // The children were made active and are inactive only because of their parent. Their own flag
    // stays set, which is why activating the parent is enough to bring them up.
    for (GameObject* child : children)
        EXPECT_FALSE(child->IsActiveInHierarchy());

    CallLog().clear();
    parent->Activate();
    for (GameObject* child : children)
        EXPECT_TRUE(child->IsActiveInHierarchy());

    std::vector<CallRecord> awakes = CallsOf("AfterLoad");
    for (const CallRecord& r : awakes)
        EXPECT_EQ(r.value, kActivateAwakeFromLoad);
    // Rigid bodies (list 9), 2D colliders (10), other components (11; children before the parent),
    // script behaviours (13). Transforms (list 2) record nothing here but ran first.
    EXPECT_EQ(InstanceIDsOf(awakes, kActivateAwakeFromLoad),
              (std::vector<int32_t>{body->GetInstanceID(), box->GetInstanceID(), childTest->GetInstanceID(),
                                    parentTest->GetInstanceID(), script->GetInstanceID()}));
    // Activation must not pass through a deactivation on the way.
    EXPECT_TRUE(CallsOf("Deactivate").empty());

    // Activating an active object does nothing.
    CallLog().clear();
    parent->Activate();
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(GameObjectTest, DeactivationTouchesOnlyObjectsWhoseStateChanged)
{
    GameObject* parent = Make("Parent");
    TestComponent* parentTest = AddNewComponent<TestComponent>(*parent);
    GameObject* activeChild = MakeChild(*parent, "Active");
    TestComponent* activeTest = AddNewComponent<TestComponent>(*activeChild);
    GameObject* inactiveChild = MakeChild(*parent, "Inactive");
    AddNewComponent<TestComponent>(*inactiveChild);
    // Done before the log is cleared, so that this call does not appear among those checked below.
    inactiveChild->Deactivate(0);
    GameObject* grandChild = MakeChild(*activeChild, "Grand");
    TestComponent* grandTest = AddNewComponent<TestComponent>(*grandChild);

    CallLog().clear();
    // The 3 is handed down and recorded as the value of each Deactivate call, which is what the
    // filter below looks for.
    parent->Deactivate(3);
    EXPECT_FALSE(parent->IsSelfActive());
    // Only the parent's own flag changes; the child keeps its own and loses just the state it
    // derives from its ancestors.
    EXPECT_TRUE(activeChild->IsSelfActive());
    EXPECT_FALSE(activeChild->IsActiveInHierarchy());
    // Deepest first, every game object's components before its parent's; nothing for the inactive child.
    EXPECT_EQ(InstanceIDsOf(CallsOf("Deactivate"), 3),
              (std::vector<int32_t>{grandTest->GetInstanceID(), activeTest->GetInstanceID(),
                                    parentTest->GetInstanceID()}));
    EXPECT_TRUE(CallsOf("AfterLoad").empty());

    // Reactivation brings back everything but the child that is inactive itself.
    CallLog().clear();
    parent->SetActive(true);
    // One each for the components of the parent, the active child and the grandchild.
    EXPECT_EQ(CallsOf("AfterLoad").size(), 3u);
    EXPECT_FALSE(inactiveChild->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, ActivationRefusals)
{
    // Re-entrant activation: reported, the inner call does nothing, the outer one completes.
    GameObject* go = Make("Reentrant");
    TestComponent* test = AddNewComponent<TestComponent>(*go);
    // Calls back into Activate while Deactivate is still running on the same object.
    test->m_OnDeactivate = [go](TestComponent&) { go->Activate(); };
    LogCapture log;
    go->Deactivate(0);
    // Removed before the checks, since a later deactivation would run the hook again.
    test->m_OnDeactivate = nullptr;
    const LogCapture::Entry* reentry = log.Find("GameObject is already being activated or deactivated.");
    ASSERT_NE(reentry, nullptr);
    EXPECT_EQ(reentry->instanceID, go->GetInstanceID());
    // The refused inner call must leave the progress flag to the outer one, which clears it; a
    // flag left set would block later activations.
    EXPECT_FALSE(go->IsActivationInProgress());

    // Activation while being destroyed.
    GameObject* doomed = Make("Doomed", false);
    doomed->GameObjectWillBeDestroyed();
    doomed->Activate();
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(doomed->IsSelfActive());

    // A game object of an engine object file is never active in the hierarchy.
    GameObject* stored = Make("Stored", false);
    Object::SetIsPersistent(stored, true);
    stored->SetSelfActiveInternal(true);
    // The object's own flag is set and activation is run on it, yet being persistent is enough to
    // keep it inactive in the hierarchy.
    stored->ActivateAwakeRecursively(0);
    EXPECT_FALSE(stored->IsActiveInHierarchy());
    // Reset so that TearDown destroys an ordinary object.
    Object::SetIsPersistent(stored, false);
}

TEST_F(GameObjectTest, ReparentingUnderAnInactiveParentDeactivates)
{
    GameObject* inactive = Make("Inactive", false);
    GameObject* mover = Make("Mover");
    TestComponent* test = AddNewComponent<TestComponent>(*mover);
    CallLog().clear();
    mover->GetTransform()->SetParent(inactive->GetTransform());
    // The mover now belongs to the hierarchy of `inactive`; left in the list it would be destroyed
    // a second time in TearDown.
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), mover));
    EXPECT_FALSE(mover->IsActiveInHierarchy());
    // Deactivation caused by a new parent is recorded with the value 0.
    EXPECT_EQ(InstanceIDsOf(CallsOf("Deactivate"), 0), std::vector<int32_t>{test->GetInstanceID()});
}

TEST_F(GameObjectTest, MessagesGoOnlyToComponentsWhoseClassHandlesThem)
{
    GameObject* go = Make("Messages");
    TestComponent* first = AddNewComponent<TestComponent>(*go);
    SilentComponent* silent = AddNewComponent<SilentComponent>(*go);
    DerivedTestComponent* last = AddNewComponent<DerivedTestComponent>(*go);
    EXPECT_TRUE(go->WillHandleMessage(kOnBecameVisible));
    // None of the component classes on this object handles kOnPreCull, so the answer is no.
    EXPECT_FALSE(go->WillHandleMessage(kOnPreCull));

    CallLog().clear();
    MessageData data = MessageData::Int(42);
    go->SendMessage(kOnTransformChanged, data);
    EXPECT_EQ(first->m_LastInt, 42);
    EXPECT_EQ(last->m_LastInt, 42);
    // Two and not three: the class of `silent` has no handler for this message.
    EXPECT_EQ(CallsOf("Message").size(), 2u);
    (void)silent;

    // A handler that removes a later component keeps it from receiving the message.
    first->m_OnVisible = [go, last](TestComponent&)
    { go->RemoveComponentAtIndex(go->GetComponentIndex(last)); };
    CallLog().clear();
    MessageData empty;
    // `last` stands behind `first` in the list and is taken out while the message is being sent.
    // Sending over a copy of the list made beforehand would still reach it.
    go->SendMessage(kOnBecameVisible, empty);
    // The send further down would run the hook again, when `last` is no longer in the list and has
    // been deleted.
    first->m_OnVisible = nullptr;
    EXPECT_EQ(CountMessagesTo(*first, kOnBecameVisible), 1u);
    EXPECT_EQ(CountMessagesTo(*last, kOnBecameVisible), 0u);
    Object::DeleteInstance(last);

    // A component forwards to its game object.
    CallLog().clear();
    // The sender has no handler itself; the message still arrives because it goes through the game
    // object to all its components.
    silent->SendMessage(kOnBecameVisible, empty);
    EXPECT_EQ(CountMessagesTo(*first, kOnBecameVisible), 1u);
}

TEST_F(GameObjectTest, WantedMessageUnionIsSharedWithEveryComponent)
{
    GameObject* go = Make("Wanted");
    // Created on its own so that m_Wanted can be set before the component joins; joining is what
    // makes the game object work out its union again.
    TestComponent* listener = CreateObjectOfClass<TestComponent>();
    // A group bit of its own (the transform already wants group 8 for the test components).
    listener->m_Wanted = 0x100;
    TestComponent* other = AddNewComponent<TestComponent>(*go);
    CallLog().clear();
    go->AddComponentInternal(listener);
    EXPECT_EQ(go->GetWantedMessageFlags() & 0x100u, 0x100u);
    EXPECT_EQ(go->GetWantedMessageFlags() & kTransformChangedMessageGroup, kTransformChangedMessageGroup);
    std::vector<CallRecord> changes = CallsOf("WantedChanged");
    // The new bit changes the union, and both test components hear of it in list order, the
    // newcomer included.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].instanceID, other->GetInstanceID());
    EXPECT_EQ(changes[1].instanceID, listener->GetInstanceID());

    // Unchanged union: nobody is told.
    CallLog().clear();
    // Nothing has changed since the last calculation, so a refresh has to stay silent.
    go->RefreshWantedMessageUnion();
    EXPECT_TRUE(CallsOf("WantedChanged").empty());

    // While being destroyed the union stays 0 and nobody is told.
    go->GameObjectWillBeDestroyed();
    CallLog().clear();
    go->RefreshWantedMessageUnion();
    // The components still want their messages, but the refresh must not bring the flags back.
    EXPECT_EQ(go->GetWantedMessageFlags(), 0u);
    EXPECT_TRUE(CallsOf("WantedChanged").empty());
}

TEST_F(GameObjectTest, ConsistencyRepairsOneMessagePerRepair)
{
    GameObject* go = Make("Damaged");
    TestComponent* twice = AddNewComponent<TestComponent>(*go);
    SilentComponent* orphan = AddNewComponent<SilentComponent>(*go);
    GameObject* thief = Make("Thief");
    TestComponent* claimed = AddNewComponent<TestComponent>(*thief);

    // Writing to the container directly bypasses the normal adding of components, which is how the
    // damage gets in. The list holds Transform, `twice` and `orphan`; the three pushes fill places
    // 3 to 5, and list[2] is `orphan`.
    GameObject::Container& list = go->GetComponentContainerInternal();
    list.push_back(GameObject::ComponentPair{kTestComponentID, twice});   // listed twice
    list.push_back(GameObject::ComponentPair{kTestComponentID, nullptr}); // cannot be loaded
    list.push_back(GameObject::ComponentPair{kTestComponentID, claimed}); // belongs to another
    orphan->SetGameObjectInternal(nullptr);                               // broken back reference
    list[2].classID = kSilentComponentID + 77;                            // stale class ID

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Count("Object GameObject (named 'Damaged') has multiple entries of the same TestComponent "
                        "component. Removing it!"),
              1u);
    EXPECT_EQ(log.Count("Component TestComponent could not be loaded when loading game object. Cleaning up!"),
              1u);
    EXPECT_EQ(log.Count("Failed to load component (TestComponent)! Removing it!"), 1u);
    EXPECT_EQ(log.Count("Component (SilentComponent) has a broken GameObject reference. Fixing!"), 1u);
    // Five kinds of damage but four messages: the stale class ID is corrected without a report.
    EXPECT_EQ(log.Entries().size(), 4u);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.instanceID, go->GetInstanceID());
    }
    EXPECT_EQ(claimed->GetHideFlags(), 61u);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    // What remains is the transform, `twice` and `orphan`, in their old order.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kTestComponentID);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(2), kSilentComponentID);
}

TEST_F(GameObjectTest, TransformRepairs)
{
    // None: one is added, with a single message.
    GameObject* bare = CreateObjectOfClass<GameObject>();
    bare->Reset();
    bare->SetName("Bare");
    // Entered by hand, so that TearDown destroys it like the others.
    m_Roots.push_back(bare);
    AddNewComponent<TestComponent>(*bare);
    {
        // Each step has its own capture, so that its count is not mixed with messages from the
        // other steps.
        LogCapture log;
        bare->CheckConsistency();
        EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    ASSERT_NE(bare->GetTransform(), nullptr);
    // The new transform goes to the front, ahead of the component that was there already.
    EXPECT_EQ(bare->GetComponentClassIDAtIndex(0), kClassTransform);

    // Two: merged into the first, which stays first; the second's children move over.
    GameObject* doubled = Make("Doubled");
    Transform* kept = doubled->GetTransform();
    Transform* extra = CreateObjectOfClass<Transform>();
    extra->Reset();
    GameObject* child = MakeGameObject("Child");
    child->GetTransform()->SetParent(extra);
    // Puts `extra` at index 0 and moves the original transform to index 1.
    doubled->GetComponentContainerInternal().insert(doubled->GetComponentContainerInternal().begin(),
                                                    GameObject::ComponentPair{kClassTransform, extra});
    // Sets the back reference, so that the entry differs from a sound one only by being a second
    // transform.
    extra->SetGameObjectInternal(doubled);
    {
        LogCapture log;
        doubled->CheckConsistency();
        EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1u);
    }
    EXPECT_EQ(doubled->GetComponentCount(), 1);
    Transform* survivor = doubled->GetTransform();
    ASSERT_NE(survivor, nullptr);
    // Either of the two may survive; what counts is that one is left and that it holds the child.
    EXPECT_TRUE(survivor == kept || survivor == extra);
    ASSERT_EQ(survivor->GetChildCount(), 1);
    EXPECT_EQ(survivor->GetChild(0).GetGameObjectPtr(), child);
    // The link is checked from both ends, since the child list and the parent pointer are stored
    // separately.
    EXPECT_EQ(child->GetTransform()->GetParent(), survivor);

    // Persistent and not to be repaired: left alone, reported as a prefab.
    GameObject* prefab = Make("Prefab", false);
    Transform* second = CreateObjectOfClass<Transform>();
    prefab->AppendComponentPair(second);
    Object::SetIsPersistent(prefab, true);
    {
        LogCapture log;
        prefab->CheckConsistency();
        EXPECT_EQ(
            log.Count("Prefab has multiple Transform components! Removing them automatically would not be "
                      "safe."),
            1u);
    }
    // Reported only: both transforms are still listed.
    EXPECT_EQ(prefab->GetComponentCount(), 2);
    Object::SetIsPersistent(prefab, false);
    // Taken out by hand because no repair did it; `second` can then be deleted without leaving an
    // entry behind.
    prefab->GetComponentContainerInternal().erase(prefab->GetComponentContainerInternal().begin() + 1);
    Object::DeleteInstance(second);
}

// A loaded game object whose transform entry names an object its file does not hold (damaged data)
// drops the entry and gets a new transform, first in its list; one whose list names its transform under
// another class finds it by the component's own class; a component whose reference back to its game
// object reads as null gets it again; a game object that keeps its transform gets none.
TEST_F(GameObjectTest, LoadingWithoutItsTransformGivesTheGameObjectANewOne)
{
    GameObject* damaged = CreateObjectOfClass<GameObject>();
    damaged->Reset();
    damaged->SetName("Damaged");
    m_Roots.push_back(damaged);
    GameObject::Container& list = damaged->GetComponentContainerInternal();
    list.push_back(GameObject::ComponentPair{kClassTransform, nullptr});
    TestComponent* kept = AddNewComponent<TestComponent>(*damaged);
    {
        LogCapture log;
        damaged->AfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count("Component Transform could not be loaded when loading game object. Cleaning up!"),
                  1u);
        EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
        // One report for the dropped entry and one for the new transform, and nothing about the
        // healthy component.
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    ASSERT_NE(damaged->GetTransform(), nullptr);
    EXPECT_EQ(damaged->GetTransform()->GetGameObjectPtr(), damaged);
    // Still two entries: the null one went and the new transform came in before `kept`.
    ASSERT_EQ(damaged->GetComponentCount(), 2);
    EXPECT_EQ(damaged->GetComponentClassIDAtIndex(0), kClassTransform);
    EXPECT_EQ(damaged->GetComponentContainer()[1].component.Get(), kept);

    GameObject* misnamed = Make("Misnamed");
    Transform* own = misnamed->GetTransform();
    misnamed->GetComponentContainerInternal()[0].classID = kTestComponentID;
    TestComponent* listedAsTransform = AddNewComponent<TestComponent>(*misnamed);
    // The two entries now carry each other's class ID: index 0 holds the transform as a test
    // component, index 1 the reverse.
    misnamed->GetComponentContainerInternal()[1].classID = kClassTransform;
    {
        LogCapture log;
        misnamed->AfterLoad(kDidLoadFromDisk);
        // Wrong class IDs alone are put right silently, and no second transform is added.
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(misnamed->GetTransform(), own);
    EXPECT_EQ(misnamed->GetComponentClassIDAtIndex(1), kTestComponentID);
    EXPECT_EQ(misnamed->GetComponentContainer()[1].component.Get(), listedAsTransform);

    GameObject* orphaned = Make("Orphaned");
    TestComponent* orphan = AddNewComponent<TestComponent>(*orphaned);
    // The game object still lists the component; only the way back is broken.
    orphan->SetGameObjectInternal(nullptr);
    {
        LogCapture log;
        orphaned->AfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count("Component (TestComponent) has a broken GameObject reference. Fixing!"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(orphan->GetGameObjectPtr(), orphaned);

    GameObject* other = Make("Other");
    other->GetComponentContainerInternal().push_back(GameObject::ComponentPair{kTestComponentID, nullptr});
    Transform* transform = other->GetTransform();
    {
        LogCapture log;
        other->AfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Entries().size(), 1u) << "only the component that failed to load";
    }
    EXPECT_EQ(other->GetTransform(), transform);
    // The entry without a component is gone and the transform is left.
    EXPECT_EQ(other->GetComponentCount(), 1);
}

// The transform a damaged game object lost (its list no longer names it, so it was given a new one) still
// names that game object and sits in its parent's children: on loading it leaves the hierarchy and the
// game object, so walking down the parent never reaches the game object again besides as its own root
// (which destroyed it twice).
TEST_F(GameObjectTest, ALoadedTransformWhoseGameObjectHoldsAnotherLeavesTheHierarchy)
{
    GameObject* parent = Make("Parent");
    GameObject* damaged = Make("Damaged");
    // Wired by hand from three sides: it names `damaged` as its game object, names the parent, and
    // sits in the parent's children. `damaged` itself lists the transform that Make gave it.
    Transform* lost = CreateObjectOfClass<Transform>();
    lost->Reset();
    lost->SetGameObjectInternal(damaged);
    lost->SetParentInternal(parent->GetTransform());
    parent->GetTransform()->GetChildrenInternal().push_back(DirectRef<Transform>(lost));
    {
        LogCapture log;
        lost->AfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count("Transform is not its game object's transform: taken out of the hierarchy"), 1u);
    }
    // All the links have to go: a child entry left behind would still lead a walk to the
    // transform, and a parent pointer left behind would lead back up.
    EXPECT_EQ(parent->GetTransform()->GetChildCount(), 0);
    EXPECT_EQ(lost->GetParent(), nullptr);
    EXPECT_EQ(lost->GetGameObjectPtr(), nullptr);
    EXPECT_NE(damaged->GetTransform(), lost);
    // A game object's own transform stays where it is.
    GameObject* child = MakeChild(*parent, "Child");
    // The counter-check: loading a transform that its game object does list must not take it out.
    child->GetTransform()->AfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(child->GetTransform()->GetParent(), parent->GetTransform());
    EXPECT_EQ(child->GetTransform()->GetGameObjectPtr(), child);
    Object::DeleteInstance(lost);

    // A transform read with no game object at all (its reference names none) leaves the hierarchy too:
    // cloning the parent walked it and read its game object.
    Transform* stray = CreateObjectOfClass<Transform>();
    // Only the reference to a game object is missing here; parent and child entry are set as
    // before.
    stray->Reset();
    stray->SetParentInternal(parent->GetTransform());
    parent->GetTransform()->GetChildrenInternal().push_back(DirectRef<Transform>(stray));
    {
        LogCapture log;
        stray->AfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count("Transform has no game object: taken out of the hierarchy"), 1u);
    }
    // Only the stray is taken out; the sound child added above keeps its place.
    EXPECT_EQ(parent->GetTransform()->GetChildCount(), 1);
    EXPECT_EQ(&parent->GetTransform()->GetChild(0), child->GetTransform());
    EXPECT_EQ(stray->GetParent(), nullptr);
    Object::DeleteInstance(stray);
}

TEST_F(GameObjectTest, ComponentReaddsItselfToAGameObjectThatLostIt)
{
    GameObject* go = Make("Lost");
    TestComponent* test = AddNewComponent<TestComponent>(*go);
    // Erases the entry at index 1 without touching the component, which still names `go` as its
    // game object.
    go->GetComponentContainerInternal().erase(go->GetComponentContainerInternal().begin() + 1);
    // Takes up index 1, so that the component coming back can be seen to be appended at index 2
    // and not put in its old place.
    AddNewComponent<SilentComponent>(*go);
    LogCapture log;
    test->CheckConsistency();
    test->CheckConsistency(); // listed again: nothing more
    EXPECT_EQ(log.Count("CheckConsistency: GameObject does not reference component TestComponent. Fixing."),
              1u);
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(2), test);
    // The report carries the ID of the game object, although the component ran the check.
    EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
}

TEST_F(GameObjectTest, CloneCopiesValuesAndForgetsTheActivityCache)
{
    GameObject* source = Make("Source");
    source->SetLayer(7);
    source->SetTag(3);
    // Inactive at first, so that the self-active flag checked below can only come from the source.
    GameObject* target = Make("Target", false);
    GameObject::CopyValuesForClone(*source, *target);
    EXPECT_EQ(target->GetLayer(), 7u);
    EXPECT_EQ(target->GetTag(), 3);
    EXPECT_TRUE(target->IsSelfActive());
    EXPECT_STREQ(target->GetName(), "Source");
    // The cached activity is reset and not copied: it depends on the parents, and those of the
    // target may differ from the source's.
    EXPECT_EQ(target->GetActiveCacheForTests(), 255);
}

/*
 * Checks which calls to DestroyObject are refused, with what log text, and how accepted ones
 * delete their objects. Refusals are read through a LogCapture, while deletions are followed
 * through instance IDs, because a pointer to a destroyed object can no longer be used. Batch sizes
 * arrive through an observer that the fixture installs, and the names of the threads that ran
 * destructors arrive in a shared list, which is read after WaitForBatchDeleteIdle because another
 * thread fills it. Both lists outlive a test, so SetUp empties them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace rules_test;

namespace
{
// Holds one (capacity, filled) pair per reported batch. It lives outside the fixture because the
// observer is a plain function and has no access to fixture members.
std::vector<std::pair<int32_t, int32_t>>& Batches()
{
    static std::vector<std::pair<int32_t, int32_t>> batches;
    return batches;
}

void RecordBatch(int32_t capacity, int32_t filled)
{
    Batches().emplace_back(capacity, filled);
}

class DestroyObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Batches().clear();
        DestructorThreads().clear();
        SetDeleteBatchObserver(&RecordBatch);
        m_GameObject = MakeEmptyGameObject("Hero");
        AddComponent(*m_GameObject, kClassTransform);
    }
    void TearDown() override
    {
        // Looks the object up by ID, since m_GameObject may dangle once a test has destroyed it.
        // Tests that leave the ID at 0 destroy the object themselves.
        if (Object::IDToPointer(m_GameObjectID()) != nullptr)
            DestroyObject(m_GameObject);
        // The observer is removed after the wait, so it stays installed until pending deletions
        // are done.
        WaitForBatchDeleteIdle();
        SetDeleteBatchObserver(nullptr);
    }
    int32_t m_GameObjectID() const { return m_ID; }
    // Adds to the fixture's own game object unless another one is passed. The cast holds because
    // the component is created from T's own class ID.
    template <class T> T* Add(GameObject* gameObject = nullptr)
    {
        GameObject& g = gameObject != nullptr ? *gameObject : *m_GameObject;
        return static_cast<T*>(AddComponent(g, T::kClassID));
    }
    GameObject* Child(GameObject& parent, const char* name)
    {
        GameObject* child = MakeEmptyGameObject(name);
        // Must come before SetParent, which needs a transform on the child as well as on the
        // parent.
        AddComponent(*child, kClassTransform);
        child->GetTransform()->SetParent(parent.GetTransform());
        return child;
    }

    GameObject* m_GameObject = nullptr;
    // A test that may leave m_GameObject alive stores its ID here first, so that TearDown can find
    // and destroy it.
    int32_t m_ID = 0;

public:
    DestroyObjectTest() = default;
};
} // namespace

// The joint blocks removal of the body because it requires that exact class, while the low-pass
// filter requires a class that AudioSource isn't an exact match for, so the source can go.
TEST_F(DestroyObjectTest, DependencyCheckComparesExactClasses)
{
    m_ID = m_GameObject->GetInstanceID();
    Rigidbody* body = Add<Rigidbody>();
    Add<HingeJoint>();
    {
        LogCapture log;
        DestroyObject(body);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Can't remove Rigidbody because HingeJoint depends on it");
        EXPECT_EQ(log.Entries()[0].instanceID, body->GetInstanceID());
        // Still in its old slot: the transform is 0, the body 1 and the joint 2. Once the body is
        // gone, the transform and the joint make up the count of 2.
        EXPECT_EQ(m_GameObject->GetComponentIndex(body), 1);
    }
    // Skipping the check removes it anyway.
    const int32_t bodyID = body->GetInstanceID();
    DestroyObject(body, kDestroyObjectSkipDependencyCheck);
    EXPECT_EQ(Object::IDToPointer(bodyID), nullptr);
    EXPECT_EQ(m_GameObject->GetComponentCount(), 2);

    // Filters require AudioBehaviour, not AudioSource: the source may go.
    AudioSource* source = Add<AudioSource>();
    Add<AudioLowPassFilter>();
    LogCapture log;
    const int32_t sourceID = source->GetInstanceID();
    DestroyObject(source);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Object::IDToPointer(sourceID), nullptr);

    // Index 1 is the joint by now, and nothing depends on it. The preset text shows that a
    // successful check clears the error string rather than leaving it as it was.
    std::string error = "stale";
    EXPECT_TRUE(
        CanRemoveComponent(*static_cast<Torvo::Component*>(m_GameObject->GetComponentPtrAtIndex(1)), &error));
    EXPECT_TRUE(error.empty());
}

TEST_F(DestroyObjectTest, TransformsCannotBeRemoved)
{
    m_ID = m_GameObject->GetInstanceID();
    Transform* transform = m_GameObject->GetTransform();
    LogCapture log;
    DestroyObject(transform);
    // Skipping the dependency check doesn't lift this refusal. The two messages differ in one
    // letter near the end, "transform" against "Transform", so each call has its own expected
    // text.
    DestroyObject(transform, kDestroyObjectSkipDependencyCheck);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(
        log.Entries()[0].message,
        "Can't destroy Transform component of 'Hero'. If you want to destroy the game object, please call "
        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
    EXPECT_EQ(
        log.Entries()[1].message,
        "Can't destroy Transform component of 'Hero'. If you want to destroy the game object, please call "
        "'Destroy' on the game object instead. Destroying the Transform component is not allowed.");
    EXPECT_EQ(m_GameObject->GetTransform(), transform);
}

TEST_F(DestroyObjectTest, RefusedWhileImmediateDestroyIsDisallowed)
{
    m_ID = m_GameObject->GetInstanceID();
    Rigidbody* body = Add<Rigidbody>();
    LogCapture log;
    SetDisallowImmediateDestroy(true);
    DestroyObject(body);
    DestroyObject(m_GameObject);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and the
    // destroy in TearDown would then be refused as well.
    SetDisallowImmediateDestroy(false);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(
        log.Entries()[0].message,
        "Destroying components immediately is not permitted during physics trigger/contact, animation event "
        "callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(
        log.Entries()[1].message,
        "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
        "callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(log.Entries()[1].instanceID, m_GameObject->GetInstanceID());
    EXPECT_EQ(m_GameObject->GetComponentCount(), 2);
}

TEST_F(DestroyObjectTest, DestroyingAgainFromDestructionCallbacks)
{
    m_ID = m_GameObject->GetInstanceID();
    const char* kTwice = "Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                         "OnDisable or OnDestroy.";
    HookComponent* hook = Add<HookComponent>();
    GameObject* gameObject = m_GameObject;
    // Runs while the game object is being destroyed and asks again for both the component and its
    // owner. Each nested call must log once and return, which gives the two entries counted below,
    // while the outer call still finishes the job.
    hook->m_OnWillBeDestroyed = [gameObject](HookComponent& self)
    {
        DestroyObject(&self);
        DestroyObject(gameObject);
    };
    LogCapture log;
    DestroyObject(m_GameObject);
    EXPECT_EQ(log.CountExact(kTwice), 2u);
    EXPECT_EQ(Object::IDToPointer(m_ID), nullptr);

    // A script component whose destruction is already running.
    struct Bridge : ScriptingBridge
    {
        bool IsBehaviourDestroyInProgress(Object* behaviour) override
        {
            return static_cast<MonoBehaviour*>(behaviour)->m_DestroyInProgress;
        }
    } bridge;
    SetScriptingBridge(&bridge);
    GameObject* other = MakeEmptyGameObject("Other");
    MonoBehaviour* script = static_cast<MonoBehaviour*>(AddComponent(*other, kClassMonoBehaviour));
    ASSERT_NE(script, nullptr);
    script->m_DestroyInProgress = true;
    DestroyObject(script);
    // The capture is still the one from above: two earlier entries plus this one. Unlike the
    // component refusals that name their object, this entry carries instance ID 0.
    EXPECT_EQ(log.CountExact(kTwice), 3u);
    EXPECT_EQ(log.Entries().back().instanceID, 0);
    // Cleared so that destroying the owner below isn't taken for another repeated destroy of the
    // script.
    script->m_DestroyInProgress = false;
    SetScriptingBridge(nullptr);
    DestroyObject(other);
}

TEST_F(DestroyObjectTest, RefusedDuringActivation)
{
    m_ID = m_GameObject->GetInstanceID();
    HookComponent* hook = Add<HookComponent>();
    Rigidbody* body = Add<Rigidbody>();
    GameObject* gameObject = m_GameObject;
    // SetActive(false) calls this in the middle of the deactivation, when both requests must be
    // refused. The transform, the hook and the body all remain, hence the count of 3.
    hook->m_OnDeactivate = [body, gameObject](HookComponent&)
    {
        DestroyObject(body);
        DestroyObject(gameObject);
    };
    LogCapture log;
    m_GameObject->SetActive(false);
    EXPECT_EQ(log.CountExact("Cannot destroy Component while GameObject is being activated or deactivated."), 1u);
    EXPECT_EQ(log.CountExact("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    EXPECT_EQ(m_GameObject->GetComponentCount(), 3);
    // The destroy in TearDown could deactivate the object again and would then run the callback a
    // second time.
    hook->m_OnDeactivate = nullptr;
}

TEST_F(DestroyObjectTest, ComponentThatDestroysItselfEndsQuietly)
{
    m_ID = m_GameObject->GetInstanceID();
    HookComponent* hook = Add<HookComponent>();
    // Detaches the component from its owner and then deletes it, in that order, so the owner never
    // lists a deleted component. DestroyObject must notice on return that its target is gone and
    // not touch it again; just the transform is left.
    hook->m_OnDeactivate = [](HookComponent& self)
    {
        GameObject& owner = self.GetGameObject();
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&self));
        Object::DeleteInstance(&self);
    };
    LogCapture log;
    DestroyObject(hook);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(m_GameObject->GetComponentCount(), 1);
}

TEST_F(DestroyObjectTest, HierarchyGoesChildrenFirstThroughTheDeletionThread)
{
    GameObject* child = Child(*m_GameObject, "Child");
    GameObject* grandchild = Child(*child, "Grandchild");
    GameObject* keeper = MakeEmptyGameObject("Keeper");
    AddComponent(*keeper, kClassTransform);
    // The keeper stays alive, so its child count of 0 later shows that the destroyed root was
    // detached from its parent.
    m_GameObject->GetTransform()->SetParent(keeper->GetTransform());

    std::vector<int32_t> ids;
    for (GameObject* g : {grandchild, child, m_GameObject})
    {
        HookComponent* hook = Add<HookComponent>(g);
        ids.push_back(hook->GetInstanceID());
        ids.push_back(g->GetInstanceID());
    }
    PPtr<Object> toChild(child);
    DestroyObject(m_GameObject);

    // Gone from the registry at once; the memory goes on the deletion thread.
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(static_cast<Object*>(toChild), nullptr);
    EXPECT_EQ(keeper->GetTransform()->GetChildCount(), 0);
    ASSERT_EQ(Batches().size(), 1u);
    // Three game objects, each with a transform and a hook, make 9 objects. They fit in one batch
    // whose capacity matches the number exactly.
    EXPECT_EQ(Batches()[0], std::make_pair(9, 9));
    WaitForBatchDeleteIdle();
    // One entry per hook. The expected thread name has 15 characters, as many as Linux keeps of a
    // thread name.
    ASSERT_EQ(DestructorThreads().size(), 3u);
    for (const std::string& name : DestructorThreads())
        EXPECT_EQ(name, "BatchDeleteObje");
    DestroyObject(keeper);
}

TEST_F(DestroyObjectTest, LargeHierarchyUsesThreeBatches)
{
    // 4 objects at the root and 298 children with their transforms: 600 objects.
    Add<HookComponent>();
    Add<Rigidbody>();
    for (int32_t i = 0; i < 298; ++i)
        Child(*m_GameObject, "Child");
    DestroyObject(m_GameObject);
    // Two full batches take 512 objects and leave 88 for the third, whose capacity is still 256.
    // The single hook on the root accounts for the one destructor entry below.
    EXPECT_EQ(Batches(), (std::vector<std::pair<int32_t, int32_t>>{{256, 256}, {256, 256}, {256, 88}}));
    WaitForBatchDeleteIdle();
    EXPECT_EQ(DestructorThreads(), std::vector<std::string>{"BatchDeleteObje"});
}

TEST_F(DestroyObjectTest, OtherObjects)
{
    m_ID = m_GameObject->GetInstanceID();
    LogCapture log;
    AssetBundle* bundle = CreateObjectOfClass<AssetBundle>();
    DestroyObject(bundle);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Destroying AssetBundle directly is not permitted.\nUse "
                                        "AssetBundle.UnloadBundle to destroy an AssetBundle.");
    EXPECT_EQ(Object::IDToPointer(bundle->GetInstanceID()), bundle);
    // The bundle survived the refusal, so the test frees it directly, bypassing DestroyObject.
    Object::DeleteInstance(bundle);

    PlainAsset* asset = CreateObjectOfClass<PlainAsset>();
    const int32_t assetID = asset->GetInstanceID();
    DestroyObject(asset);
    EXPECT_EQ(Object::IDToPointer(assetID), nullptr);

    // A component on no game object is deleted at once.
    HookComponent* loose = CreateObjectOfClass<HookComponent>();
    bool told = false;
    // Shows that the callback runs before the deletion even when there is no owner to go through.
    loose->m_OnWillBeDestroyed = [&told](HookComponent&) { told = true; };
    const int32_t looseID = loose->GetInstanceID();
    DestroyObject(loose);
    EXPECT_TRUE(told);
    EXPECT_EQ(Object::IDToPointer(looseID), nullptr);
    // Null is accepted; the call just has to return.
    DestroyObject(nullptr);
}

// The object-rule tests run against one engine start-up with the component classes of the rule table
// registered under their class IDs, and the deletion thread running.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"
#include <pthread.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"
#include "engine/objects/transform/RectTransform.h"

// Each class implemented here also needs its Register line in RegisterRulesTestClasses. The
// abstract ones serve as bases for the concrete classes.
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::Renderer, "Renderer")
TORVO_IMPLEMENT_CLASS(rules_test::MeshRenderer, "MeshRenderer")
TORVO_IMPLEMENT_CLASS(rules_test::SpriteRenderer, "SpriteRenderer")
TORVO_IMPLEMENT_CLASS(rules_test::MeshFilter, "MeshFilter")
TORVO_IMPLEMENT_CLASS(rules_test::TextMesh, "TextMesh")
TORVO_IMPLEMENT_CLASS(rules_test::Rigidbody, "Rigidbody")
TORVO_IMPLEMENT_CLASS(rules_test::Rigidbody2D, "Rigidbody2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::Collider, "Collider")
TORVO_IMPLEMENT_CLASS(rules_test::BoxCollider, "BoxCollider")
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::Joint, "Joint")
TORVO_IMPLEMENT_CLASS(rules_test::HingeJoint, "HingeJoint")
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::Joint2D, "Joint2D")
TORVO_IMPLEMENT_CLASS(rules_test::HingeJoint2D, "HingeJoint2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::AudioBehaviour, "AudioBehaviour")
TORVO_IMPLEMENT_CLASS(rules_test::AudioSource, "AudioSource")
TORVO_IMPLEMENT_CLASS(rules_test::AudioLowPassFilter, "AudioLowPassFilter")
TORVO_IMPLEMENT_ABSTRACT_CLASS(rules_test::Behaviour, "Behaviour")
TORVO_IMPLEMENT_CLASS(rules_test::MonoBehaviour, "MonoBehaviour")
TORVO_IMPLEMENT_CLASS(rules_test::AssetBundle, "AssetBundle")
TORVO_IMPLEMENT_CLASS(rules_test::PlainAsset, "PlainAsset")
TORVO_IMPLEMENT_CLASS(rules_test::HookComponent, "HookComponent")
TORVO_IMPLEMENT_CLASS(rules_test::LinkComponent, "LinkComponent")

namespace rules_test
{
// The base fields go first, and the order of the calls is the order of the stored fields.
// m_AwakeModes is not transferred, so it is not part of the serialized data and lists only the
// AfterLoad calls of its own object.
template <class TransferFunction> void LinkComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target", 0);
    transfer.Transfer(m_Value, "m_Value", 0);
}
} // namespace rules_test

// Placed after the Transfer body, because a template defined in a source file has to be visible
// where it is instantiated.
TORVO_IMPLEMENT_OBJECT_SERIALIZE(rules_test::LinkComponent)
TORVO_IMPLEMENT_CLASS(rules_test::RefAsset, "RefAsset")

namespace rules_test
{
template <class TransferFunction> void RefAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref", 0);
}
} // namespace rules_test

TORVO_IMPLEMENT_OBJECT_SERIALIZE(rules_test::RefAsset)

namespace rules_test
{
namespace
{
// Takes the ID and the class info function from T itself, so the two cannot be mismatched. The
// test classes supply none of the three remaining callbacks.
template <class T> void Register()
{
    RegisterClassCallbacks(T::kClassID, &T::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}

} // namespace

// Bases are listed ahead of the classes derived from them, such as Collider before BoxCollider. A
// new test class needs a line here as well as its implement macro.
void RegisterRulesTestClasses()
{
    Register<Renderer>();
    Register<MeshRenderer>();
    Register<SpriteRenderer>();
    Register<MeshFilter>();
    Register<TextMesh>();
    Register<Rigidbody>();
    Register<Rigidbody2D>();
    Register<Collider>();
    Register<BoxCollider>();
    Register<Joint>();
    Register<HingeJoint>();
    Register<Joint2D>();
    Register<HingeJoint2D>();
    Register<AudioBehaviour>();
    Register<AudioSource>();
    Register<AudioLowPassFilter>();
    Register<Behaviour>();
    Register<MonoBehaviour>();
    Register<AssetBundle>();
    Register<PlainAsset>();
    Register<HookComponent>();
    Register<LinkComponent>();
    Register<RefAsset>();
}

// One map for the whole program, created on first use. Counts carry over between tests until
// somebody clears them.
std::map<int32_t, int32_t>& DimensionChanges()
{
    static std::map<int32_t, int32_t> changes;
    return changes;
}

void RegisterRulesTestMessageHandlers()
{
    // The cast holds because the callback is registered for HookComponent's class ID. The key is
    // the game object's ID, not the component's, so several hooks on one object would add to the
    // same count.
    RegisterMessageCallback(
        HookComponent::kClassID, kOnRectTransformDimensionsChange,
        [](Object* receiver, int32_t, MessageData&)
        { ++DimensionChanges()[static_cast<HookComponent*>(receiver)->GetGameObjectInstanceID()]; },
        0);
}

// Holds one entry per destroyed HookComponent, in the order the destructors ran, and keeps growing
// across tests until it is cleared.
std::vector<std::string>& DestructorThreads()
{
    static std::vector<std::string> names;
    return names;
}

HookComponent::~HookComponent()
{
    // Only this object is touched here; the list is read by the test after the thread went idle.
    char name[32] = {};
    // The main thread is recorded as "main" whatever its system name is; another thread is
    // recorded under its pthread name. The buffer starts zeroed, so it is a valid empty string if
    // no name is written.
    pthread_getname_np(pthread_self(), name, sizeof(name));
    DestructorThreads().push_back(CurrentThread::IsMainThread() ? std::string("main") : std::string(name));
}

// Calling an empty std::function throws, so a hook that no test has set is skipped.
void HookComponent::Deactivate(int32_t)
{
    if (m_OnDeactivate)
        m_OnDeactivate(*this);
}

// Unset by default like the other hook; when set, it receives this component, through which the
// test can reach the game object.
void HookComponent::GameObjectWillBeDestroyed()
{
    if (m_OnWillBeDestroyed)
        m_OnWillBeDestroyed(*this);
}

// The object has no components, not even a transform, so tests add the kind they need. The caller
// owns it and has to destroy it.
GameObject* MakeEmptyGameObject(const char* name)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->Activate();
    return gameObject;
}
} // namespace rules_test

namespace
{
void RegisterClasses()
{
    // The transform classes are not registered by every test start-up, so this one adds them
    // before the test classes.
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    rules_test::RegisterRulesTestClasses();
}

void RegisterMessageHandlers()
{
    rules_test::RegisterRulesTestMessageHandlers();
}
} // namespace

// Hands the start-up code two functions to call for classes and message handlers. batchDelete
// turns on the deletion thread that tests wait for with WaitForBatchDeleteIdle and whose name
// DestructorThreads can record.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &RegisterMessageHandlers;
    startup.batchDelete = true;
    return startup;
}

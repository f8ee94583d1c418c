/*
 * Builds and takes apart the game objects the tests work on, and logs what runs on them in one
 * shared list of strings. Creation goes by hand through create, reset, setting fields, attaching
 * and loading. Destruction goes the other way: a component leaves the managers, then its game
 * object, and only then is deleted. Entries stay in the list until a test clears it.
 */
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_CLASS(behaviours_test::RecordingBehaviour, "RecordingBehaviour")
TORVO_IMPLEMENT_CLASS(behaviours_test::MessageListener, "MessageListener")
TORVO_IMPLEMENT_CLASS(behaviours_test::TestScriptComponent, "MonoBehaviour")

namespace behaviours_test
{
std::vector<std::string>& Calls()
{
    // Built on the first call and shared by reference, so clearing the result empties the one list
    // that the classes here write to.
    static std::vector<std::string> calls;
    return calls;
}

RecordingBehaviour::RecordingBehaviour(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
{
}

void RecordingBehaviour::Update()
{
    // The entry is written before the hook runs, so when the hook starts a nested pass, that
    // pass's entries follow this one.
    Calls().push_back(m_Label + ".Update");
    if (m_OnUpdate)
        m_OnUpdate(*this);
}

void RecordingBehaviour::FixedUpdate()
{
    Calls().push_back(m_Label + ".FixedUpdate");
}

void RecordingBehaviour::LateUpdate()
{
    Calls().push_back(m_Label + ".LateUpdate");
}

void RecordingBehaviour::AddToManager()
{
    // A behaviour sits in three managers at once, so each gets its own node. RemoveFromManager has
    // to mirror this list.
    GetBehaviourManager().AddBehaviour(m_UpdateNode, m_Order);
    GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_Order);
    GetLateBehaviourManager().AddBehaviour(m_LateNode, m_Order);
}

void RecordingBehaviour::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
}

void MessageListener::OnFocus(MessageData& data)
{
    Calls().push_back(std::string(GetName()) + ".Focus=" + (data.GetBool() ? "1" : "0"));
}

void MessageListener::OnQuit(MessageData&)
{
    Calls().push_back(std::string(GetName()) + ".Quit");
    if (m_OnQuit)
        m_OnQuit(*this);
}




void RegisterTestClasses()
{
    RegisterClassCallbacks(kRecordingBehaviourID, &RecordingBehaviour::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(TestScriptComponent::kClassID, &TestScriptComponent::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(kMessageListenerID, &MessageListener::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

void RegisterTestMessageHandlers()
{
    // Focus is declared with a bool parameter, which OnFocus reads; quit has none, and OnQuit
    // ignores its data.
    RegisterMessageCallback(kMessageListenerID, kOnApplicationFocus,
                            &MemberMessageHandler<MessageListener, &MessageListener::OnFocus>,
                            kMessageParamBool);
    RegisterMessageCallback(kMessageListenerID, kOnApplicationQuit,
                            &MemberMessageHandler<MessageListener, &MessageListener::OnQuit>, 0);
}

GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The Transform goes in before activation, so the object does not become active without one.
    AddComponent<Transform>(*gameObject);
    if (active)
        gameObject->Activate();
    return gameObject;
}

RecordingBehaviour* AddBehaviour(GameObject& gameObject, const char* label, int32_t order)
{
    RecordingBehaviour* behaviour = CreateObjectOfClass<RecordingBehaviour>();
    behaviour->Reset();
    // Label and order have to be in place before attaching and loading, because joining a manager
    // hands m_Order over. With the default 0, a behaviour meant for group -5 would run in group 0.
    behaviour->m_Label = label;
    behaviour->m_Order = order;
    gameObject.AddComponentInternal(behaviour);
    behaviour->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return behaviour;
}

void DestroyComponent(Torvo::Component* component)
{
    if (component == nullptr)
        return;
    // The manager nodes are members of the behaviour, so it has to leave the managers before its
    // memory goes.
    if (Behaviour* behaviour = dynamic_instanceID_cast<Behaviour>(component))
        behaviour->UpdateEnabledState(false);
    if (GameObject* gameObject = component->GetGameObjectPtr())
    {
        const int32_t index = gameObject->GetComponentIndex(component);
        if (index >= 0)
            gameObject->GetComponentContainerInternal().erase(
                gameObject->GetComponentContainerInternal().begin() + index);
    }
    Object::DeleteInstance(component);
}

namespace
{
void CollectChildrenFirst(GameObject* gameObject, std::vector<GameObject*>& out)
{
    // Depth first with the parent last: Root/Child/Leaf gives Leaf, Child, Root.
    if (Transform* transform = gameObject->GetTransform())
        for (int32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                CollectChildrenFirst(child, out);
    out.push_back(gameObject);
}
} // namespace

void DestroyHierarchy(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    std::vector<GameObject*> order;
    // The whole order is collected before the first deletion, since the walk needs the transforms
    // alive.
    CollectChildrenFirst(gameObject, order);
    for (GameObject* g : order)
    {
        g->GameObjectWillBeDestroyed();
        // Counts down because DestroyComponent erases the entry: removing index 2 leaves 0 and 1
        // where they were.
        for (int32_t i = g->GetComponentCount() - 1; i >= 0; --i)
        {
            Torvo::Component* component = g->GetComponentPtrAtIndex(i);
            if (component == nullptr || component == g->GetTransformComponent())
                continue;
            DestroyComponent(component);
        }
        // The Transform goes last, and its pointer is fetched before the container is emptied.
        Torvo::Component* transform = g->GetTransformComponent();
        g->GetComponentContainerInternal().clear();
        Object::DeleteInstance(transform);
        Object::DeleteInstance(g);
    }
}
} // namespace behaviours_test

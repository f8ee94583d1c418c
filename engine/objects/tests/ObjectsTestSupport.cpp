/*
 * Supplies test classes that record what the engine calls on them, fakes for the persistent
 * manager and the scripting bridge, and helpers that build and tear down game object hierarchies.
 * The overrides and message handlers write to one shared CallLog, which tests clear and then
 * filter through CallsOf. Class callbacks and message handlers are registered during engine
 * start-up, before the first test object is created. Each fake installs itself on construction and
 * puts the default back on destruction.
 */
#include "engine/objects/tests/ObjectsTestSupport.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/transform/Transform.h"

// Some test classes carry engine names and are registered below under the matching engine IDs,
// such as 114 for "MonoBehaviour", so code that sorts by class ID treats them as those classes.
// The abstract ones cannot be created by ID.
TORVO_IMPLEMENT_CLASS(objects_test::TestComponent, "TestComponent")
TORVO_IMPLEMENT_CLASS(objects_test::DerivedTestComponent, "DerivedTestComponent")
TORVO_IMPLEMENT_CLASS(objects_test::SilentComponent, "SilentComponent")
TORVO_IMPLEMENT_ABSTRACT_CLASS(objects_test::TestBehaviour, "Behaviour")
TORVO_IMPLEMENT_CLASS(objects_test::TestScriptBehaviour, "MonoBehaviour")
TORVO_IMPLEMENT_CLASS(objects_test::TestRigidbody, "Rigidbody")
TORVO_IMPLEMENT_ABSTRACT_CLASS(objects_test::TestCollider2D, "Collider2D")
TORVO_IMPLEMENT_CLASS(objects_test::TestBoxCollider2D, "BoxCollider2D")
TORVO_IMPLEMENT_CLASS(objects_test::TestAsset, "TestAsset")

namespace objects_test
{
// The log is built on first use and returned by reference, so callers can clear it in place. It
// has no lock, so recording must stay on one thread at a time.
std::vector<CallRecord>& CallLog()
{
    static std::vector<CallRecord> log;
    return log;
}

// Returns copies in call order, so a caller may clear the log or trigger more records while
// walking the result.
std::vector<CallRecord> CallsOf(const std::string& what)
{
    std::vector<CallRecord> out;
    for (const CallRecord& record : CallLog())
        if (record.what == what)
            out.push_back(record);
    return out;
}

namespace
{
// The ID is read at the moment of the call, so an object that has already been unregistered is
// logged with ID 0.
void Record(const Object& object, const char* what, int32_t value)
{
    CallLog().push_back(CallRecord{object.GetInstanceID(), object.GetClassID(), what, value});
}

// Logs before passing the message on, so records caused by a hook come after the message that
// triggered it. The cast is unchecked and relies on the handler being registered for
// TestComponent's class ID.
void TestComponentHandler(Object* receiver, int32_t messageID, MessageData& data)
{
    Record(*receiver, "Message", messageID);
    static_cast<TestComponent*>(receiver)->OnMessage(data);
}

void ScriptDefaultHandler(Object* receiver, int32_t messageID, MessageData&)
{
    Record(*receiver, "Default", messageID);
}

// Lets a single script decline messages, so tests can switch handling off per object.
bool ScriptCanHandle(Object* receiver, int32_t, MessageData&)
{
    return static_cast<TestScriptBehaviour*>(receiver)->m_HandlesMessages;
}
} // namespace

void TestComponent::AfterLoad(int32_t awakeMode)
{
    // The base class runs first, so the record stands for a completed base awake.
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

void TestComponent::Deactivate(int32_t deactivationMode)
{
    Record(*this, "Deactivate", deactivationMode);
    if (m_OnDeactivate)
    {
        // Calls a copy, because the hook may replace or clear m_OnDeactivate, and destroying a
        // std::function while it runs is undefined.
        std::function<void(TestComponent&)> hook = m_OnDeactivate;
        hook(*this);
    }
}

void TestComponent::WantedMessageFlagsChanged(uint32_t newUnion)
{
    // The cast keeps the bits, but a union with bit 31 set is logged as a negative number.
    Record(*this, "WantedChanged", static_cast<int32_t>(newUnion));
}

void TestComponent::OnMessage(MessageData& data)
{
    // Other parameter types leave m_LastInt at its previous value.
    if (data.type == kMessageParamInt)
        m_LastInt = data.GetInt();
    // Runs for whatever message arrives, and through a copy for the same reason as in Deactivate.
    if (m_OnVisible)
    {
        std::function<void(TestComponent&)> hook = m_OnVisible;
        hook(*this);
    }
}

void SilentComponent::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

void SilentComponent::Deactivate(int32_t deactivationMode)
{
    Record(*this, "Deactivate", deactivationMode);
}

void TestScriptBehaviour::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

void TestRigidbody::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

void TestBoxCollider2D::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

bool TestAsset::s_WasRegisteredAtCleanup = false;

void TestAsset::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    Record(*this, "AfterLoad", awakeMode);
}

void TestAsset::CleanupBeforeDestroy()
{
    // True only while the map still leads from this ID to this object. The deletion test sets the
    // flag to true beforehand, so reading false proves that this ran after unregistering.
    s_WasRegisteredAtCleanup = Object::IDToPointer(GetInstanceID()) == this;
    Record(*this, "Cleanup", 0);
}

// Each class supplies only the function that enters its type information; the other three callback
// slots stay null.
void RegisterTestClassCallbacks()
{
    RegisterClassCallbacks(kTestComponentID, &TestComponent::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(kDerivedTestComponentID, &DerivedTestComponent::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(kSilentComponentID, &SilentComponent::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(8, &TestBehaviour::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(114, &TestScriptBehaviour::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(54, &TestRigidbody::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(53, &TestCollider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(61, &TestBoxCollider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kTestAssetID, &TestAsset::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}

void RegisterTestMessageHandlers()
{
    for (const EngineMessage* message : {&kOnLayersChanged, &kOnBecameVisible, &kOnDidRemoveComponent,
                                         &kOnDidAddComponent, &kOnApplicationQuit})
        RegisterMessageCallback(kTestComponentID, *message, &TestComponentHandler, 0);
    // Registered with an int parameter, which is the kind OnMessage stores in m_LastInt.
    RegisterMessageCallback(kTestComponentID, kOnTransformChanged, &TestComponentHandler, kMessageParamInt);
    RegisterMessageCallback(kTestComponentID, kOnDidRemoveComponent, &TestComponentHandler, kClassComponent);
    RegisterMessageCallback(kTestComponentID, kOnDidAddComponent, &TestComponentHandler, kClassComponent);
    // Scripts have no handler per message here: the default handler logs what arrives, and
    // ScriptCanHandle decides whether the script takes it.
    RegisterDefaultMessageHandler(114, &ScriptDefaultHandler, &ScriptCanHandle);
}

// Filled once at start-up, before the first test. The IDs depend on how many objects the process
// has made, so they cannot be captured later.
std::vector<int32_t>& FirstHierarchyIDs()
{
    static std::vector<int32_t> ids;
    return ids;
}

// ---------------------------------------------------------------------------------------------------






// ---------------------------------------------------------------------------------------------------

FakePersistentManager::FakePersistentManager()
{
    SetPersistentObjectProvider(this);
}

FakePersistentManager::~FakePersistentManager()
{
    // Resets to the default rather than to an earlier fake, so if two overlap, the first one
    // destroyed leaves none installed.
    SetPersistentObjectProvider(nullptr);
}

// The request is logged even if no such object is loaded. The file mapping is dropped, but
// m_Readable is untouched, so the same ID can be read again.
void FakePersistentManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    m_Unpersistent.emplace_back(instanceID, mode);
    m_Files.erase(instanceID);
    if (Object* object = Object::IDToPointer(instanceID))
        Object::SetIsPersistent(object, false);
}

Object* FakePersistentManager::ReadObjectById(int32_t instanceID)
{
    // Failed attempts are logged too, so tests can prove that a lookup never asked for a read.
    m_Reads.push_back(instanceID);
    auto it = m_Readable.find(instanceID);
    if (it == m_Readable.end())
        return nullptr;
    // Registers at once under the requested ID, so the next lookup finds the object without
    // another read. The result is null for an unknown or abstract class.
    Object* object = Object::CreateByClassId(it->second, instanceID, kMemBaseObject, kRegisterNow);
    if (object != nullptr)
        Object::SetIsPersistent(object, true);
    return object;
}

// Reads only when the object is not yet in the map; such a miss is logged in both
// m_ThreadedLookups and m_Reads.
Object* FakePersistentManager::FindOrReadObjectThreaded(int32_t instanceID)
{
    m_ThreadedLookups.push_back(instanceID);
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectById(instanceID);
}

Object* FakePersistentManager::FindObjectBeingLoaded(int32_t instanceID)
{
    // This object need not be registered, so it is matched by its own ID instead of through the
    // map.
    return (m_BeingLoaded != nullptr && m_BeingLoaded->GetInstanceID() == instanceID) ? m_BeingLoaded
                                                                                      : nullptr;
}

bool FakePersistentManager::IsObjectAvailable(int32_t instanceID)
{
    // Means that a read could succeed, not that the object is loaded.
    return m_Readable.count(instanceID) != 0;
}

LocalFileAndPathId FakePersistentManager::InstanceIdToFileAndPathId(int32_t instanceID)
{
    auto it = m_Files.find(instanceID);
    return it != m_Files.end() ? it->second : LocalFileAndPathId();
}

int32_t FakePersistentManager::FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID)
{
    // Path 0 stands for no object, so it answers 0 before the entries are searched. File ID 0 is
    // ordinary: Map(600, 0, 7) is found again as file 0, path 7.
    if (pathID == 0)
        return 0;
    for (const auto& entry : m_Files)
        if (entry.second.fileID == fileID && entry.second.pathID == pathID)
            return entry.first;
    return 0;
}

void FakePersistentManager::Map(int32_t instanceID, int32_t fileID, int64_t pathID)
{
    LocalFileAndPathId local;
    local.fileID = fileID;
    local.pathID = pathID;
    m_Files[instanceID] = local;
}

// ---------------------------------------------------------------------------------------------------

FakeScriptingBridge::FakeScriptingBridge()
{
    SetScriptingBridge(this);
}

FakeScriptingBridge::~FakeScriptingBridge()
{
    // Objects that hold script handles should be deleted before this point, or their handles are
    // not freed in this fake.
    SetScriptingBridge(nullptr);
}

ScriptingGCHandle FakeScriptingBridge::GCHandleNew(ScriptingObjectPtr object)
{
    // Numbers are not reused after a free, so a stale handle finds nothing instead of another
    // object's wrapper.
    const ScriptingGCHandle handle = m_NextHandle++;
    m_Handles[handle] = object;
    return handle;
}

void FakeScriptingBridge::GCHandleFree(ScriptingGCHandle handle)
{
    m_Handles.erase(handle);
}

ScriptingObjectPtr FakeScriptingBridge::GCHandleGetTarget(ScriptingGCHandle handle)
{
    auto it = m_Handles.find(handle);
    return it != m_Handles.end() ? it->second : nullptr;
}

void FakeScriptingBridge::SetWrapperNativePointer(ScriptingObjectPtr object, Object* native)
{
    // Only recorded, never written through, because tests pass made-up wrapper addresses such as
    // 0x5000.
    m_NativePointerWrites.emplace_back(object, native);
}

int32_t FakeScriptingBridge::GetScriptExecutionOrder(Object* behaviour)
{
    // The cast is unchecked, so only TestScriptBehaviour objects may be passed.
    return static_cast<TestScriptBehaviour*>(behaviour)->m_ExecutionOrder;
}

bool FakeScriptingBridge::ExtractStackTrace(std::string& stackTrace)
{
    // On failure the caller's string is left as it was; clearing it is up to the caller.
    if (!m_ExtractSucceeds)
        return false;
    stackTrace = m_Trace;
    return true;
}

bool FakeScriptingBridge::PostprocessStacktrace(const std::string& stackTrace, std::string& result)
{
    if (!m_PostprocessSucceeds)
        return false;
    // The prefix shows that the text went through this step and which input it was given.
    result = "post:" + stackTrace;
    return true;
}

// ---------------------------------------------------------------------------------------------------

GameObject* MakeGameObject(const char* name, bool active)
{
    // The game object takes its ID before its transform, which is why the first pair in the
    // process is -12 and -14. Activation comes last, so the transform is already attached when it
    // happens.
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    AddNewComponent<Transform>(*gameObject);
    if (active)
        gameObject->Activate();
    return gameObject;
}

namespace
{
// Appends descendants before their parent: Root with child A, which has child B, gives B, A, Root.
void CollectChildrenFirst(GameObject* gameObject, std::vector<GameObject*>& out)
{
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
    // The whole order is collected before anything is deleted, because deletion changes the child
    // lists being walked.
    std::vector<GameObject*> order;
    CollectChildrenFirst(gameObject, order);
    for (GameObject* g : order)
    {
        g->GameObjectWillBeDestroyed();
        // The transform goes last, so the others can still reach the hierarchy while they leave.
        for (int32_t i = g->GetComponentCount() - 1; i >= 0; --i)
        {
            Torvo::Component* component = g->GetComponentPtrAtIndex(i);
            if (component == nullptr || component == g->GetTransformComponent())
                continue;
            // The slot is removed before the deletion, so the container never holds a dangling
            // pointer. Walking from the end means an erase shifts only slots already visited: with
            // transform, X and Y, Y goes at index 2, X at 1, and index 0 is skipped.
            g->GetComponentContainerInternal().erase(g->GetComponentContainerInternal().begin() + i);
            Object::DeleteInstance(component);
        }
        // Fetched before the container is cleared, since afterwards the game object no longer
        // leads to it.
        Torvo::Component* transform = g->GetTransformComponent();
        g->GetComponentContainerInternal().clear();
        Object::DeleteInstance(transform);
        Object::DeleteInstance(g);
    }
}
} // namespace objects_test

#pragma once
// Test classes, recorders and test doubles of the object-model tests.
#include "engine/objects/tests/support/LogCapture.h"
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/ScriptingBridgeInterface.h"

namespace objects_test
{
// Class IDs of the test-only classes (outside the engine's range of 0 to 326).
enum : int32_t
{
    kTestComponentID = 1001,
    kDerivedTestComponentID = 1002,
    kSilentComponentID = 1003,
    kTestAssetID = 1010,
};

// What components did, in call order.
struct CallRecord
{
    int32_t instanceID;
    int32_t classID;
    std::string what; // "AfterLoad", "Deactivate", "Message", "WantedChanged", "Default"
    int32_t value;    // the awake mode, deactivation mode, message ID or union
};
std::vector<CallRecord>& CallLog();
std::vector<CallRecord> CallsOf(const std::string& what);

// A component class with message handlers and recorded calls.
class TestComponent : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TestComponent, Torvo::Component, 1001)

public:
    TestComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;
    uint32_t GetWantedMessageFlags() const override { return m_Wanted; }
    void WantedMessageFlagsChanged(uint32_t newUnion) override;

    void OnMessage(MessageData& data);

    uint32_t m_Wanted = 0;
    int32_t m_LastInt = 0;
    // Runs inside the "OnBecameVisible" handler when set.
    std::function<void(TestComponent&)> m_OnVisible;
    // Runs inside Deactivate when set.
    std::function<void(TestComponent&)> m_OnDeactivate;
};

// Inherits TestComponent's handlers through the message tables.
class DerivedTestComponent : public TestComponent
{
    TORVO_DECLARE_CLASS(DerivedTestComponent, TestComponent, 1002)

public:
    DerivedTestComponent(MemoryLabel label, CreationRegistration mode) : TestComponent(label, mode) {}
};

// A component that handles no message.
class SilentComponent : public Torvo::Component
{
    TORVO_DECLARE_CLASS(SilentComponent, Torvo::Component, 1003)

public:
    SilentComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;
};

// Stand-ins for classes other subsystems own, registered under their real IDs and names so that the
// class-ordered awake lists and the script default handler can be exercised.
class TestBehaviour : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TestBehaviour, Torvo::Component, 8)

public:
    TestBehaviour(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class TestScriptBehaviour : public TestBehaviour
{
    TORVO_DECLARE_CLASS(TestScriptBehaviour, TestBehaviour, 114)

public:
    TestScriptBehaviour(MemoryLabel label, CreationRegistration mode) : TestBehaviour(label, mode) {}
    void AfterLoad(int32_t awakeMode) override;
    bool m_HandlesMessages = true;
    int32_t m_ExecutionOrder = 0;
};

class TestRigidbody : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TestRigidbody, Torvo::Component, 54)

public:
    TestRigidbody(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void AfterLoad(int32_t awakeMode) override;
};

class TestCollider2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TestCollider2D, Torvo::Component, 53)

public:
    TestCollider2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class TestBoxCollider2D : public TestCollider2D
{
    TORVO_DECLARE_CLASS(TestBoxCollider2D, TestCollider2D, 61)

public:
    TestBoxCollider2D(MemoryLabel label, CreationRegistration mode) : TestCollider2D(label, mode) {}
    void AfterLoad(int32_t awakeMode) override;
};

// A plain asset (not a component).
class TestAsset : public EditorExtension
{
    TORVO_DECLARE_CLASS(TestAsset, EditorExtension, 1010)

public:
    TestAsset(MemoryLabel label, CreationRegistration mode) : EditorExtension(label, mode) {}
    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    // Set by CleanupBeforeDestroy: whether the registry still held the ID then.
    static bool s_WasRegisteredAtCleanup;
};

void RegisterTestClassCallbacks();
void RegisterTestMessageHandlers();

// The first objects the process made (in main, before any test): a game object with a transform and
// one child game object with its transform, in creation order.
std::vector<int32_t>& FirstHierarchyIDs();

// Captures log entries with their mode and instance ID, and keeps them off the console.


// A persistent manager double: a table of (instance ID -> file, path ID), objects it can "read", and
// a record of the calls.
class FakePersistentManager : public PersistentObjectProvider
{
public:
    FakePersistentManager();
    ~FakePersistentManager() override;

    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override;
    Object* ReadObjectById(int32_t instanceID) override;
    Object* FindOrReadObjectThreaded(int32_t instanceID) override;
    Object* FindObjectBeingLoaded(int32_t instanceID) override;
    bool IsObjectAvailable(int32_t instanceID) override;
    LocalFileAndPathId InstanceIdToFileAndPathId(int32_t instanceID) override;
    int32_t FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID) override;

    void Map(int32_t instanceID, int32_t fileID, int64_t pathID);

    std::map<int32_t, LocalFileAndPathId> m_Files;
    // Objects a read produces (created with kRegisterNow under their ID) by class ID.
    std::map<int32_t, int32_t> m_Readable;
    std::vector<std::pair<int32_t, int32_t>> m_Unpersistent;
    std::vector<int32_t> m_Reads;
    std::vector<int32_t> m_ThreadedLookups;
    Object* m_BeingLoaded = nullptr;
};

// A scripting bridge double that hands out handles and records wrapper changes.
class FakeScriptingBridge : public ScriptingBridge
{
public:
    FakeScriptingBridge();
    ~FakeScriptingBridge() override;

    ScriptingGCHandle GCHandleNew(ScriptingObjectPtr object) override;
    void GCHandleFree(ScriptingGCHandle handle) override;
    ScriptingObjectPtr GCHandleGetTarget(ScriptingGCHandle handle) override;
    void SetWrapperNativePointer(ScriptingObjectPtr object, Object* native) override;
    int32_t GetScriptExecutionOrder(Object* behaviour) override;
    bool IsScriptRuntimeUp() override { return m_RuntimeUp; }
    bool ExtractStackTrace(std::string& stackTrace) override;
    bool PostprocessStacktrace(const std::string& stackTrace, std::string& result) override;

    std::map<ScriptingGCHandle, ScriptingObjectPtr> m_Handles;
    std::vector<std::pair<ScriptingObjectPtr, Object*>> m_NativePointerWrites;
    ScriptingGCHandle m_NextHandle = 1;
    bool m_RuntimeUp = true;
    bool m_ExtractSucceeds = true;
    bool m_PostprocessSucceeds = true;
    std::string m_Trace = "at Script.Update()";
};

// A game object with a transform, made the way engine code makes one (registered, Reset, named,
// AfterLoad mode 4, active). Transform is the engine's transform class.
GameObject* MakeGameObject(const char* name, bool active = true);
template <class T> T* AddNewComponent(GameObject& gameObject)
{
    T* component = CreateObjectOfClass<T>();
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}
// Deletes a game object and its components, children first.
void DestroyHierarchy(GameObject* gameObject);
} // namespace objects_test

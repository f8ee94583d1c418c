#pragma once
// MonoBehaviour (class 114): the component that carries game code. It points at a script asset
// (MonoScript), owns one managed instance of the script class (its cached script wrapper) and turns
// engine events into calls of the class's message methods through the method table of the class's
// script cache: Awake once, OnEnable each time it is added to the managers, Start (a delayed call that
// also runs before the first update), the per-frame updates, OnDisable and OnDisableINTERNAL, OnDestroy,
// and the registered engine messages (collisions, triggers and the rest). Every script call catches the
// managed exception, logs it against the behaviour, and the behaviour re-checks that it is still alive
// before going on. With script kind 1 the same class backs scriptable objects. Main thread only.
#include <cstdint>
#include <string>

#include "engine/objects/Behaviour.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/PPtr.h"
#include "engine/scripting/ScriptBehaviourHost.h"
#include "engine/scripting/ScriptingTypes.h"

class GameObject;
class MonoScript;
class MonoScriptCache;
class ScriptingPreparedInvocation;
struct Coroutine;
struct MessageData;

// Bits of the supported-messages mask (GetSupportedMessages).
enum : uint32_t
{
    kSupportsCollisionStay = 1u << 0,
    kSupportsCollisionEnterExit = 1u << 1,
    kSupportsWillRenderObject = 1u << 4,
    kSupportsAnimatorMove = 1u << 6,
    kSupportsAnimatorIK = 1u << 7,
    kSupportsCollision2D = 1u << 8,
    kSupportsTriggerStay = 1u << 9,
};

class MonoBehaviour : public Behaviour, public ScriptBehaviourHost
{
    TORVO_DECLARE_CLASS(MonoBehaviour, Behaviour, 114)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(MemoryLabel label, CreationRegistration mode);
    ~MonoBehaviour() override;

    // Object, Component and Behaviour operations.
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t GetWantedMessageFlags() const override { return GetSupportedMessages(); }
    // The destroy notification (WillDestroy) as the game object gives it.
    void GameObjectWillBeDestroyed() override { WillDestroy(); }
    void Deactivate(int32_t deactivationMode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // The pass's call of a behaviour on the short path of CallUpdateEntry: the ready call, the
    // instance and the ID, while the game object is known active.
    BehaviourPassCallAnswer PreparePassCall(BehaviourPass pass, BehaviourPassCall& call) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The reset step after Object::Reset: "Reset" on the instance while the world is not playing.
    void CompleteReset();
    // Objects of this class can differ in serialized layout (their script fields).
    bool HasPerObjectTypeTree() const override { return true; }
    // The instance changes only here: the ready calls follow it.
    void SetCachedScriptObject(ScriptingObjectPtr scriptObject) override;

    // ScriptBehaviourHost.
    Object* GetHostObject() override { return this; }
    int32_t GetHostInstanceID() const override { return GetInstanceID(); }
    ScriptingObjectPtr GetHostInstance() const override { return GetInstance(); }
    ScriptingClassPtr GetHostScriptClass() const override { return GetScriptClass(); }
    std::string GetHostScriptClassName() const override { return GetScriptClassName(); }
    bool IsHostGameObjectActive() const final;
    std::string GetHostName() const override { return GetName(); }

    // The script.
    void SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr instance = nullptr);
    void SetScriptByClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& source);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // The managed instance (the cached wrapper), null without one.
    ScriptingObjectPtr GetInstance() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClassPtr GetScriptClass() const;
    // The cache's kind; -1 without a cache.
    int32_t GetScriptKind() const;
    bool IsScriptableObjectKind() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    // Entry i of the method table (empty without an instance).
    ScriptingMethodPair GetMethod(int32_t entry) const;
    // Script code may run unless the class is a state-machine behaviour, not shared between animators,
    // on a persistent object.
    bool IsRunnable() const;
    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStartCalled() const { return m_StartCalled; }
    // The destroy notification has been given (a second destroy is refused).
    bool IsDestroyNotified() const { return m_DestroyNotified; }
    // The script's execution order (0 when the script does not resolve).
    int32_t GetExecutionOrder() const;
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // Bit d set: the behaviour's OnGUI runs on display d (what the GUI module answered at registration).
    int32_t GetGUITargetDisplays() const { return m_OnGUICheck; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // Lifecycle calls.
    void CallAwake();
    // A call without arguments that logs a thrown exception against the behaviour; true when nothing
    // was thrown. It does not look at the game object's activity.
    bool CallMethodInactive(ScriptingMethodPair method);
    // Start and Main once ("Main" first), each possibly a coroutine.
    void CallDelayedStart();
    static int CallDelayedStartCallback(Object* object, void* userData);
    // A per-frame message (Update, LateUpdate, FixedUpdate): Start first when it has not run yet, then
    // the method when the game object is active; a thrown exception is logged against the behaviour.
    void CallUpdateMethod(int32_t entry);
    void CallOnRenderObject();
    // The destroy notification: OnDisable/OnDisableINTERNAL for scriptable objects, then OnDestroy.
    void WillDestroy();
    // Before the unused-asset collection unloads it; answers whether the instance is still alive.
    bool PrepareUnload();
    // Image effects and GUI.
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);
    void DoGUI(void* moduleArguments);
    // Audio filter (null without the audio module).
    void* GetAudioFilter();
    void* GetExistingAudioFilter();

    // Calls chosen at run time.
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPair method, ScriptingObjectPtr argument,
                                                ScriptingObjectPtr* exception);
    Coroutine* InvokeMethodOrCoroutine(ScriptingMethodPair method, ScriptingObjectPtr argument);
    bool CallMethodByName(const char* name);
    ScriptingMethodPair FindInstanceMethod(const char* name);

    // Engine messages (registered for class 114 with the message registry).
    static void HandleMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool WillHandleMessage(Object* receiver, int32_t messageID, MessageData& data);
    uint32_t GetSupportedMessages() const;

    // Coroutines of this behaviour.
    ScriptingObjectPtr StartCoroutineManaged(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutine(const char* name);
    void StopCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();

    // The animation binding of "m_Enabled": 1 when enabled, else 0; enable above 0.001 or below -0.001.
    static float GetEnabledAsFloat(const MonoBehaviour& behaviour);
    static void SetEnabledFromFloat(MonoBehaviour& behaviour, float value);

    static void InitializeClass();
    static void CleanupClass();

    // With "OnRenderImage" in its script, registers its image filter with the camera of its game object
    // (none: nothing); enabling does this, and a camera added later asks again.
    void AddImageFilter();

private:
    // The per-frame calls' short path (see RefreshUpdateReady): the prepared call of the message while
    // Start has run, the behaviour has its instance and its class is runnable whatever the object's
    // persistence and has a prepared call for it; null otherwise. Each sits beside its list node, both
    // straight after the base classes, so that a pass reads them from one cache line.
    const ScriptingPreparedInvocation* m_UpdateReady = nullptr;

public:
    // The list memberships.
    BehaviourListNode m_UpdateNode;

private:
    const ScriptingPreparedInvocation* m_FixedUpdateReady = nullptr;
    const ScriptingPreparedInvocation* m_LateUpdateReady = nullptr;

public:
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;

private:
    MonoScriptCache* m_ScriptCache = nullptr;
    bool m_AwakeCalled = false;
    bool m_StartCalled = false;
    bool m_UseGUILayout = true;
    bool m_DestroyNotified = false;

    // Sets the script cache (releasing none: the caller keeps the counts) and recomputes the ready state.
    void SetScriptCacheField(MonoScriptCache* cache);
    // Recomputes the three ready calls; called wherever the Start-done flag, the script cache or the
    // instance changes.
    void RefreshUpdateReady();
    void RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void RebuildInstanceKeepingManagers(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void ReleaseInstance();
    void ReportMissingScript();
    void AddToLists();
    void RemoveFromLists();
    void SetAudioFilterBypass(int32_t bypass);
    // True when the behaviour's own object still exists after a script call (the instance's native
    // pointer is still set).
    static bool IsInstanceAlive(ScriptingObjectPtr instance);
    void CallOnDisableMethods(ScriptingObjectPtr instance);
    // CallUpdateMethod for a fixed entry, with the common case (Start done, a prepared call) expanded.
    template <int32_t Entry> void CallUpdateEntry();
    bool IsScriptDataKind() const;

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    void* m_GUIState = nullptr;
    int32_t m_OnGUICheck = 1;
    void* m_AudioFilter = nullptr;
};

// The managed array that AttributeHelperEngine.GetRequiredComponents gives for the class's type object
// (null when the helper is missing or throws).
ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
// Object::Reset, then CompleteReset for script components and, with `callAfterLoad`, the after-load
// step with mode 4.
void FinishCreatingScriptObject(Object& object, bool callAfterLoad);

// Hands MonoBehaviour (after Behaviour) to the class registry.
void RegisterMonoBehaviourClassCallbacks();

// The managed wrapper of the object with that instance ID (0 gives null). With transfer flag 0x800000
// the lookup among live objects happens under the object-registry lock.
namespace Scripting
{
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags);
// A message by name from scripts (SendMessage): the method of that name on each script component
// of the game object, enabled or not, with the argument matched to its parameter; a method returning
// an iterator becomes a coroutine. Answers whether any component had the method.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
} // namespace Scripting

/*
 * Ties an engine component to a managed script object and forwards lifecycle, per-frame, message,
 * GUI, image and audio calls to the script's methods. SetScript and SetScriptByClass lead to
 * RebuildInstance, which sets up the class cache and the instance that the other methods start
 * from. AfterLoad and AddToManager run Awake and OnEnable, CallDelayedStart runs Start ahead of
 * the first update, and RemoveFromManager, WillDestroy and CleanupBeforeDestroy take things down
 * again. Script code may destroy its own object, so callers fetch the instance first and test it
 * with IsInstanceAlive before they go on.
 */
#include "engine/scripting/MonoBehaviour.h"

#include <cmath>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/ScriptCalls.h"
#include "engine/scripting/ScriptFieldTransferHooks.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingInvocationPreparedInline.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(MonoBehaviour, "MonoBehaviour")

namespace
{
constexpr int32_t kCameraClassID = 20;
// Start runs in the first delayed-call pass that comes: any of the fixed, frame and start-up passes,
// with a delay that is always due.
constexpr int32_t kDelayedStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame; // 7
constexpr float kDelayedStartDelay = -10.0f;

// Null means that the module is not installed. Code that uses these pointers tests them first,
// then skips the work or passes a null argument. Nothing here deletes a module, so whoever
// installs one keeps it alive.
IScriptPhysicsModule* s_Physics = nullptr;
IScriptPhysics2DModule* s_Physics2D = nullptr;
IScriptCameraModule* s_Camera = nullptr;
IScriptIMGUIModule* s_IMGUI = nullptr;
IScriptAudioModule* s_Audio = nullptr;
IScriptAnimationModule* s_Animation = nullptr;
WorldPlayingQuery s_WorldPlaying = nullptr;

// The binding object the animation module receives for class 114 (kind 24).
constexpr int32_t kMonoBehaviourBindingKind = 24;
// Only the address is used, as the binding object handed to the animation module; the value is not
// read here.
int s_PropertyBindingMarker = 0;

// Answers the first component whose class is the camera class or derives from it, in component
// order. Empty component slots are skipped, and a missing game object gives null.
Object* FindCamera(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFromClass(kCameraClassID))
            return component;
    }
    return nullptr;
}

// Judges by the declared return type, not by the object that came back: a method declared to
// return a plain object does not count, even when the object it returns is an iterator. The
// comparison is exact, so a type that merely implements the interface does not count either.
bool ReturnsIterator(ScriptingMethodPair method, ScriptingObjectPtr result)
{
    if (result == nullptr || !method)
        return false;
    ScriptingClassPtr returned = Scripting::ClassFromType(Scripting::MethodGetReturnType(method.method));
    ScriptingClassPtr enumerator = Scripting::ClassFromName("System.Collections", "IEnumerator");
    return returned != nullptr && returned == enumerator;
}
} // namespace

// -- module hooks -------------------------------------------------------------------------------------

void SetScriptPhysicsModule(IScriptPhysicsModule* module)
{
    s_Physics = module;
}
IScriptPhysicsModule* GetScriptPhysicsModule()
{
    return s_Physics;
}
void SetScriptPhysics2DModule(IScriptPhysics2DModule* module)
{
    s_Physics2D = module;
}
IScriptPhysics2DModule* GetScriptPhysics2DModule()
{
    return s_Physics2D;
}
void SetScriptCameraModule(IScriptCameraModule* module)
{
    s_Camera = module;
}
IScriptCameraModule* GetScriptCameraModule()
{
    return s_Camera;
}
void SetScriptIMGUIModule(IScriptIMGUIModule* module)
{
    s_IMGUI = module;
}
IScriptIMGUIModule* GetScriptIMGUIModule()
{
    return s_IMGUI;
}
void SetScriptAudioModule(IScriptAudioModule* module)
{
    s_Audio = module;
}
IScriptAudioModule* GetScriptAudioModule()
{
    return s_Audio;
}
void SetScriptAnimationModule(IScriptAnimationModule* module)
{
    s_Animation = module;
}
IScriptAnimationModule* GetScriptAnimationModule()
{
    return s_Animation;
}
void SetWorldPlayingQuery(WorldPlayingQuery query)
{
    s_WorldPlaying = query;
}
bool IsWorldPlayingForScripts()
{
    // Without an installed query the world counts as playing, so script warnings are reported and
    // CompleteReset does not call the script's Reset.
    return s_WorldPlaying == nullptr || s_WorldPlaying();
}

// -- construction -------------------------------------------------------------------------------------

MonoBehaviour::MonoBehaviour(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_GUINode(this), m_RenderObjectNode(this)
{
}

// The list nodes are members of this object, so they must leave their lists before its memory
// goes. The cache is still set here only when CleanupBeforeDestroy did not run or a script was set
// after it; that method clears the field, which prevents a second release.
MonoBehaviour::~MonoBehaviour()
{
    RemoveFromLists();
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        SetScriptCacheField(nullptr);
    }
}

// The engine fields, then the script fields of the managed instance (through the installed hooks). A
// read sets the script first, which creates the instance the script fields are read into; a remap with
// write-back sets the remapped script the same way.
template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        // Read into a local, because SetScript compares the new reference with m_Script. Reading
        // straight into the member would make the two equal, and the instance would never be
        // built.
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            if (transfer.IsWriteBack())
                SetScript(script);
        }
        else
        {
            // The order of script, name and alignment must match the writing branch below.
            // SetScript comes last of these, but before the script fields, which need the instance
            // that it creates.
            transfer.Transfer(m_Name, "m_Name", kMetaFlagHidden);
            transfer.Align();
            SetScript(script);
        }
    }
    else
    {
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", kMetaFlagHidden);
        transfer.Align();
    }
    // Without an instance (no class, an unsuitable class or a failed construction) only the engine
    // fields are transferred.
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFieldsThroughHooks(instance, GetScriptClass(), transfer, m_ScriptCache);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

// -- queries ------------------------------------------------------------------------------------------

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    return GetCachedScriptObject();
}

// Static on purpose: it is asked after script code has run, when the behaviour itself may be gone.
// It therefore looks only at the managed object, whose native pointer is null once it is no longer
// tied to an engine object.
bool MonoBehaviour::IsInstanceAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

ScriptingClassPtr MonoBehaviour::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int32_t MonoBehaviour::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptKind() : -1;
}

bool MonoBehaviour::IsScriptableObjectKind() const
{
    const int32_t kind = GetScriptKind();
    return kind == kScriptKindScriptableObject || kind == kScriptKindOther;
}

// Tells which scripts get Awake without an active game object: the scriptable object kinds, and
// state-machine behaviours that are shared between animators or are not persistent. For example,
// an unshared state-machine behaviour stored on disk answers false, while a copy of it made in
// memory answers true.
bool MonoBehaviour::IsScriptDataKind() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (IsScriptableObjectKind())
        return true;
    return m_ScriptCache->IsStateMachineBehaviour() &&
           (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent());
}

// False only for a persistent state-machine behaviour that is not shared between animators. A
// behaviour without a script cache answers true, so this does not replace the callers' own test
// for an instance.
bool MonoBehaviour::IsRunnable() const
{
    if (m_ScriptCache == nullptr)
        return true;
    return !(m_ScriptCache->IsStateMachineBehaviour() && !m_ScriptCache->IsSharedBetweenAnimators() &&
             IsPersistent());
}

// Only stores the pointer and refreshes what depends on it. The reference count is the caller's
// business: Retain before storing a cache, Release when taking it out.
void MonoBehaviour::SetScriptCacheField(MonoScriptCache* cache)
{
    // The component's script class (and so the interfaces it answers to) is part of the hierarchy's shape.
    if (m_ScriptCache != cache)
        StructureVersion::NoteChanged();
    m_ScriptCache = cache;
    RefreshUpdateReady();
}

// The short path of the per-frame calls skips the Start, instance, runnable and prepared-call checks.
// Start only ever turns done; the script cache and the instance change only through
// SetScriptCacheField and SetCachedScriptObject. A class that is a state-machine behaviour not shared
// between animators is runnable or not with the object's persistence, which may change at any time:
// such classes always take the full path.
void MonoBehaviour::RefreshUpdateReady()
{
    MonoScriptCache* cache = m_ScriptCache;
    const bool ready = m_StartCalled && cache != nullptr && GetCachedScriptObject() != nullptr &&
                       !(cache->IsStateMachineBehaviour() && !cache->IsSharedBetweenAnimators());
    // An entry stays null when the class has no prepared call for it. CallUpdateEntry then goes to
    // CallUpdateMethod, and PreparePassCall answers kNone.
    m_UpdateReady = ready ? cache->GetPreparedUpdate(kScriptMessageUpdate) : nullptr;
    m_FixedUpdateReady = ready ? cache->GetPreparedUpdate(kScriptMessageFixedUpdate) : nullptr;
    m_LateUpdateReady = ready ? cache->GetPreparedUpdate(kScriptMessageLateUpdate) : nullptr;
    // The passes' arrays hold these calls with the instance: they ask again.
    m_UpdateNode.RefreshPassCall();
    m_FixedUpdateNode.RefreshPassCall();
    m_LateUpdateNode.RefreshPassCall();
}

// Overridden so that the ready calls follow the instance. Without the refresh the pass arrays
// would keep calling with the former object.
void MonoBehaviour::SetCachedScriptObject(ScriptingObjectPtr scriptObject)
{
    Super::SetCachedScriptObject(scriptObject);
    RefreshUpdateReady();
}

// Answers no method while there is no instance, even when the class has one, so a successful
// lookup also proves that there is an object to call. Entries below kScriptMessageFixedCount are
// the fixed script messages; engine messages follow at that count plus their message ID.
ScriptingMethodPair MonoBehaviour::GetMethod(int32_t entry) const
{
    if (m_ScriptCache == nullptr || GetCachedScriptObject() == nullptr)
        return ScriptingMethodPair{};
    return m_ScriptCache->GetMethod(entry);
}

bool MonoBehaviour::IsHostGameObjectActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The script asset is asked first. The class itself is the fallback for behaviours set up by class
// alone, which have no asset to refer to.
std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = m_Script.Dereference())
        return script->GetScriptClassName();
    if (ScriptingClassPtr klass = GetScriptClass())
        return Scripting::ClassGetName(klass);
    return std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = m_Script.Dereference())
        return script->GetFullClassName();
    if (ScriptingClassPtr klass = GetScriptClass())
    {
        const char* nameSpace = Scripting::ClassGetNamespace(klass);
        // A class in the global namespace gets no leading dot: Player stays "Player", while Player
        // in the namespace Game becomes "Game.Player".
        if (nameSpace == nullptr || nameSpace[0] == '\0')
            return Scripting::ClassGetName(klass);
        return std::string(nameSpace) + "." + Scripting::ClassGetName(klass);
    }
    return std::string();
}

// m_Name counts only while the behaviour is not attached to a game object; an attached one leaves
// its name to the component base class. SetName makes the same choice, so both must change
// together.
const char* MonoBehaviour::GetName() const
{
    if (IsAttached())
        return Torvo::Component::GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (IsAttached())
        Torvo::Component::SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// -- the script and its instance ---------------------------------------------------------------------

void MonoBehaviour::ReleaseInstance()
{
    // The instance goes first, then the cache field, and the reference last. Clearing the field
    // also drops the ready calls, which point to data obtained from the cache, before Release may
    // free it.
    SetCachedScriptObject(nullptr);
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        SetScriptCacheField(nullptr);
        cache->Release();
    }
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr instance)
{
    // An unchanged script keeps its present instance and is not rebuilt, and an instance passed
    // along with it is not connected. The call only warns if the script still has no class.
    if (script == m_Script)
    {
        ReportMissingScript();
        return;
    }
    m_Script = script;
    MonoScript* resolved = m_Script.Dereference();
    RebuildInstanceKeepingManagers(resolved != nullptr ? resolved->GetScriptClass() : nullptr, instance);
}

// An added behaviour is taken out while the old class is still in place, so that the old instance
// gets its OnDisable and leaves the lists its methods put it in. Adding it again then chooses the
// lists by the new class's methods.
void MonoBehaviour::RebuildInstanceKeepingManagers(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildInstance(klass, instance);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    ReleaseInstance();

    MonoScript* script = m_Script.Dereference();
    // When the script asset resolves, its class wins over the one passed in, even if the asset's
    // class is null. The parameter matters only for a behaviour without an asset.
    ScriptingClassPtr cacheClass = script != nullptr ? script->GetScriptClass() : klass;
    MonoScriptCache* cache = GetOrCreateScriptCache(cacheClass, false, this);
    if (cache == nullptr)
        return;
    // This reference belongs to m_ScriptCache. ReleaseInstance, CleanupBeforeDestroy or the
    // destructor gives it back, whichever comes first.
    cache->Retain();
    SetScriptCacheField(cache);

    // The cache stays in place for an unsuitable class, so its class and kind can still be asked
    // for, but no instance is made. Lifecycle and update calls then do nothing, since GetMethod
    // finds no instance.
    if (!IsValidScriptKind(cache->GetScriptKind()))
    {
        if (IsWorldPlayingForScripts())
            ReportLogEntry(GetScriptKindMessage(cache->GetScriptKind(), GetScriptFullClassName()), __LINE__,
                           kLogModeWarning, GetInstanceID());
        return;
    }

    // A managed object that already exists is only tied to this behaviour; no new object is
    // constructed.
    if (instance != nullptr)
    {
        Scripting::ConnectScriptingWrapper(instance, this);
        return;
    }

    // A constructor exception and a missing object are handled apart. The exception is logged
    // whether or not the world is playing, while the warning needs a null result in a playing
    // world.
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr created =
        Scripting::ObjectNewWithNativeAndConstruct(cache->GetClass(), this, &exception);
    if (exception != nullptr)
        Scripting::LogInvocationException(exception, GetInstanceID());
    if (created == nullptr && IsWorldPlayingForScripts())
        ReportLogEntry(
            Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
            __LINE__, kLogModeWarning, GetInstanceID());
}

void MonoBehaviour::ReportMissingScript()
{
    // Quiet when a class is present, whatever its kind, and outside a playing world.
    if ((m_ScriptCache != nullptr && m_ScriptCache->GetClass() != nullptr) || !IsWorldPlayingForScripts())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    ReportLogEntry(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                          name != nullptr && name[0] != '\0' ? name : "<null>"),
                   __LINE__, kLogModeWarning, GetInstanceID());
}

void MonoBehaviour::SetScriptByClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    // A class known to the manager is set through its script asset, so that m_Script refers to it.
    // A class without an asset goes to the rebuild by class below, and so does one for which
    // either error was reported, because those branches do not return.
    if (MonoManager* manager = GetMonoManagerPtr())
    {
        if (MonoScript* script = manager->FindRuntimeScriptByClass(klass))
        {
            const char* className = Scripting::ClassGetName(klass);
            if (script->GetScriptClass() == nullptr)
                ReportLogEntry(
                    Format(
                        "Instance of %s couldn't be created. All script needs to successfully compile first!",
                        className),
                    __LINE__, kLogModeError, GetInstanceID());
            else if (!IsValidScriptKind(script->GetScriptKind()))
                ReportLogEntry(
                    Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           className),
                    __LINE__, kLogModeError, GetInstanceID());
            else
            {
                SetScript(PPtr<MonoScript>(script), instance);
                return;
            }
        }
    }
    RebuildInstanceKeepingManagers(klass, instance);
}

// A source without a resolvable script asset passes on its class instead. If it has no class
// either, SetScriptByClass leaves this behaviour's script unchanged.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    if (source.m_Script.Dereference() != nullptr)
        SetScript(source.m_Script);
    else
        SetScriptByClass(source.GetScriptClass());
}

// -- lifecycle ----------------------------------------------------------------------------------------

bool MonoBehaviour::CallMethodInactive(ScriptingMethodPair method)
{
    // An absent method counts as success; false means only that the script threw. The game
    // object's activity is not tested here, so OnDisable and OnDestroy can reach an inactive
    // object.
    if (!method)
        return true;
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.contextInstanceID = GetInstanceID();
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

void MonoBehaviour::CallAwake()
{
    // Set before the script runs, so that a nested AfterLoad or AddToManager caused by Awake does
    // not call Awake again.
    m_AwakeCalled = true;
    ScriptingObjectPtr instance = GetInstance();
    CallMethodInactive(GetMethod(kScriptMessageInternalAwake));
    if (!IsInstanceAlive(instance))
        return;
    const bool ok = CallMethodInactive(GetMethod(kScriptMessageAwake));
    // An exception in Awake disables the behaviour. AddToManager tests GetEnabled after this call
    // and then leaves out OnEnable.
    if (!ok && IsInstanceAlive(instance))
        SetEnabled(false);
}

// Runs the base step exactly once unless the script destroys the object on the way: early for an
// enabled behaviour on an active game object, otherwise at the end. The early form lets the base
// step act before Awake is considered here.
void MonoBehaviour::AfterLoad(int32_t awakeMode)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshWantedMessageUnion();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::AfterLoad(awakeMode);
        return;
    }
    const bool active = IsHostGameObjectActive();
    const bool runnable = IsRunnable();
    if ((awakeMode & 0x10) != 0 && active && runnable)
    {
        if (ScriptingMethodPair applied = GetMethod(kScriptMessageDidApplyAnimationProperties))
        {
            CallMethodInactive(applied);
            if (!IsInstanceAlive(instance))
                return;
        }
    }
    bool behaviourStepDone = false;
    if (runnable && GetEnabled() && active)
    {
        Behaviour::AfterLoad(awakeMode);
        behaviourStepDone = true;
        if (!IsInstanceAlive(instance))
            return;
    }
    // Worked out after the early base step, because m_AwakeCalled is already true if that step led
    // to AddToManager. A disabled behaviour on an active game object still gets its Awake here.
    // Both flags are taken before CallAwake, which sets m_AwakeCalled and would turn them false.
    const bool awakeNow = runnable && !m_AwakeCalled && active;
    const bool scriptData = !m_AwakeCalled && IsScriptDataKind();
    if (awakeNow || scriptData)
    {
        CallAwake();
        if (!IsInstanceAlive(instance))
            return;
        // Script data gets OnEnable here because AddToManager calls it only with an active game
        // object. For a scriptable object, which has no game object, awakeNow is false and
        // scriptData true, so it gets Awake, OnEnable and then the base step.
        if (scriptData)
        {
            if (ScriptingMethodPair onEnable = GetMethod(kScriptMessageOnEnable))
            {
                CallMethodInactive(onEnable);
                if (!IsInstanceAlive(instance))
                    return;
            }
        }
    }
    if (!behaviourStepDone)
        Behaviour::AfterLoad(awakeMode);
}

void MonoBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !IsRunnable())
        return;
    // Scheduled before Awake, so that if Awake leads to RemoveFromManager, the pending call is
    // there to be cancelled. The call carries the instance ID and no pointer, so it does not keep
    // the behaviour's address.
    if (GetMethod(kScriptMessageCoroutineStart) || GetMethod(kScriptMessageCoroutineMain))
        DelayedCallManager::CallDelayed(&CallDelayedStartCallback, GetInstanceID(), nullptr, nullptr,
                                        kDelayedStartMode, kDelayedStartDelay, 0.0f);
    // The lists are joined before Awake for the same reason: a removal during Awake finds the
    // nodes linked and takes them out. Joining afterwards could list a behaviour that has just
    // been disabled.
    AddToLists();
    if (!m_AwakeCalled)
    {
        CallAwake();
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPair onEnable = GetMethod(kScriptMessageOnEnable))
    {
        if (IsHostGameObjectActive())
        {
            CallMethodInactive(onEnable);
            if (!IsInstanceAlive(instance) || !GetEnabled())
                return;
        }
    }
    // Reached only when the behaviour is still alive and enabled after its callbacks, so a script
    // that switches itself off in Awake or OnEnable gets no image filter and its audio filter
    // stays as it was.
    AddImageFilter();
    SetAudioFilterBypass(0);
}

// A behaviour without a script asset runs at order 0.
int32_t MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = m_Script.Dereference();
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

// Only passes for which the class has a method get a node, so a script without Update costs
// nothing in the update pass. The execution order is read once here and handed to the managers, so
// a later change of it takes effect when the behaviour is added again.
void MonoBehaviour::AddToLists()
{
    const int32_t order = GetExecutionOrder();
    if (BehaviourManagersExist())
    {
        if (GetMethod(kScriptMessageUpdate))
            GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
        if (GetMethod(kScriptMessageFixedUpdate))
            GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
        if (GetMethod(kScriptMessageLateUpdate))
            GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    }
    if (GetMethod(kScriptMessageRenderObject) && s_Camera != nullptr)
    {
        // Taken out first, so that a repeated call moves the node to the end of the camera list
        // instead of linking it twice.
        m_RenderObjectNode.Unlink();
        m_RenderObjectNode.InsertBefore(s_Camera->GetRenderObjectList());
    }
    if (GetMethod(kScriptMessageGUI))
    {
        if (s_IMGUI != nullptr)
        {
            m_OnGUICheck = s_IMGUI->HasOnGUIMethod(GetScriptClass());
            s_IMGUI->AddGUIBehaviour(m_GUINode);
        }
        else
            LogConsolePrintf(
                "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                "stripped.\n");
    }
}

// Called on removal from the managers, on cleanup and on destruction, so it also meets nodes that
// are not linked.
void MonoBehaviour::RemoveFromLists()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

// The internal method follows the script's own OnDisable and is left out if that one destroyed the
// object. The caller has to test the instance again afterwards.
void MonoBehaviour::CallOnDisableMethods(ScriptingObjectPtr instance)
{
    CallMethodInactive(GetMethod(kScriptMessageOnDisable));
    if (IsInstanceAlive(instance))
        CallMethodInactive(GetMethod(kScriptMessageOnDisableINTERNAL));
}

void MonoBehaviour::RemoveFromManager()
{
    // Unlinked before OnDisable runs, so that a pass started or continued from there no longer
    // reaches this behaviour. The image filter below goes before the runnable test, which would
    // otherwise return and leave it on the camera.
    RemoveFromLists();
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr && GetMethod(kScriptMessageRenderImageFilter) && s_Camera != nullptr)
        if (Object* camera = FindCamera(GetGameObjectPtr()))
            s_Camera->RemoveImageFilter(camera, *this, &RenderImageFilter);
    if (!IsRunnable() || instance == nullptr)
        return;
    const int32_t instanceID = GetInstanceID();
    // OnDisable is paired with Awake: a behaviour that never woke gets none.
    if (m_AwakeCalled)
    {
        CallOnDisableMethods(instance);
        if (!IsInstanceAlive(instance))
            return;
    }
    // The same condition as in AddToManager, since only then was a start call scheduled. If Start
    // has not run yet, the next AddToManager schedules it again.
    if (GetMethod(kScriptMessageCoroutineStart) || GetMethod(kScriptMessageCoroutineMain))
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(instanceID, &CallDelayedStartCallback, nullptr, nullptr);
    SetAudioFilterBypass(1);
}

// The scheduler hands over a plain Object, so the class is tested before the cast. Answering 0
// asks for no cleanup, and none was given when the call was scheduled.
int MonoBehaviour::CallDelayedStartCallback(Object* object, void*)
{
    if (object != nullptr && object->IsDerivedFromClass(kClassID))
        static_cast<MonoBehaviour*>(object)->CallDelayedStart();
    return 0;
}

void MonoBehaviour::CallDelayedStart()
{
    if (m_StartCalled)
        return;
    // Set before any script runs, so that an update or render call made from within Start does not
    // start the behaviour again. The refresh after it opens the short update path, which requires
    // this flag.
    m_StartCalled = true;
    RefreshUpdateReady();
    ScriptingObjectPtr instance = GetInstance();
    // Main runs before Start, and Start is left out if Main destroyed the object. Either method
    // may return an iterator, which then becomes a coroutine on this behaviour.
    if (ScriptingMethodPair main = GetMethod(kScriptMessageCoroutineMain))
    {
        InvokeMethodOrCoroutine(main, nullptr);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethodPair start = GetMethod(kScriptMessageCoroutineStart))
        InvokeMethodOrCoroutine(start, nullptr);
}

// The full path of the per-frame calls. Start runs first if it has not yet, so a script's first
// update never precedes its Start, even when the delayed call is still waiting. Activity is tested
// only after Start, which may itself have switched the game object off.
void MonoBehaviour::CallUpdateMethod(int32_t entry)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !IsRunnable())
        return;
    if (!m_StartCalled)
    {
        CallDelayedStart();
        if (!IsInstanceAlive(instance))
            return;
    }
    // The class's prepared call (resolved once when its script cache was built) goes straight to the
    // method's typed entry; other signatures take the general invocation. Both log an exception.
    if (m_ScriptCache != nullptr && GetCachedScriptObject() != nullptr)
        if (const ScriptingPreparedInvocation* prepared = m_ScriptCache->GetPreparedUpdate(entry))
        {
            if (IsHostGameObjectActive())
                prepared->Invoke(instance, GetInstanceID());
            // A prepared call settles the matter even for an inactive game object; falling through
            // would only look up the same method again.
            return;
        }
    ScriptingMethodPair method = GetMethod(entry);
    if (!method || !IsHostGameObjectActive())
        return;
    ScriptingInvocationNoArgs invocation(instance, method);
    invocation.contextInstanceID = GetInstanceID();
    invocation.InvokeIgnoringException();
}

// The update passes call every behaviour every frame, so the common case is expanded here: the ready
// call of the entry is there (Start has run, the behaviour has its instance, its class is runnable and
// has a prepared call) and the game object is known to be active. In that case every check of
// CallUpdateMethod is free of effects, so it makes the same call; every other case (an inactive game
// object or one whose activity is not worked out yet included) goes to CallUpdateMethod, so that the
// only call on this path is the script's.
template <int32_t Entry> inline void MonoBehaviour::CallUpdateEntry()
{
    // Entry is a template constant, so the compiler can reduce this choice to one member read.
    const ScriptingPreparedInvocation* ready = Entry == kScriptMessageUpdate        ? m_UpdateReady
                                               : Entry == kScriptMessageFixedUpdate ? m_FixedUpdateReady
                                                                                    : m_LateUpdateReady;
    GameObject* gameObject = GetGameObjectPtr();
    if (ready == nullptr || gameObject == nullptr || !gameObject->IsKnownActiveInHierarchy()) [[unlikely]]
        return CallUpdateMethod(Entry);
    ready->InvokeInline(GetCachedScriptObject(), GetInstanceID());
}

// The same conditions as CallUpdateEntry's short path; the array entry made from the answer is
// refreshed when the ready call or the instance changes (RefreshUpdateReady) and when a game object
// stops being known active (InvalidateBehaviourPassCalls).
BehaviourPassCallAnswer MonoBehaviour::PreparePassCall(BehaviourPass pass, BehaviourPassCall& call)
{
    const ScriptingPreparedInvocation* ready = pass == BehaviourPass::kUpdate        ? m_UpdateReady
                                               : pass == BehaviourPass::kFixedUpdate ? m_FixedUpdateReady
                                                                                     : m_LateUpdateReady;
    // kNone says that there is no ready call for this pass, kNotNow that there is one but the game
    // object is inactive or not known to be active. The call structure is filled only for
    // kPrepared.
    if (ready == nullptr)
        return BehaviourPassCallAnswer::kNone;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsKnownActiveInHierarchy())
        return BehaviourPassCallAnswer::kNotNow;
    call.run = &ScriptingPreparedInvocation::RunPassEntries;
    call.context = ready;
    call.target = GetCachedScriptObject();
    call.contextID = GetInstanceID();
    return BehaviourPassCallAnswer::kPrepared;
}

void MonoBehaviour::Update()
{
    CallUpdateEntry<kScriptMessageUpdate>();
}
void MonoBehaviour::FixedUpdate()
{
    CallUpdateEntry<kScriptMessageFixedUpdate>();
}
void MonoBehaviour::LateUpdate()
{
    CallUpdateEntry<kScriptMessageLateUpdate>();
}

// Follows CallUpdateMethod with two differences: there is no test of IsRunnable, and the method
// takes the general invocation, as prepared calls exist here only for the three update entries.
void MonoBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_StartCalled)
    {
        CallDelayedStart();
        if (!IsInstanceAlive(instance))
            return;
    }
    ScriptingMethodPair method = GetMethod(kScriptMessageRenderObject);
    if (!method || !IsHostGameObjectActive())
        return;
    ScriptingInvocationNoArgs invocation(instance, method);
    invocation.contextInstanceID = GetInstanceID();
    invocation.InvokeIgnoringException();
}

void MonoBehaviour::WillDestroy()
{
    if (m_DestroyNotified)
    {
        ReportLogEntry(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
            __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Set before OnDestroy runs, so that a script that destroys the same object again from there
    // meets the error above instead of a second round of callbacks.
    m_DestroyNotified = true;
    ScriptingObjectPtr instance = GetInstance();
    // A behaviour that never got Awake gets no OnDestroy either.
    if (instance == nullptr || !m_AwakeCalled)
        return;
    // Scriptable objects get OnDisable here, as part of their destruction. Other behaviours get
    // theirs from RemoveFromManager when they leave the managers.
    if (IsScriptableObjectKind())
    {
        CallOnDisableMethods(instance);
        if (!IsInstanceAlive(instance))
            return;
    }
    CallMethodInactive(GetMethod(kScriptMessageOnDestroy));
}

// Gives script data its OnDisable before an unload. Behaviours that are not script data, or have
// no script asset or instance, answer true at once; false means that OnDisable destroyed the
// object, which the caller must then not touch.
bool MonoBehaviour::PrepareUnload()
{
    ScriptingObjectPtr instance = GetInstance();
    if (m_Script.Dereference() == nullptr || instance == nullptr || !IsScriptDataKind())
        return true;
    CallOnDisableMethods(instance);
    return IsInstanceAlive(instance);
}

// Coroutines end before the base class deactivates, so none is left to continue on a deactivated
// behaviour. The leading colons pick the free function over the member of the same name.
void MonoBehaviour::Deactivate(int32_t deactivationMode)
{
    ::StopAllCoroutines(*this);
    Behaviour::Deactivate(deactivationMode);
}

// Each pointer is cleared after its release, so running this again, or the destructor after it,
// releases nothing twice. The cache field is emptied before Release for the same reason as in
// ReleaseInstance.
void MonoBehaviour::CleanupBeforeDestroy()
{
    RemoveFromLists();
    if (m_AudioFilter != nullptr && s_Audio != nullptr)
        s_Audio->ReleaseScriptFilter(m_AudioFilter);
    m_AudioFilter = nullptr;
    if (m_GUIState != nullptr && s_IMGUI != nullptr)
        s_IMGUI->DestroyGUIState(m_GUIState);
    m_GUIState = nullptr;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        SetScriptCacheField(nullptr);
        cache->Release();
    }
    Behaviour::CleanupBeforeDestroy();
}

// The script's Reset is called only outside a playing world; objects created during play skip it.
void MonoBehaviour::CompleteReset()
{
    if (GetInstance() != nullptr && !IsWorldPlayingForScripts())
        CallMethodByName("Reset");
}

// -- image filter, GUI and audio ----------------------------------------------------------------------

void MonoBehaviour::AddImageFilter()
{
    ScriptingMethodPair method = GetMethod(kScriptMessageRenderImageFilter);
    if (!method || s_Camera == nullptr)
        return;
    Object* camera = FindCamera(GetGameObjectPtr());
    if (camera == nullptr)
        return;
    // The method's attributes decide how the camera treats the filter. An attribute class that is
    // not available simply counts as absent, so the flag is false.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const bool opaque = common.imageEffectOpaque != nullptr &&
                        Scripting::MethodHasAttribute(method.method, common.imageEffectOpaque);
    const bool toLDR = common.imageEffectTransformsToLDR != nullptr &&
                       Scripting::MethodHasAttribute(method.method, common.imageEffectTransformsToLDR);
    s_Camera->AddImageFilter(camera, *this, &RenderImageFilter, toLDR, opaque);
}

void MonoBehaviour::RenderImageFilter(Object* object, Object* source, Object* destination)
{
    if (object == nullptr || !object->IsDerivedFromClass(kClassID))
        return;
    // The camera module calls back with a plain Object, which is why the class was tested first.
    // CallDelayedStart is called without a test because it returns at once when Start has run.
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(object);
    ScriptingObjectPtr instance = self.GetInstance();
    if (instance == nullptr || !self.IsRunnable())
        return;
    self.CallDelayedStart();
    if (!IsInstanceAlive(instance))
        return;
    ScriptingMethodPair method = self.GetMethod(kScriptMessageRenderImageFilter);
    if (!method)
        return;
    ScriptingBridgeImpl& bridge = GetScriptingBridgeImpl();
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = self.GetInstanceID();
    // A missing source or destination becomes a null argument, so the script's method is still
    // called with both parameters in place.
    invocation.AddObject(source != nullptr ? bridge.GetOrCreateScriptingObject(source) : nullptr);
    invocation.AddObject(destination != nullptr ? bridge.GetOrCreateScriptingObject(destination) : nullptr);
    invocation.InvokeIgnoringException();
}

void MonoBehaviour::DoGUI(void* moduleArguments)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingMethodPair method = GetMethod(kScriptMessageGUI);
    if (instance == nullptr || !method)
        return;
    CallDelayedStart();
    // The module is tested only now, so Start has run even if there is no GUI to draw.
    if (!IsInstanceAlive(instance) || s_IMGUI == nullptr)
        return;
    // The GUI state is made on first use and kept between calls; CleanupBeforeDestroy gives it
    // back to the module.
    if (m_GUIState == nullptr)
        m_GUIState = s_IMGUI->CreateGUIState();
    s_IMGUI->RunOnGUI(moduleArguments, m_GUIState, method, GetInstanceID());
}

// Creates the filter on first demand, and only for a class with the audio method on an active game
// object. Once made, it is used whether or not the object is active. GetExistingAudioFilter is the
// form that never creates one.
void* MonoBehaviour::GetAudioFilter()
{
    if (s_Audio == nullptr)
        return nullptr;
    if (m_AudioFilter == nullptr)
    {
        if (!GetMethod(kScriptMessageAudioFilterRead) || !IsHostGameObjectActive())
            return nullptr;
        m_AudioFilter = s_Audio->CreateScriptFilter(*this);
        if (m_AudioFilter == nullptr)
            return nullptr;
    }
    return s_Audio->GetDSPFromFilter(m_AudioFilter);
}

void* MonoBehaviour::GetExistingAudioFilter()
{
    if (s_Audio == nullptr || m_AudioFilter == nullptr)
        return nullptr;
    return s_Audio->GetExistingDSP(m_AudioFilter);
}

// AddToManager passes 0 to let the filter work and RemoveFromManager passes 1 to bypass it, so
// disabling a behaviour keeps its filter for the next time.
void MonoBehaviour::SetAudioFilterBypass(int32_t bypass)
{
    if (s_Audio == nullptr)
        return;
    if (void* dsp = GetAudioFilter())
        s_Audio->SetBypass(dsp, bypass);
}

// -- calls chosen at run time -------------------------------------------------------------------------

ScriptingObjectPtr MonoBehaviour::InvokeMethodWithArgument(ScriptingMethodPair method,
                                                           ScriptingObjectPtr argument,
                                                           ScriptingObjectPtr* exception)
{
    // The leading colons are needed: without them the member would call itself without end.
    return ::InvokeMethodWithArgument(*this, method, argument, exception);
}

// Null covers three cases: the method threw (logged here), it returned nothing, or no coroutine is
// left running. The last includes an iterator that finished in its first step, so null does not
// mean that the call failed.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutine(ScriptingMethodPair method, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = ::InvokeMethodWithArgument(*this, method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogInvocationException(exception, GetInstanceID());
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return StartCoroutineIfIterator(*this, method, result);
}

// Searches the class on each call, without the name cache, for a method without parameters. True
// means that a method was found and called, even if it threw. Static methods are called without a
// target.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    if (GetInstance() == nullptr)
        return false;
    ScriptingMethodPair method =
        Scripting::FindMethodByName(GetScriptClass(), name, Scripting::kMethodLookupNoParameters);
    if (!method)
        return false;
    if (Scripting::MethodIsInstance(method.method))
        CallMethodInactive(method);
    else
    {
        ScriptingInvocationNoArgs invocation(method);
        invocation.contextInstanceID = GetInstanceID();
        invocation.InvokeIgnoringException();
    }
    return true;
}

ScriptingMethodPair MonoBehaviour::FindInstanceMethod(const char* name)
{
    return ::FindInstanceMethod(*this, name);
}

// -- engine messages ----------------------------------------------------------------------------------

void MonoBehaviour::HandleMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    ScriptingObjectPtr instance = self.GetInstance();
    if (instance == nullptr || !self.IsRunnable())
        return;
    // Each engine message has its own entry after the fixed ones; WillHandleMessage and
    // GetSupportedMessages use the same sum and must stay in step with it.
    ScriptingMethodPair method = self.GetMethod(kScriptMessageFixedCount + messageID);
    if (!method)
        return;
    // A disabled script still receives messages. Only those marked with the option are held back,
    // and without a registry or a known message nothing is.
    if (!self.GetEnabled())
    {
        const MessageRegistry* registry = GetMessageRegistry();
        const EngineMessage* message = registry != nullptr ? registry->GetMessage(messageID) : nullptr;
        if (message != nullptr && message->HasOption(kDontSendToDisabledScripts))
            return;
    }

    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = self.GetInstanceID();
    switch (data.type)
    {
    case kMessageParamNone:
        break;
    case kMessageParamInt:
        invocation.AddInt(data.GetInt());
        break;
    case kMessageParamBool:
        invocation.AddBoolean(data.GetBool());
        break;
    case kMessageParamFloat:
        invocation.AddFloat(data.GetFloat());
        break;
    case kMessageParamScriptObject:
    {
        ScriptingObjectPtr argument = data.scriptObject;
        // The type is tested before the call, so a mismatch ends in an error that names both
        // classes and the method is not run. A method that takes a string and is sent a boxed
        // integer is refused this way. Null passes untested, and so does any argument to a method
        // without parameters.
        if (argument != nullptr && Scripting::MethodGetParameterCount(method.method) >= 1)
        {
            ScriptingClassPtr expected =
                Scripting::ClassFromType(Scripting::MethodGetParameterType(method.method, 0));
            ScriptingClassPtr actual = Scripting::ObjectGetClass(argument);
            if (expected != nullptr && !Scripting::ClassIsSubclassOf(actual, expected))
            {
                ReportLogEntry(
                    Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                           Scripting::MethodGetName(method.method), Scripting::ClassGetName(expected),
                           Scripting::ClassGetName(actual)),
                    __LINE__, kLogModeError, self.GetInstanceID());
                return;
            }
        }
        invocation.AddObject(argument);
        break;
    }
    // The contact record is turned into a managed collision object by the physics module. If that
    // module is not installed, the script is still called, with null.
    case kMessageParamCollision:
        invocation.AddObject(s_Physics != nullptr ? s_Physics->ConvertContactToCollision(data.GetRecord())
                                                  : nullptr);
        break;
    case kMessageParamCollision2D:
        invocation.AddObject(
            s_Physics2D != nullptr ? s_Physics2D->ConvertContactToCollision2D(data.GetRecord()) : nullptr);
        break;
    // The remaining parameter types are taken to carry an engine object, which is passed as its
    // managed wrapper.
    default:
    {
        Object* payload = data.GetObject();
        invocation.AddObject(payload != nullptr ? GetScriptingBridgeImpl().GetOrCreateScriptingObject(payload)
                                                : nullptr);
        break;
    }
    }
    invocation.AdjustArgumentsToMethod();

    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // The method and result are examined first, then the instance, because the script may have
    // destroyed the receiver during the call and self must not be used after that.
    if (exception == nullptr && ReturnsIterator(method, result) && IsInstanceAlive(instance))
        StartCoroutineIfIterator(self, method, result);
}

// Tells only that the class has a method for the message. HandleMessage may still decline, for
// instance when the script is disabled and the message has the option against that.
bool MonoBehaviour::WillHandleMessage(Object* receiver, int32_t messageID, MessageData&)
{
    const MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    return self.GetInstance() != nullptr && self.GetMethod(kScriptMessageFixedCount + messageID);
}

uint32_t MonoBehaviour::GetSupportedMessages() const
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return 0;
    const MessageRegistry* registry = GetMessageRegistry();
    // Answering 0 here leaves the cache untouched, so a call made before the registry exists does
    // not fix an empty mask for the class.
    if (registry == nullptr)
        return 0;
    // The mask depends only on the class, so it is worked out once and shared through the script
    // cache by the behaviours that use that cache.
    const uint64_t known = m_ScriptCache->GetSupportedMessageGroups();
    if (known != MonoScriptCache::kMessageGroupsUnknown)
        return static_cast<uint32_t>(known);
    struct Group
    {
        const EngineMessage* message;
        uint32_t bit;
    };
    // Several messages can share one bit, which is set if the class handles at least one of them:
    // a script with only OnCollisionExit still gets kSupportsCollisionEnterExit.
    const Group groups[] = {
        {&kOnCollisionStay, kSupportsCollisionStay},      {&kOnCollisionEnter, kSupportsCollisionEnterExit},
        {&kOnCollisionExit, kSupportsCollisionEnterExit}, {&kOnWillRenderObject, kSupportsWillRenderObject},
        {&kOnAnimatorMove, kSupportsAnimatorMove},        {&kOnAnimatorIK, kSupportsAnimatorIK},
        {&kOnCollisionEnter2D, kSupportsCollision2D},     {&kOnCollisionExit2D, kSupportsCollision2D},
        {&kOnCollisionStay2D, kSupportsCollision2D},      {&kOnTriggerStay, kSupportsTriggerStay},
    };
    uint32_t mask = 0;
    for (const Group& group : groups)
    {
        const int32_t id = group.message->messageID;
        // A negative ID is skipped, because added to the fixed count it would land among the fixed
        // entries: -1 would pick the last of them.
        if (id >= 0 && m_ScriptCache->GetMethod(kScriptMessageFixedCount + id))
            mask |= group.bit;
    }
    m_ScriptCache->SetSupportedMessageGroups(mask);
    return mask;
}

// -- coroutines ---------------------------------------------------------------------------------------

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(const char* name, ScriptingObjectPtr argument)
{
    return StartCoroutineByNameWrapped(*this, name, argument);
}
ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    return StartCoroutineFromIterator(*this, enumerator);
}
void MonoBehaviour::StopCoroutine(const char* name)
{
    StopCoroutineByName(*this, name);
}
void MonoBehaviour::StopCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    StopCoroutineByIterator(*this, enumerator);
}
void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    StopCoroutineByHandle(*this, coroutine);
}
void MonoBehaviour::StopAllCoroutines()
{
    ::StopAllCoroutines(*this);
}

// -- animation binding --------------------------------------------------------------------------------

float MonoBehaviour::GetEnabledAsFloat(const MonoBehaviour& behaviour)
{
    return behaviour.GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviour::SetEnabledFromFloat(MonoBehaviour& behaviour, float value)
{
    // Values within 0.001 of zero count as off, so a curve that ends at 0.0005 disables the
    // behaviour, while 0.5 and -1 enable it. Not-a-number fails both comparisons and also disables
    // it.
    behaviour.SetEnabled(value > 0.001f || value < -0.001f);
}

// -- class --------------------------------------------------------------------------------------------

void MonoBehaviour::InitializeClass()
{
    // Older data stored these two fields under their former names.
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedField("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // The animation module has to be installed before this class is initialised, as
    // SetScriptAnimationModule itself registers no binding.
    if (s_Animation != nullptr)
        s_Animation->RegisterBinding(kClassID, kMonoBehaviourBindingKind, &s_PropertyBindingMarker);
}

void MonoBehaviour::CleanupClass()
{
    if (s_Animation != nullptr)
        s_Animation->UnregisterBinding(kClassID, kMonoBehaviourBindingKind);
}

namespace
{
void InitializeMonoBehaviourClass()
{
    MonoBehaviour::InitializeClass();
}
// The message registry exists from here on (it is built between the class initialisers and the
// post-initialisers), so the handler pair is registered now.
void PostInitializeMonoBehaviourClass()
{
    RegisterDefaultMessageHandler(MonoBehaviour::kClassID, &MonoBehaviour::HandleMessage,
                                  &MonoBehaviour::WillHandleMessage);
}
void CleanupMonoBehaviourClass()
{
    MonoBehaviour::CleanupClass();
}
} // namespace

void RegisterMonoBehaviourClassCallbacks()
{
    RegisterClassCallbacks(MonoBehaviour::kClassID, &MonoBehaviour::RegisterClassInfoStatic,
                           &InitializeMonoBehaviourClass, &PostInitializeMonoBehaviourClass,
                           &CleanupMonoBehaviourClass);
}

// Asks a managed helper method for the answer, passing the class as its type object. Null comes
// back when there is no class or the helper was not found. An exception is taken into the local
// and not reported.
ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingMethodPair method = GetCommonScriptingClasses().attributeHelperEngineGetRequiredComponents;
    if (!method)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(Scripting::ClassGetTypeObject(klass));
    ScriptingObjectPtr exception = nullptr;
    return reinterpret_cast<ScriptingArrayPtr>(invocation.Invoke(&exception));
}

// The order matters: the engine defaults are set first, then the script's own Reset can change
// them, and AfterLoad comes last because it may run Awake, which should see the finished values.
void FinishCreatingScriptObject(Object& object, bool callAfterLoad)
{
    object.Reset();
    if (object.IsDerivedFromClass(MonoBehaviour::kClassID))
        static_cast<MonoBehaviour&>(object).CompleteReset();
    if (callAfterLoad)
        object.AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// -- wrappers by instance ID ---------------------------------------------------------------------------

namespace Scripting
{
// SendScriptingMessage is defined with the other message sends (ScriptingObjectOperations.cpp).

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingBridgeImpl& bridge = GetScriptingBridgeImpl();
    // Without this flag the ordinary dereference is enough. With it, the live objects are searched
    // first under the registry lock, and only a miss goes on to the load.
    if ((transferFlags & 0x800000u) == 0)
    {
        Object* object = DereferencePPtr(instanceID);
        return object != nullptr ? bridge.GetOrCreateScriptingObject(object) : nullptr;
    }
    {
        // The lock covers the wrapper's creation as well as the search, so the object found stays
        // registered until its wrapper exists. The block ends before the load, which therefore
        // runs without this lock.
        ObjectRegistryScopedLock lock;
        InstanceIdToObjectMap* map = Object::GetInstanceIdMapUnlocked();
        if (map != nullptr)
        {
            InstanceIdToObjectMap::iterator it = map->Find(instanceID);
            if (it != map->end() && it->second != nullptr)
                return bridge.GetOrCreateScriptingObject(it->second);
        }
    }
    // Not live: the persistent manager's locked load, which also finds (or prepares) objects of the
    // file being read instead of refusing the read as a recursive dereference would.
    Object* loaded = GetPersistentObjectProvider().FindOrReadObjectThreaded(instanceID);
    return loaded != nullptr ? bridge.GetOrCreateScriptingObject(loaded) : nullptr;
}
} // namespace Scripting

// The GUI module as the engine sees it: the scripting bridge's GUI module (it registers behaviours with
// OnGUI and runs one behaviour's OnGUI for one event), the manager's view of script behaviours, and the
// start-up that installs the player-loop hooks.
#include "engine/imgui/GUIManager.h"

#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIWindows.h"
#include "engine/imgui/UserAuthorizationDialog.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameObject.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/imgui/script/IMGUIScript.h"

namespace
{
// Initialisation installs the input hook under this slot and clean-up clears the same slot, so
// both must keep using this one constant.
constexpr int32_t kGUIInputEventsHookSlot = 19;

MonoBehaviour* ResolveBehaviour(int32_t instanceID)
{
    // Callers hold instance IDs rather than pointers and resolve them again on each call, because
    // script code run in between may have destroyed the behaviour. An ID that finds nothing and an
    // ID of some other kind of object both come out as null.
    return dynamic_cast<MonoBehaviour*>(Object::IDToPointer(instanceID));
}

// Script methods are found through these strings at run time, so a wrong name does not fail the
// build: it shows only as HasMethod() being false, and the caller then takes its fallback.
constexpr const char* kEngineAssembly = "TorvoEngine.dll";
constexpr const char* kEngineNamespace = "TorvoEngine";

// GUIUtility.EndGUIFromException decides whether an exception thrown inside the GUI is reported: true
// means the GUI took it (an ExitGUI). Looked up by name at every throw; without it every one is reported.
bool GUIHandledException(ScriptingObjectPtr exception)
{
    ScriptingInvocation invocation(kEngineAssembly, kEngineNamespace, "GUIUtility", "EndGUIFromException");
    if (!invocation.HasMethod())
        return false;
    invocation.logException = false;
    invocation.AddObject(exception);
    return invocation.InvokeReturningBool();
}

// Windows run their script function through GUI.CallWindowDelegate and hold their function, skin and
// style by strong handles.
class ScriptGUIWindowCalls : public GUIWindowCalls
{
public:
    // The arguments are added in the order of the script method's parameters: function, ID, skin,
    // force-size flag, width, height, style. Changing one side means changing the other.
    void CallWindowFunction(DisplayGUIState&, WindowRecord& window) override
    {
        ScriptingInvocation invocation(kEngineAssembly, kEngineNamespace, "GUI", "CallWindowDelegate");
        if (!invocation.HasMethod())
            return;
        // The exception is collected below and shown to the GUI first, so that an ExitGUI, which
        // is normal control flow, is not logged as an error.
        invocation.logException = false;
        invocation.AddObject(Scripting::GCHandleGetTarget(window.function));
        invocation.AddInt(window.id);
        // Handle 0 stands for "none" and is passed on as a null object instead of being looked up.
        invocation.AddObject(window.skin != 0 ? Scripting::GCHandleGetTarget(window.skin) : nullptr);
        invocation.AddInt(window.forceSize ? 1 : 0);
        invocation.AddFloat(window.rect.width);
        invocation.AddFloat(window.rect.height);
        invocation.AddObject(window.style != 0 ? Scripting::GCHandleGetTarget(window.style) : nullptr);
        ScriptingObjectPtr exception = nullptr;
        invocation.Invoke(&exception);
        // The script side is asked only when something was thrown. The 0 stands where RunOnGUI
        // passes a behaviour's instance ID, since a window record knows no behaviour.
        if (exception != nullptr && !GUIHandledException(exception))
            Scripting::LogInvocationException(exception, 0);
    }
    // The window's background: its style with its title, hovered under the pointer, "on" when focused.
    void DrawWindow(DisplayGUIState& state, WindowRecord& window, bool isHover, bool on) override
    {
        if (window.style == 0)
            return;
        // The handle yields the script-side style object, whose m_Ptr is the native style that
        // gets drawn. Either may be null, and the window then has no background or title.
        auto* style = reinterpret_cast<TorvoEngine::GUIStyle*>(Scripting::GCHandleGetTarget(window.style));
        if (style == nullptr || style->m_Ptr == nullptr)
            return;
        DrawStyle(state, *static_cast<GUIStyle*>(style->m_Ptr), window.rect, window.title, isHover, false, on,
                  false);
    }
    void ReleaseReference(uint32_t handle) override { Scripting::GCHandleFree(handle); }
};

class ScriptGUIBehaviourCalls : public GUIBehaviourCalls
{
public:
    int32_t GetInstanceID(BehaviourListNode& node) override
    {
        return node.owner != nullptr ? node.owner->GetInstanceID() : 0;
    }
    bool IsAlive(int32_t instanceID) override { return ResolveBehaviour(instanceID) != nullptr; }
    bool UsesGUILayout(int32_t instanceID) override
    {
        MonoBehaviour* behaviour = ResolveBehaviour(instanceID);
        return behaviour != nullptr && behaviour->GetUseGUILayout();
    }
    uint32_t GetTargetDisplays(int32_t instanceID) override
    {
        MonoBehaviour* behaviour = ResolveBehaviour(instanceID);
        // The mask has one bit per display, so 0 for a behaviour that no longer resolves names no
        // display at all.
        return behaviour != nullptr ? (uint32_t)behaviour->GetGUITargetDisplays() : 0;
    }
    int32_t GetAuthorizationDialog() override
    {
        // This is more than a query: it creates the dialog's game object while the dialog is
        // active and destroys it once it is not. The 0 returned for a null component means there
        // is no dialog to draw.
        Torvo::Component* dialog = GetUserAuthorizationDialogComponent();
        return dialog != nullptr ? dialog->GetInstanceID() : 0;
    }
    bool CallOnGUI(int32_t instanceID, int32_t displayIndex, int32_t layoutType, int32_t skinMode,
                   ControlIDSequence*& ids) override
    {
        MonoBehaviour* behaviour = ResolveBehaviour(instanceID);
        if (behaviour == nullptr)
            return false;
        GUICallArguments arguments;
        arguments.displayIndex = displayIndex;
        arguments.layoutType = layoutType;
        arguments.skinMode = skinMode;
        arguments.ids = ids;
        // The arguments travel through the behaviour to RunOnGUI as its untyped module arguments,
        // and RunOnGUI writes the behaviour's control ID sequence back into them.
        behaviour->DoGUI(&arguments);
        // The caller's pointer is replaced only by a real sequence; if none came back it keeps
        // what it passed in.
        if (arguments.ids != nullptr)
            ids = arguments.ids;
        // Read after the script has run: the answer is true when the display's current event has
        // ended up as Used.
        return GetDisplayGUIState(displayIndex).GetCurrentEvent().type == kNativeEventUsed;
    }
};

class IMGUIModule : public IScriptIMGUIModule
{
public:
    // Brackets one OnGUI call: clip and native state are opened, the script's BeginGUI, the method
    // and EndGUI run, then the native state and the clip are closed. Both void pointers are cast
    // unchecked, so the first must be a GUICallArguments and the second a state made by
    // CreateGUIState.
    void RunOnGUI(void* moduleArguments, void* guiState, ScriptingMethodPair method, int32_t instanceID) override
    {
        GUICallArguments& arguments = *static_cast<GUICallArguments*>(moduleArguments);
        ControlIDSequence& ids = *static_cast<ControlIDSequence*>(guiState);
        // Stored before the behaviour is resolved, so CallOnGUI gets the sequence back even when
        // this returns early.
        arguments.ids = &ids;
        MonoBehaviour* behaviour = ResolveBehaviour(instanceID);
        if (behaviour == nullptr)
            return;
        DisplayGUIState& state = GetDisplayGUIState(arguments.displayIndex);
        // A reference, not a copy: clip.End and CallOnGUI must see what the script did to the
        // event, such as marking it Used.
        NativeEvent& event = state.GetCurrentEvent();
        state.clip.Begin(event);
        state.BeginOnGUI(ids);
        // The script side's set-up of the pass (skin, layout); what it throws is not examined.
        ScriptingInvocation begin(kEngineAssembly, kEngineNamespace, "GUIUtility", "BeginGUI");
        if (begin.HasMethod())
        {
            begin.logException = false;
            begin.AddInt(arguments.skinMode);
            begin.AddInt(instanceID);
            begin.AddInt(arguments.layoutType);
            begin.InvokeIgnoringException();
        }
        ScriptingInvocationNoArgs invocation(behaviour->GetInstance(), method);
        invocation.logException = false;
        ScriptingObjectPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            // The GUI is asked while the native pass is still open; only then are the clip and the
            // state closed.
            const bool handled = GUIHandledException(exception);
            // The clip stack is dropped without the balance check: the throw left it unbalanced.
            state.clip.Reset();
            state.EndOnGUI();
            if (!handled)
                Scripting::LogInvocationException(exception, instanceID);
            // The script's EndGUI is left out on this path, but EndOnGUI has run, so each
            // BeginOnGUI is still matched by one EndOnGUI.
            return;
        }
        ScriptingInvocation end(kEngineAssembly, kEngineNamespace, "GUIUtility", "EndGUI");
        if (end.HasMethod())
        {
            // Unlike the BeginGUI call, this one leaves logging at its default and names the
            // behaviour as the context.
            end.contextInstanceID = instanceID;
            end.AddInt(arguments.layoutType);
            end.InvokeIgnoringException();
        }
        state.EndOnGUI();
        state.clip.End(event);
    }
    void AddGUIBehaviour(BehaviourListNode& node) override
    {
        // There is no manager before initialisation or after clean-up, and a node offered then is
        // not added.
        if (GUIManager* manager = GetGUIManager())
            manager->AddGUIBehaviour(node);
    }
    // The displays of a class's OnGUI, from its GUI target attribute; display 0 alone (mask 1) without the
    // attribute's reader, when the reader throws or when the class has no attribute (-1).
    int32_t HasOnGUIMethod(ScriptingClassPtr klass) override
    {
        ScriptingInvocation invocation(kEngineAssembly, kEngineNamespace, "GUITargetAttribute",
                                       "GetGUITargetAttrValue");
        if (klass == nullptr || !invocation.HasMethod())
            return 1;
        invocation.logException = false;
        invocation.AddObject(Scripting::ClassGetTypeObject(klass));
        invocation.AddString("OnGUI");
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectPtr answer = invocation.Invoke(&exception);
        if (exception != nullptr || answer == nullptr)
            return 1;
        // The answer is a boxed 32-bit integer, and Unbox gives the address of the value inside
        // it, which is why a null answer has to be turned away first.
        const int32_t displays = *static_cast<int32_t*>(Scripting::Unbox(answer));
        // The value -1 must not get through as a mask: with all 32 bits set it would name every
        // display instead of display 0. Other answers pass unchanged, for example 5 stays 5.
        return displays == -1 ? 1 : displays;
    }
    void* CreateGUIState() override { return LabeledNew<ControlIDSequence>(kMemManager); }
    void DestroyGUIState(void* state) override
    {
        // The cast back to the real type is needed for its destructor to run, and the memory label
        // must be the one used in CreateGUIState.
        LabeledDelete(static_cast<ControlIDSequence*>(state), kMemManager);
    }
};

// These four are set together by InitializeIMGUIModule and are null outside the module's lifetime.
// g_Module also serves as the "already initialised" mark that both start-up and clean-up test.
IMGUIModule* g_Module = nullptr;
ScriptGUIBehaviourCalls* g_Calls = nullptr;
ScriptGUIWindowCalls* g_WindowCalls = nullptr;
GUIManager* g_Manager = nullptr;

double RealtimeSinceStartup()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtime() : 0.0;
}

void ClearTextFieldInput()
{
    // The input manager is looked up on each call, so this simply does nothing while there is
    // none.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
}

void MakeMasterEventCurrent(int32_t displayIndex)
{
    ScriptingInvocation invocation(kEngineAssembly, kEngineNamespace, "Event", "Internal_MakeMasterEventCurrent");
    if (!invocation.HasMethod())
        return;
    invocation.AddInt(displayIndex);
    invocation.InvokeIgnoringException();
}

void SetMouseMoved()
{
    ScriptingInvocation invocation(kEngineAssembly, kEngineNamespace, "SendMouseEvents", "SetMouseMoved");
    if (invocation.HasMethod())
        invocation.InvokeIgnoringException();
}

void ProcessInputEventsHook()
{
    if (g_Manager != nullptr)
        g_Manager->ProcessInputEvents();
}

void SendRepaintHook(int32_t displayIndex)
{
    if (g_Manager != nullptr)
        g_Manager->SendRepaint(displayIndex);
}

// Builds the module from the inside out: the call objects come first because the manager takes one
// by reference, and the player-loop hooks come last, when there is a manager for them to reach. A
// second call returns at once.
void InitializeIMGUIModule()
{
    if (g_Module != nullptr)
        return;
    g_Module = LabeledNew<IMGUIModule>(kMemManager);
    SetScriptIMGUIModule(g_Module);
    g_Calls = LabeledNew<ScriptGUIBehaviourCalls>(kMemManager);
    g_WindowCalls = LabeledNew<ScriptGUIWindowCalls>(kMemManager);
    SetGUIWindowCalls(g_WindowCalls);
    InstallGUIRepaintSetup();
    // The manager reaches the rest of the engine only through these plain function pointers. The
    // ones for time and text input look up their engine manager on every call, so it need not
    // exist yet.
    GUIManagerServices services;
    services.queue = &GetGUIEventManager();
    services.realtime = &RealtimeSinceStartup;
    services.clearTextFieldInput = &ClearTextFieldInput;
    services.makeMasterEventCurrent = &MakeMasterEventCurrent;
    services.setMouseMoved = &SetMouseMoved;
    g_Manager = LabeledNew<GUIManager>(kMemManager, *g_Calls, services);
    SetPlayerLoopHook(kGUIInputEventsHookSlot, &ProcessInputEventsHook);
    SetPlayerLoopDisplayHook(kPlayerLoopDisplayHookOverlay, &SendRepaintHook);
}

void InitializeIMGUIGraphics() {}

// Takes things down so that nothing is deleted while still reachable: hooks are cleared before the
// manager goes, and the window calls and the script module are unset before their objects are
// deleted.
void CleanupIMGUIModule()
{
    if (g_Module == nullptr)
        return;
    SetPlayerLoopHook(kGUIInputEventsHookSlot, nullptr);
    SetPlayerLoopDisplayHook(kPlayerLoopDisplayHookOverlay, nullptr);
    // Deleted before g_Calls, which it was given by reference, and while the window calls are
    // still installed.
    LabeledDelete(g_Manager, kMemManager);
    g_Manager = nullptr;
    LabeledDelete(g_Calls, kMemManager);
    g_Calls = nullptr;
    SetGUIWindowCalls(nullptr);
    SetGUIRepaintSetup(nullptr);
    LabeledDelete(g_WindowCalls, kMemManager);
    g_WindowCalls = nullptr;
    SetScriptIMGUIModule(nullptr);
    LabeledDelete(g_Module, kMemManager);
    g_Module = nullptr;
    // The script side's shared records and the GUI's own drawing resources live until the engine stops.
    TorvoEngine::ReleaseIMGUIScriptStatics();
    ReleaseGUIDrawingResources();
}
} // namespace

GUIManager* GetGUIManager()
{
    // Null before initialisation and after clean-up, so callers have to test it.
    return g_Manager;
}

void RegisterIMGUIModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The three callbacks are registered together, so finding the first one is enough to know that
    // all are there. Nothing is built here; that waits until the engine runs the initialize
    // callbacks.
    if (callbacks.initialize.IsRegistered(&InitializeIMGUIModule))
        return;
    callbacks.initialize.Register(&InitializeIMGUIModule);
    callbacks.initializeGraphics.Register(&InitializeIMGUIGraphics);
    callbacks.cleanup.Register(&CleanupIMGUIModule);
}

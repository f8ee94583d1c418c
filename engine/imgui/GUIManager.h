#pragma once
// The GUI manager: it hands every queued input event and one repaint per rendered display to the
// behaviours with OnGUI. Before each event it runs a layout pass over the behaviours that use automatic
// layout, then delivers the event front to back (stopping at the first behaviour that uses it) or, for a
// repaint, paints back to front. It keeps each display's keyboard focus between events, moves it on
// Tab, and reports which events the GUI used so that they leave the input queue.
#include "engine/imgui/GUIState.h"
#include "engine/interfaces/NativeEvent.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/renderloops/PoolBlockAllocator.h"

#include <cstdint>
#include <list>

class GUIEventManager;

// How the manager reaches the behaviours of its list. A behaviour is named by its instance ID, resolved
// anew at every call: an OnGUI may destroy other behaviours during the dispatch.
class GUIBehaviourCalls
{
public:
    virtual ~GUIBehaviourCalls() = default;
    virtual int32_t GetInstanceID(BehaviourListNode& node) = 0;
    // False once the behaviour is gone.
    virtual bool IsAlive(int32_t instanceID) = 0;
    virtual bool UsesGUILayout(int32_t instanceID) = 0;
    // Bit d set: the behaviour's OnGUI runs on display d.
    virtual uint32_t GetTargetDisplays(int32_t instanceID) = 0;
    // While the user-authorization dialog shows, the instance ID of its behaviour, the only one that gets
    // GUI events then; 0 otherwise.
    virtual int32_t GetAuthorizationDialog() { return 0; }
    // Runs the behaviour's OnGUI for the current event of `displayIndex`; `ids` receives the
    // behaviour's ID list. True when the event was used.
    virtual bool CallOnGUI(int32_t instanceID, int32_t displayIndex, int32_t layoutType, int32_t skinMode,
                           ControlIDSequence*& ids) = 0;
};

// What the manager needs of the player around it.
struct GUIManagerServices
{
    GUIEventManager* queue = nullptr;
    // Real time since start-up, in seconds.
    double (*realtime)() = nullptr;
    // Clears the input manager's text-field-input flag before a repaint.
    void (*clearTextFieldInput)() = nullptr;
    // Points the display's current event at the script side's shared event, before each dispatch copies
    // the event into it.
    void (*makeMasterEventCurrent)(int32_t displayIndex) = nullptr;
    // Tells the script side's mouse messages that the GUI had the mouse this event.
    void (*setMouseMoved)() = nullptr;
};

// The part of a display's GUI state kept between events.
struct DisplayFocusState
{
    int32_t keyboardControl = 0;
    int32_t keyboardFocusShown = 1;
    DisplayWindowSet* windows = nullptr; // owned by the manager
};

// The arguments a behaviour's GUI entry passes through to the module's OnGUI runner.
struct GUICallArguments
{
    int32_t displayIndex = 0;
    int32_t layoutType = 0;
    int32_t skinMode = 0;
    ControlIDSequence* ids = nullptr;
};

class GUIManager
{
public:
    GUIManager(GUIBehaviourCalls& calls, const GUIManagerServices& services);
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the node (taking it out of any list it is in first).
    void AddGUIBehaviour(BehaviourListNode& node);

    // Dispatches the queued input events, oldest first; MouseMove events are not dispatched and stay.
    // Events the GUI used are removed from the queue afterwards.
    void ProcessInputEvents();
    // Dispatches one Repaint event, made from the display's last input event, to `displayIndex`.
    void SendRepaint(int32_t displayIndex);
    // Dispatches `event` to its display; on return its type is Used when the GUI used it.
    void DoGUIEvent(NativeEvent& event, bool isInput);

    float GetLastInputTime(int32_t displayIndex) const;
    const NativeEvent& GetLastInputEvent(int32_t displayIndex) const;
    DisplayFocusState& GetFocusState(int32_t displayIndex);
    bool IsMouseUsed() const { return m_MouseUsed; }

private:
    struct LayoutEntry
    {
        int32_t depth;
        int32_t instanceID;
        ControlIDSequence* ids;
    };
    using LayoutList = std::list<LayoutEntry, PoolBlockAllocator<LayoutEntry>>;

    void LoadFocusState(DisplayGUIState& state, const DisplayFocusState& focus);
    void StoreFocusState(DisplayGUIState& state, DisplayFocusState& focus);
    bool CallBehaviour(int32_t instanceID, int32_t displayIndex, int32_t layoutType, ControlIDSequence*& ids);

    GUIBehaviourCalls& m_Calls;
    GUIManagerServices m_Services;
    BehaviourListNode m_Behaviours;
    bool m_MouseUsed = false;
    LayoutList m_Layout;
    float m_LastInputTime[kGUIDisplayCount] = {};
    NativeEvent m_LastInputEvent[kGUIDisplayCount];
    DisplayFocusState m_Focus[kGUIDisplayCount];
};

// The process-wide manager, null outside the player's start-up and clean-up.
GUIManager* GetGUIManager();

// Registers the GUI module's start-up and clean-up with the engine: it makes the module the scripting
// bridge's GUI module, creates the manager and installs player-loop hooks 19 (input events) and 44
// (repaint of each display).
void RegisterIMGUIModule();

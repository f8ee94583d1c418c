/*
 * ProcessInputEvents and SendRepaint both end in DoGUIEvent, which carries one event through one
 * display. It copies the event into the display's current event, lends the display its saved focus
 * and windows, runs the layout pass, then delivers or paints. The layout pass fills m_Layout,
 * sorted by depth with the front first; input walks it forwards, a repaint backwards. At the end
 * the focus goes back to the manager, and the event's final type goes back to the caller, which is
 * how ProcessInputEvents knows what to take off the queue.
 */
#include "engine/imgui/GUIManager.h"

#include "engine/imgui/GUIWindows.h"

#include "engine/interfaces/GUIEventManager.h"

#include <iterator>
#include <vector>

namespace
{
bool IsDisplayIndex(int32_t displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount;
}

bool SetsInputTime(int64_t type)
{
    return type == kNativeEventMouseDown || type == kNativeEventMouseUp || type == kNativeEventKeyDown;
}

// The Tab step of a KeyDown event: +1 for Tab, -1 with Shift held, 0 for every other event.
int32_t TabDirection(const NativeEvent& event)
{
    // Both character 9 and 25 count as Tab, but only the Shift modifier decides the direction: 25
    // without Shift still steps forwards.
    if (event.type != kNativeEventKeyDown || (event.character != 9 && event.character != 25))
        return 0;
    return (event.modifiers & kNativeEventModifierShift) != 0 ? -1 : 1;
}
} // namespace

GUIManager::GUIManager(GUIBehaviourCalls& calls, const GUIManagerServices& services)
    : m_Calls(calls), m_Services(services)
{
    // The list is circular around this sentinel, which has to exist before the first node is
    // inserted.
    m_Behaviours.MakeSentinel();
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        m_LastInputEvent[d].displayIndex = d;
}

GUIManager::~GUIManager()
{
    // Nodes are taken out first, so that none stays linked to a sentinel that dies with the
    // manager.
    m_Behaviours.UnlinkAll();
    for (DisplayFocusState& focus : m_Focus)
    {
        DestroyWindowSet(focus.windows);
        focus.windows = nullptr;
    }
}

void GUIManager::LoadFocusState(DisplayGUIState& state, const DisplayFocusState& focus)
{
    // Lends the saved window set to the display state for one event; StoreFocusState must follow
    // on every way out.
    state.keyboardControl = focus.keyboardControl;
    state.keyboardFocusShown = focus.keyboardFocusShown;
    state.windows = focus.windows;
}

// Also lets go of the windows' script references: they live only until the event's window processing ends.
void GUIManager::StoreFocusState(DisplayGUIState& state, DisplayFocusState& focus)
{
    // The references are released while the state still points at the window set, which is handed
    // back and cleared below.
    ReleaseWindowReferences(state);
    focus.keyboardControl = state.keyboardControl;
    focus.keyboardFocusShown = state.keyboardFocusShown;
    focus.windows = state.windows;
    state.windows = nullptr;
}

void GUIManager::AddGUIBehaviour(BehaviourListNode& node)
{
    node.Unlink();
    // Inserting before the sentinel puts the node last, so adding a node again moves it to the end
    // of the order.
    node.InsertBefore(m_Behaviours);
}

float GUIManager::GetLastInputTime(int32_t displayIndex) const
{
    return IsDisplayIndex(displayIndex) ? m_LastInputTime[displayIndex] : 0.0f;
}

const NativeEvent& GUIManager::GetLastInputEvent(int32_t displayIndex) const
{
    // An index out of range gets display 0's event, whereas GetLastInputTime answers 0 for it.
    return m_LastInputEvent[IsDisplayIndex(displayIndex) ? displayIndex : 0];
}

DisplayFocusState& GUIManager::GetFocusState(int32_t displayIndex)
{
    return m_Focus[IsDisplayIndex(displayIndex) ? displayIndex : 0];
}

void GUIManager::ProcessInputEvents()
{
    GUIEventManager* queue = m_Services.queue;
    if (queue == nullptr)
        return;
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
    {
        // A display without a queued event keeps its older one, which SendRepaint still uses as
        // its template.
        if (const NativeEvent* last = queue->FindLastEventWithIndex(d))
            m_LastInputEvent[d] = *last;
    }
    std::vector<int32_t> used;
    // The count is read anew each turn, so events queued by an OnGUI during this loop are
    // dispatched too.
    for (int32_t i = 0; i < queue->GetEventCount(); ++i)
    {
        if (queue->GetEventAt(i).type == kNativeEventMouseMove)
            continue;
        // DoGUIEvent works on a copy: the queued event keeps its type, and only the index of a
        // used one is remembered.
        NativeEvent event = queue->GetEventAt(i);
        if (SetsInputTime(event.type) && IsDisplayIndex(event.displayIndex) && m_Services.realtime != nullptr)
            m_LastInputTime[event.displayIndex] = (float)m_Services.realtime();
        DoGUIEvent(event, true);
        if (event.type == kNativeEventUsed)
            used.push_back(i);
    }
    // From the highest index down, so that the remembered indices stay valid.
    for (size_t k = used.size(); k-- > 0;)
    {
        // The queue may have shrunk during dispatch, hence the bounds check. With 1 and 3 used,
        // removing 3 first leaves 1 in place; the other way round, 3 would have become 2.
        if (used[k] < queue->GetEventCount())
            queue->RemoveEventAt(used[k]);
    }
}

void GUIManager::SendRepaint(int32_t displayIndex)
{
    if (!IsDisplayIndex(displayIndex))
        return;
    if (m_Services.clearTextFieldInput != nullptr)
        m_Services.clearTextFieldInput();
    // Everything except the type and display, such as the modifiers, is carried over from the last
    // input event.
    NativeEvent event = m_LastInputEvent[displayIndex];
    event.type = kNativeEventRepaint;
    event.displayIndex = displayIndex;
    DoGUIEvent(event, false);
}

bool GUIManager::CallBehaviour(int32_t instanceID, int32_t displayIndex, int32_t layoutType,
                               ControlIDSequence*& ids)
{
    // An OnGUI called earlier in this dispatch may have destroyed the behaviour.
    if (!m_Calls.IsAlive(instanceID))
        return false;
    return m_Calls.CallOnGUI(instanceID, displayIndex, layoutType, 0, ids);
}

void GUIManager::DoGUIEvent(NativeEvent& event, bool isInput)
{
    DisplayGUIState& state = GetDisplayGUIState(event.displayIndex);
    // Taken from the state and not from the event: GetDisplayGUIState answers display 0 for an
    // index out of range, and `d` indexes m_Focus below.
    const int32_t d = state.displayIndex;
    // This may swap the event object of the display, so it has to come before the reference to the
    // current event is taken.
    if (m_Services.makeMasterEventCurrent != nullptr)
        m_Services.makeMasterEventCurrent(d);
    NativeEvent& current = state.GetCurrentEvent();
    current = event;
    // Makes GetCurrentGUIState answer this display during the dispatch; both exits pop it again.
    PushGUIDisplay(d);
    DisplayFocusState& focus = m_Focus[d];
    LoadFocusState(state, focus);
    state.pixelsPerPoint = 1.0f;

    const int32_t dialog = m_Calls.GetAuthorizationDialog();
    if (dialog == 0 && m_Behaviours.IsEmptySentinel())
    {
        // With nobody to call, the event keeps its type, but the borrowed windows must still be
        // returned.
        StoreFocusState(state, focus);
        m_MouseUsed = false;
        PopGUIDisplay();
        return;
    }

    // Both are read now because the layout pass overwrites the type and an OnGUI may change the
    // event.
    const int64_t incomingType = current.type;
    const int32_t tabDirection = TabDirection(current);

    // The candidates for the layout pass, and the behaviours without layout called at once. The list is
    // detached and each node moved back before its visit: behaviours an OnGUI adds wait for the next
    // event, and one it removes simply leaves the detached part.
    std::vector<int32_t> candidates;
    BehaviourListNode pending;
    // While the dialog shows, this list stays empty, so the registered behaviours are neither
    // moved nor called.
    pending.MakeSentinel();
    bool usedWithoutLayout = false;
    if (dialog != 0)
        candidates.push_back(dialog);
    else
        m_Behaviours.SpliceToEnd(pending);
    while (!pending.IsEmptySentinel())
    {
        BehaviourListNode& node = *pending.next;
        node.Unlink();
        node.InsertBefore(m_Behaviours);
        const int32_t instanceID = m_Calls.GetInstanceID(node);
        // Display 2, for example, tests mask 4. A skipped node is already back in the list and
        // keeps its place.
        if ((m_Calls.GetTargetDisplays(instanceID) & (1u << d)) == 0)
            continue;
        if (m_Calls.UsesGUILayout(instanceID))
            candidates.push_back(instanceID);
        else if (!usedWithoutLayout)
        {
            ControlIDSequence* ids = nullptr;
            // Once one of these uses the event, the others without layout are passed over, but
            // candidates are still collected for the layout pass. On a repaint these paint before
            // the behaviours with layout.
            usedWithoutLayout = CallBehaviour(instanceID, d, 0, ids);
        }
    }

    // Read once before the layout pass, so the order of this event stays fixed even if an OnGUI
    // opens or closes a modal window.
    const bool modalOpen = HasModalWindow(state);
    m_Layout.clear();
    if (!candidates.empty())
    {
        current.type = kNativeEventLayout;
        WindowBeginPass(state, true);
        for (int32_t instanceID : candidates)
        {
            ControlIDSequence* ids = nullptr;
            // A destroyed behaviour must not get an entry, since the depth read below would be
            // left over from another OnGUI.
            if (!m_Calls.IsAlive(instanceID))
                continue;
            CallBehaviour(instanceID, d, 1, ids);
            // The depth is read straight after the call: BeginOnGUI resets it to 1, and EndOnGUI
            // leaves what the OnGUI set.
            m_Layout.push_back({state.depth, instanceID, ids});
        }
        state.clip.Begin(current);
        WindowEndPass(state);
        state.clip.End(current);
        // A stable sort: equal depths keep their registration order.
        m_Layout.sort([](const LayoutEntry& a, const LayoutEntry& b) { return a.depth < b.depth; });
        // A behaviour without layout that used the event keeps it used through the layout pass.
        current.type = usedWithoutLayout ? kNativeEventUsed : incomingType;
    }

    if (isInput)
    {
        // Starts from the previous event's answer; a repaint clears it.
        state.mouseUsed = m_MouseUsed;
        bool used = usedWithoutLayout;
        if (!used)
        {
            // The windows take the event at their place in the order: in front of the first behaviour of
            // depth 1 or more, and never behind the rearmost one; a modal window before everything.
            bool windowsDone = false;
            size_t i = 0;
            for (LayoutEntry& entry : m_Layout)
            {
                ++i;
                // Since `i` is already counted up, it equals the size at the rearmost entry. With
                // depths 0, 0, 1, 2 the windows go with the third entry; with -1, 0 they go with
                // the last; with a modal window they go with the first.
                const bool windowsNow =
                    !windowsDone && (modalOpen || i == m_Layout.size() || entry.depth >= 1);
                if (windowsNow)
                {
                    WindowBeginPass(state, true);
                    windowsDone = true;
                }
                const bool entryUsed = CallBehaviour(entry.instanceID, d, 1, entry.ids);
                // Ended before the break below, so a begun window pass is closed even when this
                // entry used the event.
                if (windowsNow)
                    WindowEndPass(state);
                if (entryUsed)
                {
                    used = true;
                    break;
                }
            }
        }
        // A mouse press that nothing used takes the keyboard focus away.
        if (incomingType == kNativeEventMouseDown && !used)
            state.keyboardControl = 0;
        if ((incomingType == kNativeEventMouseDown || incomingType == kNativeEventMouseUp) && used)
            state.mouseUsed = 1;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsed = false;
        WindowBeginPass(state, true);
        bool windowsPainted = false;
        // Back to front, so that nearer behaviours paint over farther ones.
        for (auto it = m_Layout.rbegin(); it != m_Layout.rend(); ++it)
        {
            CallBehaviour(it->instanceID, d, 1, it->ids);
            auto next = std::next(it);
            // Mirrors the input order: with depths 0, 1, 2 the painting goes 2, 1, windows, 0.
            // When no entry is 1 or deeper, the windows follow the rearmost one.
            if (!windowsPainted && (next == m_Layout.rend() || next->depth < 1))
            {
                state.clip.Begin(current);
                WindowEndPass(state);
                state.clip.End(current);
                windowsPainted = true;
            }
        }
        // Painted last, to lie over everything, as it also comes first for input.
        if (modalOpen)
        {
            state.clip.Begin(current);
            PaintModalWindow(state);
            state.clip.End(current);
        }
    }

    // Tab moves the focus only when no OnGUI used the key. The lists hold the neighbours that
    // FindOrAddControlID noted during this KeyDown.
    if (tabDirection != 0 && current.type != kNativeEventUsed && !m_Layout.empty())
    {
        std::vector<ControlIDSequence*> lists;
        // A focused window keeps Tab among its own controls; otherwise the behaviours' lists are
        // searched front to back.
        if (WindowRecord* window = GetFocusedWindow(state))
            lists.push_back(&window->ids);
        else
        {
            for (const LayoutEntry& entry : m_Layout)
            {
                if (entry.ids != nullptr && m_Calls.IsAlive(entry.instanceID))
                    lists.push_back(entry.ids);
            }
        }
        MoveKeyboardControl(state, lists, tabDirection > 0);
    }

    StoreFocusState(state, focus);
    m_MouseUsed = state.mouseUsed != 0;
    if (m_MouseUsed && m_Services.setMouseMoved != nullptr)
        m_Services.setMouseMoved();
    // Only the type goes back to the caller; other changes to the current event stay in the
    // display state.
    event.type = current.type;
    PopGUIDisplay();
}

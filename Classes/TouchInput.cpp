/*
 * Gathers touch events into a fixed table of fingers and hands the engine one record per finger
 * each frame. Events arriving between two frames are merged into their finger's slot by
 * ProcessTouches; PublishTouches then copies the slots out, frees the ended ones and advances the
 * frame stamp. Comparing a slot's stamp with the table's tells whether the finger was already
 * heard from in this frame. Mouse and key input takes a separate path at the end and goes straight
 * to the input and GUI event managers. The table has no lock, so events and publication must not
 * overlap.
 */
#include "Classes/TouchInput.h"

#include <algorithm>
#include <set>

#include "Classes/OSVersion.h"
#include "Classes/Sensors.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "platform/appkit/Backend.h"

namespace
{
// One finger. A null touch means the slot is free, and stamp is the frame of its last update.
// pendingPhase holds an end that came in the same frame as the beginning, 0 meaning none.
struct TouchSlot
{
    TouchRecord record;
    std::shared_ptr<ak::Touch> touch;
    uint32_t stamp = 0;
    double lastTimestamp = 0;
    int32_t pendingPhase = 0;
};

// activeCount is one past the highest slot in use, so free slots may lie below it. The view sets
// compare addresses only, and an entry stays until the view's mode is changed or cleared.
struct TouchTable
{
    TouchSlot slots[kTouchSlotCount];
    int32_t activeCount = 0;
    uint32_t frameStamp = 1;
    std::set<ak::View*> ignoredViews;
    std::set<ak::View*> mainViewViews;
    // Held weakly: the view may go before the table, and touches then measure in their own view.
    std::weak_ptr<ak::View> mainGameView;
};

TouchTable& Table()
{
    static TouchTable table;
    return table;
}

void (*g_AfterPublication)() = nullptr;

bool IsEnd(int32_t phase)
{
    // 3 is ended and 4 is cancelled; both release the slot at the next publication.
    return phase == 3 || phase == 4;
}

// Starts a new frame's accumulation. Finger id, position and lastTimestamp are kept, the last so
// that deltaTime counts from the previous event. Pressure 1 of 1 stands for touches that report no
// force.
void ResetSlot(TouchSlot& s, int32_t phase)
{
    s.record.deltaPosition[0] = s.record.deltaPosition[1] = 0;
    s.record.deltaTime = 0;
    s.record.tapCount = 0;
    s.record.phase = phase;
    s.pendingPhase = 0;
    s.record.pressure = 1;
    s.record.maximumPossiblePressure = 1;
    s.record.altitudeAngle = 0;
    s.record.azimuthAngle = 0;
}

void ToScreen(ak::Point p, const ak::View* view, float out[2])
{
    const float in[2] = {(float)p.x, (float)p.y};
    ViewPointToScreen(in, view, out);
}
} // namespace

void ViewPointToScreen(const float point[2], const ak::View* view, float out[2])
{
    // Scales view points to screen pixels and flips y to count from the bottom. In a 320 by 480
    // view on a 640 by 960 screen, (80, 120) becomes (160, 720). Without a screen manager the
    // view's own size is used; the bounds are divisors and must not be zero.
    const ak::Size b = view != nullptr ? view->Bounds().size : ak::Size{1, 1};
    const float w = (float)b.width, h = (float)b.height;
    ScreenManager* screen = GetScreenManagerPtr();
    const float W = screen != nullptr ? (float)screen->GetWidth() : w;
    const float H = screen != nullptr ? (float)screen->GetHeight() : h;
    out[0] = W * (point[0] / w);
    out[1] = H * (1.0f - point[1] / h);
}

void TouchEntryBegan(const ak::TouchSet& touches, const ak::Event& event)
{
    // The four entries share one path, since the phase is read from each touch and not from the
    // entry called.
    ProcessTouches(touches, event.allTouches);
}
void TouchEntryMoved(const ak::TouchSet& touches, const ak::Event& event)
{
    ProcessTouches(touches, event.allTouches);
}
void TouchEntryEnded(const ak::TouchSet& touches, const ak::Event& event)
{
    ProcessTouches(touches, event.allTouches);
}
void TouchEntryCancelled(const ak::TouchSet& touches, const ak::Event& event)
{
    ProcessTouches(touches, event.allTouches);
}

void ProcessTouches(const ak::TouchSet& touches, const ak::TouchSet& allTouches)
{
    TouchTable& t = Table();
    const uint32_t current = t.frameStamp;
    const OSVersionFlags& os = GetOSVersionFlags();
    const bool forceTouch = ak::Device::Current().Profile().forceTouchAvailable;
    const std::shared_ptr<ak::View> mainGameView = t.mainGameView.lock();
    for (const std::shared_ptr<ak::Touch>& touch : touches)
    {
        if (touch == nullptr || t.ignoredViews.count(touch->view) != 0)
            continue;
        TouchSlot* slot = nullptr;
        for (int32_t i = 0; i < t.activeCount; ++i)
        {
            TouchSlot& s = t.slots[i];
            // A slot whose finger ended in this frame no longer matches. If the same touch object
            // begins again before publication, it takes another slot and the end is not
            // overwritten.
            if (s.touch == touch && !IsEnd(s.pendingPhase) && (s.stamp < current || !IsEnd(s.record.phase)))
            {
                slot = &s;
                break;
            }
        }
        if (slot == nullptr)
        {
            // Takes the lowest free slot; its index is the finger id. When all are taken, the
            // touch is reported and dropped.
            for (int32_t i = 0; i < kTouchSlotCount; ++i)
                if (t.slots[i].touch == nullptr)
                {
                    slot = &t.slots[i];
                    slot->touch = touch;
                    t.activeCount = std::max(t.activeCount, i + 1);
                    break;
                }
            if (slot == nullptr)
            {
                TORVO_ERROR("Out of free touches!");
                continue;
            }
        }
        // Folds several events of one frame into one phase. The first event of a frame sets it, a
        // move overrides stationary, and a move after a beginning leaves it at 0.
        const int32_t p = static_cast<int32_t>(touch->phase);
        if (p == 0)
        {
            slot->lastTimestamp = touch->timestamp;
            ResetSlot(*slot, p);
        }
        else if (slot->stamp < current)
            ResetSlot(*slot, p);
        else if (p == 1 && slot->record.phase == 2)
            slot->record.phase = 1;
        else if (IsEnd(p))
        {
            // A quick tap would otherwise lose its beginning. If it begins and ends in frame 7,
            // phase 0 is published then and the held end in frame 8.
            if (slot->record.phase == 0)
                slot->pendingPhase = p;
            else
                slot->record.phase = p;
        }
        // Touches on views tied to the main view are measured there while it is alive, otherwise
        // in their own view.
        const ak::View* measuring =
            t.mainViewViews.count(touch->view) != 0 && mainGameView != nullptr ? mainGameView.get() : touch->view;
        if (os.atLeast9_0)
            slot->record.type = touch->type;
        const ak::Point location = touch->LocationInView(measuring);
        const ak::Point previous = touch->PreviousLocationInView(measuring);
        float position[2], previousPosition[2];
        ToScreen(location, measuring, position);
        ToScreen(previous, measuring, previousPosition);
        slot->record.position[0] = position[0];
        slot->record.position[1] = position[1];
        slot->record.rawPosition[0] = (float)location.x;
        slot->record.rawPosition[1] = (float)location.y;
        // Position is overwritten but movement adds up: steps of 3 and 5 pixels in one frame give
        // 8.
        slot->record.deltaPosition[0] += position[0] - previousPosition[0];
        slot->record.deltaPosition[1] += position[1] - previousPosition[1];
        if (os.atLeast8_0)
        {
            slot->record.radius = (float)touch->majorRadius;
            slot->record.radiusTolerance = (float)touch->majorRadiusTolerance;
        }
        slot->record.tapCount = touch->tapCount;
        // Adds the time since the last event; a timestamp running backwards adds nothing.
        slot->record.deltaTime += std::max(0.0f, (float)(touch->timestamp - slot->lastTimestamp));
        slot->lastTimestamp = touch->timestamp;
        slot->stamp = current;
        if (touch->type == 2 || forceTouch)
        {
            slot->record.pressure = (float)touch->force;
            slot->record.maximumPossiblePressure = (float)touch->maximumPossibleForce;
        }
        if (slot->record.deltaTime < 0)
            slot->record.deltaTime = 0;
        if (slot->lastTimestamp < 0)
            slot->lastTimestamp = 0;
    }
    // A finger missing from the event's full set is cancelled. Without this, a lost end would
    // leave it in the table, published as stationary each frame.
    for (int32_t i = 0; i < t.activeCount; ++i)
    {
        TouchSlot& s = t.slots[i];
        if (s.touch == nullptr || IsEnd(s.record.phase) || IsEnd(s.pendingPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), s.touch) == allTouches.end())
        {
            s.record.phase = 4;
            TORVO_ERROR("Stale touch detected!");
        }
    }
}

void SetViewTouchMode(ak::View* view, int mode)
{
    TouchTable& t = Table();
    // Leaving both sets first keeps a view in at most one of them. Any mode other than 0 and 1
    // leaves it in neither, so its touches are measured in the view itself.
    t.ignoredViews.erase(view);
    t.mainViewViews.erase(view);
    if (mode == 0)
        t.ignoredViews.insert(view);
    else if (mode == 1)
        t.mainViewViews.insert(view);
}

void ClearViewTouchMode(ak::View* view)
{
    SetViewTouchMode(view, -1);
}

void SetMainGameViewForTouches(ak::View* view)
{
    Table().mainGameView = view != nullptr ? view->weak_from_this() : std::weak_ptr<ak::View>();
}

void InitTouchInput()
{
    Table().frameStamp = 1;
    ResetTouchTable();
    // A desktop's mouse and keys arrive through the same start-up.
    InstallHardwareInput();
}

// The only place that assigns finger ids, so it must run before the first touch. View modes and
// the main view are kept.
void ResetTouchTable()
{
    TouchTable& t = Table();
    t.activeCount = 0;
    for (int32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& s = t.slots[i];
        s.record = TouchRecord();
        s.record.fingerId = i;
        s.touch.reset();
        s.stamp = 0;
        s.record.phase = 4;
        s.pendingPhase = 0;
    }
    ClearPublishedTouches();
}

void PublishTouches()
{
    TouchTable& t = Table();
    const uint32_t c = t.frameStamp;
    for (int32_t i = 0; i < t.activeCount; ++i)
    {
        TouchSlot& s = t.slots[i];
        // The stamp is older than this frame, so the beginning has already been published and the
        // held end can follow.
        if (s.touch != nullptr && s.stamp < c && !IsEnd(s.record.phase) && IsEnd(s.pendingPhase))
        {
            s.record.phase = s.pendingPhase;
            s.pendingPhase = 0;
            s.record.deltaPosition[0] = s.record.deltaPosition[1] = 0;
            s.stamp = c;
        }
        // A finger without events this frame is reported as stationary with no movement.
        if (s.touch != nullptr && s.stamp < c && !IsEnd(s.record.phase))
        {
            s.record.phase = 2;
            s.record.deltaPosition[0] = s.record.deltaPosition[1] = 0;
            s.stamp = c;
        }
    }
    // Packs the used slots together, so an index is not a finger id: slots 0 and 2 are published
    // at 0 and 1 but keep ids 0 and 2.
    TouchRecord published[kTouchSlotCount];
    int32_t count = 0;
    for (int32_t i = 0; i < t.activeCount; ++i)
        if (t.slots[i].touch != nullptr)
            published[count++] = t.slots[i].record;
    // From here on every slot counts as old, and its next event starts a fresh accumulation.
    t.frameStamp = c + 1;
    // Ended slots are freed only after the copy, so their end is seen for one frame. Free slots at
    // the top are then trimmed, while gaps below stay.
    for (int32_t i = 0; i < t.activeCount; ++i)
    {
        TouchSlot& s = t.slots[i];
        if (s.touch == nullptr || IsEnd(s.record.phase))
            s.touch.reset();
    }
    while (t.activeCount > 0 && t.slots[t.activeCount - 1].touch == nullptr)
        --t.activeCount;
    PublishTouchFrame(published, count);
    if (g_AfterPublication != nullptr)
        g_AfterPublication();
}

void ShutdownTouchInput()
{
    ResetTouchTable();
    ak::SetHardwareInput(ak::HardwareInput{});
    ak::Device& device = ak::Device::Current();
    // Checked first so that no end call is made without a matching begin.
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

void SetAfterTouchPublicationHook(void (*hook)())
{
    // There is one hook: a new one replaces the old, and null removes it.
    g_AfterPublication = hook;
}

// ---- The desktop's mouse and keys

namespace
{
// The modifier keys the shell holds down, one bit each from key 303 on: right and left shift, control, alt
// and command in pairs.
constexpr int32_t kFirstModifierKey = 303;
constexpr int32_t kLastModifierKey = 310;
uint32_t g_HeldModifierKeys = 0;

// The GUI events' modifier bits of the held keys (shift 1, control 2, alt 4, command 8): a bit is on while
// either key of its pair is held.
uint32_t HeldModifiers()
{
    uint32_t modifiers = 0;
    // Key 305 sets bit 2, which belongs to pair 1, so the result is 2 (control).
    for (uint32_t pair = 0; pair < 4; ++pair)
        if (((g_HeldModifierKeys >> (2 * pair)) & 3u) != 0)
            modifiers |= 1u << pair;
    return modifiers;
}

// A point of the key window in the engine's screen pixels.
void KeyWindowToScreen(ak::Point p, float out[2])
{
    ToScreen(p, ak::Application::Shared().KeyWindow(), out);
}

void CompositionFromShell(const std::string& text)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionString(text);
}
} // namespace

void MouseButtonFromShell(int32_t button, bool down, ak::Point p)
{
    float screen[2];
    // The same conversion as for touches, so mouse positions also count from the bottom in screen
    // pixels.
    KeyWindowToScreen(p, screen);
    MouseButtonFromDevice(button, down, screen[0], screen[1]);
}

void MouseMovedFromShell(ak::Point p)
{
    float screen[2];
    KeyWindowToScreen(p, screen);
    MouseMovedFromDevice(screen[0], screen[1]);
}

void MouseWheelFromShell(double dy)
{
    MouseWheelFromDevice(dy);
}

void KeyFromShell(int32_t key, bool down)
{
    // The key state is set for any code, but a GUI event is queued only for codes that fit its
    // 16-bit field.
    SetKeyStateFromShell(key, down);
    if (key <= 0 || key > 0xffff)
        return;
    if (key >= kFirstModifierKey && key <= kLastModifierKey)
    {
        const uint32_t bit = 1u << (key - kFirstModifierKey);
        // Updated before the event reads the modifiers: pressing shift already carries the shift
        // bit, and releasing it does not unless the other shift is held.
        g_HeldModifierKeys = down ? (g_HeldModifierKeys | bit) : (g_HeldModifierKeys & ~bit);
    }
    NativeEvent e(0);
    e.type = down ? kNativeEventKeyDown : kNativeEventKeyUp;
    e.keyCode = static_cast<uint16_t>(key);
    e.modifiers = HeldModifiers();
    // A key pressed with control, alt or command held is a shortcut, not a typed character.
    if (down && key >= 32 && key < 127 && (e.modifiers & 0xEu) == 0)
        e.character = static_cast<uint16_t>(key);
    GetGUIEventManager().QueueEvent(e);
}


void InstallHardwareInput()
{
    ak::HardwareInput input;
    input.mouseButton = &MouseButtonFromShell;
    input.mouseMoved = &MouseMovedFromShell;
    input.wheel = &MouseWheelFromShell;
    input.key = &KeyFromShell;
    input.keyCodeOfName = &StringToKey;
    input.composition = &CompositionFromShell;
    ak::SetHardwareInput(std::move(input));
}


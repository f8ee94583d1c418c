/*
 * Keeps one frame's touches in a fixed store and turns them, or a desktop mouse, into input
 * manager state and queued GUI events. A published frame is stored first and then emulated as a
 * mouse on display 0, since the emulation reads the touches back through the same getters that
 * scripts use. Button, move and wheel calls from a device skip the touch store and share only the
 * event building and the input manager. Both paths remember held buttons between calls, each in
 * its own global, and both do nothing while there is no input manager.
 */
#include "engine/player/bindings/TouchInput.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"

namespace
{
// Only the first count records belong to the current frame. Those past it may be left from earlier
// frames, so readers check count first.
struct PublishedTouches
{
    TouchRecord records[kTouchSlotCount];
    int32_t count = 0;
};

PublishedTouches& Published()
{
    // A function-local static is built on first use, so a caller never meets an unconstructed
    // store.
    static PublishedTouches published;
    return published;
}

// Phases 3 and 4 both mean the finger is no longer down. A default TouchRecord has phase 4, so an
// unfilled slot does not count as active.
bool IsEndedOrCancelled(int32_t phase)
{
    return phase == 3 || phase == 4;
}

// The mouse emulation's state across frames.
struct MouseEmulation
{
    // The touch count of the last emulated frame; it lets a lifted finger's button be released
    // once.
    uint32_t previousActive = 0;
    float lastPosition[2] = {0, 0};
    bool previousButtons[2] = {false, false};
};
MouseEmulation g_MouseEmulation;

// The mouse buttons held by the desktop's mouse (bits 0 to 2).
uint32_t g_DeviceButtons = 0;

// Builds the fields that the mouse events share; callers then set type and button. The touch loop
// can only raise clickCount, so the device paths, which pass active as 0, get 1.
NativeEvent FillMouseEvent(int32_t displayIndex, const InputManager& input, int32_t active)
{
    NativeEvent e(displayIndex);
    ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
    e.mousePosition[0] = input.m_MousePositionX;
    // Input positions grow upward and event positions downward: with a height of 1080, y = 80
    // becomes 1000. The delta below is copied without this flip.
    e.mousePosition[1] = height - input.m_MousePositionY;
    e.mouseDelta[0] = input.m_MouseDeltaX;
    e.mouseDelta[1] = input.m_MouseDeltaY;
    e.pressure = 1.0f;
    e.clickCount = 1;
    for (int32_t i = 0; i < active; ++i)
    {
        TouchRecord r;
        if (GetTouch(i, &r))
            e.clickCount = std::max(e.clickCount, r.tapCount);
    }
    return e;
}

void SendButtonEvent(int32_t displayIndex, const InputManager& input, int32_t active, int32_t button,
                     bool pressed)
{
    NativeEvent e = FillMouseEvent(displayIndex, input, active);
    e.button = button;
    e.type = pressed ? 0 : 1;
    GetGUIEventManager().QueueEvent(e);
    if (!pressed)
    {
        // A release is followed by a second button 0 release at FLT_MAX, a point beyond any
        // screen, so the last queued position is no longer over the GUI.
        NativeEvent away(displayIndex);
        away.type = 1;
        away.button = 0;
        away.mousePosition[0] = away.mousePosition[1] = FLT_MAX;
        GetGUIEventManager().QueueEvent(away);
    }
}

// Moves the engine's mouse to the point (screen pixels) and answers the input manager.
InputManager* PlaceMouse(float x, float y)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return nullptr;
    // The deltas need the old position, so they are taken before it is overwritten. A move from x
    // = 100 to x = 130 gives 30.
    input->m_MouseDeltaX = x - input->m_MousePositionX;
    input->m_MouseDeltaY = y - input->m_MousePositionY;
    input->m_MousePositionX = x;
    input->m_MousePositionY = y;
    return input;
}

int32_t ScriptTouchCount()
{
    return GetTouchCount();
}

// The record goes through a zero-filled local, so a failed copy leaves nothing half-written in the
// script's touch.
void CopyScriptTouch(int32_t index, TorvoEngine::Touch* out)
{
    if (index < 0 || index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    TouchRecord record{};
    if (!GetTouch(index, &record))
        Scripting::RaiseTorvoException("Internal error.");
    std::memcpy(out, &record, sizeof(record));
}

// The memcpy above depends on this. Only the size is checked, so the order of the fields has to be
// kept equal by hand.
static_assert(sizeof(TorvoEngine::Touch) == sizeof(TouchRecord), "the script touch is the published record");
} // namespace

void PublishTouchFrame(const TouchRecord* touches, int32_t count)
{
    PublishedTouches& p = Published();
    // A null pointer or a negative count publishes no touches, and 200 touches are cut to 128.
    p.count = touches != nullptr ? std::clamp(count, 0, (int32_t)kTouchSlotCount) : 0;
    std::copy(touches, touches + p.count, p.records);
    EmulateMouseFromTouches(0);
}

void ClearPublishedTouches()
{
    // The records stay in place but can't be reached, because GetTouch refuses any index at or
    // above count.
    Published().count = 0;
}

int32_t GetTouchCount()
{
    return Published().count;
}

bool GetTouch(int32_t index, TouchRecord* destination)
{
    const PublishedTouches& p = Published();
    if (index < 0 || index >= p.count || destination == nullptr)
        return false;
    *destination = p.records[index];
    return true;
}

int32_t GetActiveTouchCount()
{
    const PublishedTouches& p = Published();
    int32_t n = 0;
    for (int32_t i = 0; i < p.count; ++i)
        if (!IsEndedOrCancelled(p.records[i].phase) && p.records[i].type != 1)
            ++n;
    return n;
}

void EmulateMouseFromTouches(int32_t displayIndex)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    MouseEmulation& mouse = g_MouseEmulation;
    const int32_t n = GetActiveTouchCount();
    bool pressed[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        pressed[i] = i < n;
        // Covers this frame's touches and the last one's. Going from two touches to one sets
        // button 0, clears button 1 and leaves button 2 alone. Frames without touches therefore
        // don't clear buttons held by a device.
        if (input->GetSimulateMouseWithTouches() && (i < n || i < (int32_t)mouse.previousActive))
            input->SetMouseButton(i, pressed[i]);
    }
    mouse.previousActive = (uint32_t)n;
    const int32_t m = GetTouchCount();
    float sum[2] = {0, 0};
    for (int32_t i = 0; i < m; ++i)
    {
        TouchRecord r;
        if (GetTouch(i, &r) && r.type != 1)
        {
            sum[0] += r.position[0];
            sum[1] += r.position[1];
        }
    }
    if (m > 0)
    {
        const float x = sum[0] / (float)m, y = sum[1] / (float)m;
        input->m_MousePositionX = x;
        input->m_MousePositionY = y;
        input->m_MouseDeltaX = x - mouse.lastPosition[0];
        input->m_MouseDeltaY = y - mouse.lastPosition[1];
        input->m_MouseScrollDeltaX = 0;
        input->m_MouseScrollDeltaY = 0;
        // Kept apart from the input manager's position, which the device calls also move, so a
        // touch delta is measured from the last touch position.
        mouse.lastPosition[0] = x;
        mouse.lastPosition[1] = y;
    }
    const float dx = input->m_MouseDeltaX, dy = input->m_MouseDeltaY, dz = input->m_MouseScrollDeltaX,
                dw = input->m_MouseScrollDeltaY;
    // The squared length is compared, so movement and scroll together must exceed 0.001 to queue
    // an event.
    if (dx * dx + dy * dy + dz * dz + dw * dw > 1e-6f)
    {
        NativeEvent e = FillMouseEvent(displayIndex, *input, n);
        e.type = 2;
        e.button = 0;
        // A drag needs the button down in the last frame too. previousButtons still holds that
        // state because the loop below updates it later; the frame of a press thus sends a move
        // and then the press.
        if (pressed[0] && mouse.previousButtons[0])
            e.type = 3;
        if (pressed[1] && mouse.previousButtons[1])
        {
            e.type = 3;
            e.button = 1;
        }
        GetGUIEventManager().QueueEvent(e);
    }
    // Only buttons 0 and 1 send GUI events here; the third touch reaches the input manager alone.
    for (int32_t b = 0; b < 2; ++b)
        if (pressed[b] != mouse.previousButtons[b])
        {
            SendButtonEvent(displayIndex, *input, n, b, pressed[b]);
            mouse.previousButtons[b] = pressed[b];
        }
}

void ResetMouseEmulationForTests()
{
    g_MouseEmulation = MouseEmulation();
    g_DeviceButtons = 0;
}

void MouseButtonFromDevice(int32_t button, bool down, float x, float y)
{
    // Also keeps the shift below within bits 0 to 2.
    if (button < 0 || button > 2)
        return;
    InputManager* input = PlaceMouse(x, y);
    if (input == nullptr)
        return;
    input->SetMouseButton(button, down);
    if (down)
        g_DeviceButtons |= 1u << button;
    else
        g_DeviceButtons &= ~(1u << button);
    SendButtonEvent(0, *input, 0, button, down);
}

void MouseMovedFromDevice(float x, float y)
{
    InputManager* input = PlaceMouse(x, y);
    if (input == nullptr)
        return;
    NativeEvent e = FillMouseEvent(0, *input, 0);
    e.type = g_DeviceButtons != 0 ? kNativeEventMouseDrag : kNativeEventMouseMove;
    // Button 1 is reported whenever bit 1 is set, even with the left button held as well.
    e.button = (g_DeviceButtons & 2u) != 0 ? 1 : 0;
    GetGUIEventManager().QueueEvent(e);
}

void MouseWheelFromDevice(double dy)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Turns add up in the input manager, while the event carries this turn alone: two turns of 1
    // leave 2 there and queue two events of -1.
    input->m_MouseScrollDeltaY += static_cast<float>(dy);
    NativeEvent e = FillMouseEvent(0, *input, 0);
    e.type = kNativeEventScrollWheel;
    e.mouseDelta[0] = 0.0f;
    e.mouseDelta[1] = -static_cast<float>(dy); // the GUI's wheel delta grows downward
    GetGUIEventManager().QueueEvent(e);
}

void RegisterTouchBindings()
{
    namespace icall = TorvoEngine::icall;
    icall::Register<icall::Id::Input_get_touchCount>(&ScriptTouchCount);
    icall::Register<icall::Id::Input_INTERNAL_CALL_GetTouch>(&CopyScriptTouch);
}

#pragma once
// The touch interface between the shell and the engine. The shell keeps the device's touch slots and
// publishes each frame's touches here once (PublishTouchFrame); the engine serves them to scripts
// (Input.touchCount and Input.GetTouch, registered with the other input bodies) and turns them into the
// mouse: buttons 0 to 2, position, delta and the GUI events of each. A desktop's mouse comes in beside
// them (MouseButtonFromDevice, MouseMovedFromDevice, MouseWheelFromDevice), in screen pixels.
#include <cstdint>

// The 68-byte touch record scripts read (TorvoEngine.Touch's layout).
struct TouchRecord
{
    int32_t fingerId = 0;
    float position[2] = {0, 0};
    float rawPosition[2] = {0, 0};
    float deltaPosition[2] = {0, 0};
    float deltaTime = 0;
    int32_t tapCount = 0;
    int32_t phase = 4;
    int32_t type = 0;
    float pressure = 1;
    float maximumPossiblePressure = 1;
    float radius = 0;
    float radiusTolerance = 0;
    float altitudeAngle = 0;
    float azimuthAngle = 0;
};
static_assert(sizeof(TouchRecord) == 68, "the touch record is 68 bytes");

constexpr int kTouchSlotCount = 128;

// This frame's touches (at most kTouchSlotCount; the rest are dropped), then the mouse emulation of
// display 0 over them. Positions are screen pixels, origin at the bottom left.
void PublishTouchFrame(const TouchRecord* touches, int32_t count);
// Forgets the published touches (nothing is emulated).
void ClearPublishedTouches();
int32_t GetTouchCount();
bool GetTouch(int32_t index, TouchRecord* destination);
// The published touches still down (not ended or cancelled) that are not indirect (type 1).
int32_t GetActiveTouchCount();

// The per-frame mouse emulation for a display: the first three active touches hold mouse buttons 0 to 2
// (while the input manager simulates the mouse with touches), the touches' mean is the mouse position.
void EmulateMouseFromTouches(int32_t displayIndex);
// Forgets the mouse emulation's previous counts and states and the device's held buttons (tests).
void ResetMouseEmulationForTests();

// A desktop's mouse: a button (0 left, 1 right, 2 middle) pressed or released at a point, a move to a
// point (screen pixels, origin at the bottom left) and a wheel turn; each moves the engine's mouse and
// queues its GUI event.
void MouseButtonFromDevice(int32_t button, bool down, float x, float y);
void MouseMovedFromDevice(float x, float y);
void MouseWheelFromDevice(double dy);

// The script bodies of Input.touchCount and Input.GetTouch over the published touches.
void RegisterTouchBindings();

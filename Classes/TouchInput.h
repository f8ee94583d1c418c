#pragma once
// Touch input: the 128-slot touch table the game view's touch callbacks fill, published once per frame
// (stationary touches, ended and cancelled touches reported exactly once), and the mouse emulation that
// turns the published touches into mouse buttons, position and GUI events.
#include <cstdint>
#include <memory>

#include "platform/appkit/UIKit.h"

// The 68-byte touch record scripts read.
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

void TouchEntryBegan(const ak::TouchSet& touches, const ak::Event& event);
void TouchEntryMoved(const ak::TouchSet& touches, const ak::Event& event);
void TouchEntryEnded(const ak::TouchSet& touches, const ak::Event& event);
void TouchEntryCancelled(const ak::TouchSet& touches, const ak::Event& event);
void ProcessTouches(const ak::TouchSet& touches, const ak::TouchSet& allTouches);
// Mode 0: the view's touches are ignored; mode 1: measured in the main game view; else neither.
void SetViewTouchMode(ak::View* view, int mode);
void ClearViewTouchMode(ak::View* view);
// The main game view that mode-1 views measure in.
void SetMainGameViewForTouches(ak::View* view);
void InitTouchInput();
void ResetTouchTable();
// The once-per-frame publication; then the mouse emulation and the game-controller update.
void PublishTouches();
void ShutdownTouchInput();
int32_t GetTouchCount();
bool GetTouch(int32_t index, TouchRecord* destination);
int32_t GetActiveTouchCount();
// A view point in engine screen pixels, origin at the bottom left (32-bit floats).
void ViewPointToScreen(const float point[2], const ak::View* view, float out[2]);

// The per-frame mouse emulation for a display.
void EmulateMouseFromTouches(int32_t displayIndex);
// Forgets the mouse emulation's previous counts and states (tests).
void ResetMouseEmulationForTests();
// A desktop's mouse and keys (the window's other buttons, moves and wheel, or the headless script's
// hardware input): the engine's mouse buttons (key codes 323 on), position (pixels, origin at the bottom
// left), movement and wheel, and the GUI event of each. Buttons 0 left, 1 right, 2 middle; points in the
// key window's points.
void MouseButtonFromShell(int32_t button, bool down, ak::Point p);
void MouseMovedFromShell(ak::Point p);
void MouseWheelFromShell(double dy);
void KeyFromShell(int32_t key, bool down);
// Installs the four as the platform's hardware input handlers.
void InstallHardwareInput();

// The update run after the touch publication each frame (the game controllers'); null: none.
void SetAfterTouchPublicationHook(void (*hook)());

#pragma once
// Touch input: the 128-slot touch table the game view's touch callbacks fill, published to the engine once
// per frame through its touch interface (stationary touches, ended and cancelled touches reported exactly
// once; engine/player/bindings/TouchInput.h, which also emulates the mouse from them), and the desktop's
// mouse and keys passed on to the engine.
#include <cstdint>
#include <memory>

#include "engine/player/bindings/TouchInput.h"
#include "platform/appkit/UIKit.h"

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
// The once-per-frame publication to the engine (which emulates the mouse); then the game-controller update.
void PublishTouches();
void ShutdownTouchInput();
// A view point in engine screen pixels, origin at the bottom left (32-bit floats).
void ViewPointToScreen(const float point[2], const ak::View* view, float out[2]);

// A desktop's mouse and keys (the window's other buttons, moves and wheel, or the headless script's
// hardware input): the key window's points turned into the engine's screen pixels for its device mouse
// (engine/player/bindings/TouchInput.h), and the keys with their GUI events. Buttons 0 left, 1 right,
// 2 middle.
void MouseButtonFromShell(int32_t button, bool down, ak::Point p);
void MouseMovedFromShell(ak::Point p);
void MouseWheelFromShell(double dy);
void KeyFromShell(int32_t key, bool down);
// Installs the four as the platform's hardware input handlers.
void InstallHardwareInput();

// The update run after the touch publication each frame (the game controllers'); null: none.
void SetAfterTouchPublicationHook(void (*hook)());

// The game's input manager: each frame it reads up to four pointers (touches on a device, the mouse
// elsewhere), casts each one's ray through the GUI camera, fills one pointer record per slot, sends
// press, click, enter, exit, re-enter and held events to the widgets (UIElement) hit, and detects the
// primary pointer's double tap. It also keeps the input locks: while any live holder holds a lock,
// target queries hand out a fresh empty record, so the level below a dialog never reacts to the
// pointer (the widgets still receive their events).
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Camera;
struct GameObject;
} // namespace TorvoEngine
struct UIElement;

// One pointer slot's result of the last frame, read by game code.
struct PointerRecord : rt::Object
{
    int32_t phase; // the touch phase, -1 when nothing is pressed
    bool wentDown;
    bool released;
    bool held;
    bool rightDown;
    bool rightReleased;
    bool rightHeld;
    bool doubleTap;            // this release came within 0.4 s and 100 pixels of the previous one
    bool overObject;           // a widget is under the pointer
    bool pressStartedOnObject; // the running press started on a widget
    int32_t fingerId;
    TorvoEngine::GameObject* hitObject; // the widget's object under the pointer
    TorvoEngine::Vector2 position;      // screen pixels
    bool valid;                         // the pointer exists this frame

    void Ctor()
    {
        phase = -1;
        fingerId = -1;
    }
    // Back to the fresh record's values.
    void Clear();
};

// The event a widget receives: its kind (the input manager's event kinds) and the pointer's screen
// position (x, y, 0).
struct WidgetInputEvent : rt::Object
{
    int32_t kind;
    TorvoEngine::Vector3 position;
};

// The press tracking of one finger: the widget the running press started on and the widget under the
// pointer.
struct TouchState : rt::Object
{
    int32_t fingerId;
    bool primary;
    UIElement* pressedWidget;
    UIElement* currentWidget;

    void Ctor() { fingerId = -1; }
    void Reset();
};

struct InputLockRegistry : Singleton<InputLockRegistry>
{
    static constexpr int32_t kSlotCount = 4;
    // The GUI camera's ray reaches this far.
    static constexpr float kRayLength = 100.0f;
    // The kinds of widget events.
    static constexpr int32_t kEventPress = 0, kEventClick = 1, kEventEnter = 2, kEventExit = 3,
                             kEventReenter = 4, kEventHeld = 5;

    int32_t m_layerMask; // 1 shifted left by the GUI camera's layer
    int32_t m_inputEnabled;
    rt::List<int32_t>* m_slotFingers; // the finger of each slot, -1 when free
    rt::List<TouchState*>* m_touchStates;
    rt::List<PointerRecord*>* m_targets;
    int32_t m_activeCount;
    rt::List<rt::Object*>* m_lockHolders;
    bool m_tapPending;
    float m_lastTapTime;
    TorvoEngine::Vector3 m_lastTapPosition;
    float m_maxWidgetZ;                       // widgets farther than this world z are ignored
    TorvoEngine::Object* m_defaultClickSound; // an AudioClip: the click of buttons without their own

    static inline int32_t s_lockCount = 0;

    void Ctor();
    void Register(rt::Object* holder);
    void Unregister(rt::Object* holder);
    // The tracked record, or a new empty one while a lock is held (holders no longer alive are dropped
    // first).
    PointerRecord* GetActiveTarget() { return GetActiveTargetAt(0); }
    PointerRecord* GetActiveTargetAt(int32_t index);
    PointerRecord* GetTarget(int32_t slot) { return GetActiveTargetAt(slot); }
    int32_t get_TargetCount() { return kSlotCount; }
    int32_t get_ActiveTouchCount() { return m_activeCount; }
    int32_t get_InputEnabled() { return m_inputEnabled; }
    void set_InputEnabled(int32_t enabled) { m_inputEnabled = enabled; }
    TorvoEngine::Object* get_DefaultClickSound() { return m_defaultClickSound; }
    // The primary pointer is held or was released this frame (false without an input manager).
    static bool IsPointerActive();
    // Every finger's widget under it gets an exit event and every finger's press is forgotten; every
    // record forgets its hit object and resets its over-object flag, phase and right-button flags.
    // Callers use it when a screen changes under the player's finger.
    void CancelPointerTargets();
    // The camera whose rays find the widgets: the game's main camera (the HUD is seen through it).
    static TorvoEngine::Camera* FindGuiCamera();

    // The scene's registry becomes the instance that IsInstantiated reports (a live one stays).
    void Awake();
    void Update();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);

private:
    void DropDeadHolders();
    void ProcessTouches();
    void ProcessMouse();
    void DetectDoubleTap();
    // One slot's pointer of this frame: the record, the press tracking and the widget events.
    void Dispatch(bool valid, bool down, bool up, bool held, int32_t fingerId, TouchState* state,
                  TorvoEngine::Vector3 position, PointerRecord* record);
    // The widget under a screen point (null for none), with its object.
    UIElement* WidgetAt(TorvoEngine::Vector3 position, TorvoEngine::GameObject** hitObject);
    TouchState* StateForFinger(int32_t fingerId);
    static void Send(UIElement* widget, int32_t kind, TorvoEngine::Vector3 position);
    static TorvoEngine::Vector3 MousePosition();
};

// The game's input manager: each frame it reads up to four pointers (touches on a device, the mouse
// elsewhere), casts each one's ray through the GUI camera, fills one pointer record per slot, sends
// press, click, enter, exit, re-enter and held events to the widgets (UIElement) hit, and detects the
// primary pointer's double tap. It also keeps the input locks: while any live holder holds a lock,
// target queries hand out a fresh empty record, so the level below a dialog never reacts to the
// pointer (the widgets still receive their events). Modal layers (dialogs that must be in front) stack up:
// each pushed layer is placed in front of the previous one, the GUI camera moves in front of the top
// layer and widgets behind the top layer get no input. On desktop players the manager keeps the window
// and full-screen sizes and toggles full screen with the F key. GuiTextureAspect keeps a screen-space
// texture undistorted.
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
struct ModalLayer;
struct KeyCodeHandler;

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
    // The F key toggles full screen on desktop players.
    static constexpr int32_t kFullScreenKey = 102;
    // A pushed layer sits this far in front of the previous top layer's nearest child; widgets up to
    // one unit behind the top layer still take input.
    static constexpr float kLayerGap = 2.0f;
    static constexpr float kLayerReach = 1.0f;
    // The platform variants whose display modes the manager looks after.
    static constexpr int32_t kDesktopMac = 1, kDesktopOther = 2;

    int32_t m_layerMask; // the bits of the GUI camera's layer and of the shop screen's layer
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
    rt::List<ModalLayer*>* m_layers;          // the modal layer stack, top last
    int32_t m_windowedWidth;                  // the window size kept on desktop players
    int32_t m_windowedHeight;
    int32_t m_fullScreenWidth; // the full-screen size kept on desktop players
    int32_t m_fullScreenHeight;
    bool m_startedFullScreen;
    // Where the GUI camera stood before the first layer was pushed: it goes back there when the last
    // layer goes (the HUD is seen through the main camera, which must not be left at the layers' depth).
    bool m_cameraMoved;
    float m_cameraRestZ;
    KeyCodeHandler* m_keyHandler;

    static inline int32_t s_lockCount = 0;

    void Ctor();
    void Register(rt::Object* holder);
    // Undoes one registration of the holder; the count never goes below 0.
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
    // Every finger's widget under it gets an exit event (at the mouse position) and every finger's press
    // and binding are forgotten; the records are left as they are.
    void CancelAll();

    // The modal layers: a pushed layer is placed at the top depth (x and y kept), widgets more than one
    // unit behind it stop taking input and the GUI camera moves in front of it; a popped layer leaves
    // the stack and the camera goes in front of the new top layer (back where it stood when none is
    // left). Each push must be matched by a pop.
    void PushLayer(ModalLayer* layer);
    void PopLayer(ModalLayer* layer);
    // 0 without layers, else the top layer's world z minus its thickness minus 2.
    float TopDepth();
    int32_t get_LayerCount() { return m_layers->get_Count(); }

    // The F key (only on a desktop player) toggles full screen: from full screen to the windowed size;
    // otherwise to the windowed size full screen when the game started full screen, else to the
    // display's current resolution full screen.
    void OnKeyPressed(int32_t key);
    // The desktop Mac player that regains focus full screen at a size other than the display's goes
    // back to the display's current resolution.
    void OnApplicationFocus(bool focused);
    void OnEnable();
    void OnDisable();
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
    // On the desktop player (variant 2): the window keeps its windowed size and full screen its
    // full-screen size.
    void KeepDisplayMode();
    void PlaceGuiCamera();
    // One slot's pointer of this frame: the record, the press tracking and the widget events.
    void Dispatch(bool valid, bool down, bool up, bool held, int32_t fingerId, TouchState* state,
                  TorvoEngine::Vector3 position, PointerRecord* record);
    // The widget under a screen point (null for none), with its object.
    UIElement* WidgetAt(TorvoEngine::Vector3 position, TorvoEngine::GameObject** hitObject);
    TouchState* StateForFinger(int32_t fingerId);
    static void Send(UIElement* widget, int32_t kind, TorvoEngine::Vector3 position);
    static TorvoEngine::Vector3 MousePosition();
};

// Keeps a screen-space texture undistorted: its height is scaled by the ratio of the screen's aspect to
// the texture's aspect, from the local scale it had when it started.
struct GuiTextureAspect : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Vector3 m_startScale;

    void Start();
    void Refresh();

    static void RegisterClass(rt::Image* image);
};

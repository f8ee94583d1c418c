// The level camera: where the orthographic side-view camera looks and how much of the level it shows,
// from the level's game state: the preview flight, the build view and its overview, following the
// running vehicle with lead and automatic zoom, and the player's pans, flings and zooms by touch,
// mouse, wheel and keypad. The view always stays inside the level's camera limits.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/level/camera/GoalMarker.h"
#include "platform/runtime/Coroutine.h"

struct Contraption;
struct SnapshotTakenHandler;

// The object the level camera holds for the end of a completed level: closing the hint over a
// completed level runs its completion step. Content derives its own steps; the base one marks it done.
struct LevelCompletionTarget : GameBehaviour
{
    bool m_completed;

    void RunCompletionStep() { rt::Virtual<&LevelCompletionTarget::RunCompletionStepBody>(this); }
    void RunCompletionStepBody() { m_completed = true; }
    bool get_Completed() { return m_completed; }

    static void RegisterClass(rt::Image* image);
};

// One frame's pan movement, for the fling velocity.
struct PanSample : rt::Object
{
    float time;
    TorvoEngine::Vector3 movement;
};

struct TouchCameraInput : GameBehaviour
{
    LevelCameraLimits* m_levelLimits;
    TorvoEngine::Component* m_cameraPath;
    TorvoEngine::Camera* m_camera;
    TorvoEngine::Component* m_snapshotCamera;
    TorvoEngine::Vector3 m_position;
    TorvoEngine::Vector3 m_userOffset;
    bool m_userControl;
    float m_wheelZoom;
    float m_keyZoom;
    float m_pinchAmount;
    bool m_dragging;
    float m_size;
    float m_autoZoomAmount;
    bool m_autoZoom;
    float m_buildViewSize;
    float m_viewWidening; // 0 until the first view: then the factor the camera's size is shown at
    float m_maxSize;
    float m_minSize;
    int32_t m_mode;
    TorvoEngine::Vector3 m_pointerPosition;
    int32_t m_fingerId;
    float m_modeTimer;
    bool m_pointerPressed;
    bool m_overviewZoomRunning;
    float m_idleTime;
    float m_returnSpeed;
    rt::List<PanSample*>* m_panSamples;
    float m_panSpeed;
    TorvoEngine::Vector3 m_panVelocity;
    bool m_returning;
    rt::Array<TorvoEngine::GameObject*>* m_nearbyBirds;
    bool m_hasPath;
    int32_t m_overviewZoomRuns; // counts the overview zooms started and stopped
    // Game seconds the camera has stayed in its build view mode since it last entered it.
    float m_buildViewTime;
    // Runs its completion step when the hint closes over a completed level (may be absent).
    LevelCompletionTarget* m_completionTarget;
    // The level's goal marker (may be absent).
    GoalMarker* m_goalMarker;

    // Camera modes.
    static constexpr int32_t kModeFollow = 0;
    static constexpr int32_t kModeTimed = 3;
    static constexpr int32_t kModeBuildView = 4;
    static constexpr int32_t kModeFreeMove = 5;

    static constexpr float kCameraZ = -15.0f;
    static constexpr float kMinSize = 7.0f;
    static constexpr float kMinSizeNarrow = 8.4f;
    static constexpr float kMinSizeWide = 7.7f;
    static constexpr float kMaxSizeCap = 20.0f;
    static constexpr float kOverviewSize = 9.0f;
    static constexpr float kLeadFactor = 1.5f;
    static constexpr float kLeadMax = 20.0f;
    static constexpr float kFlingDeadSpeed = 10.0f;
    static constexpr float kFlingDecay = 0.925f;
    static constexpr float kZoomToPointer = 0.15f;
    static constexpr float kIdleRecentre = 4.0f;
    // Gestures.
    static constexpr float kDragStartPixels = 30.0f;
    static constexpr float kPanWindow = 0.1f;
    static constexpr float kWheelScale = -16.0f;
    static constexpr float kPinchSwitch = 0.25f;
    static constexpr int32_t kKeypadMinus = 269;
    static constexpr int32_t kKeypadPlus = 270;
    static constexpr const char* kWheelAxis = "Mouse ScrollWheel";
    static constexpr const char* kBirdTag = "Bird";

    void Ctor();
    void Start();
    void Update();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnBirdWakeUp(BirdWakeUpEvent event);

    void UpdateView();
    void UpdateMode(TorvoEngine::Vector3* position, float* size);
    void FitToLevelBounds(TorvoEngine::Vector3* position, float* size);
    void UpdateBuildView(TorvoEngine::Vector3* position, float* size);
    // The levels' preview and build views are sized by their height for a 16:9 screen. A narrower screen
    // (3:2, 4:3) shows them widened to keep that view's width, so the level's start and goal stay in the
    // view; a 16:9 or wider one keeps the size. The factor for a screen:
    static constexpr float kReferenceAspect = 16.0f / 9.0f;
    static float WidthFitSize(float size, float screenWidth, float screenHeight);
    static float WidthFitSize(float size);
    // The widening the camera shows now (1 in the run's views; a HUD riding on the camera keeps its
    // look by growing with it).
    float get_ViewWidening() { return m_viewWidening > 0.0f ? m_viewWidening : 1.0f; }
    bool AdvanceFittedPath(CameraLevelLink& link, TorvoEngine::Vector3* position, float* size);
    void UpdateFollow(TorvoEngine::Vector3* position, float* size);
    void UpdateFreeMove(TorvoEngine::Vector3* position, float* size);
    void AutoZoom(TorvoEngine::Vector3* position, float* size);
    void AddNearbyBirds(TorvoEngine::Rect* rect);
    void ClampRectToLevel(TorvoEngine::Rect* rect);
    rt::Iterator EaseToOverview();
    // Ends the running overview zoom: it stops at its next step.
    void StopOverviewZoom()
    {
        m_overviewZoomRunning = false;
        ++m_overviewZoomRuns;
    }
    bool IsAtBuildView(float tolerance);
    // The camera has come to rest on the build view: it is there within `tolerance` (as
    // IsAtBuildView) and has kept its build view mode for at least `restSeconds` of game time.
    bool IsSettled(float restSeconds, float tolerance);
    int32_t get_Mode() { return m_mode; }
    GoalMarker* get_GoalMarker() { return m_goalMarker; }
    // A picture through this camera: switches the object's snapshot component on and gives it the
    // handler, which it calls once the picture is taken. False (nothing switched on, the handler never
    // called) when the object has no snapshot component.
    bool TakeSnapshot(SnapshotTakenHandler* handler);

    // Gestures.
    void ProcessInput();
    void DetectDrag();
    TorvoEngine::Vector3 GetPanDelta();
    void CalculatePanVelocity(TorvoEngine::Vector3 movement);
    float GetZoomDelta();
    void OnKey(int32_t keyCode);

    static void RegisterClass(rt::Image* image);

private:
    int32_t GameState();
    float Aspect();
    Contraption* RunningContraption();
    bool LastPathPoint(LevelCameraPathPoint* point);
    // A move by d that stays inside the level: the part that fits is added to the position and to the
    // user offset.
    void ClampedMove(TorvoEngine::Vector3* position, float size, TorvoEngine::Vector3 d);
    TorvoEngine::Vector3 FlingStep();
    void ZoomTowardPointer(TorvoEngine::Vector3* position, float size, float oldSize);
    void Recentre(TorvoEngine::Vector3* position, float* size, float zoom);
    // Two-finger pinch: change of the finger distance this frame over the screen height.
    bool PinchChange(float* change);
};

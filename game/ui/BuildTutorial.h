// The building screen's tutorial: while the level is building, a hand pointer shows the player the next
// step (open the parts panel, drag a frame onto the grid, tap play) and loops that demonstration until
// the player does it. It watches the level's state and the vehicle being built every frame and switches
// demonstrations accordingly; the pointer runs on real time, so it also plays while the game is paused
// (time scale 0), and UICommandEvent 19 suspends it until 20.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct ActionSequence;
struct BuildModeController;
struct LevelManager;
struct PartSelectorPanel;
struct ToggleBox;
struct TutorialPointer;

struct BuildTutorial : GameBehaviour
{
    enum Step : int32_t
    {
        kIdle = 0,
        kOpenTray = 1,
        kDragPart = 2,
        kTapStart = 4,
        kTapNamed = 5,
    };
    // The part the drag demonstration takes from the panel (a frame), and the part whose presence on
    // the vehicle being built means the player may start (the driver).
    static constexpr int32_t kDragPartType = 5;
    static constexpr int32_t kStartPartType = 10;
    static constexpr int32_t kSortingOrder = 3002;
    static constexpr const char* kSortingLayer = "Tutorial";
    // The scene object the tap-named demonstration points at when the level opens running, the play
    // button the tap-start demonstration taps, and the open-and-close box whose opening stops the
    // current demonstration (the player is busy with the box).
    static constexpr const char* kNamedTarget = "TutorialTarget";
    static constexpr const char* kStartObjectName = "PlayButton";
    static constexpr const char* kStopSourceName = "TutorialStop";
    static constexpr int32_t kSuspendCommand = 19;
    static constexpr int32_t kResumeCommand = 20;
    static constexpr float kStartDelay = 0.5f;
    static constexpr float kCameraSettleStep = 0.2f;
    static constexpr float kCameraSettleDistance = 0.05f;

    TorvoEngine::GameObject* m_handPrefab;
    TorvoEngine::GameObject* m_pressEffectPrefab;
    int32_t m_cellX;
    int32_t m_cellY;
    bool m_running;
    bool m_noAutoStart;
    bool m_armed;
    PartSelectorPanel* m_partsPanel;
    BuildModeController* m_construction;
    TorvoEngine::GameObject* m_hand;
    TorvoEngine::GameObject* m_pressEffect;
    TutorialPointer* m_pointer;
    ActionSequence* m_openTray;
    ActionSequence* m_dragPart;
    ActionSequence* m_tapStart;
    ActionSequence* m_tapNamed;
    ActionSequence* m_current;
    int32_t m_step;
    bool m_secondRound;
    bool m_dismissed;
    ToggleBox* m_stopSource;
    bool m_suspended;
    bool m_listening;

    void Ctor();
    void Awake();
    rt::Iterator Start();
    void OnDestroy();
    void OnUIEvent(UICommandEvent event);
    void OnGameFlowEvent(GameStateChangedEvent event);
    // Builds the demonstrations from the level's building screen and starts the first one.
    void Build();
    void Update();
    rt::Iterator WaitForCameraSettle();

    static TorvoEngine::Vector3 EvaluateSpline(rt::List<TorvoEngine::Vector3>* path, float t);
    static void SetSortingOrderRecursive(TorvoEngine::GameObject* object, int32_t order);
    static void SetRenderQueueRecursive(TorvoEngine::GameObject* object, int32_t queue);
    // A tap demonstration: wait, move along the path, press, wait 0.5 s, release, wait 0.75 s, hide.
    ActionSequence* MakeTap(rt::List<TorvoEngine::Vector3>* path, float wait, float move);

    static void RegisterClass(rt::Image* image);

private:
    void HidePointer();
    void Stop();
    void Play(ActionSequence* sequence);
};

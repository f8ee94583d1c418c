// The building screen's lesson in turning a part: once the level is building and the camera has come to
// rest, it waits for the vehicle being built to hold a part of a watched type (31, 39 or 41), then shows
// a hand that keeps moving to that part and tapping it, until the part's rotation is the expected one.
// The lesson is then stored as finished under the mode's progress key and never shows again there.
// The hand is the hint pointer (the tap effect as its press mark) played by an action sequence; the
// arm under the hand follows it.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct BasePart;
struct TutorialPointer;
struct ActionSequence;

struct PartRotationHint : GameBehaviour
{
    enum State : int32_t
    {
        kIdle = 0,
        kArmed = 1,
        kShowing = 2,
        kFinished = 3,
    };
    static constexpr int32_t kWatchedTypes[] = {31, 39, 41};
    static constexpr int32_t kRenderQueue = 3002;
    static constexpr float kStartDelay = 1.0f;
    static constexpr float kCameraRestStep = 0.2f;
    static constexpr float kCameraRestDistance = 0.05f;
    static constexpr float kPointBelowPart = 0.3f;
    static constexpr float kMoveSeconds = 0.5f;
    static constexpr float kWaitSeconds = 0.5f;
    static constexpr float kArmBelow = 2.75f;
    static constexpr float kArmRight = 0.25f;
    // The progress key is the mode's text followed by this.
    static constexpr const char* kDoneKeySuffix = "_rotationHintDone";
    static constexpr const char* kNoPartMessage = "No part of a watched type to show the rotation hint on";

    TorvoEngine::GameObject* m_handPrefab;
    TorvoEngine::GameObject* m_tapEffectPrefab;
    TorvoEngine::GameObject* m_armPrefab;
    TorvoEngine::GameObject* m_handObject;
    TorvoEngine::GameObject* m_tapEffectObject;
    TorvoEngine::GameObject* m_armObject;
    TutorialPointer* m_hand;
    int32_t m_state;
    BasePart* m_target;
    int32_t m_targetRotation;
    TorvoEngine::Vector3 m_targetPosition;
    ActionSequence* m_sequence;
    float m_delay;
    rt::List<int32_t>* m_watchedTypes;
    rt::String* m_progressKey;
    bool m_listening;

    void Ctor();
    void Start();
    void OnDestroy();
    void Update();
    void Begin();
    void OnGameStateChanged(GameStateChangedEvent event);
    rt::Iterator WaitForCameraRest();
    static void SetRenderQueueRecursive(TorvoEngine::GameObject* object, int32_t queue);

    static void RegisterClass(rt::Image* image);

private:
    void HideHand();
    // Runs the delay down once per watched type the vehicle being built holds, beginning at 0 or less;
    // false when it holds none.
    bool RunDownDelay();
    void PlaceArm();
};

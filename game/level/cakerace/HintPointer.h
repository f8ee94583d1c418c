// The cake race's hint pointer: an animated hand that teaches three taps of the race screens. It rises
// from below the target, taps it and hides, over and over while the hint shows. Each hint shows until
// the player's progress records it as done: the first and the second (once a race is won) when the scene
// asks for the next hint, the third when a dialog hands it its button.
#pragma once

#include "game/core/GameBehaviour.h"

struct TutorialPointer;
struct ActionSequence;

namespace TorvoEngine
{
struct Transform;
} // namespace TorvoEngine

struct HintPointer : GameBehaviour
{
    static constexpr const char* kFirstDoneKey = "cake_race_hint_1";
    static constexpr const char* kSecondDoneKey = "cake_race_hint_2";
    static constexpr const char* kThirdDoneKey = "cake_race_hint_3";
    static constexpr const char* kSortingLayer = "Hints";
    // The second hint's target, searched by name at any depth under the second hint's root.
    static constexpr const char* kSecondTargetName = "RaceButton";
    static constexpr float kFirstRise = 15.0f;
    static constexpr float kSecondRise = 10.0f;
    static constexpr float kThirdRise = 15.0f;

    TorvoEngine::GameObject* m_pointerPrefab;
    TorvoEngine::GameObject* m_tapEffectPrefab;
    TorvoEngine::Transform* m_firstTarget;
    TorvoEngine::Transform* m_secondHintRoot;
    TutorialPointer* m_actor;
    bool m_showing;
    ActionSequence* m_sequence;

    void Ctor();
    void Start();
    void Update();
    void SetShowing(bool visible);
    void ShowNextHint();
    void ShowFirstHint();
    void ShowSecondHint();
    void ShowThirdHint(TorvoEngine::Transform* target);
    // The tap on the target from `rise` below it, one unit towards the camera: wait, glide, press, wait,
    // release, wait, hide.
    ActionSequence* BuildTapSequence(TorvoEngine::Transform* target, float rise);
    static bool IsDone(const char* key);
    static void SetDone(const char* key);
    static void RegisterClass(rt::Image* image);

private:
    void Show(TorvoEngine::Transform* target, float rise);
};

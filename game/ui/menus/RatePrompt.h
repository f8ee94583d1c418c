// Three small stand-alone components. RatePrompt counts the start-ups and on every 15th, a second after
// the start, asks the player through the native rate alert to rate the game (the rating button opens the
// rating link); after any answer it never asks again. AchievementTrigger completes its achievement when
// the vehicle's core part (part type 10) enters it. ViewportLetterbox fits its camera to a vertically
// centred 4:3 band on screens narrower than 4:3, and to the whole screen otherwise.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Collider;
}

struct RatePrompt : Singleton<RatePrompt>
{
    static constexpr const char* kRatedKey = "rate_prompt_rated";
    static constexpr const char* kCounterKey = "rate_prompt_starts";
    static constexpr int32_t kStartsPerPrompt = 15;
    static constexpr const char* kRatingIndex = "1";
    static constexpr int32_t kRatingLink = 23;

    void Ctor() { Singleton<RatePrompt>::Ctor(); }
    void Awake();
    rt::Iterator ShowPromptRoutine();
    void ShowAlert(rt::String* title, rt::String* message, rt::String* rating, rt::String* cancel);
    void OnButtonPressed(rt::String* index);
    static void RegisterClass(rt::Image* image);
};

struct AchievementTrigger : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kCorePartType = 10;
    rt::String* m_achievementId;

    void Ctor();
    void Awake();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    static void RegisterClass(rt::Image* image);
};

struct ViewportLetterbox : TorvoEngine::MonoBehaviour
{
    static constexpr float kAspect = 4.0f / 3.0f;
    float m_lastAspect;

    void Ctor();
    void Update();
    static void RegisterClass(rt::Image* image);
};

void RegisterRatePromptClasses(rt::Image* image);

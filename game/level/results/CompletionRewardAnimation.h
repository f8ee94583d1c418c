// The collection's reward moment: once the player owns every custom part of the three collectible
// tiers, a skeleton plays its appear animation, shows the reward (skin switch, shown and hidden objects,
// sparkles, the first reward sound), then after that sound's length its open animation with the second
// reward sound. When the open animation completes a stored flag says it never needs offering again.
// It starts on a stored counter change of value 1 (listened to only while the collection is complete
// and the flag unset) and on gameplay event 46.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

struct SkeletonAnimation;
struct GameAction;
namespace TorvoEngine
{
struct ParticleSystem;
struct Renderer;
} // namespace TorvoEngine

struct CompletionRewardAnimation : GameBehaviour
{
    static constexpr const char* kStoredFlagKey = "CollectionRewardShown";
    static constexpr int32_t kStartGameplayId = 46;
    static constexpr int32_t kStartCounterValue = 1;
    static constexpr int32_t kLocal = 1;

    GameAction* m_onStarted;
    GameAction* m_onFinished;
    GameAction* m_onRevealed;
    SkeletonAnimation* m_skeleton;
    rt::String* m_appearAnimation;
    rt::String* m_openAnimation;
    // The skeleton component whose skin is switched (this runtime draws with the animation component,
    // so it is usually the same object as m_skeleton).
    SkeletonAnimation* m_skeletonRenderer;
    rt::String* m_rewardSkin;
    TorvoEngine::GameObject* m_hideOnReveal;
    TorvoEngine::GameObject* m_showOnReveal;
    TorvoEngine::GameObject* m_revealObject;
    rt::Array<TorvoEngine::GameObject*>* m_revealHidden;
    TorvoEngine::ParticleSystem* m_sparkles;
    rt::Array<TorvoEngine::Renderer*>* m_renderers;
    bool m_busy;
    bool m_done;
    bool m_listeningToCounter;

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void OnCounterChanged(StoredCounterChangedEvent event);
    void OnGameplayEvent(GameplayEvent event);
    void Play();
    bool get_IsBusy() { return m_busy; }
    void TryStart();
    static bool IsCollectionComplete();
    static bool GetStoredFlag();
    static void SetStoredFlag(bool value);
    rt::Iterator Sequence();
    void OnAppearComplete(int32_t track, rt::String* animation);
    void OpenStep();
    void OnOpenComplete(int32_t track, rt::String* animation);
    static void RegisterClass(rt::Image* image);

private:
    void StopListeningToCounter();
    // The skeleton's renderers on or off (hidden until the reward appears).
    void SetRenderersVisible(bool visible);
    // The game data's collection reward sound of the index (a sound prefab), null when there is none.
    static TorvoEngine::GameObject* RewardSound(int32_t index);
};

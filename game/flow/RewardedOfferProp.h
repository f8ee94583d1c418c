// A level prop that offers a configured reward whenever an offer is available for its placement: its
// renderers and colliders show while the offer state switch finds an offer, a visual of the reward
// type sits on it, a prompt offers the reward, and after a declined or finished offer it waits ten
// seconds of game time before it looks again.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Renderer;
struct Collider;
} // namespace TorvoEngine
struct OfferPrompt;
struct PropStateSwitch;

struct RewardedOfferProp : TorvoEngine::MonoBehaviour
{
    // The configuration's reward type (an element name), the type without a usable one, the offer
    // placement, the prompt's text and where the prompt opens in front of the main camera.
    static constexpr const char* kConfigSection = "offers";
    static constexpr const char* kRewardTypeKey = "prop_reward";
    static constexpr int32_t kDefaultRewardType = 3;
    static constexpr const char* kPlacement = "level_prop";
    static constexpr const char* kPromptText = "offer_prop_reward";
    static constexpr float kPromptDistance = 3.0f;
    static constexpr float kWaitSeconds = 10.0f;

    TorvoEngine::Object* m_visualSource;
    TorvoEngine::GameObject* m_promptPrefab;
    OfferPrompt* m_prompt;
    PropStateSwitch* m_stateSwitch;
    rt::Array<TorvoEngine::Renderer*>* m_renderers;
    rt::Array<TorvoEngine::Collider*>* m_colliders;
    int32_t m_rewardType;
    TorvoEngine::GameObject* m_rewardVisual;
    GameAction* m_readyHandler; // given to the configuration's ready event

    void Ctor();
    void Awake();
    void OnDestroy();
    void OnConfigurationReady();
    void SetShown(bool on);
    void Show();
    void Hide() { SetShown(false); }
    void HideAndWait();
    void Recheck();
    void GrantReward();
    void ShowPrompt();
    rt::Iterator WaitAndRecheck();

    static void RegisterClass(rt::Image* image);
};

// The reward another app of the maker left for this game: asked of the native plug-in, kept in the
// progress store (type 0 to 4 and amount) until taken, and shown by the reward effect the main menu
// spawns, whose claim adds the amount to the type's item stock (0 D, 1 B, 2 C, 3 E, 4 A) and removes the
// effect.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Renderer;
struct TextMesh;
struct GameObject;
} // namespace TorvoEngine

struct CrossAppReward : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kTypeKey = "cross_app_reward_type";
    static constexpr const char* kAmountKey = "cross_app_reward_amount";
    // The amount shows as the offer text and "x" with the amount. The closing: the effect's panel child
    // plays its closing clip, and its label's text (under the panel) turns from the offer to the thanks
    // before it does.
    static constexpr const char* kPanelChild = "Panel";
    static constexpr const char* kLabelChild = "Label";
    static constexpr const char* kClosingClip = "RewardClose";
    static constexpr const char* kOfferText = "Collect";
    static constexpr const char* kClaimedText = "Collected";

    rt::Array<TorvoEngine::Renderer*>* m_typeRenderers;
    TorvoEngine::TextMesh* m_amountText;
    bool m_claiming;

    void Ctor();
    static void RequestReward(TorvoEngine::GameObject* target, rt::String* methodName);
    static void CheckNativeReward(rt::String* objectName, rt::String* methodName);
    // "type,amount": exactly two non-empty parts, the type an integer 0 to 4, the amount an integer;
    // anything else stores nothing. Answers whether it stored.
    static bool StoreRewardMessage(rt::String* text);
    static void StoreReward(int32_t type, int32_t amount);
    static int32_t GetRewardType();
    static int32_t GetRewardAmount();
    static bool HasPendingReward();

    void Start();
    void Claim();
    void OnDisable();
    void DestroySelf();
    rt::Iterator Close();

    static void RegisterClass(rt::Image* image);
};

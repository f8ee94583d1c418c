// The reward of a hidden custom part, beside its pickup: the moment the pickup is collected (its progress
// flag turns on while the level runs) the reward dialog is made from its prefab in front of the main
// camera. Its title carries the number of this reward (the stored number of the next one, counted from 1),
// its first line the new looks the find brought (1, or 0 when the part was owned already), its second the
// coins paid for the find; the coins are added to the balance as the dialog opens, and fly into the coin
// display once it is closed. A pickup found on an earlier visit is gone at its start, and nothing is paid.
#pragma once

#include "game/core/GameBehaviour.h"

struct HiddenPartPickup;
struct RewardDialog;

struct PartFoundReward : GameBehaviour
{
    TorvoEngine::GameObject* m_dialogPrefab;
    int32_t m_coins;
    // The reward's look on the dialog's figure; -1 shows the dialog's stand-in (the part's own look).
    int32_t m_look;
    HiddenPartPickup* m_pickup; // the pickup rewarded (the one beside it when not set)
    RewardDialog* m_dialog; // the dialog shown, made from the prefab when the reward is due
    bool m_foundAtStart;
    bool m_ownedAtStart; // the pickup's custom part was owned before the find
    bool m_shown;

    // The distance of the dialog in front of the main camera.
    static constexpr float kDialogDepth = 10.0f;

    void Ctor();
    void Start();
    void Update();
    // Pays the coins, counts the reward and opens the dialog with the counts.
    void Show();
    // The dialog from the prefab in front of the main camera; null without the prefab or its dialog.
    RewardDialog* MakeDialog();

    static void RegisterClass(rt::Image* image);
};

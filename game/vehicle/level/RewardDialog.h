// The dialog that reports two counts of a reward and, once closed, plays the reward effect: its title
// is the localised title entry filled with the stored reward number less one, its two count lines the
// localised count entries filled with the counts (word-wrapped), and it shows the reward's look on a
// skeletal figure (or a stand-in object when there is no reward). While locked it cannot be closed; on
// closing with a reward count the effect runs on the coroutine runner and the dialog's object goes.
#pragma once

#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"

struct SkeletonAnimation;

struct RewardDialog : DialogWindow
{
    // The content object and its three children whose text meshes show the title and the two counts.
    static constexpr const char* kContentName = "Content";
    static constexpr const char* kTitleName = "Title";
    static constexpr const char* kFirstCountName = "FirstCount";
    static constexpr const char* kSecondCountName = "SecondCount";
    // The stored progress counter the title is filled with (less one).
    static constexpr const char* kRewardNumberKey = "reward_dialog_number";
    static constexpr int32_t kLineLength = 15;
    // The animation the figure loops, the effect object's name, its time and the count's range.
    static constexpr const char* kFigureAnimation = "idle";
    static constexpr const char* kEffectObjectName = "RewardEffect";
    static constexpr float kEffectSeconds = 10.0f;
    static constexpr int32_t kEffectMinCount = 1;
    static constexpr int32_t kEffectMaxCount = 50;

    rt::String* m_titleKey;
    rt::String* m_firstCountKey;
    rt::String* m_secondCountKey;
    TorvoEngine::GameObject* m_closedStateObject;
    TorvoEngine::GameObject* m_openStateObject;
    SkeletonAnimation* m_rewardAnimation;
    TorvoEngine::GameObject* m_noRewardObject;
    rt::Array<TorvoEngine::TextMesh*>* m_titleTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_firstCountTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_secondCountTexts;
    bool m_locked;
    int32_t m_rewardCount;

    void Ctor();
    // The dialog's own wake-up, the three text arrays (each only when its child exists) and the title.
    void Awake();
    // The counts' lines and the reward's look (-1: none); unlocks the dialog.
    void Setup(int32_t look, int32_t firstCount, int32_t secondCount);
    void SetLocked(bool locked);
    // Ignored while locked; else the dialog closes, the effect starts with a reward count above 0 and the
    // dialog's object is destroyed.
    void CloseBody();
    // The effect object at the origin handed to the snapshot camera's effect with the count in range;
    // the object goes after kEffectSeconds unless it went before.
    static rt::Iterator RewardEffect(int32_t count);
    // The entry of the key in the current language with "{0}" replaced by the number.
    static rt::String* FormatEntry(rt::String* key, int32_t number);

    static void RegisterClass(rt::Image* image);
};

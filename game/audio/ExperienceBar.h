// The HUD's experience widget: the player's level, an experience text (shown experience of the
// threshold) and a fill bar, and the claim button of a waiting level-up. The shown experience counts
// toward its target in the counters' random steps every 0.02 s of real time while the count gate is open;
// a screen that awards experience can hold the count (BeginCollect) and fly icons from the reward to the
// bar, each arrival adding its amount. Everything comes from ExperienceSystem and its progress event.
//
// Display states: 0 initial, 1 counting (no level-up shown), 2 level-up waiting and animated, 3 level-up
// waiting and still.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"

struct FlyingRewardCollector;
namespace TorvoEngine
{
struct Animation;
}

struct IconsDoneHandler : rt::TypedDelegate<void(bool)>
{
};

// The bar's count gate: counting runs only while it is open (a screen closes it to hold the count where
// it stands, also while the game is paused, since the count runs on real time).
struct ExperienceCountGate : TorvoEngine::MonoBehaviour
{
    bool m_open;
    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_open = true;
    }
    static void RegisterClass(rt::Image* image);
};

struct ExperienceBar : GameBehaviour
{
    static constexpr const char* kExperienceFormat = "{0}/{1}";
    static constexpr const char* kLevelUpText = "LEVEL UP!";
    static constexpr float kMinFraction = 0.001f;
    static constexpr int32_t kRegistryEntry = 2;
    static constexpr int32_t kShowCode = 46;
    static constexpr int32_t kResetCode = 45;

    TorvoEngine::Transform* m_fill;
    rt::Array<TorvoEngine::GameObject*>* m_experienceTexts;
    rt::Array<TorvoEngine::GameObject*>* m_levelTexts;
    TorvoEngine::Animation* m_levelUpAnimation;
    TorvoEngine::GameObject* m_claimButton;
    float m_barLength;
    bool m_collecting;
    IconsDoneHandler* m_onIconsDone;
    bool m_animateLevelUp;
    int32_t m_iconsRemaining;
    FlyingRewardCollector* m_flyer;
    int32_t m_targetExperience;
    int32_t m_shownExperience;
    int32_t m_latestExperience;
    float m_nextStepTime;
    ExperienceCountGate* m_countGate;
    int32_t m_state;

    static inline ExperienceBar* s_instance = nullptr;

    void Ctor();
    static ExperienceBar* get_Instance()
    {
        return TorvoEngine::Object::op_Implicit(s_instance) ? s_instance : nullptr;
    }
    void Awake();
    void Update();
    void OnDestroy();
    void BeginCollect() { m_collecting = true; }
    void FlyIconsFromObject(TorvoEngine::GameObject* source, int32_t count, IconsDoneHandler* onDone,
                            float startDelay, float rate);
    void FlyIconsFromPoint(int32_t count, IconsDoneHandler* onDone, float x, float y, float z,
                           float startDelay, float rate);
    void OnIconArrived(int32_t amount);
    void set_AnimateLevelUp(bool on);
    bool get_AnimateLevelUp() { return m_animateLevelUp; }
    void ResumeLevelUpAnimation();
    void PauseLevelUpAnimation();
    void OnClaimLevelUp();
    void Refresh(bool full);
    void SetState(int32_t state);
    void ResetDisplay();
    void OnExperienceChanged(RankProgressEvent* event);
    void OnUIEvent(UICommandEvent event);
    void OnFlowModeChanged(FlowModeChangedEvent event);
    void OnProgressOwnerChanged(PlayerProfileChangedEvent* event);
    // The fill's share for shown experience of a threshold: at least a sliver, at most full; a threshold
    // of 0 or less fills the bar only when there is experience to show.
    static float FillFraction(int32_t shown, int32_t threshold);
    // The bar's two sounds of the game data's sound library; null without game data or library.
    static TorvoEngine::GameObject* GetSoundA();
    static TorvoEngine::GameObject* GetSoundB();
    static void RegisterClass(rt::Image* image);

private:
    void Redraw(int32_t threshold, int32_t level);
    void SetFill(float fraction);
    void LevelUpState();
    void Fly(TorvoEngine::Transform* source, TorvoEngine::Vector3 point, int32_t count,
             IconsDoneHandler* onDone, float startDelay, float rate, float minRadius);
    static bool EntryShown();
    static void SetTexts(rt::Array<TorvoEngine::GameObject*>* objects, rt::String* text, bool relocalize);
};

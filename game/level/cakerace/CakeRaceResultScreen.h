// The end-of-race presentation of a cake race: three skeletal characters play their intro, result and
// loop animations one after the other, the two scores and names appear, a localised result line, a
// marker on a bar leaning towards the winner, win effects, a panel that slides into place, a burst of
// experience pick-ups and the icon of the reward the race gave. Sounds follow the characters' animation
// events. It plays only in a level whose mode is the cake race; elsewhere it stays passive.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

struct CakeRaceMode;
struct SkeletonAnimation;
namespace TorvoEngine
{
struct Renderer;
}

struct CakeRaceResultScreen : GameBehaviour
{
    // The animation events that sound (0 to 6 from the game's sound library by the event's name, 7 the
    // first of the cheer sounds, 8 a random crowd sound) or drop the event prefab at the bottom of the view
    // (9 a third, 10 two thirds across).
    static constexpr int32_t kEventCount = 11;
    static constexpr const char* kEventNames[kEventCount] = {"step",  "jump",       "land",       "cheer",
                                                             "sigh",  "clap",       "whoosh",     "fanfare",
                                                             "crowd", "burst_left", "burst_right"};
    // The third character's event that places the balance marker.
    static constexpr const char* kBalanceEvent = "balance";
    static constexpr const char* kScoreFormat = "%d";
    // The player's name when not logged in to the social network (a localisation key that reads as
    // the name where there is no localisation).
    static constexpr const char* kPlayerLabelKey = "You";
    static constexpr const char* kEventSortingLayer = "Foreground";
    static constexpr float kPanelDrop = 10.0f;
    static constexpr float kBurstSeconds = 0.6f;

    SkeletonAnimation* m_firstCharacter;
    SkeletonAnimation* m_secondCharacter;
    SkeletonAnimation* m_thirdCharacter;
    rt::String* m_firstWinAnimation;
    rt::String* m_firstLoseAnimation;
    rt::Array<TorvoEngine::TextMesh*>* m_resultTexts;
    rt::String* m_winTextKey;
    rt::String* m_loseTextKey;
    rt::String* m_introAnimation;
    rt::String* m_idleAnimation;
    rt::String* m_secondWinAnimation;
    rt::String* m_secondLoseAnimation;
    rt::String* m_secondWinLoop;
    rt::String* m_secondLoseLoop;
    rt::String* m_thirdWinAnimation;
    rt::String* m_thirdLoseAnimation;
    rt::Array<SkeletonAnimation*>* m_winEffects;
    rt::String* m_winEffectAnimation;
    TorvoEngine::GameObject* m_eventPrefab;
    rt::Array<TorvoEngine::TextMesh*>* m_playerScoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_playerNameTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_referenceScoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_referenceNameTexts;
    TorvoEngine::Transform* m_panel;
    TorvoEngine::GameObject* m_loseObject;
    TorvoEngine::GameObject* m_hiddenAtStart;
    TorvoEngine::Transform* m_rewardParent;
    TorvoEngine::GameObject* m_winExtra;
    TorvoEngine::Transform* m_referenceEnd;
    TorvoEngine::Transform* m_playerEnd;
    TorvoEngine::Transform* m_balanceMarker;
    // The jingles (sound prefabs: 0 a loss, 1 a win), the two sound lists and the balance marker's sound.
    rt::Array<TorvoEngine::GameObject*>* m_jingles;
    rt::Array<TorvoEngine::GameObject*>* m_cheerSounds;
    rt::Array<TorvoEngine::GameObject*>* m_crowdSounds;
    TorvoEngine::GameObject* m_balanceSound;
    // State: the characters' and the win extra's renderers, the race mode (null in another mode), the
    // panel's rest position, the running sequence's win flag, and whether the sequence has ended.
    rt::Array<TorvoEngine::Renderer*>* m_renderers;
    CakeRaceMode* m_mode;
    TorvoEngine::Vector3 m_panelRest;
    bool m_won;
    bool m_finished;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    rt::Iterator ResultSequence();
    // Each score line shows its score, or nothing for a negative one.
    void SetScores(int32_t playerScore, int32_t referenceScore);
    void SetNames(rt::String* playerName, rt::String* referenceName, bool localize);
    // The icon of the race's reward kind under the reward parent (none for kind -1 or a kind without one).
    void ShowReward();
    static void PlayLastRecording();
    // The screen's buttons: a menu action of the race mode (3 back to the hub, 4 the next race, 10 build
    // again); nothing outside a race.
    void OnMenuAction(int32_t action);
    // The balance: -1 at the reference end, 1 at the player's end, 0 halfway (both scores 0 too).
    static float Balance(int32_t playerScore, int32_t referenceScore);
    // The sound handler of the three characters' animation events; the third character's balance
    // handler; the first win effect's handler (hides the first character).
    void OnCharacterEvent(int32_t track, rt::String* animation, rt::String* eventName);
    void OnBalanceEvent(int32_t track, rt::String* animation, rt::String* eventName);
    void OnEffectEvent(int32_t track, rt::String* animation, rt::String* eventName);
    // The event's index in kEventNames, -1 for another name.
    static int32_t EventIndex(rt::String* eventName);
    bool get_IsFinished() { return m_finished; }

    static void RegisterClass(rt::Image* image);

private:
    void ShowRenderer(int32_t index, bool shown);
    void PlaySound(TorvoEngine::GameObject* prefab);
};

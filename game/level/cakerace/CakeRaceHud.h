// The in-level display of a cake race: the race clock (minutes, seconds and hundredths), two score panels
// (the player's and the reference run's: name, level, score and star slots), and the replay of the
// reference run's score against the player's clock: a reference cake counts as soon as the player's
// clock is down to the time the reference run had left at it. A level that is no cake race hides the
// HUD. `CakeRaceRecordBadge` shows the best stored run of the track this season; `CakeRaceResultRow`
// one row of a list of results.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct CakeRaceMode;
struct CakeRaceRecord;

struct CakeRaceScorePanel : GameBehaviour
{
    static constexpr const char* kDefaultName = "Player";
    static constexpr int32_t kStarCount = 5;

    rt::Array<TorvoEngine::TextMesh*>* m_scoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_nameTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_levelTexts;
    // The star slots, shown in order as stars are earned.
    rt::Array<TorvoEngine::GameObject*>* m_stars;
    int32_t m_nextStar;

    void Ctor() { GameBehaviour::Ctor(); }
    void SetInfo(rt::String* name, int32_t level, bool refresh);
    void SetScoreText(rt::String* text);
    // Every star slot off, the next star the first.
    void PlayIntro();
    void EarnNextStar();
    static void RegisterClass(rt::Image* image);
};

struct CakeRaceHud : GameBehaviour
{
    static constexpr const char* kClockFormat = "%d:%02d:%02d";
    static constexpr const char* kScoreFormat = "%d";
    static constexpr const char* kSeparator = "|";

    rt::Array<CakeRaceScorePanel*>* m_panels;
    TorvoEngine::GameObject* m_timerRoot;
    CakeRaceMode* m_mode;
    rt::Array<TorvoEngine::TextMesh*>* m_timerTexts;
    // The reference replay: one flag per entry of the reference record, and how many are credited.
    rt::List<bool>* m_credited;
    int32_t m_creditedCount;
    CakeRaceRecord* m_replayed;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void OnGameplayEvent(GameplayEvent event);
    void SetPlayerScore(int32_t score);
    void OnCakeCollected(int32_t);
    void UpdateClock(float seconds);
    // One frame of the reference replay at the player's clock (hundredths); the points credited now.
    int32_t StepReplay(int32_t timeLeftHundredths);

    // "m:ss:hh" of the seconds left (negative shows zeros).
    static rt::String* FormatClock(float seconds);
    static rt::String* DisplayName(rt::String* name);
    // The entries of the reference record that the replay credits at this clock: entry i (by position)
    // with a time r counts once r >= 0 and r >= the clock. Marks them in `credited` and returns their
    // points.
    static int32_t CreditEntries(CakeRaceRecord* reference, int32_t timeLeftHundredths, rt::List<bool>* credited,
                                 int32_t* creditedCount);

    static void RegisterClass(rt::Image* image);
};

struct CakeRaceRecordBadge : GameBehaviour
{
    static constexpr const char* kScoreFormat = "%d";
    static constexpr const char* kPlaceholder = "-";

    rt::Array<TorvoEngine::GameObject*>* m_stars;
    TorvoEngine::TextMesh* m_scoreText;
    TorvoEngine::GameObject* m_bonusMark;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void Start();
    void OnDestroy();
    void OnGameStateChanged(GameStateChangedEvent event);
    void ShowRecord(CakeRaceRecord* record);
    static void RegisterClass(rt::Image* image);
};

struct CakeRaceResultRow : GameBehaviour
{
    static constexpr const char* kRankFormat = "%d.";
    static constexpr const char* kScoreFormat = "%d";
    static constexpr const char* kPlaceholder = "-";

    rt::Object* m_owner;
    rt::Array<TorvoEngine::TextMesh*>* m_rankTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_scoreTexts;
    rt::Array<TorvoEngine::GameObject*>* m_cakeIcons;
    TorvoEngine::GameObject* m_bonusIcon;

    void Ctor() { GameBehaviour::Ctor(); }
    void SetOwner(rt::Object* owner) { m_owner = owner; }
    void ShowRecord(int32_t index, CakeRaceRecord* record);
    void ShowValues(int32_t index, int32_t score, int32_t cakes, bool bonus);
    static void RegisterClass(rt::Image* image);
};

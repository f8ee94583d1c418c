// The in-level display of a cake race: the race clock (minutes, seconds and hundredths), two score panels
// (the player's and the reference run's: name, level, score and star slots), and the replay of the
// reference run's score against the player's clock: a reference cake counts as soon as the player's
// clock is down to the time the reference run had left at it. A level that is no cake race hides the
// HUD. `CakeRaceRecordBadge` shows the best stored run of the track this season; `CakeRaceResultRow`
// one row of a list of results.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Renderer;
struct TextMesh;
} // namespace TorvoEngine
struct SkeletonAnimation;
struct CakeRaceMode;
struct CakeRaceRecord;

struct CakeRaceScorePanel : GameBehaviour
{
    static constexpr const char* kDefaultName = "Player";
    static constexpr int32_t kStarCount = 5;
    // The star slots' child names (0 to 4) when none are set.
    static constexpr const char* kStarNameFormat = "Star%d";
    // Star j shows 1 s plus 0.2 s per place after the panel's intro.
    static constexpr float kStarIntroDelay = 1.0f;
    static constexpr float kStarIntroStep = 0.2f;

    rt::String* m_starIntroAnimation;
    rt::String* m_starIdleAnimation;
    rt::String* m_starCollectAnimation;
    rt::Array<TorvoEngine::TextMesh*>* m_scoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_nameTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_levelTexts;
    // The five star slots, skeletal animations that show their intro and then idle, and play their
    // collect animation in order as stars are earned.
    rt::Array<SkeletonAnimation*>* m_stars;
    int32_t m_nextStar;

    void Ctor() { GameBehaviour::Ctor(); }
    void SetInfo(rt::String* name, int32_t level, bool refresh);
    void SetScoreText(rt::String* text);
    // The next star the first; each star slot's intro after its delay (without slots: they are looked for
    // among the children a frame later, then the intro again).
    void PlayIntro();
    void EarnNextStar();
    rt::Iterator StarIntro(SkeletonAnimation* star, float delay);
    rt::Iterator FindStars();
    static void RegisterClass(rt::Image* image);
};

// One of the HUD character's animations: the key it plays on (0 the start, 1 the idle loop after it, 2
// half the race time gone, 3 ten seconds left, 4 the finish) and the animation's name.
struct CakeRaceCharacterAnimation : rt::Object
{
    int32_t m_key;
    rt::String* m_animation;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct CakeRaceHud : GameBehaviour
{
    static constexpr const char* kClockFormat = "%d:%02d:%02d";
    static constexpr const char* kScoreFormat = "%d";
    static constexpr const char* kSeparator = "|";
    static constexpr int32_t kStartKey = 0;
    static constexpr int32_t kIdleKey = 1;
    static constexpr int32_t kHalfTimeKey = 2;
    static constexpr int32_t kLastSecondsKey = 3;
    static constexpr int32_t kFinishKey = 4;
    static constexpr float kLastSeconds = 10.0f;

    rt::List<CakeRaceCharacterAnimation*>* m_characterAnimations;
    SkeletonAnimation* m_introObject;
    rt::String* m_introAnimation;
    rt::Array<CakeRaceScorePanel*>* m_panels;
    SkeletonAnimation* m_character;
    TorvoEngine::GameObject* m_timerRoot;
    TorvoEngine::Renderer* m_introRenderer;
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
    // The race clock's start schedules the character's two hurry animations.
    void OnGameplayEvent(GameplayEvent event);
    // On the coroutine runner: key 2 after half the time left, key 3 when ten seconds are left (at once
    // for a race of ten seconds or less).
    void ScheduleHurryAnimations();
    // The key's animation (the first entry of the key; none or an empty name plays nothing) on the
    // character, its tracks cleared first when asked.
    void PlayCharacterAnimation(int32_t key, bool clearTracks, bool loop);
    void PlayStartAnimations();
    // One frame later on the coroutine runner, while the HUD is active: the start animations.
    void StartCharacter();
    // The scheduled hurries play only while the run lasts: one due after the finish would take the
    // finish's place.
    void PlayHalfTimeAnimation() { PlayHurry(kHalfTimeKey); }
    void PlayLastSecondsAnimation() { PlayHurry(kLastSecondsKey); }
    void PlayHurry(int32_t key);
    // The intro object's animation, its renderer hidden for the frame before it plays.
    rt::Iterator Intro();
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

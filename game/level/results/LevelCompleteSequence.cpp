// The level-complete sequence: on its first step it sets the screen up (panels to their start
// positions, slots not pressable, time and time record, leaderboard score, stars hidden), waits until
// the time scale is back to 1 and 0.1 s of game time have passed, and then in one step decides and
// stores everything the screen shows and pays, scheduling every visible part with delays counted from
// the end of that wait. The buttons' actions and the screen's two reports are here too.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BundleLoader.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/PromoPanelHost.h"
#include "game/level/results/StarSlot.h"
#include "game/liveops/CoinBoost.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/ExperienceDisplay.h"
#include "game/audio/ExperienceBar.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/LevelResult.h"
#include "game/ui/OfferButton.h"
#include "game/ui/TimeText.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace results_sequence
{
// Null and dead engine objects both count as not live, so the lookups below can pass their result
// straight in without a null test of their own.
bool ResultsLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

rt::String* ResultsStr(const char* text)
{
    return rt::StringNew(text);
}

// Callers test the result with ResultsLive before using it, because a screen can run without a
// level; the set-up then falls back to fixed values and empty lists.
LevelManager* ResultsLevel()
{
    return rt::As<LevelManager>(GameBehaviour::get_LevelController());
}

// The screen's direct child of that name (null without one).
TE::GameObject* ResultsChild(LevelCompleteScreen* screen, const char* name)
{
    TE::Transform* t = screen->get_transform()->Find(ResultsStr(name));
    return ResultsLive(t) ? t->get_gameObject() : nullptr;
}

// The sequence: set-up and the wait, then everything after the wait in one step.
struct SequenceRoutine : rt::Object
{
    // The screen does all the work; the routine holds just the wait and the step. Steps are 0 not
    // started, 1 waiting and -1 finished.
    LevelCompleteScreen* m_screen;
    float m_countdown;
    int32_t m_state;
    rt::Object* m_current;

    // The first call does the set-up and falls straight into the wait test, so the screen is
    // prepared before the first yield. With frames of 0.04 s at time scale 1 the countdown goes
    // 0.1, 0.06, 0.02, -0.02: three calls yield and the fourth runs the results step.
    bool MoveNext()
    {
        if (m_state == 0)
        {
            m_screen->SequenceSetUp();
            m_countdown = 0.1f;
            m_state = 1;
        }
        // A finished or disposed routine ends here, so neither the set-up nor the payment can run
        // a second time from the same object.
        if (m_state != 1)
            return false;
        // Both conditions must hold in the same call. The countdown goes on falling while the time
        // scale is off 1, so it may be used up already when the scale returns, and the results
        // step then follows at once.
        if (!TE::Mathf::Approximately(TE::Time::get_timeScale(), 1.0f) || m_countdown > 0.0f)
        {
            m_countdown -= TE::Time::get_deltaTime();
            m_current = nullptr;
            return true;
        }
        // The step is marked finished before the results are worked out, so a further call cannot
        // store and pay again, even if that work is left early.
        m_state = -1;
        m_current = nullptr;
        m_screen->SequenceAfterWait();
        return false;
    }
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    // Disposing during the wait ends the sequence before anything of the results step happens: no
    // stars, coins or experience are stored. A record time is already stored by then, as that
    // belongs to the set-up.
    void Dispose() { m_state = -1; }
};

// The flags of one challenge star: held before (D), met now (N), paid before (P).
struct StarFlags
{
    bool held;
    bool now;
    bool paid;
};
} // namespace results_sequence

using namespace results_sequence;

// Null means that no level is being played, and StartSequence shows no results then. A level
// without a name gives an empty string instead, which callers treat as a normal key.
rt::String* LevelCompleteScreen::LevelKey()
{
    if (!GameSession::IsInstantiated() || !GameSession::get_Instance()->get_IsMode4())
        return nullptr;
    // In level play the session's current level names the level's progress: its stars, completion,
    // challenges and time record are stored under it.
    rt::String* name = GameSession::get_Instance()->GetCurrentLevelName();
    return name != nullptr ? name : rt::StringEmpty();
}

// The index counts the stars that play a sound in this run, not the star positions. An index
// outside the list, or missing game data, gives one log line and null, and the star is still
// started with that null sound.
TE::AudioClip* LevelCompleteScreen::StarSound(int32_t index)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<TE::Object*>* sounds = ResultsLive(data) ? data->m_starSounds : nullptr;
    if (sounds == nullptr || index < 0 || index >= sounds->get_Count())
    {
        TE::Debug::Log(ResultsStr(("LevelCompleteScreen: no star sound " + std::to_string(index)).c_str()));
        return nullptr;
    }
    return rt::As<TE::AudioClip>(sounds->get_Item(index));
}

// Without a live level the time counts as shown, which matches the branch the set-up takes for the
// time label.
bool LevelCompleteScreen::IsTimeShown()
{
    LevelManager* level = ResultsLevel();
    return !ResultsLive(level) || level->m_showTime;
}

void LevelCompleteScreen::LogAt(const std::string& text)
{
    std::string line = "LevelCompleteScreen: " + text;
    // A negative start marks the set-up and the wait, so lines logged there carry no time. After
    // the wait the stamp counts from m_sequenceStart, the same origin as the delays, and can be
    // compared with them directly.
    if (m_sequenceStart >= 0.0f)
    {
        char at[32];
        std::snprintf(at, sizeof at, " at %.2f s", TE::Time::get_time() - m_sequenceStart);
        line += at;
    }
    TE::Debug::Log(ResultsStr(line.c_str()));
}

void LevelCompleteScreen::StartSequence()
{
    // The flag is set before the level-play test, so a call outside level play uses up the one
    // start as well. The set-up depends on running once, because it saves the panels' places
    // before moving them.
    if (m_presented)
        return;
    m_presented = true;
    if (LevelKey() == nullptr)
    {
        TE::Debug::Log(ResultsStr("LevelCompleteScreen: not in level play, no results to show"));
        return;
    }
    StartCoroutine(LevelCompleteSequence());
}

// Nothing runs until the routine is started. The step is not set here: the routine relies on
// rt::New giving zeroed fields, since 0 is its not-started step. The cast goes through rt::Object
// because SequenceRoutine does not derive from IEnumerator in C++.
rt::IEnumerator* LevelCompleteScreen::LevelCompleteSequence()
{
    auto* routine = rt::New<SequenceRoutine>();
    routine->m_screen = this;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Runs inside the routine's first step. It fixes what must not change during the wait: the panel
// places, the boost, the time with its record, and the order of the challenges.
void LevelCompleteScreen::SequenceSetUp()
{
    m_waiting = true;
    // Set before the first LogAt call of the set-up, so that those lines are written without a
    // time stamp.
    m_sequenceStart = -1.0f;
    m_shaking = false;
    m_revealed = 0;
    m_pressable = false;
    m_actionsShown = false;
    m_rewardFlags = 0;
    if (ExperienceDisplay::IsInstantiated())
        ExperienceDisplay::get_Instance()->SetEnabled(false);
    for (StarSlot* slot : {m_slotOne, m_slotTwo, m_slotThree})
        if (ResultsLive(slot))
            slot->SetPressable(false);
    struct PanelPlace
    {
        TE::GameObject* panel;
        TE::Vector3* home;
        TE::Vector3* start;
        float offset;
    };
    // Each panel's home is read before the panel moves, and its start is the home shifted along y.
    // An upper panel with home y 2 starts at 14, a lower one at -3. Running this twice would take
    // the shifted place for the home.
    for (PanelPlace p : {PanelPlace{m_lowerPanel, &m_lowerHome, &m_lowerStart, -5.0f},
                         PanelPlace{m_upperPanel, &m_upperHome, &m_upperStart, 12.0f},
                         PanelPlace{m_titlePanel, &m_titleHome, &m_titleStart, 12.0f}})
    {
        if (!ResultsLive(p.panel))
            continue;
        // In the panel's parent's space: a screen that moves with its camera (a level's HUD) slides its
        // panels with it.
        TE::Transform* t = p.panel->get_transform();
        *p.home = t->get_localPosition();
        *p.start = *p.home + TE::Vector3{0.0f, p.offset, 0.0f};
        t->set_localPosition(*p.start);
    }
    // The next-step panel of the opened screen: the next level when the level has one, else the end of
    // its set.
    SetupNextStepPanel();
    // The boost is decided once, here. The doubling of the rewards and the log line both use this
    // value, so a boost that ends or begins during the wait does not change the payment.
    m_boostActive = CoinBoost::IsActiveNow();
    // The badge starts hidden and comes back in the record branch below, so a level without a
    // shown time never displays it.
    TE::GameObject* badge = ResultsChild(this, kRecordBadgeName);
    if (badge != nullptr)
        badge->SetActive(false);
    // The shadow is a child of the label with a text of its own, so each change to the label has
    // to be made to both objects. Either may be missing.
    TE::GameObject* label = ResultsChild(this, kTimeLabelName);
    TE::GameObject* shadow = nullptr;
    if (label != nullptr)
        if (TE::Transform* s = label->get_transform()->Find(ResultsStr(kShadowName)); ResultsLive(s))
            shadow = s->get_gameObject();
    rt::String* levelKey = LevelKey();
    LevelManager* level = ResultsLevel();
    // These defaults stand when the level hides its time: that branch stores no record and reports
    // no score.
    m_newRecord = false;
    m_score = 0;
    if (ResultsLive(level) && !level->m_showTime)
    {
        // The renderers are switched off and the objects stay active, so lookups by name still
        // find them.
        for (TE::GameObject* o : {label, shadow})
            if (o != nullptr)
                if (auto* renderer = o->GetComponent<TE::Renderer>(); ResultsLive(renderer))
                    renderer->set_enabled(false);
    }
    else
    {
        if (TE::GameObject* row = ResultsChild(this, kTimeRowName))
        {
            TE::Transform* t = row->get_transform();
            t->set_localPosition(t->get_localPosition() + TE::Vector3{0.0f, -1.4f, 0.0f});
        }
        // The time is read once and kept in m_time, so the label, the record, the score and the
        // log line show the same value even if the level's timer moves on.
        m_time = ResultsLive(level) ? level->get_TimerValue() : 124.56f;
        rt::String* text = TimeText::Format(m_time);
        for (TE::GameObject* o : {label, shadow})
            if (o != nullptr)
                if (auto* mesh = o->GetComponent<TE::TextMesh>(); ResultsLive(mesh))
                    mesh->set_text(text);
        // Equal time is no record: only a strictly better stored time is beaten.
        m_newRecord = !GameProgress::HasSuffixedFloat(levelKey) || GameProgress::GetSuffixedFloat(levelKey) > m_time;
        // A first finish has no stored time and counts as a record. With 45.0 stored, a run of
        // 44.5 replaces it and shows the badge, while 45.5 leaves both alone.
        if (m_newRecord)
        {
            GameProgress::SetSuffixedFloat(levelKey, m_time);
            if (badge != nullptr)
                badge->SetActive(true);
        }
        if (AchievementManager::IsInstantiated())
        {
            // The leaderboard takes hundredths of a second, cut off rather than rounded: 12.5 s
            // gives 1250. A time under one hundredth gives 0, which is not reported. Without an
            // achievement manager the score stays 0 in the log as well.
            m_score = static_cast<int32_t>(m_time * 100.0f);
            // A manager without its platform backend cannot take the score: one log line, no report.
            if (m_score >= 1 && AchievementManager::get_Instance()->get_Backend() == nullptr)
                LogAt("no leaderboard backend for score " + std::to_string(m_score));
            else if (m_score >= 1)
                AchievementManager::get_Instance()->ReportScore(
                    GameSession::IsInstantiated() ? GameSession::get_Instance()->GetLeaderboardId()
                                                  : rt::StringEmpty(),
                    m_score, nullptr);
        }
        LogAt("time " + TimeText::FormatUtf8(m_time) + (m_newRecord ? ", a new record" : ", no record") +
              ", score " + std::to_string(m_score));
    }
    for (TE::GameObject* star : {m_starOne, m_starTwo, m_starThree})
        if (ResultsLive(star))
            star->SetActive(false);
    // The scene's challenges, else the level's (a copy: the swap below must not reorder the level's).
    if (m_challenges == nullptr || m_challenges->get_Count() == 0)
    {
        // An empty list is replaced by a new one too, so from here on m_challenges is not null and
        // the results step can ask it for its count directly.
        m_challenges = rt::NewObject<rt::List<LevelChallenge*>>();
        if (ResultsLive(level) && level->get_Objectives() != nullptr)
            for (int32_t i = 0; i < level->get_Objectives()->get_Count(); ++i)
                m_challenges->Add(level->get_Objectives()->get_Item(i));
    }
    // A completed challenge takes the first challenge star when only one of the two is completed.
    m_metFirst = m_challenges->get_Count() > 0 && m_challenges->get_Item(0)->IsCompleted();
    // The two met flags belong to positions in the list, not to particular challenges, and have to
    // be swapped together with the entries below.
    m_metSecond = m_challenges->get_Count() > 1 && m_challenges->get_Item(1)->IsCompleted();
    if (m_metSecond && !m_metFirst)
    {
        // With the first unmet and the second met, the list becomes second, first and the flags
        // become true, false. Slots, star objects, clips and report texts follow the new
        // positions, while stored states use each challenge's own index and are not mixed up.
        // Afterwards a met second challenge implies a met first one.
        LevelChallenge* first = m_challenges->get_Item(0);
        m_challenges->set_Item(0, m_challenges->get_Item(1));
        m_challenges->set_Item(1, first);
        m_metFirst = true;
        m_metSecond = false;
    }
}

// Reads the stored progress first, then stores, pays and schedules in a single step. The visible
// parts run later as coroutines, so the results are kept even if the screen goes away during the
// animations.
void LevelCompleteScreen::SequenceAfterWait()
{
    m_waiting = false;
    // The origin for LogAt's time stamps. It is set before anything below can log, so the first
    // lines of this step carry a time.
    m_sequenceStart = TE::Time::get_time();
    StartCoroutine(SlideInUpperPanel(1.5f));
    rt::String* section = ResultsStr(kRewardSection);
    // Without the configuration (or its reward section) the stars pay nothing: one log line.
    const bool configured = GameConfiguration::HasSection(section);
    if (!configured)
        LogAt(std::string("no ") + kRewardSection + " in the configuration: the stars pay nothing");
    // An unconfigured section gives 0 for each key without asking for a value. The star logic then
    // runs as usual, but treats its rewards as not paid.
    auto amount = [&](const char* key)
    { return configured ? GameConfiguration::GetValue<int32_t>(section, ResultsStr(key)) : 0; };
    int32_t r1 = amount(kLevelRewardKey);
    int32_t r2 = amount(kSecondStarRewardKey);
    int32_t r3 = amount(kThirdStarRewardKey);
    // Doubled before any use, so the flying coins, the slot texts, the stored total and the report
    // agree on the amount.
    if (m_boostActive)
    {
        r1 *= 2;
        r2 *= 2;
        r3 *= 2;
    }
    // The star delays build on this one in steps of 0.7 s. With star one already held they are
    // 2.0, 2.7 and 3.4 s; when it is new, 2.2, 2.9 and 3.6 s.
    float delay1 = 2.0f;
    rt::String* levelKey = LevelKey();
    // Fewer than two challenges: the missing ones are neither held, met nor paid.
    const int32_t count = m_challenges->get_Count();
    LevelChallenge* c[2] = {count > 0 ? m_challenges->get_Item(0) : nullptr,
                            count > 1 ? m_challenges->get_Item(1) : nullptr};
    auto flags = [&](LevelChallenge* challenge, bool met) -> StarFlags
    {
        if (challenge == nullptr)
            return StarFlags{false, false, false};
        // The stored index comes from the challenge itself, because the set-up may have changed
        // its position in the list.
        const int32_t index = challenge->get_Index();
        return StarFlags{GameProgress::IsIndexedCountAboveZero(levelKey, index), met,
                         GameProgress::IsIndexedCountAboveOne(levelKey, index)};
    };
    // Challenge states and coins go through the build configuration's text-3 test: a scene without a
    // build configuration stores the stars only, with one log line.
    const bool buildConfig = BuildConfig::IsInstantiated();
    if (!buildConfig)
        LogAt("no build configuration: challenge states and coins are not stored");
    auto setState = [&](int32_t index, bool paid)
    {
        if (buildConfig)
            GameProgress::SetIndexedResult(levelKey, index, true, paid);
    };
    // Whether the level was completed before, and whether its reward was paid, are separate facts:
    // a level can be completed with the payment still due. Both are read before the writes below
    // change them.
    const bool d0 = GameProgress::IsSuffixedValueOne(levelKey);
    const bool p0 = GameProgress::IsIndexedCountAboveOne(levelKey, 0);
    const StarFlags f1 = flags(c[0], m_metFirst);
    const StarFlags f2 = flags(c[1], m_metSecond);
    if (ResultsLive(m_slotOne))
        m_slotOne->ShowGoal(m_goal);
    // A reward of 0 is stored as not paid, so a later completion with a reward configured still
    // pays it.
    if (!p0)
        setState(0, r1 > 0);
    if (count > 0 && ResultsLive(m_slotTwo))
        m_slotTwo->ShowChallenge(c[0]);
    if (count > 1 && ResultsLive(m_slotThree))
        m_slotThree->ShowChallenge(c[1]);

    m_coinTotal = 0;
    // A star counts when it was held before or is met now, so a weaker run does not lower the
    // number. The level's own star is certain here, hence the 1.
    const int32_t stars = 1 + (f1.held || f1.now ? 1 : 0) + (f2.held || f2.now ? 1 : 0);
    const int32_t earnedNow = 1 + (f1.now ? 1 : 0) + (f2.now ? 1 : 0);
    // Starts so that the last star with a sound gets sound number stars - 1. Example: the first
    // challenge is held but not met now, and the second is met. That makes 3 stars, 2 of them from
    // this run, so the index starts at 1: star one plays sound 1, star two none, star three sound
    // 2.
    int32_t soundIndex = stars - earnedNow;
    std::string heldText = kTextNone;
    std::string newText = kTextNone;
    int32_t newStars = 0;
    CurrencyCounter* counter = CurrencyCounter::get_Instance();

    // One burst per coin, so the coins leave one after another: coin i starts i intervals after
    // the first. This is display only; without a counter or a star object the coins are still
    // added to the total and stored.
    auto flyCoins = [&](TE::GameObject* star, int32_t amount, float delay)
    {
        if (!ResultsLive(counter) || !ResultsLive(star))
            return;
        for (int32_t i = 0; i < amount; ++i)
            counter->SpawnBurst(star, 1, static_cast<float>(i) * kCoinInterval + kCoinDelayBase + delay, 0.0f);
    };
    // The caller has already built the routine and taken its sound when this runs, so a missing
    // star object costs only its animation. The sound order, the payment and the stored state are
    // unaffected.
    auto startStar = [&](int32_t number, TE::GameObject* star, rt::IEnumerator* routine)
    {
        if (!ResultsLive(star))
        {
            LogAt("no star object " + std::to_string(number));
            return;
        }
        StartCoroutine(routine);
    };

    // Star one: the level completed.
    if (d0)
    {
        startStar(1, m_starOne, ShowStar(m_slotOne, m_starOne, true, StarSound(soundIndex), ResultsStr(kStarClips[0]), delay1));
        ++soundIndex;
        heldText = kTextLevel;
    }
    else
    {
        SaveLevelProgress();
        // Added before delay2 is derived from it, so the whole chain of stars and follow-ups moves
        // back by 0.2 s, not star one alone.
        delay1 += 0.2f;
        startStar(1, m_starOne, RevealNewStar(m_slotOne, m_starOne, StarSound(soundIndex), ResultsStr(kStarClips[0]), delay1));
        ++soundIndex;
        // d0 was read earlier, so this write does not turn the present run's star into one held
        // before.
        GameProgress::SetSuffixedValueOne(levelKey);
        newText = kTextLevel;
        ++newStars;
    }
    // Depends on the reward and not on the star: a level completed earlier without payment is paid
    // now, with its coins leaving from a star that is not new.
    if (!p0)
    {
        m_coinTotal += r1;
        // The flags collect which rewards came due in this run: 1 for the level, 2 for the
        // second-star amount, 4 for the third-star amount. They are set even when the amount is 0.
        m_rewardFlags |= 1;
        flyCoins(m_starOne, r1, delay1);
    }
    if (ResultsLive(m_slotOne))
        m_slotOne->ShowReward(!p0, r1, true);
    const float delay2 = delay1 + 0.7f;

    // A challenge star: the star of position two or three pays R3 when the other challenge is already
    // held (it is then the third star), else R2.
    auto challengeStar = [&](int32_t which, const StarFlags& f, bool third, StarSlot* slot, TE::GameObject* star,
                             float delay)
    {
        // The text and the clip follow the star's position, whereas the index below follows the
        // challenge.
        const char* text = which == 0 ? kTextFirst : kTextSecond;
        const int32_t index = c[which] != nullptr ? c[which]->get_Index() : 0;
        bool paidFlag = false;
        auto pay = [&]()
        {
            const int32_t amount = third ? r3 : r2;
            // A payment of 0 leaves the challenge marked unpaid, so it can be paid on a later run.
            // The flag is read by setState after this call.
            paidFlag = amount > 0;
            m_coinTotal += amount;
            m_rewardFlags |= third ? 4 : 2;
            flyCoins(star, amount, delay);
        };
        // A star held before pays just when its challenge is met again and its reward is still
        // due. If it is not met now, the star is shown without a sound and its stored state is
        // left alone.
        if (f.held)
        {
            paidFlag = true;
            TE::AudioClip* sound = nullptr;
            if (f.now && !f.paid)
                pay();
            if (f.now)
            {
                // A challenge already paid is not written again, so its stored state stays as it
                // is.
                if (!f.paid)
                    setState(index, paidFlag);
                sound = StarSound(soundIndex);
                ++soundIndex;
            }
            startStar(which + 2, star, ShowStar(slot, star, f.now, sound, ResultsStr(kStarClips[which + 1]), delay));
            heldText += text;
        }
        else if (f.now)
        {
            // The true stands when the stored state says paid already; otherwise pay() replaces it
            // with whether the amount was above 0.
            paidFlag = true;
            if (!f.paid)
                pay();
            startStar(which + 2, star, RevealNewStar(slot, star, StarSound(soundIndex), ResultsStr(kStarClips[which + 1]), delay));
            ++soundIndex;
            setState(index, paidFlag);
            newText += text;
            ++newStars;
        }
    };
    // The second challenge's paid flag decides the amount. If that challenge was paid in an
    // earlier run, this star is the third one and pays r3; in a run that meets both for the first
    // time it pays r2.
    challengeStar(0, f1, f2.paid, m_slotTwo, m_starTwo, delay2);
    // The slot gets the amount that pay() would use, with the same condition, including for a
    // challenge that is not met yet.
    if (ResultsLive(m_slotTwo))
        m_slotTwo->ShowReward(!f1.paid, f1.paid ? 0 : (f2.paid ? r3 : r2), true);
    // Not constant, because SetupUnlockOffer below receives its address and may move it.
    float delay3 = delay2 + 0.7f;
    // The first challenge's met flag counts here, since its star is settled just before. With r2 =
    // 20 and r3 = 30, meeting both for the first time pays 20 and then 30.
    challengeStar(1, f2, f1.paid || f1.now, m_slotThree, m_starThree, delay3);
    if (ResultsLive(m_slotThree))
        m_slotThree->ShowReward(!f2.paid, f2.paid ? 0 : (f1.paid || f1.now) ? r3 : f2.now ? r2 : r3, true);

    // The sum is stored once, after the three stars have added their parts. The report below gets
    // the same sum and is sent for 0 coins as well.
    if (buildConfig)
        GameProgress::AddToStoredCount(m_coinTotal);
    AnalyticsReporter::ReportCoinGain(ResultsStr(kCoinGainEvent), m_coinTotal);

    // Experience: each source pays once per level; fifth levels use sources 3, 4 and 5.
    const int32_t levelIndex = GameSession::get_Instance()->get_LevelIndex();
    // The index counts from 0: index 4 is the fifth level and uses sources 3, 4 and 5, while index
    // 3 uses 0, 1 and 2.
    const bool fifth = (levelIndex + 1) % 5 == 0;
    const int32_t sourceA = fifth ? 3 : 0, sourceB = fifth ? 4 : 1, sourceC = fifth ? 5 : 2;
    auto award = [&](int32_t source, TE::GameObject* at, float delay)
    {
        // The grant count is kept per source and level, and a count other than 0 ends the award.
        // It is raised after the test for the experience system, so a run without that system
        // leaves the source open for a later one.
        if (GameProgress::GetTierGrantCount(source, levelKey) != 0)
            return;
        if (!ExperienceSystem::IsInstantiated())
        {
            LogAt("no experience system for source " + std::to_string(source));
            return;
        }
        GameProgress::IncrementTierGrantCount(source, levelKey);
        ExperienceDisplay* display = ExperienceDisplay::IsInstantiated() ? ExperienceDisplay::get_Instance() : nullptr;
        if (display != nullptr)
            display->Arm();
        // The HUD's experience bar holds its count for the items about to fly in.
        if (ExperienceBar* bar = ExperienceBar::get_Instance())
            bar->BeginCollect();
        const int32_t amount = ExperienceSystem::get_Instance()->Award(source);
        FlyRewardItems(at, amount, delay + kCoinDelayBase);
    };
    // Source A stands for the completed level, B for at least one challenge star and C for both. A
    // replay can therefore still collect B or C when it adds the missing star.
    award(sourceA, m_starOne, delay1);
    if (f1.held || f1.now || f2.held || f2.now)
        award(sourceB, m_starTwo, delay2);
    // Chooses where the items start. If the second challenge was held before and the first is met
    // now, star two completes the set, so they leave from it at delay2; in the other cases they
    // leave from star three at delay3.
    if (f1.now && f2.held && GameProgress::GetTierGrantCount(sourceC, levelKey) == 0)
        award(sourceC, m_starTwo, delay2);
    else if ((f1.held || f1.now) && (f2.held || f2.now))
        award(sourceC, m_starThree, delay3);

    // Stars and unlocks.
    const bool before = IsBonusLevelOpen();
    // Has to stay between the two IsBonusLevelOpen calls: the bonus level counts as unlocked by
    // this run only if it was closed before the result was stored and is open after it.
    LevelResult::StoreResult(levelKey, stars);
    if (LevelManager* played = ResultsLevel(); ResultsLive(played))
        OnlineServicesManager::SubmitLevelScore(levelKey, stars, played->get_TimerValue());
    m_bonusUnlocked = IsBonusLevelOpen() && !before;
    m_runStars = stars;
    m_newStars = newStars;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<TE::Object*>* jingles = ResultsLive(data) ? data->m_resultJingles : nullptr;
    // The list is indexed by the number of stars less one, so three stars need a third entry. A
    // shorter list means a log line and no jingle.
    if (jingles != nullptr && stars - 1 < jingles->get_Count())
        StartCoroutine(PlayResultJingle(rt::As<TE::AudioClip>(jingles->get_Item(stars - 1)), delay3 + 1.0f));
    else
        LogAt("no result jingle for " + std::to_string(stars) + " stars");
    StartCoroutine(SlideTitlePanel(1.5f, delay3 - 1.5f));
    // The game data's milestones when the scene lists none.
    if (m_milestones->get_Count() == 0 && ResultsLive(data) && data->m_milestones != nullptr)
        for (int32_t i = 0; i < data->m_milestones->get_Count(); ++i)
            m_milestones->Add(data->m_milestones->get_Item(i));
    // 0 stands for no milestone, and then both fields keep the values they had. They are filled
    // before SetupUnlockOffer is called, as the milestone unlock shows m_milestoneValue.
    if (const int32_t milestone = EvaluateMilestoneReward(newStars); milestone != 0)
    {
        m_milestoneValue = milestone;
        m_milestoneReward = milestone;
    }
    // An unlock offer replaces the rating stamp. The jingle and the title above already use the
    // old delay3, while the actions, the lower panel, the trophy and m_lastDelay below follow
    // whatever the offer made of it.
    if (!SetupUnlockOffer(&delay3))
        StartCoroutine(ShowRatingStamp(stars, true, delay3 + 1.0f));

    LevelManager* level = ResultsLevel();
    const bool achievements = AchievementManager::IsInstantiated();
    // The level's collectible target comes from the game data: a session without it has none.
    if (ResultsLive(level) && ResultsLive(data) && level->get_CollectibleTarget() > 0)
    {
        if (level->m_collectedCount >= level->get_CollectibleTarget() && achievements)
        {
            AchievementManager* manager = AchievementManager::get_Instance();
            manager->ReportProgress(ResultsStr(kCollectAllAchievement), 100.0);
            // Every contraption-state challenge of the level met as well.
            bool all = true;
            // Challenges of other kinds are skipped. With none of kind 2 the flag stays true, so
            // collecting everything reports both achievements.
            for (int32_t i = 0; i < count; ++i)
                if (LevelChallenge* ch = m_challenges->get_Item(i); ch->GetKind() == 2 && !ch->IsCompleted())
                    all = false;
            if (all)
                manager->ReportProgress(ResultsStr(kCollectAllTogglesAchievement), 100.0);
        }
        // Shown for each level with a collectible target, whether or not the target was reached.
        ShowCollectedCount();
    }
    StartCoroutine(CoroutineRunner::DelayedCall(rt::NewDelegate<GameAction, &LevelCompleteScreen::ShowActions>(this),
                                                false, delay3 + 1.5f));
    // Starts with the same delay as ShowActions, so the panel slides in as the actions appear; the
    // trophy follows half a second later.
    StartCoroutine(SlideInLowerPanel(delay3 + 1.5f));
    StartCoroutine(ShowEpisodeTrophy(delay3 + 2.0f));
    m_heldText = ResultsStr(heldText.c_str());
    m_newText = ResultsStr(newText.c_str());
    m_lastDelay = delay3;
    // ReportStars dereferences the level, so this test is what allows the call.
    if (ResultsLive(level))
    {
        ReportStars(m_heldText, m_newText);
        if (achievements && ResultsLive(level->get_ContraptionRunning()))
            ReportCompletionAchievements();
    }

    // The offer button shows unless a held challenge is timed (kind 1).
    const bool timedHeld = (c[0] != nullptr && (f1.now || f1.held) && c[0]->GetKind() == 1) ||
                           (c[1] != nullptr && (f2.now || f2.held) && c[1]->GetKind() == 1);
    m_offerShown = false;
    if (timedHeld)
    {
        if (ResultsLive(m_offerButton))
            m_offerButton->SetActive(false);
        if (ResultsLive(m_altButton))
            m_altButton->SetActive(true);
    }
    else
    {
        // The button needs its OfferButton component as well as an available offer. The
        // alternative button is shown whenever this test fails.
        if (ResultsLive(m_offerButton) && ResultsLive(m_offerButton->GetComponent<OfferButton>()) && OfferButton::IsOfferAvailable())
        {
            m_offerButton->SetActive(true);
            m_offerShown = true;
        }
        if (ResultsLive(m_altButton))
            m_altButton->SetActive(!m_offerShown);
    }
    // std::to_string writes six decimals, so the first four characters of 2.200000 give 2.20. The
    // follow-up time is delay3 after a possible change by the unlock offer.
    LogAt("stars " + std::to_string(stars) + " (" + std::to_string(newStars) + " new), coins " +
          std::to_string(m_coinTotal) + (m_boostActive ? " (boosted)" : "") + ", held " + heldText + ", new " +
          newText + ", star one at " + std::to_string(delay1).substr(0, 4) + " s, follow-ups until " +
          std::to_string(delay3).substr(0, 4) + " s");
}

// Feeds two displays, each if it exists: the experience display and the HUD's bar. The amount
// divided by the burst time is a rate, so large and small awards take equally long: 30 items over
// 1.5 s would be 20 per second.
void LevelCompleteScreen::FlyRewardItems(TE::GameObject* from, int32_t amount, float delay)
{
    if (ExperienceDisplay::IsInstantiated() && TE::Object::op_Implicit(from))
        ExperienceDisplay::get_Instance()->BurstPickups(from, amount, nullptr, delay,
                                                        float(amount) / ExperienceDisplay::kBurstSeconds);
    // The items fly from the star into the HUD's experience bar, spread over the burst's time; each
    // arrival adds its amount to the bar's count.
    // An award of nothing flies nothing and lets the bar count again.
    if (ExperienceBar* bar = ExperienceBar::get_Instance())
        bar->FlyIconsFromObject(from, amount, nullptr, delay, static_cast<float>(amount) / kExperienceBurstSeconds);
    // The star number is found by comparing objects, so anything other than star one or two is
    // logged as 3.
    LogAt("experience " + std::to_string(amount) + " from star " +
          std::to_string(from == m_starOne ? 1 : from == m_starTwo ? 2 : 3));
}

// --- button actions and reports ---

namespace results_sequence
{
// No build configuration means no analytics. The report methods ask this first and build no
// parameters when it is off.
bool ResultsAnalyticsOn()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled();
}
rt::String* ResultsModeIdentifier()
{
    return GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : rt::StringEmpty();
}
} // namespace results_sequence

// The action is a level name when a level is opened, or the none text for the main menu. The star
// total is read at the moment of the report, so it includes what this screen has stored.
void LevelCompleteScreen::ReportAction(rt::String* modeIdentifier, rt::String* action)
{
    if (!ResultsAnalyticsOn())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ResultsStr(kActionKey), action);
    parameters->set_Item(ResultsStr(kModeParameter), modeIdentifier);
    parameters->set_Item(ResultsStr(kTotalStarsKey), ResultsStr(std::to_string(GameProgress::GetTotalStars()).c_str()));
    AnalyticsEvents::LogEvent(ResultsStr(kActionEvent), parameters);
}

// Needs a live level, which SequenceAfterWait checks before calling. The two texts list the stars
// held before and the new ones.
void LevelCompleteScreen::ReportStars(rt::String* heldText, rt::String* newText)
{
    if (!ResultsAnalyticsOn())
        return;
    LevelManager* level = TE::Deref(ResultsLevel());
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(ResultsStr(kModeParameter), ResultsModeIdentifier());
    parameters->set_Item(ResultsStr(kHeldStarsKey), heldText);
    parameters->set_Item(ResultsStr(kNewStarsKey), newText);
    parameters->set_Item(ResultsStr(kTimeKey), rt::SingleToString(level->get_TimerValue()));
    parameters->set_Item(ResultsStr(kContraptionKey), TE::Deref(level->get_ContraptionProto())->GetSummaryText());
    // Later events of the session carry the stars too.
    AnalyticsParameters* session = AnalyticsEvents::get_SharedParameters();
    // Written under the same keys as in the event above, so the next level's report replaces them.
    // With analytics off the method has returned already and the shared values stay as they were.
    session->set_Item(ResultsStr(kNewStarsKey), newText);
    session->set_Item(ResultsStr(kHeldStarsKey), heldText);
    AnalyticsEvents::LogEvent(ResultsStr(kStarEvent), parameters);
}

// Starts the level directly, without looking at the bundle; OpenLevelWhenReady is the variant that
// waits for it.
void LevelCompleteScreen::OpenLevel(rt::String* levelName)
{
    ReportAction(ResultsModeIdentifier(), levelName);
    TE::Deref(GameSession::get_Instance())->StartLevelByName(levelName);
}

// The press is reported once, at the time of the press, even if the level starts much later. With
// the bundle already loaded the level starts in the same call, without a coroutine.
void LevelCompleteScreen::OpenLevelWhenReady(rt::String* levelName)
{
    ReportAction(ResultsModeIdentifier(), levelName);
    if (!BundleLoader::IsLoaded(ResultsStr(kLevelBundle)))
        StartCoroutine(LoadLevelWhenReady(levelName));
    else
        TE::Deref(GameSession::get_Instance())->StartLevelByName(levelName);
}

rt::Iterator LevelCompleteScreen::LoadLevelWhenReady(rt::String* levelName)
{
    rt::String* bundle = ResultsStr(kLevelBundle);
    // Loading is requested once, before the loop; the loop itself just asks again at each step
    // whether the bundle has arrived.
    if (!BundleLoader::IsLoaded(bundle))
        BundleLoader::EnsureLoaded(bundle);
    // No time-out: a bundle that never loads keeps the screen waiting until it goes away.
    while (!BundleLoader::IsLoaded(bundle))
        co_yield nullptr;
    TE::Deref(GameSession::get_Instance())->StartLevelByName(levelName);
}

// Without the option the press does nothing. The build configuration and the panel host are both
// expected to exist when this button is used.
void LevelCompleteScreen::OpenPromoPanel()
{
    if (!TE::Deref(Singleton<BuildConfig>::get_Instance())->get_Option07())
        return;
    TE::Deref(PromoPanelHost::get_Instance())->ShowPanel();
}

void LevelCompleteScreen::PlayLastRecording()
{
    ReplayRecording::PlayLastRecording();
}

void LevelCompleteScreen::OpenMainMenu()
{
    ReportAction(ResultsModeIdentifier(), ResultsStr(kTextNone));
    TE::Deref(GameSession::get_Instance())->ReturnToHome();
}

// Unlike OpenLevel and OpenMainMenu, this sends no action report.
void LevelCompleteScreen::OpenNextLevel()
{
    TE::Deref(GameSession::get_Instance())->StartNextLevel();
}

void LevelCompleteScreen::OpenLevelList()
{
    TE::Deref(GameSession::get_Instance())->OpenLevelList(0);
}

void RegisterLevelCompleteSequence(rt::Image* image)
{
    // A field added to SequenceRoutine needs an entry of its own here to be registered with the
    // class.
    part_routine::RegisterClass<SequenceRoutine>(
        image, "LevelCompleteSequenceRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(SequenceRoutine, m_screen, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(SequenceRoutine, m_countdown, rt::FieldAttr::Private);
        });
}

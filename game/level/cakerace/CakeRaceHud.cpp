/*
 * Drives the race display from the level's CakeRaceMode and the static reference record, and shows
 * stored records as a badge and as result rows. The HUD's Start looks up the mode and adds two
 * handlers to its delegates, so the player's score and stars change by callback, while Update
 * polls the clock and replays the reference run against it. That replay compares time left, not
 * time elapsed, and adds its points to the mode's reference score. The badge and the rows hold no
 * race state of their own: they draw whichever record they are handed. Outside a cake race the HUD
 * and the badge switch their own objects off in Start.
 */
#include "game/level/cakerace/CakeRaceHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace cake_race_hud
{
// The format must take exactly one int. The buffer holds 31 characters and a longer result is cut;
// an int needs at most 11 (-2147483648), which leaves 20 for the rest of the format.
rt::String* Number(const char* format, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return rt::StringNew(text);
}

// Gives null when the level controller is not a LevelManager, when it is gone, or when the level
// runs another game mode. Callers use that null as the test for not being in a cake race.
CakeRaceMode* RaceModeOf(GameBehaviour* behaviour)
{
    auto* level = rt::As<LevelManager>(behaviour->get_LevelController());
    return TE::Object::op_Implicit(level) ? rt::As<CakeRaceMode>(level->get_GameModeData()) : nullptr;
}

// Optional scene references go through here, so an unassigned or destroyed object is skipped.
void SetActive(TE::GameObject* object, bool active)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(active);
}
} // namespace cake_race_hud

// --- score panel ------------------------------------------------------------------------------------

void CakeRaceScorePanel::SetInfo(rt::String* name, int32_t level, bool refresh)
{
    // A null name counts as empty and gets the default name; Start relies on this when it passes
    // nullptr for the player's own panel.
    const bool empty = name == nullptr || rt::StringToUtf8(name).empty();
    TextMeshHelper::SetTextOnAll(m_nameTexts, empty ? rt::StringNew(kDefaultName) : name, refresh);
    // The shown level is held to 0..999, so -1 shows as 0 and 1200 as 999, which keeps the text to
    // three digits.
    const int32_t shown = level < 0 ? 0 : (level > 999 ? 999 : level);
    TextMeshHelper::SetTextOnAll(m_levelTexts, cake_race_hud::Number("%d", shown), refresh);
}

void CakeRaceScorePanel::SetScoreText(rt::String* text)
{
    TextMeshHelper::SetTextOnAll(m_scoreTexts, text, false);
}

// Restarts the star count and staggers the stars' entrances. Without assigned stars it hands over
// to FindStars, which fills the array and calls back here.
void CakeRaceScorePanel::PlayIntro()
{
    m_nextStar = 0;
    if (m_stars == nullptr || m_stars->Length() == 0)
    {
        StartCoroutine(FindStars());
        return;
    }
    // The delay grows with the index: star 0 waits kStarIntroDelay, star 2 waits that plus two
    // steps. Slots beyond kStarCount get no entrance, and empty slots are passed over without
    // shifting the delays of the others.
    for (int32_t j = std::min(m_stars->Length(), kStarCount) - 1; j >= 0; --j)
        if (SkeletonAnimation* star = (*m_stars)[j]; TE::Object::op_Implicit(star))
            StartCoroutine(StarIntro(star, static_cast<float>(j) * kStarIntroStep + kStarIntroDelay));
}

// Hides the star for its delay, starts its entrance, then reveals it. The caller must pass a live
// star, since the first line already uses it.
rt::Iterator CakeRaceScorePanel::StarIntro(SkeletonAnimation* star, float delay)
{
    TE::Renderer* renderer = star->GetComponent<TE::Renderer>();
    if (TE::Object::op_Implicit(renderer))
        renderer->set_enabled(false);
    co_yield rt::NewObject<TE::WaitForSeconds>(delay);
    // The wait can outlast the star, for example when the level closes, so it is tested again
    // before use.
    if (!TE::Object::op_Implicit(star))
        co_return;
    if (m_starIntroAnimation != nullptr)
        star->SetAnimation(0, m_starIntroAnimation, false);
    // Queued behind the entrance on the same track, so the looping idle takes over when the
    // entrance ends. SetAnimation here would replace the entrance at once.
    if (m_starIdleAnimation != nullptr)
        star->AddAnimation(0, m_starIdleAnimation, true, 0.0f);
    // One more frame passes between setting the animation and showing the star, so that it does
    // not appear in the pose it had before.
    co_yield nullptr;
    if (TE::Object::op_Implicit(renderer))
        renderer->set_enabled(true);
}

// Looks the stars up by name among the panel's children, with indices from 0 to kStarCount - 1. A
// missing child or component leaves its slot null, which PlayIntro and EarnNextStar both tolerate.
rt::Iterator CakeRaceScorePanel::FindStars()
{
    co_yield nullptr;
    m_stars = rt::NewArray<SkeletonAnimation*>(kStarCount);
    for (int32_t i = 0; i < kStarCount; ++i)
    {
        char name[24];
        std::snprintf(name, sizeof name, kStarNameFormat, i);
        if (TE::Transform* child = get_transform()->Find(rt::StringNew(name)); TE::Object::op_Implicit(child))
            if (auto* star = child->GetComponent<SkeletonAnimation>(); TE::Object::op_Implicit(star))
                (*m_stars)[i] = star;
    }
    // The array now has kStarCount slots, even if they are empty, so this call takes the animation
    // path and does not start another search.
    PlayIntro();
}

// Stars are earned from left to right in array order, one per call. Calls before the array exists,
// or after its last slot, change nothing.
void CakeRaceScorePanel::EarnNextStar()
{
    if (m_stars == nullptr || m_nextStar < 0 || m_nextStar >= m_stars->Length())
        return;
    if (SkeletonAnimation* star = (*m_stars)[m_nextStar];
        TE::Object::op_Implicit(star) && m_starCollectAnimation != nullptr)
        star->SetAnimation(0, m_starCollectAnimation, false);
    // The index moves on even if the slot was empty or no animation is set, so the next cake still
    // lands on its own star.
    ++m_nextStar;
}

// --- HUD --------------------------------------------------------------------------------------------

void CakeRaceHud::Awake()
{
    if (TE::Object::op_Implicit(m_timerRoot))
        m_timerTexts = m_timerRoot->GetComponentsInChildren<TE::TextMesh>();
    if (TE::Object::op_Implicit(m_introObject))
        if (auto* renderer = m_introObject->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
            m_introRenderer = renderer;
    // Registered whatever the game mode, because the mode is not looked up until Start;
    // ScheduleHurryAnimations tests for it when the event comes.
    EventManager::AddListener<GameplayEvent>(EventManager::Handler<GameplayEvent, &CakeRaceHud::OnGameplayEvent>(this));
}

void CakeRaceHud::OnDestroy()
{
    EventManager::RemoveListener<GameplayEvent>(
        EventManager::Handler<GameplayEvent, &CakeRaceHud::OnGameplayEvent>(this));
    // The mode holds delegates that point at this HUD, so they have to come off before it goes. A
    // newly made delegate with the same target and method matches the one added in Start. Without
    // a race mode nothing was added.
    if (m_mode != nullptr)
    {
        m_mode->m_scoreChanged = static_cast<CakeRaceScoreHandler*>(rt::DelegateRemove(
            m_mode->m_scoreChanged, rt::NewDelegate<CakeRaceScoreHandler, &CakeRaceHud::SetPlayerScore>(this)));
        m_mode->m_cakeCollected = static_cast<CakeRaceScoreHandler*>(rt::DelegateRemove(
            m_mode->m_cakeCollected, rt::NewDelegate<CakeRaceScoreHandler, &CakeRaceHud::OnCakeCollected>(this)));
    }
}

void CakeRaceHud::Start()
{
    m_mode = cake_race_hud::RaceModeOf(this);
    if (m_mode == nullptr)
    {
        get_gameObject()->SetActive(false);
        StartCharacter();
        return;
    }
    // Puts a zero on the panel at once, as the delegate added next reports nothing until the score
    // changes.
    SetPlayerScore(0);
    m_mode->m_scoreChanged = static_cast<CakeRaceScoreHandler*>(rt::DelegateCombine(
        m_mode->m_scoreChanged, rt::NewDelegate<CakeRaceScoreHandler, &CakeRaceHud::SetPlayerScore>(this)));
    m_mode->m_cakeCollected = static_cast<CakeRaceScoreHandler*>(rt::DelegateCombine(
        m_mode->m_cakeCollected, rt::NewDelegate<CakeRaceScoreHandler, &CakeRaceHud::OnCakeCollected>(this)));
    if (m_panels != nullptr && m_panels->Length() >= 1 && TE::Object::op_Implicit((*m_panels)[0]))
    {
        (*m_panels)[0]->SetInfo(nullptr, CakeRaceMode::PlayerLevel(), false);
        (*m_panels)[0]->PlayIntro();
    }
    // The second panel belongs to the reference run. Without a reference record its name and level
    // stay as the scene has them, but the stars still enter and the score still reads zero.
    if (m_panels != nullptr && m_panels->Length() >= 2 && TE::Object::op_Implicit((*m_panels)[1]))
    {
        if (CakeRaceRecord* reference = CakeRaceMode::s_referenceRecord)
            (*m_panels)[1]->SetInfo(reference->get_DisplayName(), reference->m_playerLevel, false);
        (*m_panels)[1]->PlayIntro();
        (*m_panels)[1]->SetScoreText(cake_race_hud::Number(kScoreFormat, 0));
    }
    // StepReplay adds to this total, so it has to start from zero along with the panel's text.
    m_mode->m_referenceScore = 0;
    StartCoroutine(Intro());
    StartCharacter();
}

// The animations start one frame later and are run by the shared CoroutineRunner. The request is
// dropped when the HUD is inactive in the hierarchy.
void CakeRaceHud::StartCharacter()
{
    if (get_gameObject()->get_activeInHierarchy())
        CoroutineRunner::get_Instance()->StartCoroutine(CoroutineRunner::DelayFrames(
            rt::NewDelegate<GameAction, &CakeRaceHud::PlayStartAnimations>(this), 1));
}

// Uses the same hide, animate, wait a frame, show order as the stars, so the intro object is first
// seen with its animation already set.
rt::Iterator CakeRaceHud::Intro()
{
    if (TE::Object::op_Implicit(m_introRenderer))
        m_introRenderer->set_enabled(false);
    co_yield nullptr;
    if (TE::Object::op_Implicit(m_introObject) && m_introAnimation != nullptr)
        m_introObject->SetAnimation(0, m_introAnimation, false);
    co_yield nullptr;
    if (TE::Object::op_Implicit(m_introRenderer))
        m_introRenderer->set_enabled(true);
}

// Must run when the clock starts, because both delays are worked out once from the time left at
// that moment. With 60 seconds left, the half-time call comes after 30 seconds; the other comes
// when kLastSeconds remain.
void CakeRaceHud::ScheduleHurryAnimations()
{
    if (m_mode == nullptr)
        return;
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    runner->StartDelayedCall(rt::NewDelegate<GameAction, &CakeRaceHud::PlayHalfTimeAnimation>(this), false,
                             m_mode->m_timeLeft / 2.0f);
    runner->StartDelayedCall(rt::NewDelegate<GameAction, &CakeRaceHud::PlayLastSecondsAnimation>(this), false,
                             m_mode->m_timeLeft - kLastSeconds);
}

// The first entry with the key decides. If its animation name is null or empty nothing is started
// and later entries with the same key are not tried, though clearTracks has already taken effect
// by then.
void CakeRaceHud::PlayCharacterAnimation(int32_t key, bool clearTracks, bool loop)
{
    if (!TE::Object::op_Implicit(m_character))
        return;
    if (clearTracks)
        m_character->ClearTracks();
    for (int32_t i = 0; m_characterAnimations != nullptr && i < m_characterAnimations->get_Count(); ++i)
        if (CakeRaceCharacterAnimation* entry = m_characterAnimations->get_Item(i);
            entry != nullptr && entry->m_key == key)
        {
            if (entry->m_animation != nullptr && !rt::StringToUtf8(entry->m_animation).empty())
                m_character->SetAnimation(0, entry->m_animation, loop);
            return;
        }
}

// The activity test matters because a delayed request can arrive after the race has ended; it then
// leaves the character's current animation alone.
void CakeRaceHud::PlayHurry(int32_t key)
{
    if (m_mode != nullptr && m_mode->m_raceActive)
        PlayCharacterAnimation(key, false, true);
}

void CakeRaceHud::PlayStartAnimations()
{
    PlayCharacterAnimation(kStartKey, true, false);
    PlayCharacterAnimation(kIdleKey, false, true);
}

void CakeRaceHud::Update()
{
    if (m_mode == nullptr)
        return;
    // The clock is drawn even while the race is not active, so the time is visible before the
    // start and after the end; the replay advances only during the race.
    UpdateClock(m_mode->m_timeLeft);
    if (m_mode->m_raceActive)
        StepReplay(m_mode->TimeLeftHundredths());
}

void CakeRaceHud::OnGameplayEvent(GameplayEvent event)
{
    if (event.id == CakeRaceMode::kClockStartedEvent)
        ScheduleHurryAnimations();
}

void CakeRaceHud::SetPlayerScore(int32_t score)
{
    if (m_panels != nullptr && m_panels->Length() >= 1 && TE::Object::op_Implicit((*m_panels)[0]))
        (*m_panels)[0]->SetScoreText(cake_race_hud::Number(kScoreFormat, score));
}

// The argument is ignored: one call means one cake, and the panel itself tracks which star comes
// next.
void CakeRaceHud::OnCakeCollected(int32_t)
{
    if (m_panels != nullptr && m_panels->Length() >= 1 && TE::Object::op_Implicit((*m_panels)[0]))
        (*m_panels)[0]->EarnNextStar();
}

// Negative time reads as zero. The parts are cut off, not rounded: 75.5 seconds gives 1 minute, 15
// seconds and 50 hundredths. Minutes are not wrapped into hours.
rt::String* CakeRaceHud::FormatClock(float seconds)
{
    const float t = seconds > 0.0f ? seconds : 0.0f;
    const int32_t minutes = static_cast<int32_t>(std::floor(t / 60.0f));
    const int32_t secondsPart = static_cast<int32_t>(std::floor(std::fmod(t, 60.0f)));
    const int32_t hundredths =
        static_cast<int32_t>((t - static_cast<float>(minutes * 60 + secondsPart)) * 100.0f);
    char text[48];
    std::snprintf(text, sizeof text, kClockFormat, minutes, secondsPart, hundredths);
    return rt::StringNew(text);
}

// Writes the same text to the first two text meshes found under the timer root. With fewer than
// two the clock is left untouched.
void CakeRaceHud::UpdateClock(float seconds)
{
    if (m_timerTexts == nullptr || m_timerTexts->Length() < 2)
        return;
    rt::String* text = FormatClock(seconds);
    for (int32_t i = 0; i < 2; ++i)
        if (TE::Object::op_Implicit((*m_timerTexts)[i]))
            (*m_timerTexts)[i]->set_text(text);
}

// Keeps the part of the name before the first separator and returns the original string object
// when there is none. An empty name becomes the panel's default name.
rt::String* CakeRaceHud::DisplayName(rt::String* name)
{
    const std::string text = rt::StringToUtf8(name);
    if (text.empty())
        return rt::StringNew(CakeRaceScorePanel::kDefaultName);
    const size_t bar = text.find(kSeparator);
    return bar == std::string::npos ? name : rt::StringNew(text.substr(0, bar).c_str());
}

// Marks the reference entries that the clock has reached and returns the points they add. Entry
// times are hundredths of a second left, so an entry at 4500 is still ahead at 4600 and is
// credited at 4490. creditedCount must point to a valid counter; it is increased, not reset.
int32_t CakeRaceHud::CreditEntries(CakeRaceRecord* reference, int32_t timeLeftHundredths, rt::List<bool>* credited,
                                   int32_t* creditedCount)
{
    if (reference == nullptr || credited == nullptr)
        return 0;
    int32_t points = 0;
    for (int32_t i = 0; i < reference->get_EntryCount() && i < credited->get_Count(); ++i)
    {
        // The flag keeps an entry from scoring again on later frames, when its time still
        // satisfies the comparison below.
        if (credited->get_Item(i))
            continue;
        const int32_t r = reference->GetTime(i);
        // Comparing with >= instead of == means that a long frame which jumps over an entry's time
        // still credits it. A negative time is not credited at all.
        if (r >= 0 && r >= timeLeftHundredths)
        {
            credited->set_Item(i, true);
            ++*creditedCount;
            points += CakeRaceRecord::EntryScore(false, r, reference->m_playerLevel, reference->m_bonus);
        }
    }
    return points;
}

// Brings the reference run up to the given time left and returns the points just added. It writes
// to m_mode without testing it, so the caller must have done so, as Update does.
int32_t CakeRaceHud::StepReplay(int32_t timeLeftHundredths)
{
    CakeRaceRecord* reference = CakeRaceMode::s_referenceRecord;
    if (reference == nullptr || m_panels == nullptr || m_panels->Length() < 2)
        return 0;
    // The flags belong to one particular record, recognised by its pointer. Another record gets a
    // new list of the right length and a count of zero, so old flags cannot suppress its entries.
    if (m_replayed != reference)
    {
        m_replayed = reference;
        m_credited = rt::NewObject<rt::List<bool>>();
        for (int32_t i = 0; i < reference->get_EntryCount(); ++i)
            m_credited->Add(false);
        m_creditedCount = 0;
    }
    if (m_creditedCount >= reference->get_EntryCount())
        return 0;
    const int32_t before = m_creditedCount;
    const int32_t points = CreditEntries(reference, timeLeftHundredths, m_credited, &m_creditedCount);
    // The test is on the count and not on the points, so an entry worth nothing still earns its
    // star.
    if (m_creditedCount == before)
        return 0;
    m_mode->m_referenceScore += points;
    // Several entries can fall due in one frame; going from 1 credited to 3 lights two stars.
    for (int32_t i = before; i < m_creditedCount; ++i)
        (*m_panels)[1]->EarnNextStar();
    (*m_panels)[1]->SetScoreText(cake_race_hud::Number(kScoreFormat, m_mode->m_referenceScore));
    return points;
}

// --- record badge -----------------------------------------------------------------------------------

void CakeRaceRecordBadge::Awake()
{
    if (cake_race_hud::RaceModeOf(this) != nullptr)
        ShowRecord(CakeRaceMode::LoadCurrentTrackRecord());
    // This listener stays until OnDestroy, so switching the badge off does not unregister it.
    // OnGameStateChanged depends on that to switch the badge back on.
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CakeRaceRecordBadge::OnGameStateChanged>(this));
}

void CakeRaceRecordBadge::Start()
{
    if (cake_race_hud::RaceModeOf(this) == nullptr)
        get_gameObject()->SetActive(false);
}

void CakeRaceRecordBadge::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CakeRaceRecordBadge::OnGameStateChanged>(this));
}

// State 6 shows the badge, states 1, 2 and 8 hide it, and 3, 4, 5 and 7 leave it as it is. Values
// outside 1..8 are ignored, as is everything outside a cake race.
void CakeRaceRecordBadge::OnGameStateChanged(GameStateChangedEvent event)
{
    if (cake_race_hud::RaceModeOf(this) == nullptr || event.state < 1 || event.state > 8)
        return;
    if (event.state == 6)
    {
        // Loaded again on each entry into the state, so a record saved since Awake is the one
        // shown; the contents are set before the badge becomes visible.
        ShowRecord(CakeRaceMode::LoadCurrentTrackRecord());
        get_gameObject()->SetActive(true);
    }
    else if (event.state == 1 || event.state == 2 || event.state == 8)
        get_gameObject()->SetActive(false);
}

// A null record is the normal case for a track without one: no stars, the placeholder as the
// score, and no bonus mark. With 3 cakes, stars 0 to 2 are on and the rest are switched off.
void CakeRaceRecordBadge::ShowRecord(CakeRaceRecord* record)
{
    const int32_t stars = record == nullptr ? 0 : record->get_CollectedCakeCount();
    for (int32_t i = 0; m_stars != nullptr && i < m_stars->Length(); ++i)
        cake_race_hud::SetActive((*m_stars)[i], i < stars);
    if (TE::Object::op_Implicit(m_scoreText))
        m_scoreText->set_text(record == nullptr ? rt::StringNew(kPlaceholder)
                                                : cake_race_hud::Number(kScoreFormat, CakeRaceRecord::TotalScore(record)));
    cake_race_hud::SetActive(m_bonusMark, record != nullptr && record->m_bonus);
}

// --- result row -------------------------------------------------------------------------------------

void CakeRaceResultRow::ShowRecord(int32_t index, CakeRaceRecord* record)
{
    // A missing or invalid record still fills the row, so its rank remains visible beside the
    // placeholder and values from an earlier call are cleared.
    if (record == nullptr || !record->m_isValid)
        ShowValues(index, 0, 0, false);
    else
        ShowValues(index, CakeRaceRecord::TotalScore(record), record->get_CollectedCakeCount(), record->m_bonus);
}

// The index is 0-based and the shown rank 1-based, so index 0 reads as rank 1. A score of zero or
// less shows the placeholder, and the first cakes icons are switched on.
void CakeRaceResultRow::ShowValues(int32_t index, int32_t score, int32_t cakes, bool bonus)
{
    TextMeshHelper::SetTextOnAll(m_rankTexts, cake_race_hud::Number(kRankFormat, index + 1), false);
    TextMeshHelper::SetTextOnAll(m_scoreTexts,
                                 score > 0 ? cake_race_hud::Number(kScoreFormat, score) : rt::StringNew(kPlaceholder), false);
    cake_race_hud::SetActive(m_bonusIcon, bonus);
    for (int32_t k = 0; m_cakeIcons != nullptr && k < m_cakeIcons->Length(); ++k)
        cake_race_hud::SetActive((*m_cakeIcons)[k], k < cakes);
}

// --- registration -----------------------------------------------------------------------------------

void CakeRaceScorePanel::RegisterClass(rt::Image* image)
{
    using P = CakeRaceScorePanel;
    // Registers all five classes, not just the panel.
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "CakeRaceScorePanel",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_starIntroAnimation)
        .TORVO_RT_FIELD(P, m_starIdleAnimation)
        .TORVO_RT_FIELD(P, m_starCollectAnimation)
        .TORVO_RT_FIELD(P, m_scoreTexts)
        .TORVO_RT_FIELD(P, m_nameTexts)
        .TORVO_RT_FIELD(P, m_levelTexts)
        .TORVO_RT_FIELD(P, m_stars)
        .TORVO_RT_FIELD(P, m_nextStar, rt::FieldAttr::Private)
        .constructor<&P::Ctor>();
    using A = CakeRaceCharacterAnimation;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "CakeRaceCharacterAnimation",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_animation, rt::FieldAttr::Public)
        .constructor<&A::Ctor>();
    using H = CakeRaceHud;
    // The fields marked NotSerialized are found or made at run time: Awake fills the renderer and
    // timer texts, Start the mode, and StepReplay the replayed record and its flags.
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "CakeRaceHud", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_characterAnimations)
        .TORVO_RT_FIELD(H, m_introObject)
        .TORVO_RT_FIELD(H, m_introAnimation)
        .TORVO_RT_FIELD(H, m_panels)
        .TORVO_RT_FIELD(H, m_character)
        .TORVO_RT_FIELD(H, m_timerRoot)
        .TORVO_RT_FIELD(H, m_introRenderer, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_mode, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_timerTexts, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_credited, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_creditedCount, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_replayed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, SetPlayerScore)
        .TORVO_RT_METHOD(H, OnCakeCollected)
        .TORVO_RT_METHOD(H, OnGameplayEvent)
        .TORVO_RT_METHOD(H, PlayCharacterAnimation)
        .TORVO_RT_METHOD(H, PlayStartAnimations)
        .TORVO_RT_METHOD(H, PlayHalfTimeAnimation)
        .TORVO_RT_METHOD(H, PlayLastSecondsAnimation);
    using B = CakeRaceRecordBadge;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "CakeRaceRecordBadge", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_stars)
        .TORVO_RT_FIELD(B, m_scoreText)
        .TORVO_RT_FIELD(B, m_bonusMark)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy);
    using R = CakeRaceResultRow;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "CakeRaceResultRow", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_owner, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(R, m_rankTexts)
        .TORVO_RT_FIELD(R, m_scoreTexts)
        .TORVO_RT_FIELD(R, m_cakeIcons)
        .TORVO_RT_FIELD(R, m_bonusIcon)
        .constructor<&R::Ctor>();
}

void CakeRaceHud::RegisterClass(rt::Image* image)
{
    // This one call covers the HUD and its companion classes, so calling the panel's registration
    // separately as well would build them twice.
    CakeRaceScorePanel::RegisterClass(image);
}

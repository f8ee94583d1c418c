/*
 * Shows the reward calendar as a row of slots that scrolls under a fixed centre, with a countdown
 * that turns into a claim prompt. Enabling the screen starts OpenRoutine, which waits for the
 * manager's clock, builds the slots and centres the current day. Update then counts down until
 * RewardReady, and OnClaimPressed claims the day while ScrollRoutine plays the claim animation and
 * moves on to the next slot. The flags m_claiming, m_rewardReady and m_offline decide whether the
 * countdown runs, and m_rewardReady also blocks closing. The calendar itself lives in
 * DailyRewardManager; this code only reads it and asks for syncs and claims.
 */
#include "game/ui/menus/DailyRewardScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DailyRewardDay.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_screen
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
// The coroutines below repeat this test after their waits, because an object they hold can be
// destroyed between two frames.
bool Alive(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}
void SetActive(TE::Component* c, bool on)
{
    if (Alive(c))
        c->get_gameObject()->SetActive(on);
}
void SetActive(TE::GameObject* o, bool on)
{
    if (Alive(o))
        o->SetActive(on);
}
// Hides only the drawing and leaves the object active, unlike SetActive.
void SetRendererEnabled(TE::Component* c, bool on)
{
    if (!Alive(c))
        return;
    if (TE::Renderer* renderer = c->GetComponent<TE::Renderer>(); Alive(renderer))
        renderer->set_enabled(on);
}
// The clamp lets callers run t past 1: the result then simply stays at b, which ScrollRoutine uses
// to finish its marker early.
float Lerp(float a, float b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}
// A curve's value, or the fallback when the prefab set none (a curve without keys).
float Evaluate(TE::AnimationCurve* curve, float t, float fallback)
{
    return curve != nullptr && curve->m_Ptr != nullptr && curve->get_length() > 0 ? curve->Evaluate(t) : fallback;
}
// Replaces the first "{0}" only; a format without one comes back unchanged.
std::string Replace(std::string format, int32_t value)
{
    const size_t at = format.find("{0}");
    if (at != std::string::npos)
        format.replace(at, 3, std::to_string(value));
    return format;
}
DailyRewardManager* Manager()
{
    DailyRewardManager* manager = Singleton<DailyRewardManager>::s_instance;
    return Alive(manager) ? manager : nullptr;
}
bool ClockReady()
{
    DailyRewardManager* manager = Manager();
    return manager != nullptr && manager->get_IsClockReady();
}
} // namespace reward_screen

using reward_screen::Alive;
using reward_screen::S;

// 3725 seconds give 1 hour, 2 minutes and 5 seconds. A zero part is not shown, so 3605 seconds
// have hours and seconds but no minutes. The caller passes positive values only.
CountdownParts CountdownParts::Of(int32_t seconds)
{
    CountdownParts parts{};
    parts.hours = seconds / 3600;
    parts.minutes = seconds / 60 % 60;
    parts.seconds = seconds % 60;
    parts.showHours = parts.hours > 0;
    parts.showMinutes = parts.minutes > 0;
    return parts;
}

// The defaults set here can be replaced for the fields that RegisterClass registers as public,
// such as the scroll duration and the offline timeout.
void DailyRewardScreen::Ctor()
{
    MonoBehaviour::Ctor();
    m_multiRewardTitleKey = S(kMultiRewardTitle);
    m_rewardTitleKeys = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    // Types 0, 1, 3, 2, 4 in the order the game lists them.
    for (int32_t type : {0, 1, 3, 2, 4})
        m_rewardTitleKeys->set_Item(type, S(kRewardTitles[type]));
    m_scrollDuration = 1.0f;
    m_offlineTimeout = 15.0f;
    m_lastSeconds = 0;
}

// Lets ScrollRoutine and ClaimAnimationRoutine, which run on the manager, find out whether the
// screen they belong to still exists.
bool DailyRewardScreen::IsAlive()
{
    return Alive(this);
}

void DailyRewardScreen::Awake()
{
    if (Alive(m_titleObject))
    {
        m_titleText = m_titleObject->GetComponent<TE::TextMesh>();
        if (Alive(m_titleText))
            m_titleText->set_text(S(""));
    }
    if (Alive(m_timerObject))
        m_timerText = m_timerObject->GetComponent<TE::TextMesh>();
    m_textBuilder = rt::NewObject<rt::StringBuilder>();
}

void DailyRewardScreen::Start()
{
    RebuildSlots();
    UpdateSlotScales();
    // Hidden before the manager learns of it: the registration asks for a sync that may open the
    // screen, and hiding it afterwards would undo that.
    get_gameObject()->SetActive(false);
    // The manager opens the screen when a day unlocks: it learns of the screen here, once it is built.
    if (DailyRewardManager* manager = reward_screen::Manager())
        manager->set_Screen(this);
}

// Activating the object leads to OnEnable, which starts the opening; the opener stays hidden until
// Close brings it back.
void DailyRewardScreen::Show()
{
    if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
        access->SetState(0);
    get_gameObject()->SetActive(true);
    reward_screen::SetActive(m_openerObject, false);
}

void DailyRewardScreen::OnEnable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; Alive(input))
        input->Register(this);
    InputListenerHub::Push(this);
    // The handler is created once and kept, so that OnDisable and OnDestroy remove the same
    // delegate that was added here.
    if (m_keyHandler == nullptr)
        m_keyHandler = rt::NewDelegate<KeyCodeHandler, &DailyRewardScreen::OnKeyPressed>(this);
    InputListenerHub::add_Event2(m_keyHandler);
    // Without a manager there is no calendar to show, so the screen removes itself.
    if (Singleton<DailyRewardManager>::IsInstantiated())
        StartCoroutine(OpenRoutine());
    else
        TE::Object::Destroy(get_gameObject());
}

void DailyRewardScreen::OnKeyPressed(int32_t key)
{
    if (key == kEscapeKey)
        Close();
}

void DailyRewardScreen::Close()
{
    // A reward that is ready has to be claimed first, so the escape key does nothing here either.
    // ScrollRoutine clears the flag when the claim starts.
    if (m_rewardReady)
        return;
    if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
        access->SetState(1);
    // From here on an unclaimed day may expire again.
    DailyRewardManager::SetScreenOpen(false);
    get_gameObject()->SetActive(false);
    reward_screen::SetActive(m_openerObject, true);
}

// Stops OpenRoutine but not ScrollRoutine, which was started on the manager and goes on while the
// screen is hidden. The key handler is kept for the next OnEnable.
void DailyRewardScreen::OnDisable()
{
    DailyRewardManager::SetScreenOpen(false);
    StopAllCoroutines();
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; Alive(input))
        input->Unregister(this);
    if (Singleton<InputListenerHub>::IsInstantiated())
        InputListenerHub::Remove(this);
    if (m_keyHandler != nullptr)
        InputListenerHub::remove_Event2(m_keyHandler);
}

void DailyRewardScreen::OnDestroy()
{
    // A screen destroyed while shown (a scene change, the end of the game) leaves the key event and the
    // listener stack, which would keep it alive, and frees its two curves now.
    if (m_keyHandler != nullptr)
        InputListenerHub::remove_Event2(m_keyHandler);
    m_keyHandler = nullptr;
    if (Singleton<InputListenerHub>::IsInstantiated())
        InputListenerHub::Remove(this);
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; Alive(input))
        input->Unregister(this);
    for (TE::AnimationCurve* curve : {m_popCurve, m_slotScaleCurve})
        if (curve != nullptr)
            curve->Cleanup();
}

// Changes only the text; whether the message is visible is decided in OpenRoutine.
void DailyRewardScreen::OnApplicationPause(bool paused)
{
    if (paused)
        SetLocalizedText(m_messageText, S(kOfflineKey), 24, S(""));
}

// Opens in three stages: reset the look and ask for a sync, wait until the clock is ready or the
// timeout passes, then show the calendar and finally the close button. OnDisable ends it at any
// wait.
rt::Iterator DailyRewardScreen::OpenRoutine()
{
    reward_screen::SetActive(m_loadingIndicator, true);
    reward_screen::SetActive(m_slotContainer, false);
    reward_screen::SetActive(m_centerFrame, false);
    reward_screen::SetActive(m_closeButton, false);
    if (Alive(m_titleText))
        m_titleText->set_text(S(""));
    reward_screen::SetRendererEnabled(m_messageText, false);
    if (Alive(m_startRenderer))
        m_startRenderer->set_enabled(true);
    m_offline = false;
    if (DailyRewardManager* manager = reward_screen::Manager())
        manager->SyncClock();
    if (Alive(m_trackMarker))
        m_trackMarker->m_value = kFirstMarker;
    // For one frame the labels carry days 2, 3 and 4; after the wait the base -1 hides their
    // parents until ScrollTo sets the real days.
    SetDayLabels(2);
    co_yield nullptr;

    SetDayLabels(-1);
    if (Alive(m_startMarker))
        m_startMarker->set_localScale(TE::Vector3{kFirstMarkerWidth, 1.0f, 1.0f});
    float closeDelay = kCloseDelay;
    bool closeAllowed = true;
    float waited = 0.0f;
    // Without a connection the timeout counts as already used up, so the first round of the loop
    // shows the offline message, unless the clock is ready anyway.
    if (TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable)
        waited = m_offlineTimeout;
    while (!reward_screen::ClockReady())
    {
        // Unscaled time keeps this wait going even when the game's time scale is 0.
        closeDelay -= TE::Time::get_unscaledDeltaTime();
        if (closeDelay <= 0.0f)
            reward_screen::SetActive(m_closeButton, true);
        if (waited >= m_offlineTimeout)
        {
            reward_screen::SetRendererEnabled(m_messageText, true);
            reward_screen::SetActive(m_closeButton, true);
            reward_screen::SetActive(m_loadingIndicator, false);
            // Keeps UpdateCountdown idle until the screen is opened again. The text is set one
            // frame after the renderer is switched on.
            m_offline = true;
            co_yield nullptr;
            SetLocalizedText(m_messageText, S(kOfflineKey), 24, S(""));
            co_return;
        }
        waited += TE::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }

    // Runs after the clock wait because CanClaim compares against the estimated server time and
    // does not check the clock itself.
    if (DailyRewardManager::CanClaim())
        RewardReady();
    else if (Alive(m_timerText))
        m_timerText->set_text(S(""));
    // With a reward to claim, or a claim still running from before the screen was hidden, the
    // close button stays away; ScrollRoutine shows it when it is done.
    if (m_claiming || m_rewardReady)
    {
        closeAllowed = false;
        reward_screen::SetActive(m_closeButton, false);
    }
    // Holds expiry off while the day is on show, so the calendar cannot restart behind the open
    // screen.
    DailyRewardManager::SetScreenOpen(true);
    reward_screen::SetActive(m_slotContainer, true);
    reward_screen::SetActive(m_centerFrame, true);
    reward_screen::SetActive(m_loadingIndicator, false);
    // The slots built in Start may show an older state, so they are made again now that the server
    // time is known.
    RebuildSlots();
    UpdateSlotScales();
    ScrollTo(DailyRewardManager::get_CurrentDay(), true);
    if (!closeAllowed)
        co_return;
    // Waits out whatever the clock wait left of the delay; if that already used it up, the button
    // appears at once. Leaving at zero before the yield saves a further frame.
    while (closeDelay > 0.0f)
    {
        closeDelay -= TE::Time::get_deltaTime();
        if (closeDelay <= 0.0f)
            break;
        co_yield nullptr;
    }
    reward_screen::SetActive(m_closeButton, true);
}

// Replaces all slots with one per calendar day. An entry stays null when its copy could not be
// made, so users of m_slots have to test each one.
void DailyRewardScreen::RebuildSlots()
{
    if (m_slots != nullptr)
        for (int32_t i = 0; i < m_slots->Length(); ++i)
            if (TE::Transform* slot = (*m_slots)[i]; Alive(slot))
                TE::Object::Destroy(slot->get_gameObject());
    DailyRewardManager* manager = reward_screen::Manager();
    rt::List<DailyRewardDay*>* days = manager != nullptr ? manager->get_Days() : nullptr;
    const int32_t count = days != nullptr ? days->get_Count() : 0;
    m_slots = rt::NewArray<TE::Transform*>(count);
    if (count == 0 || !Alive(m_slotContainer))
        return;
    auto* prefab = rt::Cast<TE::GameObject>(TE::Resources::Load(S(kSlotPrefabPath)));
    if (!Alive(prefab))
        return;
    TE::Transform* container = m_slotContainer->get_transform();
    const int32_t layer = m_slotContainer->get_gameObject()->get_layer();
    for (int32_t i = 0; i < count; ++i)
    {
        auto* slot = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (!Alive(slot))
            continue;
        TE::Transform* transform = slot->get_transform();
        transform->SetParent(container, false);
        // Slot i sits i spacings to the right, so moving the container by -i spacings brings it to
        // the centre; ScrollTo and ScrollRoutine rely on this.
        transform->set_localPosition(TE::Vector3{static_cast<float>(i) * kSlotSpacing, 0.0f, 0.0f});
        slot->set_layer(layer);
        if (DailyRewardSlot* view = slot->GetComponent<DailyRewardSlot>(); Alive(view))
        {
            view->Setup(DailyRewardDay::GetRewards(days->get_Item(i), i));
            view->SetState(DailyRewardManager::GetSlotState(i));
        }
        (*m_slots)[i] = transform;
    }
}

// Scales each slot by its horizontal world distance from the screen's centre. The distance is
// capped at kScaleDistance and divided by it, so the curve gets 0 at the centre and 1 at that
// distance or beyond. Has to run again after each move of the container.
void DailyRewardScreen::UpdateSlotScales()
{
    if (m_slots == nullptr)
        return;
    const float centre = get_transform()->get_position().x;
    for (int32_t i = 0; i < m_slots->Length(); ++i)
    {
        TE::Transform* slot = (*m_slots)[i];
        if (!Alive(slot))
            continue;
        const float d = std::clamp(std::fabs(slot->get_position().x - centre), 0.0f, kScaleDistance);
        const float s = reward_screen::Evaluate(m_slotScaleCurve, d / kScaleDistance, 1.0f);
        slot->set_localScale(TE::Vector3{s, s, 1.0f});
    }
}

int32_t DailyRewardScreen::TitleLineLength()
{
    LocalizationManager* localization = Singleton<LocalizationManager>::s_instance;
    if (Alive(localization) && localization->get_CurrentLanguage() != nullptr &&
        rt::StringToUtf8(localization->get_CurrentLanguage()) == kLanguages[1])
        return 18;
    return 24;
}

// Centres the slot of a day index. The animated form runs on the manager, because a coroutine of
// the screen would be stopped by OnDisable halfway through a claim.
void DailyRewardScreen::ScrollTo(int32_t index, bool instant)
{
    if (!instant)
    {
        if (DailyRewardManager* manager = reward_screen::Manager())
            manager->StartCoroutine(ScrollRoutine(index));
        return;
    }
    if (Alive(m_slotContainer))
    {
        TE::Transform* container = m_slotContainer->get_transform();
        const TE::Vector3 p = container->get_localPosition();
        container->set_localPosition(TE::Vector3{static_cast<float>(index) * -kSlotSpacing, p.y, 0.0f});
    }
    UpdateSlotScales();
    // Day index 0 has nothing to its left, so it gets its own marker value, a wider start marker
    // and the start picture.
    const bool first = index <= 0;
    if (Alive(m_trackMarker))
        m_trackMarker->m_value = first ? kFirstMarker : kOtherMarker;
    if (Alive(m_startRenderer))
        m_startRenderer->set_enabled(first);
    if (Alive(m_startMarker))
        m_startMarker->set_localScale(TE::Vector3{first ? kFirstMarkerWidth : 1.0f, 1.0f, 1.0f});
    SetDayLabels(index);
    // When a day can be claimed, the title is left to RewardReady, which names the reward.
    if (!DailyRewardManager::CanClaim())
        SetLocalizedText(m_titleText, S(kWaitingTitleKey), TitleLineLength(), S(""));
}

// Label i shows day number base + i, so the middle one names the centred slot: index 5 gives days
// 5, 6 and 7. A base of 0 shows only the middle label, as day 1, and a negative base hides all
// three.
void DailyRewardScreen::SetDayLabels(int32_t base)
{
    if (m_dayLabels == nullptr)
        return;
    for (int32_t i = 0; i < 3 && i < m_dayLabels->Length(); ++i)
    {
        TE::TextMesh* label = (*m_dayLabels)[i];
        if (!Alive(label))
            continue;
        if (TE::Transform* parent = label->get_transform()->get_parent(); Alive(parent))
            parent->get_gameObject()->SetActive(base > 0 || (base == 0 && i == 1));
        const int32_t n = base + i;
        // Only the numbers 1 to 30 are days. With base 29 the labels are 29, 30 and the filler
        // text.
        if (n - 1 < 0 || n - 1 > 29)
        {
            label->set_text(S(kFillerText));
            continue;
        }
        const bool firstDay = base == 0 && i == 1;
        const float scale = GetLabelScale(firstDay);
        label->get_transform()->set_localScale(TE::Vector3{scale, scale, scale});
        if (firstDay)
            SetDayLabel(label, S(kFirstDayKey), 0);
        else
            SetDayLabel(label, S(kDayKey), n);
    }
}

void DailyRewardScreen::SetDayLabel(TE::TextMesh* label, rt::String* key, int32_t number)
{
    // A number of 0 means no suffix, which the first day's own key uses.
    rt::String* suffix = number <= 0 ? S("") : S(reward_screen::Replace(kDayNumberFormat, number).c_str());
    SetLocalizedText(label, key, -1, suffix);
}

// Translations differ in length, so the label scale depends on the language; an unknown or missing
// language takes the default case.
float DailyRewardScreen::GetLabelScale(bool firstDay)
{
    LocalizationManager* localization = Singleton<LocalizationManager>::s_instance;
    int32_t language = -1;
    if (Alive(localization) && localization->get_CurrentLanguage() != nullptr)
    {
        const std::string code = rt::StringToUtf8(localization->get_CurrentLanguage());
        for (int32_t i = 0; i < 3; ++i)
            if (code == kLanguages[i])
                language = i;
    }
    switch (language)
    {
    case 0:
        return firstDay ? 0.8f : 1.0f;
    case 1:
        return 0.9f;
    case 2:
        return firstDay ? 1.0f : 1.3f;
    default:
        return firstDay ? 0.65f : 0.8f;
    }
}

// A day with several rewards gets the common title. A type without a title key clears the text, so
// that the title of an earlier reward cannot remain.
void DailyRewardScreen::SetTitle(DailyReward reward, bool several)
{
    rt::String* key = nullptr;
    if (several)
        key = m_multiRewardTitleKey;
    else if (m_rewardTitleKeys != nullptr)
        m_rewardTitleKeys->TryGetValue(reward.m_type, &key);
    if (key == nullptr)
    {
        if (Alive(m_titleText))
            m_titleText->set_text(S(""));
        return;
    }
    SetLocalizedText(m_titleText, key, TitleLineLength(), S(""));
}

// Puts the key into the mesh and lets its helper turn it into the shown text with the suffix.
// Without a helper the key itself stays visible and the suffix is not used. Callers pass 18 or 24
// as the line length for titles and messages, and -1 for labels and the claim prompt.
void DailyRewardScreen::SetLocalizedText(TE::TextMesh* mesh, rt::String* key, int32_t lineLength, rt::String* suffix)
{
    if (!Alive(mesh))
        return;
    mesh->set_text(key);
    if (TextMeshHelper* helper = mesh->GetComponent<TextMeshHelper>(); Alive(helper))
    {
        helper->SetText(nullptr);
        const bool dayKey = key != nullptr && rt::StringToUtf8(key) == kDayKey;
        if (dayKey && TextLocalization::IsCurrentLanguageSpecial())
        {
            // The translated text is the format; the number goes into it without the separator.
            helper->SetSuffix(S(""));
            std::string number = suffix != nullptr ? rt::StringToUtf8(suffix) : "";
            const std::string separator = kSuffixSeparator;
            // The test for an empty separator is needed: an empty string is found at position 0
            // each time, and the loop would never end.
            for (size_t at = number.find(separator); !separator.empty() && at != std::string::npos;
                 at = number.find(separator))
                number.erase(at, separator.size());
            // Reads back what the helper left in the mesh. If that were "{0}." and the number 7,
            // the mesh would get "7."; a text without the placeholder is kept as it is.
            std::string format = rt::StringToUtf8(mesh->get_text());
            const size_t at = format.find("{0}");
            if (at != std::string::npos)
                format.replace(at, 3, number);
            mesh->set_text(S(format.c_str()));
        }
        else
            helper->SetSuffix(suffix != nullptr ? suffix : S(""));
    }
    TextLocalization::WrapText(mesh, lineLength, false);
}

void DailyRewardScreen::Update()
{
    UpdateCountdown();
}

void DailyRewardScreen::UpdateCountdown()
{
    // During a claim, with a reward ready or when offline, other code owns the timer text, and an
    // update here would overwrite it.
    if (m_claiming || m_rewardReady || m_offline || !reward_screen::ClockReady())
        return;
    const int32_t s = DailyRewardManager::GetSecondsLeft();
    // Update runs each frame, but the text is rebuilt only when the whole second changes.
    if (s == m_lastSeconds)
        return;
    m_lastSeconds = s;
    if (s <= 0)
    {
        // Sets m_rewardReady, so the test at the top stops the countdown from the next frame on.
        RewardReady();
        return;
    }
    const CountdownParts parts = CountdownParts::Of(s);
    std::string text;
    if (parts.showHours)
        text += reward_screen::Replace(kHoursFormat, parts.hours);
    if (parts.showMinutes)
        text += reward_screen::Replace(kMinutesFormat, parts.minutes);
    text += reward_screen::Replace(kSecondsFormat, parts.seconds);
    m_textBuilder = rt::NewObject<rt::StringBuilder>();
    m_textBuilder->Append(S(text.c_str()));
    if (Alive(m_timerText))
    {
        // RewardReady gives the same text object a different scale for the claim prompt, so the
        // countdown has to set its own again.
        m_timerText->get_transform()->set_localScale(TE::Vector3{kCountdownScale, kCountdownScale, kCountdownScale});
        m_timerText->set_text(m_textBuilder->ToString());
    }
    if (Alive(m_claimButtonSprite) && m_waitingSprite != nullptr)
        m_claimButtonSprite->m_spriteId = m_waitingSprite;
}

// Turns the countdown into the claim prompt. Called by OpenRoutine when a day is already waiting
// and by UpdateCountdown when the time runs out. From here until ScrollRoutine starts, Close does
// nothing.
void DailyRewardScreen::RewardReady()
{
    m_rewardReady = true;
    reward_screen::SetActive(m_closeButton, false);
    if (Alive(m_claimButtonSprite) && m_readySprite != nullptr)
        m_claimButtonSprite->m_spriteId = m_readySprite;
    reward_screen::SetActive(m_timerObject, true);
    SetLocalizedText(m_timerText, S(kClaimKey), -1, S(""));
    if (Alive(m_timerText))
        m_timerText->get_transform()->set_localScale(TE::Vector3{kClaimScale, kClaimScale, kClaimScale});
    const int32_t e = DailyRewardManager::get_CurrentDay();
    // The prompt is already in place; only the slot and the title need a valid index. A current
    // day of 30, the finished calendar, ends here.
    if (m_slots == nullptr || e < 0 || e >= m_slots->Length())
        return;
    if (TE::Transform* slot = (*m_slots)[e]; Alive(slot))
        if (DailyRewardSlot* view = slot->GetComponent<DailyRewardSlot>(); Alive(view))
            view->SetState(DailyRewardManager::GetSlotState(e));
    DailyRewardManager* manager = reward_screen::Manager();
    rt::List<DailyRewardDay*>* days = manager != nullptr ? manager->get_Days() : nullptr;
    if (days == nullptr || e >= days->get_Count())
        return;
    rt::List<DailyReward>* rewards = DailyRewardDay::GetRewards(days->get_Item(e), e);
    // The first reward supplies the title, unless there are several, in which case its type is
    // ignored.
    if (rewards != nullptr && rewards->get_Count() > 0)
        SetTitle(rewards->get_Item(0), rewards->get_Count() > 1);
}

void DailyRewardScreen::OnClaimPressed()
{
    // Stops a second press from claiming again while the first claim is still being played.
    if (m_claiming || !DailyRewardManager::CanClaim())
        return;
    DailyRewardManager* manager = reward_screen::Manager();
    if (manager == nullptr)
        return;
    if (Alive(m_timerText))
        m_timerText->set_text(S(""));
    if (Alive(m_claimButtonSprite) && m_waitingSprite != nullptr)
        m_claimButtonSprite->m_spriteId = m_waitingSprite;
    reward_screen::SetActive(m_centerFrame, false);
    // Has to come before Claim, which moves the current day on; the routine needs the index of the
    // day being claimed.
    ScrollTo(DailyRewardManager::get_CurrentDay(), false);
    manager->Claim();
    if (Alive(m_claimSound) && Alive(m_claimSound->GetComponent<TE::AudioSource>()))
        if (GameAudioManager* audio = Singleton<GameAudioManager>::s_instance; Alive(audio))
            audio->SpawnOneShot(m_claimSound);
}

// Plays the claim of a day, then scrolls to the slot after it. Hiding the screen does not stop it,
// so it carries on unseen; only a destroyed screen ends it early.
rt::Iterator DailyRewardScreen::ScrollRoutine(int32_t index)
{
    // Runs on the manager: every step after a wait first checks that the screen is still there.
    reward_screen::SetActive(m_closeButton, false);
    // m_claiming takes over from m_rewardReady: the countdown stays off, but the escape key can
    // close the screen again.
    m_claiming = true;
    m_rewardReady = false;
    DailyRewardManager* manager = reward_screen::Manager();
    if (manager == nullptr)
    {
        m_claiming = false;
        co_return;
    }
    {
        // The claim animation runs to its end before the scroll.
        rt::Iterator animation = ClaimAnimationRoutine(index);
        // Steps the inner routine by hand and passes on each value it yields, so its waits count
        // as waits of this one.
        while (animation.GetIterator()->MoveNext())
            co_yield animation.GetIterator()->get_Current();
    }
    if (!IsAlive())
        co_return;
    // After the last day (index 29) there is no next slot. The slots are rebuilt for the restarted
    // calendar, and index -1 makes the target slot 0.
    if (index + 1 >= DailyRewardManager::kDayCount)
    {
        if ((manager = reward_screen::Manager()) != nullptr)
            manager->SyncClock();
        RebuildSlots();
        index = -1;
    }
    float closeDelay = kCloseDelay;
    // Claim asked for a sync, so the clock may not be ready yet. The close button appears after
    // the delay so that a slow answer does not trap the player.
    while (!reward_screen::ClockReady())
    {
        closeDelay -= TE::Time::get_deltaTime();
        if (closeDelay <= 0.0f)
            reward_screen::SetActive(m_closeButton, true);
        co_yield nullptr;
        if (!IsAlive())
            co_return;
    }
    const float targetX = static_cast<float>(index + 1) * -kSlotSpacing;
    TE::Transform* container = Alive(m_slotContainer) ? m_slotContainer->get_transform() : nullptr;
    const float startX = container != nullptr ? container->get_localPosition().x : 0.0f;
    // With both positions at or below 0, adding this distance to startX lands on targetX: from -8
    // to -10 it is 8 - 10 = -2, and -8 - 2 = -10.
    const float distance = std::fabs(startX) - std::fabs(targetX);
    if (Alive(m_scrollSound) && Alive(m_scrollSound->GetComponent<TE::AudioSource>()))
        if (GameAudioManager* audio = Singleton<GameAudioManager>::s_instance; Alive(audio))
            audio->SpawnOneShot(m_scrollSound);
    const float markerStart = Alive(m_trackMarker) ? m_trackMarker->m_value : kFirstMarker;
    const float markerTarget = index < 0 ? kFirstMarker : kOtherMarker;
    // The width is handled as the part above 1; the loop adds the 1 back when it sets the scale.
    const float widthStart = Alive(m_startMarker) ? m_startMarker->get_localScale().x - 1.0f : 0.0f;
    const float widthTarget = index < 0 ? kFirstMarkerWidth - 1.0f : 0.0f;
    const float duration = m_scrollDuration > 0.0f ? m_scrollDuration : 0.0001f;
    bool labelsMoved = false;
    // A scroll duration of 0 or less skips the loop, and the lines after it put everything in its
    // final place at once.
    for (float elapsed = 0.0f; elapsed < m_scrollDuration;)
    {
        // Dividing by half the duration brings the marker to its target at the midpoint, where the
        // clamp in Lerp holds it.
        if (Alive(m_trackMarker))
            m_trackMarker->m_value = reward_screen::Lerp(markerStart, markerTarget, elapsed / (0.5f * duration));
        if (Alive(m_startMarker))
            m_startMarker->set_localScale(TE::Vector3{
                // The 0.2 seconds give the width a head start: with a duration of 1 it begins a
                // fifth of the way along and is finished after 0.8 seconds.
                1.0f + reward_screen::Lerp(widthStart, widthTarget, (elapsed + 0.2f) / duration), 1.0f, 1.0f});
        if (container != nullptr && Alive(container))
        {
            const TE::Vector3 p = container->get_localPosition();
            // The curve is read at the elapsed seconds, not at a share of the duration; the
            // fallback without a curve is a steady movement from 0 to 1.
            const float progress = reward_screen::Evaluate(m_popCurve, elapsed, std::min(elapsed / duration, 1.0f));
            container->set_localPosition(TE::Vector3{startX + progress * distance, p.y, 0.0f});
        }
        UpdateSlotScales();
        // The labels change once, a quarter of the way through, when the row is already moving.
        // The start picture goes off here and returns at the end only if slot 0 is the target.
        if (!labelsMoved && elapsed > 0.25f * duration)
        {
            labelsMoved = true;
            if (Alive(m_startRenderer))
                m_startRenderer->set_enabled(false);
            SetDayLabels(index + 1);
        }
        co_yield nullptr;
        if (!IsAlive())
            co_return;
        elapsed += TE::Time::get_deltaTime();
    }
    // The last step of the loop lies before the full duration, and the curve need not end at 1, so
    // the exact end values are set here.
    if (Alive(m_startRenderer))
        m_startRenderer->set_enabled(index < 0);
    if (Alive(m_trackMarker))
        m_trackMarker->m_value = markerTarget;
    if (container != nullptr && Alive(container))
    {
        const TE::Vector3 p = container->get_localPosition();
        container->set_localPosition(TE::Vector3{targetX, p.y, 0.0f});
    }
    UpdateSlotScales();
    SetLocalizedText(m_titleText, S(kWaitingTitleKey), TitleLineLength(), S(""));
    // Lets UpdateCountdown run again, now towards the next day's unlock.
    m_claiming = false;
    reward_screen::SetActive(m_centerFrame, true);
    reward_screen::SetActive(m_closeButton, true);
}

// Lifts each reward of the claimed day out of its slot, one after the other, about a second each.
// If something it needs is missing, it ends without waiting and ScrollRoutine goes straight on to
// the scroll.
rt::Iterator DailyRewardScreen::ClaimAnimationRoutine(int32_t index)
{
    if (m_slots == nullptr || index < 0 || index >= m_slots->Length())
        co_return;
    TE::Transform* slotTransform = (*m_slots)[index];
    if (!Alive(slotTransform))
        co_return;
    DailyRewardSlot* slot = slotTransform->GetComponent<DailyRewardSlot>();
    if (!Alive(slot) || !Alive(slot->m_rewardView))
        co_return;
    DailyRewardManager* manager = reward_screen::Manager();
    rt::List<DailyRewardDay*>* days = manager != nullptr ? manager->get_Days() : nullptr;
    if (days == nullptr || index >= days->get_Count())
        co_return;
    rt::List<DailyReward>* rewards = DailyRewardDay::GetRewards(days->get_Item(index), index);
    if (rewards == nullptr)
        co_return;
    const bool several = rewards->get_Count() > 1;
    for (int32_t r = 0; r < rewards->get_Count(); ++r)
    {
        if (!IsAlive() || !Alive(slot) || !Alive(slot->m_rewardView))
            co_return;
        const DailyReward reward = rewards->get_Item(r);
        if (TE::Animation* animation = slot->get_gameObject()->GetComponentInChildren<TE::Animation>(); Alive(animation))
            animation->Play();
        RewardView* view = slot->m_rewardView;
        TE::GameObject* moving = view->get_gameObject();
        // The slot shows a single bundle picture for several rewards, so each reward gets a
        // temporary copy of its own prefab. A lone reward moves the slot's own picture. If a
        // prefab is missing, only the amount rises.
        if (several)
        {
            TE::GameObject* prefab = slot->GetRewardPrefab(reward.m_type);
            moving = Alive(prefab) ? rt::Cast<TE::GameObject>(TE::Object::Instantiate(
                                         prefab, view->get_transform()->get_position(), TE::Quaternion::get_identity()))
                                   : nullptr;
        }
        reward_screen::SetActive(view->m_highlighted, true);
        reward_screen::SetActive(view->m_normal, false);
        // Kept so that both objects can be put back: the amount text serves each reward in turn,
        // and a lone picture stays in the slot.
        const TE::Vector3 from = Alive(moving) ? moving->get_transform()->get_localPosition() : TE::Vector3{};
        TE::Transform* amount = Alive(slot->m_amountText) ? slot->m_amountText->get_transform() : nullptr;
        const TE::Vector3 amountFrom = amount != nullptr ? amount->get_localPosition() : TE::Vector3{};
        slot->SetAmount(reward.m_amount, S(DailyRewardSlot::kPopPrefix));
        for (float t = 0.0f; t < 1.0f;)
        {
            // The fallback 0 means that without a curve nothing rises, but the second of waiting
            // still passes.
            const float lift = 2.0f * reward_screen::Evaluate(m_popCurve, t, 0.0f);
            if (Alive(moving))
                moving->get_transform()->set_localPosition(TE::Vector3{from.x, from.y + lift, from.z - 0.5f});
            if (amount != nullptr && Alive(amount))
                amount->set_localPosition(TE::Vector3{amountFrom.x, amountFrom.y + lift, amountFrom.z - 1.0f});
            t += TE::Time::get_deltaTime();
            co_yield nullptr;
            if (!IsAlive() || !Alive(slot))
                co_return;
        }
        if (Alive(moving))
            moving->get_transform()->set_localPosition(from);
        if (amount != nullptr && Alive(amount))
            amount->set_localPosition(amountFrom);
        // Only the temporary copy is destroyed; a lone reward's picture belongs to the slot.
        if (several && Alive(moving))
            TE::Object::Destroy(moving);
    }
    if (!Alive(slot))
        co_return;
    // Claim has moved the calendar on by now: with day index 4 claimed and the current day at 5,
    // the state is 2 and the slot shows its claimed mark.
    slot->SetState(DailyRewardManager::GetSlotState(index));
    co_yield rt::NewObject<TE::WaitForSeconds>(0.2f);
}

// SetAmount does nothing until the text has been found here.
void DailyRewardSlot::Awake()
{
    if (Alive(m_amountObject))
        m_amountText = m_amountObject->GetComponent<TE::TextMesh>();
    SetHighlight(false);
}

void DailyRewardSlot::SetHighlight(bool on)
{
    reward_screen::SetActive(m_normalLook, !on);
    reward_screen::SetActive(m_highlightLook, on);
}

// Builds the slot's picture: the bundle prefab for several rewards, the type's prefab for one.
// With several the amount stays 0, which makes SetAmount hide the text. No rewards or no prefab
// leaves the slot without a picture, and SetState then does nothing.
void DailyRewardSlot::Setup(rt::List<DailyReward>* rewards)
{
    if (Alive(m_rewardView))
        TE::Object::Destroy(m_rewardView->get_gameObject());
    m_rewardView = nullptr;
    const int32_t count = rewards != nullptr ? rewards->get_Count() : 0;
    TE::GameObject* prefab = nullptr;
    int32_t amount = 0;
    if (count > 1)
        prefab = rt::Cast<TE::GameObject>(TE::Resources::Load(S(kBundlePrefabPath)));
    else if (count == 1)
    {
        prefab = GetRewardPrefab(rewards->get_Item(0).m_type);
        amount = rewards->get_Item(0).m_amount;
    }
    if (count == 0 || !Alive(prefab))
        return;
    auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!Alive(copy))
        return;
    m_rewardView = copy->GetComponent<RewardView>();
    SetAmount(amount, S(kAmountPrefix));
    // Parented before it is placed, because the anchor's position is local to the slot.
    copy->get_transform()->SetParent(get_transform(), false);
    if (Alive(m_rewardAnchor))
        copy->get_transform()->set_localPosition(m_rewardAnchor->get_localPosition());
    if (Alive(m_rewardView))
        m_rewardView->SetState(0);
}

void DailyRewardSlot::SetAmount(int32_t amount, rt::String* prefix)
{
    if (!Alive(m_amountText))
        return;
    TE::Renderer* renderer = m_amountText->GetComponent<TE::Renderer>();
    // The renderer is switched off along with the text and has to be switched on again below for a
    // positive amount, since the same text is reused.
    if (amount <= 0)
    {
        m_amountText->set_text(S(""));
        if (Alive(renderer))
            renderer->set_enabled(false);
        return;
    }
    if (Alive(renderer))
        renderer->set_enabled(true);
    // The format has to contain both "{0}" and "{1}": std::string::replace throws when find
    // returns npos.
    std::string text = kAmountFormat;
    text.replace(text.find("{0}"), 3, prefix != nullptr ? rt::StringToUtf8(prefix) : "");
    text.replace(text.find("{1}"), 3, std::to_string(amount));
    m_amountText->set_text(S(text.c_str()));
}

TE::GameObject* DailyRewardSlot::GetRewardPrefab(int32_t type)
{
    if (m_prefabCache == nullptr)
        m_prefabCache = rt::NewObject<rt::Dictionary<int32_t, TE::GameObject*>>();
    TE::GameObject* cached = nullptr;
    if (m_prefabCache->TryGetValue(type, &cached))
        return cached;
    TE::GameObject* prefab = nullptr;
    if (type >= 0 && type <= 4)
        prefab = rt::Cast<TE::GameObject>(TE::Resources::Load(S(kRewardPrefabPaths[type])));
    // A null result is cached as well, so an unknown type or a failed load is not tried again.
    m_prefabCache->set_Item(type, prefab);
    return prefab;
}

// State 2 swaps the amount for the claimed mark, and state 1 turns the highlight on. Without a
// picture the marks stay unchanged too.
void DailyRewardSlot::SetState(int32_t state)
{
    if (!Alive(m_rewardView))
        return;
    m_rewardView->SetState(state);
    reward_screen::SetActive(m_claimedMark, state == 2);
    reward_screen::SetActive(m_amountObject, state != 2);
    SetHighlight(state == 1);
}

void RewardTrackMarker::RegisterClass(rt::Image* image)
{
    using M = RewardTrackMarker;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "RewardTrackMarker",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_value, rt::FieldAttr::Public)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, get_Value)
        .TORVO_RT_METHOD(M, set_Value);
}

// Registers the screen, its slots and the track marker. In this function S names the screen class
// and hides the string helper used elsewhere. Fields marked Stored are public and can carry values
// from the prefab; those marked P are found or built while running.
void DailyRewardScreen::RegisterClass(rt::Image* image)
{
    RewardTrackMarker::RegisterClass(image);
    using S = DailyRewardScreen;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyRewardScreen",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_multiRewardTitleKey, Stored)
        .TORVO_RT_FIELD(S, m_rewardTitleKeys, P)
        .TORVO_RT_FIELD(S, m_slotContainer, Stored)
        .TORVO_RT_FIELD(S, m_openerObject, Stored)
        .TORVO_RT_FIELD(S, m_closeButton, Stored)
        .TORVO_RT_FIELD(S, m_scrollDuration, Stored)
        .TORVO_RT_FIELD(S, m_loadingIndicator, Stored)
        .TORVO_RT_FIELD(S, m_popCurve, Stored)
        .TORVO_RT_FIELD(S, m_slotScaleCurve, Stored)
        .TORVO_RT_FIELD(S, m_titleObject, Stored)
        .TORVO_RT_FIELD(S, m_timerObject, Stored)
        .TORVO_RT_FIELD(S, m_centerFrame, Stored)
        .TORVO_RT_FIELD(S, m_claimButtonSprite, Stored)
        .TORVO_RT_FIELD(S, m_readySprite, Stored)
        .TORVO_RT_FIELD(S, m_waitingSprite, Stored)
        .TORVO_RT_FIELD(S, m_dayLabels, Stored)
        .TORVO_RT_FIELD(S, m_messageText, Stored)
        .TORVO_RT_FIELD(S, m_startMarker, Stored)
        .TORVO_RT_FIELD(S, m_startRenderer, Stored)
        .TORVO_RT_FIELD(S, m_trackMarker, Stored)
        .TORVO_RT_FIELD(S, m_claimSound, Stored)
        .TORVO_RT_FIELD(S, m_scrollSound, Stored)
        .TORVO_RT_FIELD(S, m_titleText, P)
        .TORVO_RT_FIELD(S, m_timerText, P)
        .TORVO_RT_FIELD(S, m_slots, P)
        .TORVO_RT_FIELD(S, m_claiming, P)
        .TORVO_RT_FIELD(S, m_rewardReady, P)
        .TORVO_RT_FIELD(S, m_offline, P)
        .TORVO_RT_FIELD(S, m_offlineTimeout, Stored)
        .TORVO_RT_FIELD(S, m_textBuilder, P)
        .TORVO_RT_FIELD(S, m_lastSeconds, P)
        .TORVO_RT_FIELD(S, m_keyHandler, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, OnApplicationPause)
        .TORVO_RT_METHOD(S, Show)
        .TORVO_RT_METHOD(S, Close)
        .TORVO_RT_METHOD(S, OnClaimPressed)
        .TORVO_RT_METHOD(S, OnKeyPressed)
        .TORVO_RT_METHOD(S, RebuildSlots)
        .TORVO_RT_METHOD(S, UpdateSlotScales)
        .TORVO_RT_METHOD(S, ScrollTo)
        .TORVO_RT_METHOD(S, SetDayLabels)
        .TORVO_RT_METHOD(S, UpdateCountdown)
        .TORVO_RT_METHOD(S, RewardReady)
        .TORVO_RT_METHOD(S, OpenRoutine)
        .TORVO_RT_METHOD(S, ScrollRoutine)
        .TORVO_RT_METHOD(S, ClaimAnimationRoutine)
        .TORVO_RT_METHOD(S, GetLabelScale, St)
        .TORVO_RT_METHOD(S, SetLocalizedText, St);
    using D = DailyRewardSlot;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyRewardSlot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_rewardAnchor, Stored)
        .TORVO_RT_FIELD(D, m_amountObject, Stored)
        .TORVO_RT_FIELD(D, m_claimedMark, Stored)
        .TORVO_RT_FIELD(D, m_normalLook, Stored)
        .TORVO_RT_FIELD(D, m_highlightLook, Stored)
        .TORVO_RT_FIELD(D, m_amountText, P)
        .TORVO_RT_FIELD(D, m_rewardView, P)
        .TORVO_RT_FIELD(D, m_prefabCache, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Setup)
        .TORVO_RT_METHOD(D, SetState)
        .TORVO_RT_METHOD(D, SetHighlight)
        .TORVO_RT_METHOD(D, SetAmount)
        .TORVO_RT_METHOD(D, GetRewardPrefab)
        .TORVO_RT_METHOD(D, get_RewardView)
        .TORVO_RT_METHOD(D, get_AmountText);
}

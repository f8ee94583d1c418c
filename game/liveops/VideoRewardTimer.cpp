#include "game/liveops/VideoRewardTimer.h"

#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace video_reward
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
void Raise(GameAction* event)
{
    if (event != nullptr)
        event->Invoke();
}
// The local progress store (storage flag 1).
constexpr int32_t kLocal = 1;
} // namespace video_reward

rt::String* LiveEventTimeText::HoursMinutes(rt::TimeSpan span)
{
    return TimeSpanText::FormatHoursMinutes(span);
}

rt::String* LiveEventTimeText::HoursMinutesSeconds(rt::TimeSpan span)
{
    return TimeSpanText::FormatHoursMinutesSeconds(span);
}

int64_t VideoCooldown::Remaining(int32_t storedWatchTime, int32_t cooldownSeconds, int32_t serverTime)
{
    if (storedWatchTime < 1)
        return 0;
    const int64_t remaining =
        static_cast<int64_t>(storedWatchTime) + static_cast<int64_t>(cooldownSeconds) - static_cast<int64_t>(serverTime);
    return remaining >= 1 ? remaining : 0;
}

rt::TimeSpan VideoCooldown::SpanOfSeconds(double seconds)
{
    constexpr int64_t kMaxTicks = std::numeric_limits<int64_t>::max();
    constexpr double kMaxSeconds = static_cast<double>(kMaxTicks / rt::kTicksPerSecond);
    if (std::isnan(seconds) || seconds <= 0.0)
        return rt::TimeSpan::FromTicks(0);
    if (seconds >= kMaxSeconds)
        return rt::TimeSpan::FromTicks(kMaxTicks);
    return rt::TimeSpan::FromTicks(static_cast<int64_t>(seconds * static_cast<double>(rt::kTicksPerSecond)));
}

rt::String* VideoCooldown::DurationText(rt::TimeSpan span)
{
    // Taken as the game has it: the total minutes are fractional, so every positive span takes the
    // hours-and-minutes text, and a span below a minute gets that text with no whole hour or minute,
    // which is empty; only a zero span shows the text with seconds.
    return span.get_TotalMinutes() > 0.0 ? LiveEventTimeText::HoursMinutes(span)
                                         : LiveEventTimeText::HoursMinutesSeconds(span);
}

void VideoRewardTimer::Ctor()
{
    Singleton<VideoRewardTimer>::Ctor();
}

void VideoRewardTimer::Awake()
{
    SetAsPersistentInstance();
    m_lastSyncTime = -1.0f;
    m_nextAvailableTime = -1.0f;
    m_initialised = 0;
    if (GameConfiguration::get_IsLoaded())
    {
        m_cooldownSeconds = GameConfiguration::GetValue<int32_t>(video_reward::S(kConfigSection),
                                                                video_reward::S(kCooldownKey));
        m_rewardAmount =
            GameConfiguration::GetValue<int32_t>(video_reward::S(kConfigSection), video_reward::S(kRewardKey));
    }
}

float VideoRewardTimer::get_SecondsLeft()
{
    return m_nextAvailableTime - TE::Time::get_realtimeSinceStartup();
}

float VideoRewardTimer::get_SecondsSinceSync()
{
    if (m_lastSyncTime < 0.0f)
        return std::numeric_limits<float>::max();
    return TE::Time::get_realtimeSinceStartup() - m_lastSyncTime;
}

rt::String* VideoRewardTimer::GetCooldownText()
{
    return VideoCooldown::DurationText(VideoCooldown::SpanOfSeconds(static_cast<double>(m_cooldownSeconds)));
}

rt::String* VideoRewardTimer::GetTimeLeftText()
{
    return VideoCooldown::DurationText(VideoCooldown::SpanOfSeconds(static_cast<double>(get_SecondsLeft())));
}

void VideoRewardTimer::OnServerTime(int32_t serverTime)
{
    const float now = TE::Time::get_realtimeSinceStartup();
    m_lastSyncTime = now;
    const int64_t remaining = VideoCooldown::Remaining(GetVideoWatchTime(), m_cooldownSeconds, serverTime);
    m_nextAvailableTime = remaining >= 1 ? now + static_cast<float>(remaining) : -1.0f;
    if (m_initialised == 0)
    {
        m_initialised = 1;
        video_reward::Raise(m_initialisedEvent);
    }
}

void VideoRewardTimer::OnWatchTimeStored(bool success, int32_t serverTime)
{
    if (!success)
        return;
    SetVideoWatchTime(serverTime);
    m_nextAvailableTime = TE::Time::get_realtimeSinceStartup() + static_cast<float>(m_cooldownSeconds);
    if (VideoCooldownLabel* label = VideoCooldownLabel::get_Instance(); !TE::Object::RtIsNull(label))
        label->get_gameObject()->SetActive(true);
}

void VideoRewardTimer::OnVideoReady()
{
    m_available = true;
    m_requesting = false;
}

void VideoRewardTimer::OnVideoUnavailable()
{
    m_available = false;
    m_requesting = false;
    video_reward::Raise(m_unavailableEvent);
}

void VideoRewardTimer::OnVideoCompleted()
{
    m_available = false;
    GameAction* completed = m_completedEvent;
    m_completedEvent = nullptr;
    video_reward::Raise(completed);
}

void VideoRewardTimer::OnVideoRequested()
{
    m_available = false;
    m_requesting = true;
}

void VideoRewardTimer::OnVideoClosed()
{
    GameAction* closed = m_closedEvent;
    m_closedEvent = nullptr;
    video_reward::Raise(closed);
}

int32_t VideoRewardTimer::GetVideoWatchTime()
{
    return GameProgress::GetInt(video_reward::S(kWatchTimeKey), -1, video_reward::kLocal, nullptr);
}

void VideoRewardTimer::SetVideoWatchTime(int32_t serverTime)
{
    GameProgress::SetInt(video_reward::S(kWatchTimeKey), serverTime, video_reward::kLocal);
}

void VideoCooldownLabel::Ctor()
{
    m_hours = m_minutes = m_seconds = -1;
    MonoBehaviour::Ctor();
}

void VideoCooldownLabel::Awake()
{
    if (!TE::Object::RtIsNull(s_instance) && s_instance != this)
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    s_instance = this;
}

void VideoCooldownLabel::OnEnable()
{
    StartCoroutine(Countdown());
}

void VideoCooldownLabel::OnDisable()
{
    StopAllCoroutines();
}

void VideoCooldownLabel::OnDestroy()
{
    if (s_instance == this)
        s_instance = nullptr;
}

bool VideoCooldownLabel::HasChanged(int32_t hours, int32_t minutes, int32_t seconds)
{
    if (hours == m_hours && minutes == m_minutes && seconds == m_seconds)
        return false;
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    return true;
}

bool VideoCooldownLabel::Step(float secondsLeft)
{
    if (!(secondsLeft > 0.0f))
        return false;
    const rt::TimeSpan span = VideoCooldown::SpanOfSeconds(static_cast<double>(secondsLeft));
    // Whole hours past a day keep counting (a long cooldown shows 25:00:00, not 1:00:00).
    const int64_t totalHours = span.get_Ticks() / rt::kTicksPerHour;
    const int32_t hours = totalHours > INT32_MAX ? INT32_MAX : static_cast<int32_t>(totalHours);
    if (!HasChanged(hours, span.get_Minutes(), span.get_Seconds()))
        return true;
    if (hours >= 1)
        m_text = rt::StringFormat(video_reward::S(kHoursFormat),
                                  {rt::BoxValue(hours), rt::BoxValue(m_minutes), rt::BoxValue(m_seconds)}, true);
    else if (m_minutes >= 1)
        m_text = rt::StringFormat(video_reward::S(kMinutesFormat), {rt::BoxValue(m_minutes), rt::BoxValue(m_seconds)}, true);
    else
        m_text = rt::StringFormat(video_reward::S(kSecondsFormat), {rt::BoxValue(m_seconds)}, true);
    if (m_texts != nullptr)
        for (int32_t i = 0; i < m_texts->Length(); ++i)
            if (TE::Object::op_Implicit((*m_texts)[i]))
                (*m_texts)[i]->set_text(m_text);
    return true;
}

rt::Iterator VideoCooldownLabel::Countdown()
{
    for (;;)
    {
        VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
        const float left = TE::Object::RtIsNull(timer) ? 0.0f : timer->get_SecondsLeft();
        if (!Step(left))
        {
            get_gameObject()->SetActive(false);
            co_return;
        }
        co_yield nullptr;
    }
}

void VideoRewardTimer::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using T = VideoRewardTimer;
    rt::ClassOf<Singleton<T>>();
    rt::ClassBuilder<T, Singleton<T>>(image, game::kGameNamespace, "VideoRewardTimer", rt::TypeAttr::Public)
        .field("m_initialisedEvent", &T::m_initialisedEvent, P)
        .field("m_completedEvent", &T::m_completedEvent, P)
        .field("m_unavailableEvent", &T::m_unavailableEvent, P)
        .field("m_closedEvent", &T::m_closedEvent, P)
        .field("m_cooldownSeconds", &T::m_cooldownSeconds, P)
        .field("m_rewardAmount", &T::m_rewardAmount, P)
        .field("m_lastSyncTime", &T::m_lastSyncTime, P)
        .field("m_nextAvailableTime", &T::m_nextAvailableTime, P)
        .field("m_available", &T::m_available, P)
        .field("m_requesting", &T::m_requesting, P)
        .field("m_initialised", &T::m_initialised, P)
        .constructor<&T::Ctor>()
        .method<&T::Awake>("Awake")
        .method<&T::get_IsCoolingDown>("get_IsCoolingDown")
        .method<&T::get_SecondsLeft>("get_SecondsLeft")
        .method<&T::get_SecondsSinceSync>("get_SecondsSinceSync")
        .method<&T::get_RewardAmount>("get_RewardAmount")
        .method<&T::get_IsInitialised>("get_IsInitialised")
        .method<&T::get_IsVideoAvailable>("get_IsVideoAvailable")
        .method<&T::get_IsRequesting>("get_IsRequesting")
        .method<&T::GetCooldownText>("GetCooldownText")
        .method<&T::GetTimeLeftText>("GetTimeLeftText")
        .method<&T::OnDebugCommand>("OnDebugCommand")
        .method<&T::OnServerTime>("OnServerTime")
        .method<&T::OnWatchTimeStored>("OnWatchTimeStored")
        .method<&T::OnVideoReady>("OnVideoReady")
        .method<&T::OnVideoUnavailable>("OnVideoUnavailable")
        .method<&T::OnVideoCompleted>("OnVideoCompleted")
        .method<&T::OnVideoRequested>("OnVideoRequested")
        .method<&T::OnVideoClosed>("OnVideoClosed")
        .method<&T::add_Initialised>("add_Initialised")
        .method<&T::remove_Initialised>("remove_Initialised")
        .method<&T::add_Completed>("add_Completed")
        .method<&T::remove_Completed>("remove_Completed")
        .method<&T::GetVideoWatchTime>("GetVideoWatchTime", St)
        .method<&T::SetVideoWatchTime>("SetVideoWatchTime", St);
    using L = VideoCooldownLabel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "VideoCooldownLabel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_texts", &L::m_texts, Stored)
        .field("m_hours", &L::m_hours, P)
        .field("m_minutes", &L::m_minutes, P)
        .field("m_seconds", &L::m_seconds, P)
        .field("m_text", &L::m_text, P)
        .constructor<&L::Ctor>()
        .method<&L::get_Instance>("get_Instance", St)
        .method<&L::Awake>("Awake")
        .method<&L::OnEnable>("OnEnable")
        .method<&L::OnDisable>("OnDisable")
        .method<&L::OnDestroy>("OnDestroy")
        .method<&L::HasChanged>("HasChanged")
        .method<&L::Step>("Step")
        .method<&L::Countdown>("Countdown");
}

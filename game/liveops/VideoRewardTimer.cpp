/*
 * Keeps the wait between rewarded videos and runs the button that offers them. The persistent
 * timer turns a server time and the stored watch time into a moment on the local real-time clock,
 * and passes the video placement's notifications on as events. The label counts down to that
 * moment and switches its object off once it has passed. The button listens to the timer, reveals
 * itself when a video is there and the connection check succeeds, and grants the reward after a
 * completed view. The configuration has to be read before a server time is handled, and the button
 * waits for that first server time before it decides anything.
 */
#include "game/liveops/VideoRewardTimer.h"

#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/liveops/ServerTimeRequest.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/TextMeshHelper.h"
#include "game/core/GameProgress.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/level/SnapshotCamera.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameData.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/map/FormattedText.h"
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
// An event field is null while nobody has subscribed, so raising goes through this check.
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

// Seconds until the next video, never negative. Watched at 1000 with a cooldown of 600, a server
// time of 1300 leaves 300 and one of 1600 leaves 0. A stored time below 1 means no watch is on
// record, so there is no wait. The sum is done in 64 bits because two large 32-bit values could
// overflow.
int64_t VideoCooldown::Remaining(int32_t storedWatchTime, int32_t cooldownSeconds, int32_t serverTime)
{
    if (storedWatchTime < 1)
        return 0;
    const int64_t remaining =
        static_cast<int64_t>(storedWatchTime) + static_cast<int64_t>(cooldownSeconds) - static_cast<int64_t>(serverTime);
    return remaining >= 1 ? remaining : 0;
}

// Turns seconds into a span without ever casting a value that does not fit: converting a NaN or an
// out-of-range double to an integer is undefined in C++. NaN, zero and negative input give the
// zero span, anything at or past the limit gives the longest span, and fractions of a tick are cut
// off.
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

// Both times start at -1, which stands for not synchronised and no cooldown. Depending on whether
// the configuration is already loaded, set-up finishes here or in OnConfigurationLoaded; in both
// paths ReadConfiguration runs before Initialise, because OnServerTime computes with the cooldown
// length.
void VideoRewardTimer::Awake()
{
    SetAsPersistentInstance();
    m_lastSyncTime = -1.0f;
    m_nextAvailableTime = -1.0f;
    m_initialised = 0;
    if (GameConfiguration::get_IsLoaded())
    {
        ReadConfiguration();
        Initialise();
        return;
    }
    // The delegate is kept in a field so that the very same one can be handed to remove_Loaded
    // later, either after the first load or in OnDestroy if the load never came.
    m_configurationHandler = rt::NewDelegate<GameAction, &VideoRewardTimer::OnConfigurationLoaded>(this);
    GameConfiguration::add_Loaded(m_configurationHandler);
}

void VideoRewardTimer::ReadConfiguration()
{
    m_cooldownSeconds =
        GameConfiguration::GetValue<int32_t>(video_reward::S(kConfigSection), video_reward::S(kCooldownKey));
    m_rewardAmount =
        GameConfiguration::GetValue<int32_t>(video_reward::S(kConfigSection), video_reward::S(kRewardKey));
}

void VideoRewardTimer::OnConfigurationLoaded()
{
    // Once: a later reload of the configuration does not make a second placement.
    GameConfiguration::remove_Loaded(m_configurationHandler);
    m_configurationHandler = nullptr;
    ReadConfiguration();
    if (m_placement == nullptr)
        Initialise();
}

rt::String* VideoRewardTimer::get_PlacementName()
{
    return video_reward::S(RewardedVideoRequest::kRewardPlacement);
}

// Creates the placement and the repeating server time request. The handlers are attached before
// RefreshState and Start are called, so that a notification raised during those calls already
// finds its listener.
void VideoRewardTimer::Initialise()
{
    m_placement = rt::NewObject<RewardedVideoRequest>(get_PlacementName());
    // The placement's notifications: ready, no video (fetching), failed (unavailable), showing, closed
    // before the end, and watched to the end.
    m_placement->m_onReady = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoReady>(this);
    m_placement->m_onFailed = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoUnavailable>(this);
    m_placement->m_onRewarded = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoCompleted>(this);
    m_placement->m_onNoVideo = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoRequested>(this);
    m_placement->m_onShowing = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoShowing>(this);
    m_placement->m_onClosed = rt::NewDelegate<GameAction, &VideoRewardTimer::OnVideoClosed>(this);
    m_placement->RefreshState();
    m_request = rt::NewObject<ServerTimeRequest>();
    m_request->add_TimeReceived(rt::NewDelegate<ServerTimeReceived, &VideoRewardTimer::OnServerTime>(this));
    m_request->Start();
}

// The request makes progress through this poll each frame. Until Initialise has run there is no
// request, and the frame does nothing.
void VideoRewardTimer::Update()
{
    if (m_request != nullptr)
        m_request->Poll();
}

// Cuts the ties in the other direction: the configuration event, the placement and the request
// hold delegates to this object and must not call it once it is gone.
void VideoRewardTimer::OnDestroy()
{
    if (m_configurationHandler != nullptr)
        GameConfiguration::remove_Loaded(m_configurationHandler);
    if (m_placement != nullptr)
        m_placement->Dispose();
    if (m_request != nullptr)
        m_request->ClearHandlers();
    // A duplicate that is destroyed must not clear the pointer to the surviving instance, hence
    // the comparison.
    if (s_instance == this)
        s_instance = nullptr;
}

// Without an available video the call is ignored and no event is raised, so a caller that needs an
// answer checks availability first, as VideoRewardButton::Press does.
void VideoRewardTimer::ShowVideo()
{
    if (m_available && m_placement != nullptr)
        m_placement->Show();
}

// While a fetch is under way its own notification will update the state, so the placement is asked
// again only when no request is pending.
void VideoRewardTimer::RefreshIfIdle()
{
    if (!m_requesting && m_placement != nullptr)
        m_placement->RefreshState();
}

// Starts the same request object again; its answer arrives in OnServerTime and moves the
// cooldown's end to match the server.
void VideoRewardTimer::RequestServerTime()
{
    if (m_request != nullptr)
        m_request->Start();
}

// Worked out from the local clock at each call, so it counts down without further server answers.
// With no cooldown the stored moment is -1 and the result is negative; the label takes zero or
// less as finished.
float VideoRewardTimer::get_SecondsLeft()
{
    return m_nextAvailableTime - TE::Time::get_realtimeSinceStartup();
}

// Before the first synchronisation the largest float is returned, so a caller comparing the age
// with a limit sees the time as out of date instead of fresh.
float VideoRewardTimer::get_SecondsSinceSync()
{
    if (m_lastSyncTime < 0.0f)
        return std::numeric_limits<float>::max();
    return TE::Time::get_realtimeSinceStartup() - m_lastSyncTime;
}

// The full configured cooldown, whether or not one is running; GetTimeLeftText gives what is left
// of the current one.
rt::String* VideoRewardTimer::GetCooldownText()
{
    return VideoCooldown::DurationText(VideoCooldown::SpanOfSeconds(static_cast<double>(m_cooldownSeconds)));
}

// A finished cooldown has negative seconds left, which SpanOfSeconds turns into a zero span, so
// the text never shows a negative time.
rt::String* VideoRewardTimer::GetTimeLeftText()
{
    return VideoCooldown::DurationText(VideoCooldown::SpanOfSeconds(static_cast<double>(get_SecondsLeft())));
}

// Moves the cooldown's end from the server clock to the local one. If 300 seconds remain and the
// local clock reads 50, the next video is due at 350; with nothing remaining the moment goes back
// to -1. Repeated answers recompute this, while the initialised event is raised for the first one
// alone.
void VideoRewardTimer::OnServerTime(int32_t serverTime)
{
    const float now = TE::Time::get_realtimeSinceStartup();
    m_lastSyncTime = now;
    const int64_t remaining = VideoCooldown::Remaining(GetVideoWatchTime(), m_cooldownSeconds, serverTime);
    m_nextAvailableTime = remaining >= 1 ? now + static_cast<float>(remaining) : -1.0f;
    if (m_initialised == 0)
    {
        // The flag and the cooldown's end are both in place before the event is raised, because a
        // listener such as VideoRewardButton::Refresh reads the timer's state straight away.
        m_initialised = 1;
        video_reward::Raise(m_initialisedEvent);
    }
}

// Starts a full cooldown after a completed video. The server's time is stored so that a later
// session can work out the remainder in OnServerTime, while this session counts from now: a
// cooldown of 600 at local time 50 ends at 650.
void VideoRewardTimer::OnWatchTimeStored(bool success, int32_t serverTime)
{
    if (!success)
        return;
    SetVideoWatchTime(serverTime);
    m_nextAvailableTime = TE::Time::get_realtimeSinceStartup() + static_cast<float>(m_cooldownSeconds);
    // Switching the label on starts its countdown through OnEnable. The new end time has to be set
    // by then, or the first step would find no time left and switch the label off again.
    if (VideoCooldownLabel* label = VideoCooldownLabel::get_Instance(); !TE::Object::RtIsNull(label))
        label->get_gameObject()->SetActive(true);
}

void VideoRewardTimer::OnVideoReady()
{
    m_available = true;
    m_requesting = false;
    // The availability event serves one answer. It is taken out of the field and cleared before
    // the call, so that a handler subscribing again from inside the call is kept for the next
    // answer instead of being wiped afterwards.
    VideoAvailabilityHandler* result = m_availabilityEvent;
    m_availabilityEvent = nullptr;
    if (result != nullptr)
        result->Invoke(true);
}

// The unavailable event keeps its subscribers after it is raised, unlike the completed and closed
// events. Handlers waiting for an availability result are dropped without being called.
void VideoRewardTimer::OnVideoUnavailable()
{
    m_available = false;
    m_requesting = false;
    video_reward::Raise(m_unavailableEvent);
    m_availabilityEvent = nullptr;
}

void VideoRewardTimer::OnVideoCompleted()
{
    // The watch time is the server's, asked after the video: a failed answer stores nothing.
    auto* once = rt::NewObject<ServerTimeRequest>();
    once->RequestOnce(rt::NewDelegate<ServerTimeAnswer, &VideoRewardTimer::OnWatchTimeStored>(this));
    // The video has been used up, so availability stays off until the placement reports ready
    // again.
    m_available = false;
    // As with the availability event, the field is emptied before the handlers run, so each
    // subscription is good for one completed view and a new one made during the call survives.
    GameAction* completed = m_completedEvent;
    m_completedEvent = nullptr;
    video_reward::Raise(completed);
}

void VideoRewardTimer::OnVideoRequested()
{
    m_available = false;
    m_requesting = true;
}

// The placement is refreshed before the listeners hear of the close, because the button's closed
// handler reads the availability at once and should see whatever the refresh has already reported.
void VideoRewardTimer::OnVideoClosed()
{
    if (m_placement != nullptr)
        m_placement->RefreshState();
    GameAction* closed = m_closedEvent;
    m_closedEvent = nullptr;
    video_reward::Raise(closed);
}

// The default of -1 for a missing entry fits VideoCooldown::Remaining, which takes values below 1
// as no watch on record, so a new player has no wait.
int32_t VideoRewardTimer::GetVideoWatchTime()
{
    return GameProgress::GetInt(video_reward::S(kWatchTimeKey), -1, video_reward::kLocal, nullptr);
}

void VideoRewardTimer::SetVideoWatchTime(int32_t serverTime)
{
    GameProgress::SetInt(video_reward::S(kWatchTimeKey), serverTime, video_reward::kLocal);
}

// No real time has negative parts, so -1 in all three makes the first HasChanged call report a
// change and the first text is always written.
void VideoCooldownLabel::Ctor()
{
    m_hours = m_minutes = m_seconds = -1;
    MonoBehaviour::Ctor();
}

// The first label to wake stays the instance. A later one destroys its own object and returns
// before it collects any texts or renderers.
void VideoCooldownLabel::Awake()
{
    if (!TE::Object::RtIsNull(s_instance) && s_instance != this)
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    s_instance = this;
    // Without texts set in the scene the label writes the text meshes under it.
    if (m_texts == nullptr || m_texts->Length() == 0)
        m_texts = get_gameObject()->GetComponentsInChildren<TE::TextMesh>(true);
    m_renderers = get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
}

void VideoCooldownLabel::SetSortingLayer(rt::String* layerName)
{
    for (int32_t i = 0; m_renderers != nullptr && i < m_renderers->Length(); ++i)
        if (TE::Object::op_Implicit((*m_renderers)[i]))
            (*m_renderers)[i]->set_sortingLayerName(layerName);
}

// The countdown lives exactly as long as the object is enabled: OnDisable stops it, so switching
// the label off and on again does not leave two running side by side.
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

// Not a plain comparison: on a change it also stores the new parts, and Step formats its text from
// those stored members. Calling it twice with the same values gives true and then false.
bool VideoCooldownLabel::HasChanged(int32_t hours, int32_t minutes, int32_t seconds)
{
    if (hours == m_hours && minutes == m_minutes && seconds == m_seconds)
        return false;
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    return true;
}

// Writes the text for the time left and returns whether the countdown goes on. It returns false at
// zero or below, and the negated comparison sends NaN the same way. For 3725.4 seconds the parts
// are 1, 2 and 5, fractions being dropped; for 125 seconds they are 0, 2 and 5, which selects the
// minutes format.
bool VideoCooldownLabel::Step(float secondsLeft)
{
    if (!(secondsLeft > 0.0f))
        return false;
    const rt::TimeSpan span = VideoCooldown::SpanOfSeconds(static_cast<double>(secondsLeft));
    // Whole hours past a day keep counting (a long cooldown shows 25:00:00, not 1:00:00).
    const int64_t totalHours = span.get_Ticks() / rt::kTicksPerHour;
    // An extremely long span could hold more hours than 32 bits can, so the count stops at the
    // largest value instead of wrapping round.
    const int32_t hours = totalHours > INT32_MAX ? INT32_MAX : static_cast<int32_t>(totalHours);
    // The countdown steps far more often than the whole second changes, so unchanged parts return
    // here without building a new string or touching the text meshes.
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

// Asks the timer again on every step instead of counting by itself, so a corrected end time shows
// at once. A missing timer counts as no time left. At the end the object switches itself off and
// stays so until OnWatchTimeStored or other code enables it.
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

// The offer stands unless an existing build configuration reports a match. IsInstantiated is
// tested first, so without a configuration get_Instance is not called and the answer is true.
bool VideoRewardButton::IsOffered()
{
    return !(BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching());
}

// Affects drawing alone: the object stays active, so its components remain in place while it
// cannot be seen.
void VideoRewardButton::SetRenderersEnabled(TE::GameObject* object, bool enabled)
{
    if (TE::Object::RtIsNull(object))
        return;
    for (TE::Renderer* renderer : *object->GetComponentsInChildren<TE::Renderer>(true))
        renderer->set_enabled(enabled);
}

// Writes the same formatted base amount into the text meshes found under the transform; without a
// timer the amount shown is 0. Extras selected by the owner are not part of this number.
void VideoRewardButton::SetRewardTexts(TE::Transform* transform)
{
    if (TE::Object::RtIsNull(transform))
        return;
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    const int32_t amount = TE::Object::RtIsNull(timer) ? 0 : timer->get_RewardAmount();
    rt::String* text = rt::StringFormat(video_reward::S(kRewardFormat), {rt::BoxValue(amount)}, true);
    for (TE::TextMesh* mesh : *transform->get_gameObject()->GetComponentsInChildren<TE::TextMesh>(true))
        mesh->set_text(text);
}

// Children are numbered from 1, so number 3 is array index 2. A number outside the array gives
// null, and so does a child whose name was not found in Awake; callers have to test the result.
TE::GameObject* VideoRewardButton::Child(int32_t number)
{
    if (m_children == nullptr || number < 1 || number > m_children->Length())
        return nullptr;
    return (*m_children)[number - 1];
}

void VideoRewardButton::SetCollidersEnabled(bool enabled)
{
    for (int32_t i = 0; m_colliders != nullptr && i < m_colliders->Length(); ++i)
        if (TE::Object::op_Implicit((*m_colliders)[i]))
            (*m_colliders)[i]->set_enabled(enabled);
}

void VideoRewardButton::Awake()
{
    // A child that is not found leaves its slot null, so the numbers of the others do not shift.
    m_children = rt::NewArray<TE::GameObject*>(5);
    for (int32_t i = 0; i < 5; ++i)
        if (TE::Transform* child = get_transform()->Find(video_reward::S(kChildNames[i])); !TE::Object::RtIsNull(child))
            (*m_children)[i] = child->get_gameObject();
    m_colliders = get_gameObject()->GetComponentsInChildren<TE::Collider>(true);
    // The unavailable dialog is made from the game data's prefab in front of the main camera, closed
    // until a video cannot be shown (a screen whose game data has none keeps the dialog it was given).
    if (DialogWindow* made = MakeDialog(true))
        m_unavailableDialog = made;
    if (!TE::Object::RtIsNull(m_unavailableDialog))
        m_unavailableDialog->Close();
    if (TE::GameObject* amounts = Child(5))
        SetRewardTexts(amounts->get_transform());
    // The button starts invisible and without colliders; Reveal is what brings it back once a
    // video can really be offered.
    HideAll();
}

// The timer persists and can outlive this button, so handlers left on it would call into a
// destroyed object. The instance is read directly after the IsInstantiated test, which keeps
// teardown from going through get_Instance.
void VideoRewardButton::OnDestroy()
{
    if (!Singleton<VideoRewardTimer>::IsInstantiated())
        return;
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::s_instance;
    timer->remove_Initialised(m_refreshHandler);
    timer->remove_AvailabilityResult(m_availabilityHandler);
    timer->remove_Completed(m_completedHandler);
    timer->remove_Unavailable(m_unavailableHandler);
    timer->remove_Closed(m_closedHandler);
}

void VideoRewardButton::HideAll()
{
    for (int32_t number : {3, 1, 5, 2, 4})
        SetChildRenderers(number, false);
    SetCollidersEnabled(false);
}

// Until the timer has its first server time nobody knows whether a cooldown is running, so the
// decision is put off: Refresh runs now if the timer is ready, otherwise when its initialised
// event comes.
void VideoRewardButton::Activate()
{
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    if (TE::Object::RtIsNull(timer))
        return;
    if (timer->get_IsInitialised())
    {
        Refresh();
        return;
    }
    if (m_refreshHandler == nullptr)
        m_refreshHandler = rt::NewDelegate<GameAction, &VideoRewardButton::Refresh>(this);
    // Removing before adding keeps a single subscription when the button is activated several
    // times before the timer is ready.
    timer->remove_Initialised(m_refreshHandler);
    timer->add_Initialised(m_refreshHandler);
}

// Decides what the button does next. During a cooldown it ends with the colliders off. With a
// video available the connection is checked, and OnConnectionChecked leads on to Reveal. Otherwise
// the children are hidden and the button waits for an availability result, which runs Refresh
// again.
void VideoRewardButton::Refresh()
{
    // Presses are blocked first, because the connection check and the video request may answer
    // later and the button must not react in the meantime.
    SetCollidersEnabled(false);
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    if (TE::Object::RtIsNull(timer) || timer->get_IsCoolingDown())
        return;
    if (timer->get_IsVideoAvailable())
    {
        InternetReachability::CheckConnection(
            rt::NewDelegate<ConnectivityCallback, &VideoRewardButton::OnConnectionChecked>(this));
        return;
    }
    const bool requesting = timer->get_IsRequesting();
    for (int32_t number : {3, 1, 5, 2, 4})
        SetChildRenderers(number, false);
    if (m_availabilityHandler == nullptr)
        m_availabilityHandler =
            rt::NewDelegate<VideoAvailabilityHandler, &VideoRewardButton::OnAvailabilityResult>(this);
    timer->remove_AvailabilityResult(m_availabilityHandler);
    // Subscribed before the placement is asked, so an answer given during that call is not missed.
    // If a request is already running, its answer reaches this handler and no second one is
    // needed.
    timer->add_AvailabilityResult(m_availabilityHandler);
    if (!requesting)
        timer->RefreshIfIdle();
}

// The answer may come after the button has been destroyed, so the object itself is tested before a
// coroutine is started on it.
void VideoRewardButton::OnConnectionChecked(bool online)
{
    if (online && OnlineServicesManager::get_IsSecondaryFlag() && TE::Object::op_Implicit(this))
        StartCoroutine(Reveal());
}

// Builds one of two dialogs: true picks the unavailable prefab, false the failed one. It returns
// null if the game data, the prefab, the main camera or the dialog component is missing, and the
// callers then keep the dialog they already have. A dialog that is returned is closed, so opening
// it is up to the caller.
DialogWindow* VideoRewardButton::MakeDialog(bool unavailable)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    TE::GameObject* prefab = data == nullptr ? nullptr
                             : unavailable   ? data->m_videoUnavailableDialogPrefab
                                             : data->m_videoFailedDialogPrefab;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(prefab) || !TE::Object::op_Implicit(camera))
        return nullptr;
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(
        prefab, camera->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, 1.0f}, TE::Quaternion{0, 0, 0, 1}));
    DialogWindow* dialog = made != nullptr ? made->GetComponent<DialogWindow>() : nullptr;
    if (!TE::Object::op_Implicit(dialog))
        return nullptr;
    dialog->Close();
    return dialog;
}

// Starts the animation, lets one step pass and then shows children 3, 1, 5 and 4 while 2 stays
// hidden. The colliders come on last, so the button cannot be pressed before it is visible. A
// missing skeleton skips the animation alone.
rt::Iterator VideoRewardButton::Reveal()
{
    if (auto* skeleton = rt::As<SkeletonAnimation>(m_skeleton); TE::Object::op_Implicit(skeleton))
        skeleton->SetAnimation(0, video_reward::S(kRevealAnimation), false);
    co_yield nullptr;
    SetChildRenderers(3, true);
    SetChildRenderers(1, true);
    SetChildRenderers(5, true);
    SetChildRenderers(2, false);
    SetChildRenderers(4, true);
    SetCollidersEnabled(true);
}

// The passed result is ignored, since Refresh reads the timer's state itself. The handler is taken
// off first, and Refresh adds it again if it still has to wait.
void VideoRewardButton::OnAvailabilityResult(bool)
{
    if (VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance(); !TE::Object::RtIsNull(timer))
        timer->remove_AvailabilityResult(m_availabilityHandler);
    Refresh();
}

// Starts a view. The busy flag turns away further presses until the view has completed, closed or
// failed. With no video to show, the press goes straight to the same path as a failure reported by
// the timer.
void VideoRewardButton::Press()
{
    if (m_busy)
        return;
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    if (TE::Object::RtIsNull(timer) || !timer->get_IsVideoAvailable())
    {
        OnVideoUnavailable();
        return;
    }
    m_busy = true;
    // The three handlers are created together, so testing one covers them all. They are kept
    // because removal needs the same delegates that were added.
    if (m_completedHandler == nullptr)
    {
        m_completedHandler = rt::NewDelegate<GameAction, &VideoRewardButton::OnVideoCompleted>(this);
        m_unavailableHandler = rt::NewDelegate<GameAction, &VideoRewardButton::OnVideoUnavailable>(this);
        m_closedHandler = rt::NewDelegate<GameAction, &VideoRewardButton::OnVideoClosed>(this);
    }
    // A view that ended skipped or failed left its handlers on the timer: one press holds one each, so
    // a later completed view grants once.
    timer->remove_Completed(m_completedHandler);
    timer->remove_Unavailable(m_unavailableHandler);
    timer->remove_Closed(m_closedHandler);
    timer->add_Completed(m_completedHandler);
    timer->add_Unavailable(m_unavailableHandler);
    timer->add_Closed(m_closedHandler);
    // The video is started after the flag and the handlers are set, so a notification raised
    // during the call already finds them.
    timer->ShowVideo();
    if (!TE::Object::RtIsNull(m_waitingObject))
        m_waitingObject->SetActive(true);
}

// Reached from the timer's event and directly from Press. The unavailable dialog is held back
// while the failure dialog is open, so the two do not stack.
void VideoRewardButton::OnVideoUnavailable()
{
    const bool failureOpen = !TE::Object::RtIsNull(m_failureDialog) && m_failureDialog->get_IsOpen();
    if (!failureOpen && !TE::Object::RtIsNull(m_unavailableDialog))
        m_unavailableDialog->Open();
    for (int32_t number : {5, 3, 1, 4, 2})
        if (TE::GameObject* child = Child(number))
            child->SetActive(false);
    SetCollidersEnabled(false);
    EndVideo();
}

// Common end of a failed and a completed view: game time runs again, the input lock registry is
// enabled, the button accepts presses and the waiting object goes away.
void VideoRewardButton::EndVideo()
{
    GameTime::SetPaused(false);
    if (InputLockRegistry* locks = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(locks))
        locks->set_enabled(true);
    m_busy = false;
    if (!TE::Object::RtIsNull(m_waitingObject))
        m_waitingObject->SetActive(false);
}

void VideoRewardButton::OnVideoClosed()
{
    m_busy = false;
    // The failure dialog is made on first use (a screen whose game data has none keeps the one it was
    // given); it opens unless the unavailable dialog already is.
    if (!m_failureDialogMade)
    {
        // Set before the attempt, so MakeDialog is tried once even if it returns null, and the
        // given dialog then stays in use for later closes.
        m_failureDialogMade = true;
        if (DialogWindow* made = MakeDialog(false))
            m_failureDialog = made;
    }
    if (!TE::Object::RtIsNull(m_unavailableDialog) && m_unavailableDialog->get_IsOpen())
    {
        Refresh();
        return;
    }
    if (!TE::Object::RtIsNull(m_failureDialog))
        m_failureDialog->Open();
    Refresh();
}

// Grants the base amount plus each extra whose bit is set in the owner's flags. With a base of 10,
// extras of 5, 7 and 9 and flags of 5 (bits 0 and 2), the total is 10 + 5 + 9 = 24. Without an
// owner no extra counts, and without a timer the base is 0.
void VideoRewardButton::OnVideoCompleted()
{
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    int32_t extras[3];
    for (int32_t bit = 0; bit < 3; ++bit)
        extras[bit] = GameConfiguration::GetValue<int32_t>(video_reward::S(kExtraSection), video_reward::S(kExtraKeys[bit]));
    int32_t total = TE::Object::RtIsNull(timer) ? 0 : timer->get_RewardAmount();
    // The reward presenter throws each amount from where it is shown: the base from the button, each
    // extra the owner's flags select from its own target.
    SnapshotCamera* presenter = SnapshotCamera::get_Instance();
    if (TE::Object::op_Implicit(presenter))
        presenter->PlayRewardEffect(get_gameObject(), total, 0.0f);
    const int32_t flags = TE::Object::RtIsNull(m_owner) ? 0 : m_owner->get_RewardFlags();
    TE::GameObject* targets[3] = {m_extraTarget1, m_extraTarget2, m_extraTarget3};
    for (int32_t bit = 0; bit < 3; ++bit)
        if ((flags & (1 << bit)) != 0)
        {
            // The presenter matters for the effect alone: without one, the extra is still added to
            // the total.
            if (TE::Object::op_Implicit(presenter))
                presenter->PlayRewardEffect(targets[bit], extras[bit], 0.0f);
            total += extras[bit];
        }
    m_granted = total;
    // The sum is credited and reported in one go after the loop, so the stored count and the
    // analytics event carry the same number.
    GameProgress::AddToStoredCount(total);
    AnalyticsReporter::ReportLevelEvent(video_reward::S(kRewardEvent), total);
    EndVideo();
    HideAll();
    if (!TE::Object::RtIsNull(timer))
    {
        timer->remove_Completed(m_completedHandler);
        timer->remove_Unavailable(m_unavailableHandler);
    }
    m_busy = false;
}

void VideoRewardButton::WrapText(TE::TextMesh* mesh)
{
    TextLocalization::WrapText(mesh, TextLocalization::IsCurrentLanguageSpecial() ? m_wrapWidthSpecial : m_wrapWidth);
}

// The text is set on the first step and the wait follows it, so the delay holds back whatever
// waits for this coroutine and not the text. A missing provider gives an empty text.
rt::Iterator VideoRewardButton::SetTextDelayed(TextProvider* provider, TE::TextMesh* mesh)
{
    if (TE::Object::op_Implicit(mesh))
    {
        mesh->set_text(provider != nullptr ? provider->Invoke() : rt::StringEmpty());
        WrapText(mesh);
    }
    co_yield rt::NewObject<TE::WaitForSeconds>(kTextDelaySeconds);
}

// Fills the cooldown length into the texts under child 3. The localised text serves as the format,
// so it has to be applied before it is read back, and wrapping comes last because it depends on
// the finished text. Meshes without a TextMeshHelper are left as they are.
void VideoRewardButton::UpdateCooldownText()
{
    TE::GameObject* cooldown = Child(3);
    VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
    if (TE::Object::RtIsNull(cooldown) || TE::Object::RtIsNull(timer))
        return;
    rt::String* duration = timer->GetCooldownText();
    for (TE::TextMesh* mesh : *cooldown->GetComponentsInChildren<TE::TextMesh>(true))
    {
        auto* localised = mesh->get_gameObject()->GetComponent<TextMeshHelper>();
        if (TE::Object::RtIsNull(localised))
            continue;
        // The localised text is applied once and then left alone, so the filled-in format stays.
        localised->Apply(nullptr);
        localised->set_enabled(false);
        mesh->set_text(rt::StringFormat(mesh->get_text(), {duration}, true));
        WrapText(mesh);
    }
}

void VideoRewardOwner::OnEnable()
{
    if (!TE::Object::op_Implicit(m_button))
        return;
    // The owner is set before activation, so the flags read when a view completes are those of the
    // owner enabled last, even if several share one button.
    m_button->set_Owner(this);
    m_button->Activate();
}

void VideoRewardOwner::RegisterClass(rt::Image* image)
{
    using O = VideoRewardOwner;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "VideoRewardOwner",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_rewardFlags, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_button, rt::FieldAttr::Public)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, OnEnable)
        .TORVO_RT_METHOD(O, get_RewardFlags)
        .TORVO_RT_METHOD(O, set_RewardFlags);
}

void VideoRewardButton::RegisterClass(rt::Image* image)
{
    using B = VideoRewardButton;
    // Two kinds of field: the Stored ones are public and come from the scene or prefab, while
    // those marked P are run-time state that is kept out of serialisation. A new field has to go
    // into the right group.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "VideoRewardButton",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_extraTarget1, Stored)
        .TORVO_RT_FIELD(B, m_extraTarget2, Stored)
        .TORVO_RT_FIELD(B, m_extraTarget3, Stored)
        .TORVO_RT_FIELD(B, m_skeleton, Stored)
        .TORVO_RT_FIELD(B, m_wrapWidth, Stored)
        .TORVO_RT_FIELD(B, m_wrapWidthSpecial, Stored)
        .TORVO_RT_FIELD(B, m_waitingObject, Stored)
        .TORVO_RT_FIELD(B, m_unavailableDialog, Stored)
        .TORVO_RT_FIELD(B, m_failureDialog, Stored)
        .TORVO_RT_FIELD(B, m_colliders, P)
        .TORVO_RT_FIELD(B, m_children, P)
        .TORVO_RT_FIELD(B, m_owner, P)
        .TORVO_RT_FIELD(B, m_busy, P)
        .TORVO_RT_FIELD(B, m_failureDialogMade, P)
        .TORVO_RT_FIELD(B, m_granted, P)
        .TORVO_RT_FIELD(B, m_refreshHandler, P)
        .TORVO_RT_FIELD(B, m_availabilityHandler, P)
        .TORVO_RT_FIELD(B, m_completedHandler, P)
        .TORVO_RT_FIELD(B, m_unavailableHandler, P)
        .TORVO_RT_FIELD(B, m_closedHandler, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, Activate)
        .TORVO_RT_METHOD(B, Refresh)
        .TORVO_RT_METHOD(B, OnConnectionChecked)
        .TORVO_RT_METHOD(B, OnAvailabilityResult)
        .TORVO_RT_METHOD(B, Reveal)
        .TORVO_RT_METHOD(B, Press)
        .TORVO_RT_METHOD(B, OnVideoUnavailable)
        .TORVO_RT_METHOD(B, OnVideoClosed)
        .TORVO_RT_METHOD(B, OnVideoCompleted)
        .TORVO_RT_METHOD(B, EndVideo)
        .TORVO_RT_METHOD(B, HideAll)
        .TORVO_RT_METHOD(B, UpdateCooldownText)
        .TORVO_RT_METHOD(B, get_Owner)
        .TORVO_RT_METHOD(B, set_Owner)
        .TORVO_RT_METHOD(B, IsOffered, St)
        .TORVO_RT_METHOD(B, SetRenderersEnabled, St)
        .TORVO_RT_METHOD(B, SetRewardTexts, St);
}

void VideoRewardTimer::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using T = VideoRewardTimer;
    // The delegate type is registered before the classes, since the timer has a field of that
    // type.
    rt::RegisterDelegate<VideoAvailabilityHandler>(image, game::kGameNamespace, "VideoAvailabilityHandler");
    // Asks for the singleton base class first, so that it exists when the builder below names it
    // as the parent.
    rt::ClassOf<Singleton<T>>();
    rt::ClassBuilder<T, Singleton<T>>(image, game::kGameNamespace, "VideoRewardTimer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_initialisedEvent, P)
        .TORVO_RT_FIELD(T, m_completedEvent, P)
        .TORVO_RT_FIELD(T, m_unavailableEvent, P)
        .TORVO_RT_FIELD(T, m_closedEvent, P)
        .TORVO_RT_FIELD(T, m_availabilityEvent, P)
        .TORVO_RT_FIELD(T, m_placement, P)
        .TORVO_RT_FIELD(T, m_request, P)
        .TORVO_RT_FIELD(T, m_configurationHandler, P)
        .TORVO_RT_FIELD(T, m_cooldownSeconds, P)
        .TORVO_RT_FIELD(T, m_rewardAmount, P)
        .TORVO_RT_FIELD(T, m_lastSyncTime, P)
        .TORVO_RT_FIELD(T, m_nextAvailableTime, P)
        .TORVO_RT_FIELD(T, m_available, P)
        .TORVO_RT_FIELD(T, m_requesting, P)
        .TORVO_RT_FIELD(T, m_initialised, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnConfigurationLoaded)
        .TORVO_RT_METHOD(T, Initialise)
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, ShowVideo)
        .TORVO_RT_METHOD(T, RefreshIfIdle)
        .TORVO_RT_METHOD(T, RequestServerTime)
        .TORVO_RT_METHOD(T, get_PlacementName, St)
        .TORVO_RT_METHOD(T, OnVideoShowing)
        .TORVO_RT_METHOD(T, add_Unavailable)
        .TORVO_RT_METHOD(T, remove_Unavailable)
        .TORVO_RT_METHOD(T, add_Closed)
        .TORVO_RT_METHOD(T, remove_Closed)
        .TORVO_RT_METHOD(T, add_AvailabilityResult)
        .TORVO_RT_METHOD(T, remove_AvailabilityResult)
        .TORVO_RT_METHOD(T, get_IsCoolingDown)
        .TORVO_RT_METHOD(T, get_SecondsLeft)
        .TORVO_RT_METHOD(T, get_SecondsSinceSync)
        .TORVO_RT_METHOD(T, get_RewardAmount)
        .TORVO_RT_METHOD(T, get_IsInitialised)
        .TORVO_RT_METHOD(T, get_IsVideoAvailable)
        .TORVO_RT_METHOD(T, get_IsRequesting)
        .TORVO_RT_METHOD(T, GetCooldownText)
        .TORVO_RT_METHOD(T, GetTimeLeftText)
        .TORVO_RT_METHOD(T, OnDebugCommand)
        .TORVO_RT_METHOD(T, OnServerTime)
        .TORVO_RT_METHOD(T, OnWatchTimeStored)
        .TORVO_RT_METHOD(T, OnVideoReady)
        .TORVO_RT_METHOD(T, OnVideoUnavailable)
        .TORVO_RT_METHOD(T, OnVideoCompleted)
        .TORVO_RT_METHOD(T, OnVideoRequested)
        .TORVO_RT_METHOD(T, OnVideoClosed)
        .TORVO_RT_METHOD(T, add_Initialised)
        .TORVO_RT_METHOD(T, remove_Initialised)
        .TORVO_RT_METHOD(T, add_Completed)
        .TORVO_RT_METHOD(T, remove_Completed)
        .TORVO_RT_METHOD(T, GetVideoWatchTime, St)
        .TORVO_RT_METHOD(T, SetVideoWatchTime, St);
    using L = VideoCooldownLabel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "VideoCooldownLabel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_texts, Stored)
        .TORVO_RT_FIELD(L, m_renderers, P)
        .TORVO_RT_FIELD(L, m_hours, P)
        .TORVO_RT_FIELD(L, m_minutes, P)
        .TORVO_RT_FIELD(L, m_seconds, P)
        .TORVO_RT_FIELD(L, m_text, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, get_Instance, St)
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, SetSortingLayer)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, HasChanged)
        .TORVO_RT_METHOD(L, Step)
        .TORVO_RT_METHOD(L, Countdown);
    // Registering the timer also registers the label above and these two classes, so this one call
    // covers the four behaviours.
    VideoRewardOwner::RegisterClass(image);
    VideoRewardButton::RegisterClass(image);
}

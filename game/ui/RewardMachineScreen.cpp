/*
 * Runs the reward machine's screen: points from the stock are loaded into a stored meter, the
 * meter's value selects a tier, and redeeming spends the tier's price and reveals a reward.
 * Operations store the new meter value first and then send a RewardMachineEvent; the screen's own
 * listener reads the value back and moves needle or bar, while Update lets the counter follow.
 * m_busy and m_introRunning hold operations back, until animation callbacks or Close release the
 * first and the end of the intro the second. Awake must read the thresholds before a tier or
 * needle angle is computed.
 */
#include "game/ui/RewardMachineScreen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/ScreenHost.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/RewardMachineParts.h"
#include "game/ui/ScreenOverlay.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_machine
{
bool RmLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

void RmSetActive(TE::GameObject* o, bool on)
{
    if (RmLive(o))
        o->SetActive(on);
}

void RmLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("RewardMachine: " + line).c_str()));
}

rt::String* RmText(const char* text)
{
    return rt::StringNew(text);
}

std::string RmUtf8(rt::String* s)
{
    return s == nullptr ? std::string() : rt::StringToUtf8(s);
}

// Compares the text, not the pointers. A null matches nothing, not even another null, so an
// animation name the scene left out can never unlock the screen or pass for the intro.
bool RmSameName(rt::String* a, rt::String* b)
{
    return a != nullptr && b != nullptr && RmUtf8(a) == RmUtf8(b);
}

void RmSend(int32_t action, int32_t value)
{
    EventManager::Send<RewardMachineEvent>(RewardMachineEvent{action, value});
}

// The counter's and the price's texts: the format with the number in place of "{0}".
rt::String* RmFormat(const char* format, int64_t value)
{
    // Only the first placeholder is replaced, and a format without one gives the bare number:
    // "x{0}" with 25 becomes "x25", "x" becomes "25".
    std::string text = format;
    const size_t at = text.find("{0}");
    const std::string number = std::to_string(value);
    if (at == std::string::npos)
        text = number;
    else
        text.replace(at, 3, number);
    return rt::StringNew(text.c_str());
}
} // namespace reward_machine

using namespace reward_machine;
using RMS = RewardMachineScreen;

void RMS::Ctor()
{
    GameBehaviour::Ctor();
    m_normalLabel = m_extendedLabel = nullptr;
    m_needle = nullptr;
    m_continuePrompt = m_collectiblePlaceholder = m_rewardAnchor = nullptr;
    m_rewardDisplayPrefabs = m_screenObjects = m_flyingPointPrefabs = nullptr;
    m_character = nullptr;
    m_introAnimation = m_closeAnimation = m_emptyAnimation = m_redeemAnimation = nullptr;
    m_redeemExtendedAnimation = m_addAnimation = m_nothingToRedeemAnimation = nullptr;
    m_tierAddAnimations = m_tierLoopAnimations = nullptr;
    m_stockAnchor = m_machineAnchor = m_lever = m_bar = nullptr;
    m_eventParticlesA = m_eventParticlesB = m_tierFourParticles = nullptr;
    m_companion = nullptr;
    m_collectiblePreview = nullptr;
    m_statusDisplay = nullptr;
    m_barHeight = 0.0f;
    m_buyDialogPrefab = nullptr;
    // The screen starts locked twice over. RegisterAnimationHandlers releases m_busy for the first
    // time; m_introRunning falls only at the very end of IntroSequence, so no load or redemption
    // can start before that.
    m_busy = true;
    m_introRunning = true;
    m_awaitedAnimation = RmText("");
    m_needleStartAngle = m_needleTarget = 0.0f;
    m_wobbleFrequency = 1.0f;
    m_rewardDisplay = nullptr;
    m_pendingLoads = 0;
    m_buyDialog = nullptr;
    m_t1 = m_t2 = m_t3 = 0;
    m_meterTarget = m_meterShown = 0;
    m_nextTickTime = 0.0f;
    m_loopSound = -1;
    m_redeemCount = 0;
    m_needleLerp = 0.0f;
    m_leverRest = TE::Vector3{};
    m_handlersRegistered = false;
    m_soundsPlayed = 0;
    m_lastSound = nullptr;
    m_sounds = nullptr;
    m_loopSoundObject = nullptr;
}

// ---- stored values and configuration

int32_t RMS::GetMeterValue()
{
    // The stored number is the one that counts for every operation. m_meterTarget and m_meterShown
    // merely follow it for the display and must not be used to decide what can be loaded or
    // redeemed.
    return GameProgress::GetInt(RmText(kMeterKey), 0, 1, nullptr);
}

void RMS::SetStoredMeterValue(int32_t value)
{
    GameProgress::SetInt(RmText(kMeterKey), value, 1);
}

bool RMS::get_UnlockFlagA()
{
    return GameProgress::GetBool(RmText(kUnlockKeyA), false, 1, nullptr);
}

void RMS::set_UnlockFlagA(bool on)
{
    GameProgress::SetBool(RmText(kUnlockKeyA), on, 1);
}

bool RMS::get_UnlockFlagB()
{
    return GameProgress::GetBool(RmText(kUnlockKeyB), false, 1, nullptr);
}

// The flag is stored before the notice goes out, because the menu button answers by reading it
// again. Flag A has no such notice.
void RMS::set_UnlockFlagB(bool on)
{
    GameProgress::SetBool(RmText(kUnlockKeyB), on, 1);
    if (on)
        MachineUnlockNotifier::Raise();
}

// Settings arrive as text and must be whole numbers from 0 to INT32_MAX. "120" and "120 " give
// 120; "12a", "-5" and "99999999999" give the fallback. Each rejected or missing value leaves a
// log line naming section and key, so a wrong configuration can be traced.
int32_t RMS::ReadConfigInt(const char* section, const char* key, int32_t fallback)
{
    rt::String* text = GameConfiguration::GetValue<rt::String*>(RmText(section), RmText(key));
    const std::string value = RmUtf8(text);
    const std::string where = std::string(section) + "/" + key;
    if (text == nullptr || value.empty())
    {
        RmLog("no " + where + " in the configuration: " + std::to_string(fallback));
        return fallback;
    }
    // strtoll reports an overflow through errno but never resets it, so a value left by an earlier
    // call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == value.c_str() || (end != nullptr && *end != '\0') || errno == ERANGE || number < 0 ||
        number > INT32_MAX)
    {
        RmLog(where + " \"" + value + "\" is not a number from 0: " + std::to_string(fallback));
        return fallback;
    }
    return static_cast<int32_t>(number);
}

// Runs once, from Awake; a configuration that changes later does not reach an open screen. The
// names are taken from index 1 on, so m_t1 belongs to tier 1.
void RMS::ReadThresholds()
{
    int32_t t[3];
    for (int32_t i = 0; i < 3; ++i)
        t[i] = ReadConfigInt(kSection, kTierNames[i + 1], 0);
    // GetTier and NeedleAngle test the thresholds in sequence and rely on ascending order. Values
    // of 50, 30 and 90 are therefore used as 30, 50 and 90.
    if (!(t[0] <= t[1] && t[1] <= t[2]))
    {
        std::sort(t, t + 3);
        RmLog("thresholds out of order, sorted to " + std::to_string(t[0]) + ", " + std::to_string(t[1]) +
              ", " + std::to_string(t[2]));
    }
    m_t1 = t[0];
    m_t2 = t[1];
    m_t3 = t[2];
}

// Tier 4 is reached only with a full meter and costs all of it. The other prices are read from the
// configuration at each call; an unknown tier or a missing price gives 0, which Redeem refuses.
int32_t RMS::GetTierPrice(int32_t tier)
{
    if (tier == 4)
        return kMax;
    if (tier < 1 || tier > 3)
        return 0;
    return ReadConfigInt(kPriceSection, kTierNames[tier], 0);
}

// Tests from the top down, so of two equal thresholds the higher tier wins. With thresholds 100,
// 200 and 300 a meter of 99 is tier 0, 100 is tier 1 and 250 is tier 2. Tier 4 needs exactly kMax,
// and is tested first because such a value normally passes the third threshold as well.
int32_t RMS::GetTier(int32_t value, int32_t t1, int32_t t2, int32_t t3)
{
    if (value == kMax)
        return 4;
    if (value >= t3)
        return 3;
    if (value >= t2)
        return 2;
    if (value >= t1)
        return 1;
    return 0;
}

// Each tier has its own arc on the dial, and the value moves the needle proportionally within it.
// With thresholds 100, 200 and 300 a value of 50 gives 0.5 * 38 = 19, and 150 gives 0.5 * 22 + 63
// = 74. The gaps between the arcs make the needle jump as a threshold is crossed. The frequency
// grows with the tier, so a fuller machine trembles faster; pass null if it is not wanted.
float RMS::NeedleAngle(int32_t value, int32_t t1, int32_t t2, int32_t t3, float* frequency)
{
    // The share of a segment; a segment of no width counts as reached.
    auto share = [](int32_t v, int32_t from, int32_t to)
    { return to > from ? static_cast<float>(v - from) / static_cast<float>(to - from) : 1.0f; };
    float angle;
    float f;
    if (value <= 0)
    {
        angle = 1.0f;
        f = 1.0f;
    }
    else if (value < t1)
    {
        angle = share(value, 0, t1) * 38.0f;
        f = 3.0f;
    }
    else if (value < t2)
    {
        angle = share(value, t1, t2) * 22.0f + 63.0f;
        f = 6.0f;
    }
    else if (value < t3)
    {
        angle = share(value, t2, t3) * 22.0f + 116.0f;
        f = 9.0f;
    }
    else
    {
        angle = 164.0f;
        f = 12.0f;
    }
    if (frequency != nullptr)
        *frequency = f;
    return std::clamp(angle, 1.0f, 164.0f);
}

// Without a live companion the machine counts as normal, so code that runs only in extended mode
// may use m_companion without another test.
bool RMS::get_IsExtended()
{
    return RmLive(m_companion) && m_companion->get_IsExtended();
}

// Coroutines ask this after each wait. The static flag can be read whatever has become of the
// screen object, so it is tested first and ends the condition before the object itself is
// consulted.
bool RMS::IsLive()
{
    return !s_screenGone && RmLive(this);
}

// ---- engine messages

void RMS::Awake()
{
    // Comes first so that the handlers added below never meet thresholds still at 0.
    ReadThresholds();
    ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &RMS::OnPurchase>(this));
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &RMS::OnKeyDown>(this));
    // The flag is shared by all instances, so a new screen must withdraw the mark the previous one
    // left in OnDestroy.
    s_screenGone = false;
}

void RMS::OnEnable()
{
    EventManager::AddListener<RewardMachineEvent>(
        EventManager::Handler<RewardMachineEvent, &RMS::OnMeterEvent>(this));
    // Starts the loop again when the screen is switched back on; on the first enabling no loop
    // object exists yet.
    if (RmLive(m_loopSoundObject))
        if (auto* source = m_loopSoundObject->GetComponent<TE::AudioSource>(); RmLive(source))
            source->Play();
}

void RMS::OnDisable()
{
    EventManager::RemoveListener<RewardMachineEvent>(
        EventManager::Handler<RewardMachineEvent, &RMS::OnMeterEvent>(this));
}

// Marks the screen as gone before anything is taken apart, so sequences on the shared runner stop
// at their next test. The tap handler is removed here too, since the screen can go while a
// revealed reward still waits for its tap.
void RMS::OnDestroy()
{
    s_screenGone = true;
    UnregisterAnimationHandlers();
    ShopManager::remove_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &RMS::OnPurchase>(this));
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &RMS::OnKeyDown>(this));
    EventManager::RemoveListener<PointerPressEvent>(
        EventManager::Handler<PointerPressEvent, &RMS::OnRevealTap>(this));
    EventManager::RemoveListener<RewardMachineEvent>(
        EventManager::Handler<RewardMachineEvent, &RMS::OnMeterEvent>(this));
}

void RMS::OnPurchase(int32_t productType)
{
    // Purchases of the machine's point packs refresh what the screen shows.
    if (productType >= 48 && productType <= 50)
        Refresh();
}

void RMS::Update()
{
    if (RmLive(m_needle))
    {
        const float t = TE::Time::get_time();
        const float f = m_wobbleFrequency;
        // Adding 360 turns the negative target into the engine's positive angle: a dial angle of
        // 74 is stored as -74 and drawn around 286. Two sine waves are laid over it as a tremble
        // whose second part grows with the frequency. The limits keep the result from wrapping
        // past 0 or 360, which would swing the needle right round.
        const float z = std::clamp(
            m_needleTarget + 360.0f + std::sin(t * f) + f * std::sin(2.0f * t * f) * 0.4f, 1.0f, 359.0f);
        // The progress grows by the frame time, so a move takes one second. After that k stays at
        // 1 and the needle simply follows the trembling target.
        m_needleLerp += TE::Time::get_deltaTime();
        const float k = std::min(m_needleLerp, 1.0f);
        const float angle = m_needleStartAngle + (z - m_needleStartAngle) * k;
        m_needle->set_localEulerAngles(TE::Vector3{0.0f, 0.0f, angle});
    }
    // The counter steps at most every 0.02 seconds, about fifty times a second, measured on the
    // realtime clock and not on game time.
    if (m_meterShown != m_meterTarget && TE::Time::get_realtimeSinceStartup() >= m_nextTickTime)
    {
        m_nextTickTime = TE::Time::get_realtimeSinceStartup() + 0.02f;
        const int64_t distance = static_cast<int64_t>(m_meterTarget) - m_meterShown;
        // The step is cut to the remaining distance, so the counter lands on the target instead of
        // swinging about it. The distance is kept in 64 bits because the difference of two 32-bit
        // values may not fit in 32.
        const int32_t step = std::min<int64_t>(
            CounterStep(static_cast<int32_t>(std::min<int64_t>(std::llabs(distance), INT32_MAX))),
            std::llabs(distance));
        m_meterShown += distance > 0 ? step : -step;
        UpdateCounterText();
    }
    // A load asked for while the screen was locked is made up here, one per frame at most.
    // AddPoints counts its own request again, so one is taken off first; without that the queue
    // would never shrink.
    if (!m_busy && !m_introRunning && m_pendingLoads > 0)
    {
        --m_pendingLoads;
        AddPoints();
    }
}

// Large gaps take large random strides, which makes the digits flicker, and the strides shrink
// near the goal. A gap of 350 uses the 50 to 100 range, a gap of 15 the 1 to 5 range, and below 6
// the counter goes one by one.
int32_t RMS::CounterStep(int32_t distance)
{
    if (distance > 1000)
        return TE::Random::RandomRangeInt(500, 1000);
    if (distance > 100)
        return TE::Random::RandomRangeInt(50, 100);
    if (distance > 20)
        return TE::Random::RandomRangeInt(10, 20);
    if (distance < 6)
        return 1;
    return TE::Random::RandomRangeInt(1, 5);
}

void RMS::UpdateCounterText()
{
    TE::TextMesh* label = get_IsExtended() ? m_extendedLabel : m_normalLabel;
    if (!RmLive(label))
        return;
    rt::String* text = RmFormat(kCounterFormat, std::max(m_meterShown, 0));
    // The text is written only when it differs, so a label that already shows the number is not
    // touched.
    if (!RmSameName(label->get_text(), text))
        label->set_text(text);
}

// ---- animation

void RMS::RegisterAnimationHandlers()
{
    // Unlocks even when there is no character: without one no callback would ever arrive to do it.
    m_busy = false;
    if (!RmLive(m_character) || m_handlersRegistered)
        return;
    m_handlersRegistered = true;
    m_character->add_Start(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationStart>(this));
    m_character->add_End(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationEnd>(this));
    m_character->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationComplete>(this));
    m_character->add_Event(rt::NewDelegate<SkeletonEventHandler, &RMS::OnAnimationEvent>(this));
}

// The removal needs the live character. The flag keeps adding and removing in pairs, so calling
// either method twice is harmless.
void RMS::UnregisterAnimationHandlers()
{
    if (!m_handlersRegistered || !RmLive(m_character))
        return;
    m_handlersRegistered = false;
    m_character->remove_Start(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationStart>(this));
    m_character->remove_End(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationEnd>(this));
    m_character->remove_Complete(rt::NewDelegate<SkeletonTrackHandler, &RMS::OnAnimationComplete>(this));
    m_character->remove_Event(rt::NewDelegate<SkeletonEventHandler, &RMS::OnAnimationEvent>(this));
}

// The gate for all character animations. A queued one goes behind the current one and leaves the
// lock alone. A direct one replaces the current one and locks the screen; with awaitEnd its end or
// completion releases the lock, without it something else must, as Close does after a redemption.
// A null name is ignored, so the result of AnimationAt can be passed on unchecked.
void RMS::PlayAnimation(rt::String* name, bool loop, bool queue, bool awaitEnd)
{
    if (!RmLive(m_character) || name == nullptr)
        return;
    if (queue)
    {
        m_character->AddAnimation(0, name, loop, 0.0f);
        return;
    }
    m_busy = true;
    m_awaitedAnimation = awaitEnd ? name : RmText("");
    if (!m_character->SetAnimation(0, name, loop) && awaitEnd)
    {
        // An animation the character lacks never ends: the screen would stay locked for good.
        RmLog("no animation " + RmUtf8(name) + " on the character");
        m_busy = false;
    }
}

// The lists come from the scene and may be shorter than the code expects. A missing entry is
// logged with the length found and gives null, which PlayAnimation skips.
rt::String* RMS::AnimationAt(rt::Array<rt::String*>* names, int32_t index, const char* what)
{
    if (names == nullptr || index < 0 || index >= names->Length())
    {
        RmLog(std::string("no ") + what + " animation " + std::to_string(index) + " (the scene gives " +
              std::to_string(names == nullptr ? 0 : names->Length()) + ")");
        return nullptr;
    }
    return (*names)[index];
}

// The lock falls only for the awaited name, so the end of an animation that was replaced does not
// release it early. The end of the intro is also announced, as action 1.
void RMS::OnAnimationEnd(int32_t, rt::String* animation)
{
    if (RmSameName(animation, m_awaitedAnimation))
        m_busy = false;
    if (RmSameName(animation, m_introAnimation))
        RmSend(1, 0);
}

void RMS::OnAnimationComplete(int32_t, rt::String* animation)
{
    // An awaited animation with nothing queued after it is never handed over, so its end would never
    // come: its first completion unlocks the screen as well.
    if (RmSameName(animation, m_awaitedAnimation))
        m_busy = false;
}

// The particles belong to the fourth loop animation alone: it starts them, and the start of any
// other animation stops them. With fewer than four loops listed they are never touched.
void RMS::OnAnimationStart(int32_t, rt::String* animation)
{
    if (m_tierLoopAnimations == nullptr || m_tierLoopAnimations->Length() < 4 || !RmLive(m_tierFourParticles))
        return;
    if (RmSameName(animation, (*m_tierLoopAnimations)[3]))
        m_tierFourParticles->Play();
    else
        m_tierFourParticles->Stop();
}

// Finds the event's position in the table of names and acts on that, so the order of the table and
// these cases belong together. A name not listed leaves the index at -1 and does nothing. The
// event at position 4 is heard only in extended mode.
void RMS::OnAnimationEvent(int32_t, rt::String*, rt::String* eventName)
{
    int32_t index = -1;
    for (int32_t i = 0; i < 6; ++i)
        if (RmUtf8(eventName) == kAnimationEvents[i])
            index = i;
    switch (index)
    {
    case 0:
        if (RmLive(m_eventParticlesA))
            m_eventParticlesA->Play();
        break;
    case 1:
        if (RmLive(m_eventParticlesB))
            m_eventParticlesB->Play();
        break;
    case 2:
    case 3:
    case 5:
        PlaySound(kAnimationEvents[index]);
        break;
    case 4:
        if (get_IsExtended())
            PlaySound(kAnimationEvents[index]);
        break;
    default:
        break;
    }
}

// The request is counted and remembered before any test, so m_soundsPlayed and m_lastSound tell
// what was asked for, even when no prefab or audio manager was there to play it.
void RMS::PlaySound(const char* name)
{
    ++m_soundsPlayed;
    m_lastSound = RmText(name);
    if (!RmLive(m_sounds))
        return;
    TE::GameObject* prefab = m_sounds->Find(m_lastSound);
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); RmLive(audio) && RmLive(prefab))
        audio->SpawnOneShot(prefab);
}

// ---- meter

void RMS::OnMeterEvent(RewardMachineEvent)
{
    // The event's own action and value are not used. The stored meter is read instead, so every
    // operation must store its value before it sends.
    SetMeterValue(GetMeterValue(), true);
}

// Takes only real changes: the same value again would restart the needle's move. The new target
// also makes Update run the counter towards it, in normal and extended mode alike.
void RMS::SetMeterValue(int32_t value, bool animated)
{
    if (value == m_meterTarget)
        return;
    m_meterTarget = value;
    if (!get_IsExtended())
    {
        if (!RmLive(m_needle))
            return;
        // Also sets the tremble that goes with the value, so needle and frequency change together.
        const float angle = NeedleAngle(value, m_t1, m_t2, m_t3, &m_wobbleFrequency);
        m_needleTarget = -angle;
        // The move runs between angles near 360 and below, so a needle resting at 0 has to start
        // from 360. Towards a target of 286 it then turns back 74 degrees; from 0 it would sweep
        // 286 degrees the other way.
        float start = m_needle->get_localEulerAngles().z;
        if (start < 0.0f || std::fabs(start) < 1e-4f)
            start += 360.0f;
        m_needleStartAngle = start;
        m_needleLerp = 0.0f;
        return;
    }
    SetBar(value, animated);
}

void RMS::SetBar(int32_t value, bool animated)
{
    if (!RmLive(m_bar))
        return;
    TE::Vector3 p = m_bar->get_localPosition();
    // The height is the meter's share of kMax: a meter half full puts the bar at half of
    // m_barHeight. Values outside the range stop at the ends.
    p.y = static_cast<float>(std::clamp(value, 0, kMax)) / static_cast<float>(kMax) * m_barHeight;
    if (animated && CoroutineRunner::get_Instance() != nullptr)
        CoroutineRunner::get_Instance()->StartCoroutine(CoroutineRunner::MoveTransform(m_bar, true, p, 1.0f));
    else
        m_bar->set_localPosition(p);
}

// ---- operations

void RMS::PullLever()
{
    // Several pulls during an animation are not lost: AddPoints queues each one, and the lever
    // sounds at once in any case.
    AddPoints();
    PlaySound("lever");
}

// Loads what is missing to the next tier that still has a reward. The request is counted first; if
// the screen is locked it stays counted and Update repeats it later.
void RMS::AddPoints()
{
    ++m_pendingLoads;
    if (m_busy || m_introRunning)
        return;
    --m_pendingLoads;
    const int32_t v = GetMeterValue();
    // Loaded points stay in the stock until they are redeemed, so only stock minus meter is free
    // to load. A stock of 40 with a meter of 30 leaves 10.
    const int64_t free = static_cast<int64_t>(GameProgress::GetStock()) - v;
    const int32_t k1 = RewardCatalog::CountForTier(1), k2 = RewardCatalog::CountForTier(2),
                  k3 = RewardCatalog::CountForTier(3), k4 = RewardCatalog::CountForTier(4);
    // Tiers without available rewards are passed over, so the player is never asked to load
    // towards an empty tier. With thresholds 50 and 120, a meter of 30 and nothing left in tier 1,
    // the need is 120 - 30 = 90. If no branch applies, the need stays 0 and nothing is loaded.
    int64_t need = 0;
    int32_t index = 3, offer = 0;
    if (v < m_t1 && k1 > 0)
        need = m_t1 - v, index = 0, offer = 1;
    else if (v < m_t2 && k2 > 0)
        need = m_t2 - v, index = 1, offer = 2;
    else if (v < m_t3 && k3 > 0)
        need = m_t3 - v, index = 2, offer = 3;
    else if (get_IsExtended() && k4 > 0 && v < kMax)
        need = kMax - v, index = 0, offer = 4;
    if (free <= 0 || need <= 0)
    {
        // Waiting requests are dropped, because each would end here again and bring up the same
        // dialog.
        m_pendingLoads = 0;
        PlayAnimation(AnimationAt(m_tierLoopAnimations, index, "tier loop"), true, true, false);
        SetTierLoopSound(index);
        if (free <= 0 && need > 0)
            ShowBuyDialog(static_cast<int32_t>(need), offer);
        RmLog("nothing loaded: free " + std::to_string(free) + ", needed " + std::to_string(need));
        return;
    }
    int64_t loaded = need;
    // A partial load is made at once and the dialog offers only the rest: with 10 free and 20
    // needed, 10 are loaded and 10 offered.
    if (free < need)
    {
        ShowBuyDialog(static_cast<int32_t>(need - free), offer);
        loaded = free;
    }
    const int32_t before = GetTier(v);
    const int32_t value = static_cast<int32_t>(v + loaded);
    // Stored before the event goes out, since the listener takes the value from the store.
    SetStoredMeterValue(value);
    RmLog("loaded " + std::to_string(loaded) + ", meter " + std::to_string(value) + ", tier " +
          std::to_string(GetTier(value)));
    RmSend(3, value);
    PlayAnimation(m_addAnimation, false, true, false);
    // Tier 4 has no add or loop animation of its own in these lists and shares entry 3. The loop
    // is queued behind the awaited add animation, which hands over to it and so unlocks the
    // screen.
    const int32_t tier = std::min(GetTier(value), 3);
    PlayAnimation(AnimationAt(m_tierAddAnimations, tier, "tier add"), false, false, true);
    PlayAnimation(AnimationAt(m_tierLoopAnimations, tier, "tier loop"), true, true, false);
    if (GetTier(value) != before)
        SetTierLoopSound(tier);
    // The amount only decides whether points fly at all; the number of flying objects is fixed.
    StartCoroutine(FlyPoints(m_stockAnchor, m_machineAnchor, static_cast<int32_t>(loaded), 0.2f));
    PlaySound("points_added");
}

// Turns the current tier into a reward. The checks come before any payment, and the reward is
// marked collected before the reveal begins, so leaving the screen during the reveal costs the
// player nothing.
void RMS::Redeem()
{
    if (m_busy || m_introRunning)
        return;
    // Loads still waiting are dropped, or they would refill the machine as soon as the reveal
    // ends.
    m_pendingLoads = 0;
    const int32_t meter = GetMeterValue();
    const int32_t tier = GetTier(meter);
    PlaySound("redeem_pressed");
    if (tier == 0)
    {
        PlayAnimation(m_nothingToRedeemAnimation, false, false, true);
        PlaySound("refused");
        RmLog("nothing to redeem at meter " + std::to_string(meter));
        return;
    }
    // The HUD currency display (the reward effect's owner) goes off with its touch area while the
    // machine redeems: it would sit over the reward shown.
    if (CurrencyCounter* display = CurrencyCounter::get_Instance(); display != nullptr)
        display->SetShown(false);
    // The fourth tier hands out its collectibles in list order, the others draw at random.
    RewardCatalogEntry* reward =
        tier == 4 ? RewardCatalog::FindNextUncollected(4) : RewardCatalog::PickRandom(tier);
    // The stock is charged by the last test of the condition below. It must stay last, so that a
    // missing reward or a meter below the price ends the redemption with nothing spent.
    const int32_t price = GetTierPrice(tier);
    // A price below 1 would give the reward for nothing (or credit the stock): the tier cannot be
    // redeemed then.
    if (price < 1 || reward == nullptr || meter < price || !GameProgress::TrySpendStock(price))
    {
        RmLog("tier " + std::to_string(tier) + " not redeemed: price " + std::to_string(price) +
              (reward == nullptr ? ", no reward left" : ""));
        return;
    }
    // Locks without an awaited name, so no animation's end releases the screen during the reveal;
    // Close does it.
    PlayAnimation(get_IsExtended() ? m_redeemExtendedAnimation : m_redeemAnimation, false, false, false);
    PlaySound("redeem");
    RewardCatalog::MarkCollected(reward);
    // The stock has already paid the price, and the meter must fall by the same amount to keep the
    // free points right. Stock 100, meter 60 and price 50 become 50 and 10: 40 are free before and
    // after.
    SpendPoints(price);
    SetTierLoopSound(0);
    if (SoundEffectPlayer* effects = SoundEffectPlayer::get_Instance(); RmLive(effects))
        effects->Enable();
    ShowReward(reward, kEffectEntries[tier]);
    // Each reward kind has its own stored counter, its key made from the prefix and the kind's
    // number.
    rt::String* kindKey =
        rt::StringNew((std::string(kRedeemCountPrefix) + std::to_string(reward->m_kind)).c_str());
    GameProgress::SetInt(kindKey, GameProgress::GetInt(kindKey, 0, 1, nullptr) + 1, 1);
    if (reward->m_kind == kAchievementKind && AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(RmText(kAchievementKey), 100.0);
    // Counts the redemptions of this screen object only; it starts at 0 with each new one and goes
    // out as "count" below.
    ++m_redeemCount;
    RmLog("redeemed tier " + std::to_string(tier) + " for " + std::to_string(price) + ": " +
          RmUtf8(reward->m_id));
    if (BuildConfig* config = BuildConfig::get_Instance(); RmLive(config) && config->get_IsAnalyticsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(RmText("kind"), RmFormat("{0}", reward->m_kind));
        parameters->set_Item(RmText("reward"), reward->m_id == nullptr ? RmText("") : reward->m_id);
        parameters->set_Item(RmText("price"), RmFormat("{0}", price));
        parameters->set_Item(RmText("count"), RmFormat("{0}", m_redeemCount));
        parameters->set_Item(RmText("tier"), RmText(kTierNames[tier]));
        AnalyticsEvents::LogEvent(RmText(kRedeemEvent), parameters);
    }
    RmSend(5, tier);
}

// Lowers the meter alone and leaves the stock to the caller. A meter that cannot cover the points
// is emptied instead, so it never goes below 0.
void RMS::SpendPoints(int32_t points)
{
    const int32_t meter = GetMeterValue();
    if (meter < points)
    {
        EmptyMachine(false);
        return;
    }
    SetStoredMeterValue(meter - points);
    RmSend(4, meter - points);
}

// Returns the loaded points simply by setting the meter to 0: they never left the stock. With
// animate the call respects the lock and may do nothing; without it the meter is emptied at once,
// whatever the screen is doing.
void RMS::EmptyMachine(bool animate)
{
    if (animate && (m_busy || m_introRunning))
        return;
    m_pendingLoads = 0;
    // Read before the store is cleared, as the flight back needs to know whether there was
    // anything in the machine.
    const int32_t meter = GetMeterValue();
    if (animate && meter > 0)
    {
        PlayAnimation(m_emptyAnimation, false, false, true);
        PlayAnimation(AnimationAt(m_tierLoopAnimations, 0, "tier loop"), true, true, false);
        StartCoroutine(FlyPoints(m_machineAnchor, m_stockAnchor, meter, 0.5f));
        PlaySound("empty");
    }
    SetStoredMeterValue(0);
    RmSend(2, 0);
    SetTierLoopSound(0);
}

// Keeps the wanted loop in m_loopSound even when no sound can be played. The old loop is stopped
// before the new one is fetched, so two never overlap.
void RMS::SetTierLoopSound(int32_t index)
{
    m_loopSound = std::clamp(index, 0, 3);
    if (!RmLive(m_sounds) || m_sounds->get_LoopCount() == 0)
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!RmLive(audio))
        return;
    if (RmLive(m_loopSoundObject))
        audio->StopLoop(m_loopSoundObject);
    m_loopSoundObject = nullptr;
    // A machine with fewer loops than tiers uses its last one for the rest: index 3 with two loops
    // plays loop 1.
    if (TE::GameObject* loop = m_sounds->GetLoop(std::clamp(index, 0, m_sounds->get_LoopCount() - 1)); RmLive(loop))
        m_loopSoundObject = audio->GetOrCreateSourceObject(loop, get_transform());
}

// Ends the reveal. The tap handler goes first, so further taps cannot close it again.
void RMS::Close(bool unlock)
{
    EventManager::RemoveListener<PointerPressEvent>(
        EventManager::Handler<PointerPressEvent, &RMS::OnRevealTap>(this));
    RmSetActive(m_continuePrompt, false);
    if (RmLive(m_rewardDisplay))
        TE::Object::Destroy(m_rewardDisplay);
    m_rewardDisplay = nullptr;
    // Cleared before the closing animation is asked for. That animation normally locks the screen
    // again until it ends, but without a character or a name it does not start, and the screen
    // would stay locked from the redemption.
    m_busy = false;
    // The top bar's entries come back (the bar is not made for this: only a live one).
    if (game::ObjectRegistry::HasInstance())
    {
        if (unlock)
            game::ObjectRegistry::get_Instance()->ActivateEntry(2, true, true);
        game::ObjectRegistry::get_Instance()->ActivateEntry(0, true, true);
    }
    // Takes off the overlay RevealReward pushed; both calls name this screen as the owner.
    ScreenOverlay::Pop(this);
    PlayAnimation(m_closeAnimation, false, false, true);
    if (get_IsExtended())
        RefreshCollectiblePreview();
    else if (RmLive(m_statusDisplay))
        m_statusDisplay->Refresh();
    // The first closing in extended mode lets the companion store its flag, after which the intro
    // plays the opening effect.
    if (RmLive(m_companion))
        m_companion->CloseEffect();
    RmLog("reveal closed");
}

void RMS::RefreshCollectiblePreview()
{
    // The collectible feature: the catalogue's collectibles are its tier-4 rewards.
    RewardCatalogEntry* next = RewardCatalog::FindNextUncollected(4);
    // With neither a reward nor a preview object nothing is changed, so the placeholder keeps the
    // state the scene gave it.
    if (next == nullptr && RewardCatalog::CountForTier(4) == 0 && !RmLive(m_collectiblePreview))
        return;
    if (next != nullptr)
    {
        RmSetActive(m_collectiblePlaceholder, false);
        if (RmLive(m_collectiblePreview))
            m_collectiblePreview->Show(next->m_model);
        return;
    }
    // Everything is collected: the last model goes and the placeholder takes its place.
    if (RmLive(m_collectiblePreview))
        m_collectiblePreview->Clear();
    RmSetActive(m_collectiblePlaceholder, true);
}

// Show is handed over with the panel's name as the callback to bring back the objects hidden here.
void RMS::OpenInfoPanel()
{
    if (m_busy || m_introRunning)
        return;
    SetVisible(false);
    RmLog("information panel opened");
    ScreenHost::ForwardToPanel(rt::NewDelegate<GameAction, &RMS::Show>(this), RmText(kInfoPanel));
}

void RMS::OnRevealTap(PointerPressEvent)
{
    CloseReveal();
}

// Leaving is refused during a locked operation, such as a redemption under way, but allowed while
// the awaited animation is still the intro.
void RMS::GoBack()
{
    if ((m_busy || m_introRunning) && !RmSameName(m_awaitedAnimation, m_introAnimation))
        return;
    GameSession* session = GameSession::get_Instance();
    if (!RmLive(session))
        return;
    rt::String* previous = session->get_ReturnScene();
    RmLog("back to " +
          (previous == nullptr || RmUtf8(previous).empty() ? std::string("the menu") : RmUtf8(previous)));
    // Only modes 3 and 4 return to a named scene, and only if one is recorded; all other cases
    // load the fixed scene.
    if ((session->get_Mode() == 3 || session->get_Mode() == 4) && previous != nullptr &&
        !RmUtf8(previous).empty())
        session->LoadNamedScene(previous, false);
    else
        session->LoadFixedScene(false);
}

void RMS::OnKeyDown(int32_t key)
{
    // Stricter than GoBack: the key is ignored during the intro animation too, since m_busy is set
    // then.
    if (key == kBackKey && !m_busy)
        GoBack();
}

void RMS::SetVisible(bool visible)
{
    for (int32_t i = 0; m_screenObjects != nullptr && i < m_screenObjects->Length(); ++i)
        RmSetActive((*m_screenObjects)[i], visible);
}

void RMS::Refresh()
{
    SetBar(m_meterShown, true);
}

// ---- sequences

void RMS::StartIntro()
{
    // A buy dialog placed in the scene waits closed until a load falls short.
    if (RmLive(m_buyDialog))
        m_buyDialog->get_gameObject()->SetActive(false);
    // On the shared runner the sequence does not depend on this object to carry on. That is why
    // IntroSequence must test IsLive after each wait before touching a member.
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    if (RmLive(runner))
        runner->StartCoroutine(IntroSequence());
    else
        StartCoroutine(IntroSequence());
}

// Sets the display to the stored meter, plays the intro and lets the lever down. About 0.1 + 1 + 1
// seconds pass before operations are allowed.
rt::Iterator RMS::IntroSequence()
{
    if (!IsLive())
        co_return;
    // The flag is still false on a first visit in extended mode, so the opening effect waits until
    // a reveal has been closed once.
    if (get_IsExtended() && MachineCompanion::get_FeatureFlag())
    {
        m_companion->OpenEffect();
        RefreshCollectiblePreview();
        SetBar(m_meterShown, false);
    }
    const int32_t stored = GetMeterValue();
    SetMeterValue(stored, false);
    // Shown value and target are made equal, so the counter stands at the stored number from the
    // start and does not run up from 0.
    m_meterShown = m_meterTarget = stored;
    UpdateCounterText();
    if (RmLive(m_lever))
    {
        // The resting place is remembered before the lever is lifted by 10; the descent below is
        // computed from it.
        m_leverRest = m_lever->get_localPosition();
        m_lever->set_localPosition(m_leverRest + TE::Vector3{0.0f, 10.0f, 0.0f});
    }
    // Must come before the intro animation: it clears m_busy, which would undo the intro's lock,
    // and the callbacks have to be in place to see the animation end.
    RegisterAnimationHandlers();
    PlayAnimation(m_introAnimation, false, false, true);
    co_yield rt::NewObject<TE::WaitForSeconds>(0.1f);
    if (!IsLive())
        co_return;
    PlaySound("intro");
    // The stored value may already be a full meter, and tier 4 shares the loop of tier 3.
    const int32_t tier = std::min(GetTier(stored), 3);
    PlayAnimation(AnimationAt(m_tierLoopAnimations, tier, "tier loop"), true, true, false);
    RmSetActive(m_continuePrompt, false);
    co_yield rt::NewObject<TE::WaitForSeconds>(1.0f);
    if (!IsLive())
        co_return;
    SetTierLoopSound(tier);
    float countdown = 1.0f;
    while (true)
    {
        if (!IsLive())
            co_return;
        if (countdown <= 0.0f)
            break;
        countdown -= TE::Time::get_deltaTime();
        // The remaining time is the remaining height: with 0.4 seconds to go the lever hangs 4
        // above its resting place.
        if (RmLive(m_lever))
            m_lever->set_localPosition(m_leverRest +
                                       TE::Vector3{0.0f, 10.0f * std::max(countdown, 0.0f), 0.0f});
        co_yield nullptr;
    }
    // Sets the exact position, as frame times rarely bring the countdown to 0 precisely.
    if (RmLive(m_lever))
        m_lever->set_localPosition(m_leverRest);
    // From here on loads and redemptions are accepted, and Update starts on requests queued during
    // the intro.
    m_introRunning = false;
    RmLog("intro done, meter " + std::to_string(stored) + ", tier " + std::to_string(GetTier(stored)));
}

// Sends ten copies of the first prefab from one anchor to the other, towards the stock or the
// machine. Both anchors are tested again after the delay, because either may have gone by then.
rt::Iterator RMS::FlyPoints(TE::Transform* from, TE::Transform* to, int32_t count, float delay)
{
    if (count <= 0 || !RmLive(from) || !RmLive(to))
        co_return;
    TE::GameObject* prefab = m_flyingPointPrefabs != nullptr && m_flyingPointPrefabs->Length() > 0
                                 ? (*m_flyingPointPrefabs)[0]
                                 : nullptr;
    if (!RmLive(prefab))
        co_return;
    co_yield rt::NewObject<TE::WaitForSeconds>(delay);
    if (!IsLive() || !RmLive(from) || !RmLive(to))
        co_return;
    // The direction is fixed once, from the anchors' heights, and decides both the sign of the
    // speed and on which side of the target a point has arrived.
    const bool up = to->get_position().y > from->get_position().y;
    constexpr int32_t kCount = 10;
    auto* objects = rt::NewArray<TE::GameObject*>(kCount);
    const TE::Vector3 start = from->get_position();
    const TE::Vector3 right = from->get_right();
    for (int32_t i = 0; i < kCount; ++i)
    {
        // Later points may start further apart: the draw grows with the index, and the first one
        // has no draw at all.
        const float spread = static_cast<float>(i > 0 ? TE::Random::RandomRangeInt(0, i) : 0) / 10.0f;
        (*objects)[i] = rt::As<TE::GameObject>(TE::Object::Instantiate(
            prefab, start + right * spread - right,
            TE::Quaternion::Euler(TE::Vector3{0.0f, 0.0f, TE::Random::Range(0.0f, 180.0f)})));
    }
    int32_t flying = kCount;
    float elapsed = 0.0f;
    while (flying > 0)
    {
        co_yield nullptr;
        if (!IsLive() || !RmLive(to))
            break;
        const float dt = TE::Time::get_deltaTime();
        elapsed += dt;
        const TE::Vector3 target = to->get_position();
        for (int32_t i = 0; i < kCount; ++i)
        {
            TE::GameObject* o = (*objects)[i];
            if (!RmLive(o))
                continue;
            TE::Transform* t = o->get_transform();
            TE::Vector3 p = t->get_position();
            // The vertical speed is 30 for the first point and 48 for the tenth, which pulls the
            // group apart. Sideways each frame closes a share of the gap, at 0.02 seconds a fifth,
            // so the points curve towards the target.
            p.y += (up ? 1.0f : -1.0f) * (2.0f * static_cast<float>(i) + 30.0f) * dt;
            p.x += 10.0f * (target.x - p.x) * dt;
            t->set_position(p);
            if (up ? p.y > target.y : p.y < target.y)
            {
                // A point that arrives within the first 0.8 seconds goes back to the start and
                // flies again, which makes ten objects look like a steady stream. After that each
                // arrival is final, and the loop ends with the last one.
                if (elapsed >= 0.8f)
                {
                    TE::Object::Destroy(o);
                    (*objects)[i] = nullptr;
                    --flying;
                }
                else
                {
                    const float spread =
                        static_cast<float>(i > 0 ? TE::Random::RandomRangeInt(0, i) : 0) * 3.0f / 10.0f;
                    t->set_position(start + right * spread - right);
                }
            }
        }
    }
    // A screen that went away mid-flight leaves no points behind.
    for (int32_t i = 0; i < kCount; ++i)
        if (RmLive((*objects)[i]))
            TE::Object::Destroy((*objects)[i]);
}

// Builds the reveal's object: a display prefab chosen by the reward's kind, with a copy of the
// reward's model inside. At most one exists, so an earlier one is destroyed first.
void RMS::ShowReward(RewardCatalogEntry* reward, int32_t effectCount)
{
    if (RmLive(m_rewardDisplay))
        TE::Object::Destroy(m_rewardDisplay);
    m_rewardDisplay = nullptr;
    // The kind indexes a list from the scene, so range and prefab are both tested; a failure is
    // logged and no reveal starts.
    if (reward == nullptr || m_rewardDisplayPrefabs == nullptr || reward->m_kind < 0 ||
        reward->m_kind >= m_rewardDisplayPrefabs->Length() ||
        !RmLive((*m_rewardDisplayPrefabs)[reward->m_kind]))
    {
        RmLog("no display for reward kind " + std::to_string(reward == nullptr ? -1 : reward->m_kind));
        return;
    }
    TE::GameObject* display =
        rt::As<TE::GameObject>(TE::Object::Instantiate((*m_rewardDisplayPrefabs)[reward->m_kind]));
    if (!RmLive(display))
        return;
    m_rewardDisplay = display;
    TE::Transform* t = display->get_transform();
    if (RmLive(m_rewardAnchor))
        t->SetParent(m_rewardAnchor->get_transform(), false);
    // Set after parenting, so place, size and turn are relative to the anchor.
    t->set_localPosition(TE::Vector3{});
    t->set_localScale(TE::Vector3{2.0f, 2.0f, 2.0f});
    t->set_localRotation(TE::Quaternion::get_identity());
    if (RmLive(reward->m_model))
    {
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(reward->m_model));
        if (RmLive(copy))
        {
            TE::Transform* c = copy->get_transform();
            // As a child the model takes on the display's scale: its 1.5 times the display's 2
            // makes 3, and it goes away together with the display.
            c->SetParent(t, false);
            c->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.5f});
            c->set_localScale(TE::Vector3{1.5f, 1.5f, 1.5f});
            c->set_localEulerAngles(TE::Vector3{0.0f, 0.0f, 270.0f});
        }
    }
    StartCoroutine(RevealReward(display, effectCount));
}

namespace
{
// Every child of the object (not the object itself) on the named layer; nothing, with a log line, for a
// layer the project does not define.
void ChildrenOnLayer(TE::GameObject* object, const char* layerName)
{
    const int32_t layer = TE::LayerMask::NameToLayer(rt::StringNew(layerName));
    if (layer < 0)
    {
        RmLog(std::string("layer ") + layerName + " undefined, the reveal keeps its layers");
        return;
    }
    TE::Transform* t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        LayerUtil::SetLayerRecursive(t->GetChild(i)->get_gameObject(), layer, true);
}

void RenderersOnSortingLayer(TE::GameObject* object, const char* layerName)
{
    // The sorting order is reset to 0 along with the layer, so orders set within the prefab no
    // longer apply.
    LayerUtil::SetSortingLayerRecursive(object, rt::StringNew(layerName), true);
    LayerUtil::SetSortingOrderRecursive(object, 0, true);
}
} // namespace

// The timeline of the reveal: hidden for 1 second, shown for 6.18, then raised onto the overlay,
// and after 2 more the effects, the prompt and the tap. The screen or the display may go during
// any wait, for example through Close, so both are tested after each one.
rt::Iterator RMS::RevealReward(TE::GameObject* display, int32_t effectCount)
{
    ChildrenOnLayer(display, kRevealLayer);
    RenderersOnSortingLayer(display, kRevealLayer);
    RmSetActive(display, false);
    co_yield rt::NewObject<TE::WaitForSeconds>(1.0f);
    if (!IsLive() || !RmLive(display))
        co_return;
    RmSetActive(display, true);
    co_yield rt::NewObject<TE::WaitForSeconds>(6.18f);
    if (!IsLive() || !RmLive(display))
        co_return;
    if (get_IsExtended())
        PlaySound("extended_reveal");
    // The display changes its sorting layer before the overlay named after that same layer is
    // pushed.
    RenderersOnSortingLayer(display, kOverlaySortingLayer);
    TE::Vector3 p = display->get_transform()->get_position();
    p.z = 0.0f;
    display->get_transform()->set_position(p);
    ScreenOverlay::Push(this, RmText(kOverlaySortingLayer), nullptr, false, TE::Vector3{0.0f, 0.0f, 1.0f});
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(2, true, true);
    ChildrenOnLayer(display, kFinalLayer);
    co_yield rt::NewObject<TE::WaitForSeconds>(2.0f);
    if (!IsLive() || !RmLive(display))
        co_return;
    if (SoundEffectPlayer* effects = SoundEffectPlayer::get_Instance(); RmLive(effects))
        effects->Burst(display, effectCount, nullptr);
    RmSetActive(m_continuePrompt, true);
    RmLog("reveal shown, " + std::to_string(effectCount) + " effects");
    // Added last, so a tap is accepted only after about 9.18 seconds, when the whole reveal has
    // been seen. Close and OnDestroy take it off again.
    EventManager::AddListener<PointerPressEvent>(
        EventManager::Handler<PointerPressEvent, &RMS::OnRevealTap>(this));
}

// Multiplies in 64 bits and answers 0, meaning no offer, when the result does not fit. 3 per point
// for 20 points is 60; 50000 for 50000 would be 2500000000, above INT32_MAX, and gives 0.
int32_t RMS::OfferPrice(int32_t pricePerPoint, int32_t amount)
{
    if (pricePerPoint < 1 || amount < 1)
        return 0;
    const int64_t price = static_cast<int64_t>(pricePerPoint) * amount;
    return price > INT32_MAX ? 0 : static_cast<int32_t>(price);
}

// Offers the missing points for the premium balance. Without a configured price there is no
// dialog, so points are never offered for nothing.
void RMS::ShowBuyDialog(int32_t amount, int32_t tier)
{
    const int32_t perPoint = ReadConfigInt(kShopSection, kPricePerPointKey, 0);
    const int32_t price = OfferPrice(perPoint, amount);
    if (price < 1)
    {
        RmLog("no offer for " + std::to_string(amount) + " points (price per point " +
              std::to_string(perPoint) + ")");
        return;
    }
    // A dialog placed in the scene or made earlier is used again; the prefab is copied only when
    // there is none.
    if (!RmLive(m_buyDialog) && RmLive(m_buyDialogPrefab))
    {
        auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(
            m_buyDialogPrefab, TE::Vector3{0.0f, 0.0f, -15.0f}, TE::Quaternion::get_identity()));
        if (RmLive(made))
            m_buyDialog = made->GetComponent<MachineBuyDialog>();
    }
    RmLog("buy dialog for " + std::to_string(amount) + " points of tier " + std::to_string(tier) +
          ", price " + std::to_string(price));
    if (!RmLive(m_buyDialog))
        return;
    // The offer is kept in the dialog, and BuyMissingPoints charges what it finds there, so the
    // price paid is the price shown.
    m_buyDialog->SetOffer(amount, tier, price);
    m_buyDialog->SetPriceText(RmFormat(kPriceFormat, price));
    // A dialog still open from an earlier offer is closed first and then opened anew with the
    // current one.
    m_buyDialog->Close();
    m_buyDialog->set_Action(rt::NewDelegate<DialogNotification, &RMS::BuyMissingPoints>(this));
    m_buyDialog->Open();
}

// The answer to the dialog's button: pays, raises the stock and loads the points, or leads to the
// panel for a short balance.
void RMS::BuyMissingPoints()
{
    if (!RmLive(m_buyDialog))
        return;
    const int32_t price = m_buyDialog->m_price;
    const int32_t amount = m_buyDialog->m_amount;
    // The tier is an index into the names for the report below, hence the limits.
    const int32_t tier = std::clamp(m_buyDialog->m_tier, 0, 4);
    // The payment is the last test, so nothing is charged for an offer without points or price.
    if (price >= 1 && amount >= 1 && GameProgress::TrySpendBalance(price))
    {
        PlaySound("purchase");
        GameProgress::AddStock(amount);
        AnalyticsReporter::ReportItemGained(RmText(kStockItem), RmText(kPurchaseSource), amount);
        if (CurrencyCounter* display = CurrencyCounter::get_Instance(); display != nullptr)
            display->Notify();
        RmLog("bought " + std::to_string(amount) + " points for " + std::to_string(price) + ", stock " +
              std::to_string(GameProgress::GetStock()));
        // Closed before the load: if points are still missing, AddPoints opens this same dialog
        // with a new offer, which a later Close would shut again.
        m_buyDialog->Close();
        // Runs after AddStock, since it loads only what the stock holds beyond the meter.
        AddPoints();
        if (AnalyticsReporter::IsEnabled())
        {
            auto* parameters = rt::NewObject<AnalyticsParameters>();
            parameters->set_Item(RmText("event"), RmText(kPurchaseEvent));
            parameters->set_Item(RmText("currency"), RmText("premium"));
            parameters->set_Item(RmText("flow"), RmText("spend"));
            parameters->set_Item(RmText("amount"), RmFormat("{0}", amount));
            parameters->set_Item(RmText("price"), RmFormat("{0}", price));
            parameters->set_Item(RmText("tier"), RmText(kTierNames[tier]));
            GameSession* session = GameSession::get_Instance();
            rt::String* mode = RmLive(session) ? session->GetModeIdentifier() : nullptr;
            parameters->set_Item(RmText("mode"), mode != nullptr ? mode : RmText(""));
            AnalyticsReporter::ReportSimpleEvent(parameters);
        }
        return;
    }
    // Nothing has been charged here. The dialog's Open goes along as the callback, so the offer
    // can be shown again from the panel.
    RmLog("balance short of " + std::to_string(price));
    m_buyDialog->Close();
    if (ScreenHost::IsInstantiated())
        ScreenHost::ForwardToPanel(rt::NewDelegate<GameAction, &DialogWindow::Open>(m_buyDialog),
                                   RmText(kShortBalancePanel));
}

// ---- the buy dialog

void MachineBuyDialog::Ctor()
{
    DialogWindow::Ctor();
    m_amount = m_tier = m_price = 0;
    m_action = m_secondary = nullptr;
    m_priceText = nullptr;
}

void MachineBuyDialog::SetOffer(int32_t amount, int32_t tier, int32_t price)
{
    m_amount = amount;
    m_tier = tier;
    m_price = price;
}

// Writes the dialog's general text and, where the prefab has one, the separate price label.
void MachineBuyDialog::SetPriceText(rt::String* text)
{
    SetText(text);
    if (RmLive(m_priceText))
        m_priceText->set_text(text);
}

// The dialog does not pay by itself: it calls the handler set by the screen, and without one the
// button does nothing.
void MachineBuyDialog::Buy()
{
    if (m_action != nullptr)
        m_action->Invoke();
}

void MachineBuyDialog::RegisterClass(rt::Image* image)
{
    using D = MachineBuyDialog;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "MachineBuyDialog", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_amount, P)
        .TORVO_RT_FIELD(D, m_tier, P)
        .TORVO_RT_FIELD(D, m_price, P)
        .TORVO_RT_FIELD(D, m_priceText, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_action, P)
        .TORVO_RT_FIELD(D, m_secondary, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, SetOffer)
        .TORVO_RT_METHOD(D, set_Action)
        .TORVO_RT_METHOD(D, set_SecondaryHandler)
        .TORVO_RT_METHOD(D, Buy);
}

void RMS::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // What the scene assigns is registered as public, the running state as private and not
    // serialized, so a half-finished operation is never saved with the scene. m_buyDialog is
    // public because the scene may supply it ready-made.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    MachineSounds::RegisterClass(image);
    rt::ClassBuilder<RMS, GameBehaviour>(image, game::kGameNamespace, "RewardMachineScreen",
                                         rt::TypeAttr::Public)
        .TORVO_RT_FIELD(RMS, m_normalLabel, Pub)
        .TORVO_RT_FIELD(RMS, m_extendedLabel, Pub)
        .TORVO_RT_FIELD(RMS, m_needle, Pub)
        .TORVO_RT_FIELD(RMS, m_continuePrompt, Pub)
        .TORVO_RT_FIELD(RMS, m_rewardDisplayPrefabs, Pub)
        .TORVO_RT_FIELD(RMS, m_collectiblePlaceholder, Pub)
        .TORVO_RT_FIELD(RMS, m_rewardAnchor, Pub)
        .TORVO_RT_FIELD(RMS, m_screenObjects, Pub)
        .TORVO_RT_FIELD(RMS, m_character, Pub)
        .TORVO_RT_FIELD(RMS, m_introAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_closeAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_emptyAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_redeemAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_redeemExtendedAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_addAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_nothingToRedeemAnimation, Pub)
        .TORVO_RT_FIELD(RMS, m_tierAddAnimations, Pub)
        .TORVO_RT_FIELD(RMS, m_tierLoopAnimations, Pub)
        .TORVO_RT_FIELD(RMS, m_flyingPointPrefabs, Pub)
        .TORVO_RT_FIELD(RMS, m_stockAnchor, Pub)
        .TORVO_RT_FIELD(RMS, m_machineAnchor, Pub)
        .TORVO_RT_FIELD(RMS, m_lever, Pub)
        .TORVO_RT_FIELD(RMS, m_eventParticlesA, Pub)
        .TORVO_RT_FIELD(RMS, m_eventParticlesB, Pub)
        .TORVO_RT_FIELD(RMS, m_tierFourParticles, Pub)
        .TORVO_RT_FIELD(RMS, m_companion, Pub)
        .TORVO_RT_FIELD(RMS, m_collectiblePreview, Pub)
        .TORVO_RT_FIELD(RMS, m_statusDisplay, Pub)
        .TORVO_RT_FIELD(RMS, m_bar, Pub)
        .TORVO_RT_FIELD(RMS, m_barHeight, Pub)
        .TORVO_RT_FIELD(RMS, m_buyDialogPrefab, Pub)
        .TORVO_RT_FIELD(RMS, m_busy, P)
        .TORVO_RT_FIELD(RMS, m_introRunning, P)
        .TORVO_RT_FIELD(RMS, m_awaitedAnimation, P)
        .TORVO_RT_FIELD(RMS, m_needleStartAngle, P)
        .TORVO_RT_FIELD(RMS, m_needleTarget, P)
        .TORVO_RT_FIELD(RMS, m_wobbleFrequency, P)
        .TORVO_RT_FIELD(RMS, m_rewardDisplay, P)
        .TORVO_RT_FIELD(RMS, m_pendingLoads, P)
        .TORVO_RT_FIELD(RMS, m_buyDialog, Pub)
        .TORVO_RT_FIELD(RMS, m_t1, P)
        .TORVO_RT_FIELD(RMS, m_t2, P)
        .TORVO_RT_FIELD(RMS, m_t3, P)
        .TORVO_RT_FIELD(RMS, m_meterTarget, P)
        .TORVO_RT_FIELD(RMS, m_meterShown, P)
        .TORVO_RT_FIELD(RMS, m_nextTickTime, P)
        .TORVO_RT_FIELD(RMS, m_loopSound, P)
        .TORVO_RT_FIELD(RMS, m_redeemCount, P)
        .TORVO_RT_FIELD(RMS, m_needleLerp, P)
        .TORVO_RT_FIELD(RMS, m_leverRest, P)
        .TORVO_RT_FIELD(RMS, m_handlersRegistered, P)
        .TORVO_RT_FIELD(RMS, m_soundsPlayed, P)
        .TORVO_RT_FIELD(RMS, m_lastSound, P)
        .TORVO_RT_FIELD(RMS, m_sounds, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(RMS, m_loopSoundObject, P)
        .TORVO_RT_STATIC_FIELD(RMS, s_screenGone, rt::FieldAttr::Private)
        .constructor<&RMS::Ctor>()
        .TORVO_RT_METHOD(RMS, Awake)
        .TORVO_RT_METHOD(RMS, Start)
        .TORVO_RT_METHOD(RMS, OnEnable)
        .TORVO_RT_METHOD(RMS, OnDisable)
        .TORVO_RT_METHOD(RMS, OnDestroy)
        .TORVO_RT_METHOD(RMS, Update)
        .TORVO_RT_METHOD(RMS, get_UnlockFlagA, St)
        .TORVO_RT_METHOD(RMS, set_UnlockFlagA, St)
        .TORVO_RT_METHOD(RMS, get_UnlockFlagB, St)
        .TORVO_RT_METHOD(RMS, set_UnlockFlagB, St)
        .TORVO_RT_METHOD(RMS, get_IsBusy)
        .TORVO_RT_METHOD(RMS, get_IsExtended)
        .TORVO_RT_METHOD(RMS, Lock)
        .TORVO_RT_METHOD(RMS, PullLever)
        .TORVO_RT_METHOD(RMS, AddPoints)
        .TORVO_RT_METHOD(RMS, Redeem)
        .TORVO_RT_METHOD(RMS, SpendPoints)
        .TORVO_RT_METHOD(RMS, EmptyMachine)
        .TORVO_RT_METHOD(RMS, EmptyWithAnimation)
        .TORVO_RT_METHOD(RMS, Close)
        .TORVO_RT_METHOD(RMS, CloseReveal)
        .TORVO_RT_METHOD(RMS, GoBack)
        .TORVO_RT_METHOD(RMS, Show)
        .TORVO_RT_METHOD(RMS, SetVisible)
        .TORVO_RT_METHOD(RMS, Refresh)
        .TORVO_RT_METHOD(RMS, RefreshCollectiblePreview)
        .TORVO_RT_METHOD(RMS, OpenInfoPanel)
        .TORVO_RT_METHOD(RMS, OnPurchase)
        .TORVO_RT_METHOD(RMS, OnKeyDown)
        .TORVO_RT_METHOD(RMS, OnMeterEvent)
        .TORVO_RT_METHOD(RMS, OnRevealTap)
        .TORVO_RT_METHOD(RMS, OnAnimationStart)
        .TORVO_RT_METHOD(RMS, OnAnimationEnd)
        .TORVO_RT_METHOD(RMS, OnAnimationComplete)
        .TORVO_RT_METHOD(RMS, OnAnimationEvent)
        .TORVO_RT_METHOD(RMS, BuyMissingPoints);
    MachineBuyDialog::RegisterClass(image);
}

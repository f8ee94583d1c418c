/*
 * Counts a displayed number toward its target in steps, and flies reward icons from a source to
 * the counter. Bursts and emitters hand icons to the collector, which launches them at once or
 * through a delay routine, steers them in Update and reports arrivals to its listener and its
 * handler. AnimatedCounter::Start sets m_flyIn and becomes that listener, so bursts and emitters
 * work only after it. m_value is the target, m_shownValue what the texts show, m_nextStepTime the
 * earliest time of the next step. CurrencyCounter ties the target to the stored balance;
 * RewardPopEffect is a separate rising pop.
 */
#include "game/ui/AnimatedCounter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace counter_routines
{
// An engine object can be destroyed while a pointer to it remains, so the code asks this before
// each use of a stored reference; a plain null test would miss that case.
bool CounterLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// A direction in the plane: a random point of the unit circle, normalised.
TE::Vector3 CounterRandomDirection()
{
    // The angle alone makes the length 1, so no division is needed and z stays 0. A draw of 0.25
    // gives a quarter turn, about (0, 1, 0).
    const float angle = TE::Random::get_value() * 2.0f * TE::Mathf::PI;
    return TE::Vector3{std::cos(angle), std::sin(angle), 0.0f};
}

// A launch velocity: the direction drawn first, then the speed. Two draws in one expression would come in
// the order the compiler picks for the operands, and a seeded burst would differ from build to build.
TE::Vector3 CounterRandomVelocity()
{
    const TE::Vector3 direction = CounterRandomDirection();
    return direction * TE::Random::Range(20.0f, 25.0f);
}

// Waits `m_seconds` of real time (one frame at a time), then launches the icon or spawns the pop.
struct RealDelayRoutine : rt::Object
{
    FlyingRewardCollector* m_collector;
    TE::Transform* m_source; // read when the wait is over; gone: nothing is launched
    TE::Vector3 m_position;
    TE::Vector3 m_velocity;
    float m_seconds;
    // Set by the first MoveNext and not by the maker of the routine, so the wait runs from the
    // moment the coroutine starts.
    float m_end;
    // Chooses where the icon starts: at m_source as it stands after the wait, or at the fixed
    // m_position. m_launchSound is tested first and overrides both.
    bool m_fromSource;
    bool m_launchSound; // the launch sound 0.1 s after a launch instead of an icon
    // 0 is not started, 1 is waiting, -1 is finished or disposed. The makers of the routine don't
    // set it, so they count on new objects being zeroed.
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext()
    {
        if (m_state == 0)
        {
            m_end = TE::Time::get_realtimeSinceStartup() + m_seconds;
            m_state = 1;
        }
        if (m_state != 1)
            return false;
        // True with a null current asks to be called again next frame. The clock is compared each
        // time, so the wait ends on the first frame at or past m_end.
        if (TE::Time::get_realtimeSinceStartup() < m_end)
        {
            m_current = nullptr;
            return true;
        }
        // The state is closed before the action, so no later call can launch the same icon or play
        // the same sound twice.
        m_state = -1;
        // The delay passed on is 0, which takes AddReward straight to Launch and not into another
        // routine.
        if (m_launchSound)
            m_collector->PlayLaunchSound();
        else if (!m_fromSource)
            m_collector->AddReward(m_position, m_velocity, 0.0f);
        else if (CounterLive(m_source))
            m_collector->AddReward(m_source->get_position(), m_velocity, 0.0f);
        return false;
    }
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    void Dispose() { m_state = -1; }
};

// The delayed pop: waits in game time, then spawns.
struct PopDelayRoutine : rt::Object
{
    TE::Vector3 m_position;
    float m_delay;
    int32_t m_state;
    rt::Object* m_current;

    // Takes two calls: the first hands out the wait, the second spawns. Spawn gets a delay of 0
    // there, so it creates the pop itself and doesn't start this routine again.
    bool MoveNext()
    {
        if (m_state == 0)
        {
            m_state = 1;
            m_current = rt::NewObject<TE::WaitForSeconds>(m_delay);
            return true;
        }
        if (m_state == 1)
        {
            m_state = -1;
            m_current = nullptr;
            RewardPopEffect::Spawn(m_position, 0.0f);
        }
        return false;
    }
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    void Dispose() { m_state = -1; }
};

// The routine structs derive from rt::Object alone, so the cast goes up to it and then down to the
// interface that StartCoroutine takes. Both routine types are registered through part_routine at
// the end of RegisterCounterClasses.
template <class R> rt::IEnumerator* CounterAsEnumerator(R* routine)
{
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Plays a random entry of the set through the audio manager; the clip that plays, or null when none does.
TE::AudioClip* CounterPlayRandom(rt::List<TE::Object*>* set)
{
    if (set == nullptr || set->get_Count() == 0)
        return nullptr;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!CounterLive(audio))
        return nullptr;
    // The random value can be exactly 1, which would index one past the end. In a set of 4, 0.6
    // gives 2.4 and picks entry 2; 1.0 gives 4 and is held at 3.
    const int32_t pick = std::min(set->get_Count() - 1, static_cast<int32_t>(TE::Random::get_value() * set->get_Count()));
    // An entry that is no audio clip becomes null in the cast. That case and a clip the manager
    // refuses both end in null, which PlaySoundOf reads as nothing playing.
    if (auto* clip = rt::As<TE::AudioClip>(set->get_Item(pick)); clip != nullptr && audio->Play(clip))
        return clip;
    return nullptr;
}
} // namespace counter_routines

using namespace counter_routines;

// --- the flying reward collector ---

void FlyingRewardCollector::Ctor()
{
    GameBehaviour::Ctor();
    m_arrivalSoundInterval = 0.2f;
    m_launchSoundInterval = 0.2f;
    // Holds until Awake reads the real scale, and stays in use when there is no live target then.
    m_baseScale = TE::Vector3{1.0f, 1.0f, 1.0f};
}

void FlyingRewardCollector::Awake()
{
    m_arrivalSoundEnds = rt::NewObject<rt::List<float>>();
    m_launchSoundEnds = rt::NewObject<rt::List<float>>();
    // The scale found here is the rest size: Advance eases the target back to it, and each
    // arrival's pop is a multiple of it. A later change of the target's scale from outside is
    // therefore undone.
    if (CounterLive(m_target))
        m_baseScale = m_target->get_localScale();
}

// Delays up to kLaunchSlack launch in this call. For longer ones the position and velocity are
// copied into the routine, so the caller may be gone by the time the icon starts.
void FlyingRewardCollector::AddReward(TE::Vector3 position, TE::Vector3 velocity, float delay)
{
    if (delay > kLaunchSlack)
    {
        auto* r = rt::New<RealDelayRoutine>();
        r->m_collector = this;
        r->m_position = position;
        r->m_velocity = velocity;
        r->m_seconds = delay;
        StartCoroutine(CounterAsEnumerator(r));
        return;
    }
    Launch(position, velocity);
}

// Unlike AddReward, keeps the transform and reads its position at launch, so a delayed icon starts
// from where the source has moved to. A source destroyed during the wait yields no icon.
void FlyingRewardCollector::AddRewardFrom(TE::Transform* source, TE::Vector3 velocity, float delay)
{
    if (delay > kLaunchSlack)
    {
        auto* r = rt::New<RealDelayRoutine>();
        r->m_collector = this;
        r->m_source = source;
        r->m_fromSource = true;
        r->m_velocity = velocity;
        r->m_seconds = delay;
        StartCoroutine(CounterAsEnumerator(r));
        return;
    }
    if (CounterLive(source))
        Launch(source->get_position(), velocity);
}

// Creates the icon and its flight record. The list is made on demand because Advance and
// DropRewards set it to null at the end of a flight; with no live prefab nothing is created or
// counted.
void FlyingRewardCollector::Launch(TE::Vector3 position, TE::Vector3 velocity)
{
    if (!CounterLive(m_rewardPrefab))
        return;
    if (m_rewards == nullptr)
        m_rewards = rt::NewObject<rt::List<FlyingReward*>>();
    // Icons start 0.1 from the target's depth whatever the source's own depth is, so the flight
    // runs almost wholly in the target's plane. Without a target the given z is kept.
    const float z = CounterLive(m_target) ? m_target->get_position().z + 0.1f : position.z;
    auto* icon = rt::As<TE::GameObject>(
        TE::Object::Instantiate(m_rewardPrefab, TE::Vector3{position.x, position.y, z}, TE::Quaternion::get_identity()));
    auto* reward = rt::New<FlyingReward>();
    reward->m_transform = TE::Deref(icon)->get_transform();
    reward->m_velocity = velocity;
    m_rewards->Add(reward);
    ++m_launched;
    // Each launch starts its own sound routine; when many fall together, PlayLaunchSound thins
    // them out by its interval.
    auto* sound = rt::New<RealDelayRoutine>();
    sound->m_collector = this;
    sound->m_launchSound = true;
    sound->m_seconds = 0.1f;
    StartCoroutine(CounterAsEnumerator(sound));
}

void FlyingRewardCollector::Update()
{
    // Unscaled time keeps the icons moving while game time stands still, in step with the launch
    // delays, which run in real time.
    Advance(TE::Time::get_unscaledDeltaTime());
}

// Moves the whole flight by one step of seconds. Without a live target it does nothing: the icons
// stay where they are and remain in the list.
void FlyingRewardCollector::Advance(float step)
{
    if (!CounterLive(m_target))
        return;
    // Eases the target back from the last pop, by a share of what is left: a step of 0.02 s closes
    // a tenth of the gap.
    m_target->set_localScale(TE::Vector3::Lerp(m_target->get_localScale(), m_baseScale, step * 5.0f));
    if (m_rewards == nullptr)
        return;
    // Counts finished entries in this pass. They stay in the list until all are finished, so
    // indices hold still during the loop and the list is dropped as a whole.
    int32_t gone = 0;
    const TE::Vector3 target = m_target->get_position();
    // A scene without a speed curve (or with an empty one) flies at the default speed.
    const bool curve = m_speedCurve != nullptr && m_speedCurve->get_length() > 0;
    for (int32_t i = 0; i < m_rewards->get_Count(); ++i)
    {
        FlyingReward* reward = m_rewards->get_Item(i);
        // Covers icons that arrived in an earlier pass and icons destroyed from outside. The
        // latter end the flight like the others but never count as arrivals.
        if (!CounterLive(reward->m_transform))
        {
            ++gone;
            continue;
        }
        const TE::Vector3 position = reward->m_transform->get_position();
        // Direction and distance from the positions before the move; the velocity turns toward the
        // target at the curve's speed by step x 4 of the way.
        const TE::Vector3 dir = target - position;
        const float distance = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        const float speed = curve ? m_speedCurve->Evaluate(reward->m_age)
                                  : kDefaultSpeed + kDefaultSpeedGain * reward->m_age;
        // Scales dir to a vector of length speed in one multiplication. The guard avoids dividing
        // by zero when the icon sits on the target; the wanted velocity is then zero.
        const float toward = distance > 1e-5f ? speed / distance : 0.0f;
        // The clamp matters for frames longer than 0.25 s, where the factor would pass 1 and throw
        // the velocity beyond the wanted one.
        const float k = std::clamp(step * 4.0f, 0.0f, 1.0f);
        // A reference, so the turn is kept for the next frame. With dir (3, 4, 0) and speed 10,
        // toward is 2 and the wanted velocity (6, 8, 0); at a step of 0.02, k is 0.08 and (20, 0,
        // 0) becomes (18.88, 0.64, 0).
        TE::Vector3& v = reward->m_velocity;
        v.x += (dir.x * toward - v.x) * k;
        v.y += (dir.y * toward - v.y) * k;
        v.z += (dir.z * toward - v.z) * k;
        reward->m_transform->set_position(TE::Vector3{position.x + v.x * step, position.y + v.y * step,
                                                      position.z + v.z * step});
        reward->m_age += step;
        // Tests the distance from before this step's move, so an icon that comes within range now
        // is taken in on the next pass.
        if (distance < kArrivalDistance)
        {
            PlayArrivalSound();
            TE::Object::Destroy(reward->m_transform->get_gameObject());
            // Marks the entry as finished: later passes and get_InFlight go by the transform, so
            // the arrival can't be reported twice.
            reward->m_transform = nullptr;
            ++m_arrivals;
            if (CounterLive(m_listener))
                m_listener->OnRewardArrived(1);
            if (m_owner != nullptr)
                m_owner->Invoke(1);
            // Set, not multiplied: two arrivals in one frame pop it once.
            m_target->set_localScale(m_baseScale * kPopScale);
            if (CounterLive(m_arrivalParticles))
                m_arrivalParticles->Emit(5);
            ++gone;
        }
    }
    // True once no entry is flying. The list is cleared before the listener is told, so
    // get_InFlight already answers 0 inside the call and a launch made from it starts a new list.
    if (gone == m_rewards->get_Count())
    {
        m_rewards = nullptr;
        if (CounterLive(m_listener))
            m_listener->OnRewardsFinished(0);
    }
}

// Counts only icons already launched. Those still waiting in a delay routine are not in the list
// yet, and finished entries are passed over.
int32_t FlyingRewardCollector::get_InFlight()
{
    int32_t n = 0;
    for (int32_t i = 0; m_rewards != nullptr && i < m_rewards->get_Count(); ++i)
        if (CounterLive(m_rewards->get_Item(i)->m_transform))
            ++n;
    return n;
}

void FlyingRewardCollector::PlayArrivalSound()
{
    const float now = TE::Time::get_realtimeSinceStartup();
    // At an interval of 0.2, arrivals at 1.00, 1.05 and 1.25 s let the first and third through.
    // The time is noted even when no sound follows, so a silent attempt also holds back the next.
    if (now < m_lastArrivalSound + m_arrivalSoundInterval)
        return;
    m_lastArrivalSound = now;
    PlaySoundOf(CounterLive(m_listener) ? m_listener->GetArrivalSounds() : nullptr, m_arrivalSoundEnds);
}

void FlyingRewardCollector::PlayLaunchSound()
{
    const float now = TE::Time::get_realtimeSinceStartup();
    if (now < m_lastLaunchSound + m_launchSoundInterval)
        return;
    m_lastLaunchSound = now;
    PlaySoundOf(CounterLive(m_listener) ? m_listener->GetLaunchSounds() : nullptr, m_launchSoundEnds);
}

// The list holds the real times at which started sounds end, and an entry at or before now is
// over. Arrival and launch sounds keep separate lists, so one kind can't use up the room of the
// other.
bool FlyingRewardCollector::RoomForSound(rt::List<float>* ends, float now)
{
    int32_t live = 0;
    for (int32_t i = ends->get_Count() - 1; i >= 0; --i)
    {
        if (ends->get_Item(i) <= now)
        {
            ends->RemoveAt(i);
            break;
        }
        ++live;
    }
    return live <= kMaxLiveSounds;
}

// The list pointer is taken by reference, so a list made here for a call before Awake stays in the
// collector's field.
void FlyingRewardCollector::PlaySoundOf(rt::List<TE::Object*>* set, rt::List<float>*& ends)
{
    if (ends == nullptr)
        ends = rt::NewObject<rt::List<float>>();
    const float now = TE::Time::get_realtimeSinceStartup();
    if (!RoomForSound(ends, now))
        return;
    TE::AudioClip* clip = CounterPlayRandom(set);
    // With no set or an empty one nothing was tried, so nothing is listed.
    if (set == nullptr || set->get_Count() == 0)
        return;
    // A sound the manager refused is listed as ended already.
    ends->Add(CounterLive(clip) ? now + clip->get_length() : now);
}

// Ends a flight early: the icons are destroyed and none of them is reported as an arrival. With
// tell set, a live listener still gets the end of the flight; without a flight it hears nothing.
void FlyingRewardCollector::DropRewards(bool tell)
{
    if (m_rewards == nullptr)
        return;
    for (int32_t i = 0; i < m_rewards->get_Count(); ++i)
        if (TE::Transform* t = m_rewards->get_Item(i)->m_transform; CounterLive(t))
            TE::Object::Destroy(t->get_gameObject());
    // Cleared before the listener is called, as at the normal end of a flight, so it sees no icons
    // in the air.
    m_rewards = nullptr;
    if (tell && CounterLive(m_listener))
        m_listener->OnRewardsFinished(0);
}

void FlyingRewardCollector::OnDisable()
{
    DropRewards(true);
}

void FlyingRewardCollector::OnDestroy()
{
    DropRewards(false);
    // The speed curve goes with its collector: its native part is freed now, not left to a collection
    // that may never come before the player exits.
    if (m_speedCurve != nullptr)
    {
        m_speedCurve->Cleanup();
        m_speedCurve = nullptr;
    }
}

// --- the counter ---

void AnimatedCounter::Ctor()
{
    GameBehaviour::Ctor();
    m_pitch = 1.0f;
}

void AnimatedCounter::Start()
{
    // The collector is optional and sits on the same object. Without it the number still counts,
    // but SpawnBurst and the emitters do nothing.
    m_flyIn = GetComponent<FlyingRewardCollector>();
    if (CounterLive(m_flyIn))
        m_flyIn->SetListener(this);
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kSparkleName)); CounterLive(t))
        m_sparkle = t;
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kPanelName)); CounterLive(t))
        m_panel = t;
    AddToTarget(0);
    // Sets the shown number at once, so a counter doesn't run up from zero when it first appears.
    Refresh(true);
    EventManager::AddListener<StoredCounterChangedEvent>(
        EventManager::Handler<StoredCounterChangedEvent, &AnimatedCounter::OnStoredCounterChanged>(this));
}

void AnimatedCounter::OnDestroy()
{
    // Must name the same event, method and object as the registration in Start; change the two
    // together, or the event would go on calling a destroyed counter.
    EventManager::RemoveListener<StoredCounterChangedEvent>(
        EventManager::Handler<StoredCounterChangedEvent, &AnimatedCounter::OnStoredCounterChanged>(this));
}

void AnimatedCounter::SetTexts(int32_t value)
{
    if (m_texts == nullptr)
        return;
    // One string serves all labels; empty slots and destroyed labels in the array are skipped.
    rt::String* text = rt::StringNew(std::to_string(value).c_str());
    for (int32_t i = 0; i < m_texts->Length(); ++i)
        if (CounterLive((*m_texts)[i]))
            (*m_texts)[i]->set_text(text);
}

// Reads the target anew from GetValue and allows the next step at once. With force the display
// jumps to it; without, Update walks there. A counter without a text array keeps its old target.
void AnimatedCounter::Refresh(bool force)
{
    if (m_texts == nullptr)
        return;
    m_value = GetValue();
    m_nextStepTime = TE::Time::get_realtimeSinceStartup();
    if (force)
    {
        m_shownValue = m_value;
        SetTexts(m_shownValue);
    }
}

// Changes only the target; the texts follow step by step in Update.
void AnimatedCounter::AddToTarget(int32_t amount)
{
    m_value += amount;
}

void AnimatedCounter::SetShown(bool shown)
{
    if (CounterLive(m_panel))
        m_panel->get_gameObject()->SetActive(shown);
    if (auto* collider = GetComponent<TE::Collider>(); CounterLive(collider))
        collider->set_enabled(shown);
    // Holds back the next counting step for kShowHold seconds of real time after the panel is
    // switched on.
    if (shown)
        m_nextStepTime = TE::Time::get_realtimeSinceStartup() + kShowHold;
}

void AnimatedCounter::ShowNow()
{
    m_nextStepTime = TE::Time::get_realtimeSinceStartup() + kShowHold;
    Refresh(true);
}

// Shrinks the sparkle almost to nothing and drops a spin in progress. m_sparkleWait is left alone,
// so once that time has passed the next Update begins a new spin from its start.
void AnimatedCounter::ResetSparkle()
{
    m_sparkleRunning = false;
    if (CounterLive(m_sparkle))
        m_sparkle->set_localScale(TE::Vector3{0.001f, 0.001f, 0.001f});
}

// The step grows with the gap, so large amounts don't take ages, and it never passes the target
// because each range ends below the smallest gap that uses it. A gap of 1500 steps by 500 or more,
// one of 60 by 10 to 20; below 6 it goes one by one.
int32_t AnimatedCounter::GetStepSize(int32_t shown, int32_t target)
{
    const int32_t d = std::abs(target - shown);
    if (d > 1000)
        return TE::Random::Range(500, 1000);
    if (d > 100)
        return TE::Random::Range(50, 100);
    if (d > 20)
        return TE::Random::Range(10, 20);
    if (d < 6)
        return 1;
    return TE::Random::Range(1, 5);
}

void AnimatedCounter::Update()
{
    const float now = TE::Time::get_realtimeSinceStartup();
    // The sparkle: a spin of one second, then a rest of 10 to 15 seconds.
    if (CounterLive(m_sparkle))
    {
        if (!m_sparkleRunning && now >= m_sparkleWait)
        {
            m_sparkleRunning = true;
            m_sparkleTime = 0.0f;
        }
        if (m_sparkleRunning)
        {
            // The spin runs on game time but the rest on real time, so a stopped game freezes a
            // spin midway while a rest runs on.
            m_sparkleTime += TE::Time::get_deltaTime();
            const float t = m_sparkleTime;
            // One and a half turns in the second, while the scale rises for the first half and
            // falls for the second: at 0.25 s the angle is 135 degrees and the scale about 0.5.
            m_sparkle->set_localEulerAngles(TE::Vector3{0.0f, 0.0f, t * 540.0f});
            const TE::Vector3 small{0.001f, 0.001f, 0.001f}, full{1.0f, 1.0f, 1.0f};
            m_sparkle->set_localScale(t <= 0.5f ? TE::Vector3::Lerp(small, full, 2.0f * t)
                                                : TE::Vector3::Lerp(full, small, 2.0f * (t - 0.5f)));
            if (t >= 1.0f)
            {
                // The last frame can overshoot 1 s, so the small scale is set outright before the
                // rest begins.
                m_sparkle->set_localScale(small);
                m_sparkleRunning = false;
                m_sparkleWait = now + TE::Random::Range(10.0f, 15.0f);
            }
        }
    }
    // The target may change in the middle of a count: each step measures the gap afresh, so the
    // direction can turn and the step size adapts.
    if (m_value != m_shownValue && m_texts != nullptr && now >= m_nextStepTime)
    {
        m_nextStepTime = now + kStepInterval;
        const int32_t step = GetStepSize(m_shownValue, m_value);
        // GetStepSize returns a size without sign; the direction is added here. It needs the two
        // values to differ, since it returns 1 even for no gap.
        m_shownValue += m_value > m_shownValue ? step : -step;
        m_lastStep = step;
        ++m_steps;
        SetTexts(m_shownValue);
        if (m_shownValue == m_value)
            TE::Debug::Log(rt::StringNew(("AnimatedCounter: counted to " + std::to_string(m_value) + " in " +
                                          std::to_string(m_steps) + " steps")
                                             .c_str()));
    }
    // Checked each frame and not only on a step, so the sound carries on between steps and its
    // pitch keeps gliding. It stops in the same frame as the last step.
    if (m_value == m_shownValue)
        StopCountingSound();
    else
        PlayCountingSound(m_value > m_shownValue);
}

void AnimatedCounter::PlayCountingSound(bool up)
{
    // The sound object is fetched once and kept for the whole count; a destroyed one is replaced
    // on the next frame.
    if (!CounterLive(m_countingSound))
    {
        TE::GameObject* prefab = GetCountingSound();
        if (prefab == nullptr)
            return; // a counter without a counting sound counts silently
        GameAudioManager* audio = GameAudioManager::get_Instance();
        if (!CounterLive(prefab) || !CounterLive(audio))
            return;
        m_countingSound = audio->GetOrCreateSourceObject(prefab, get_transform());
    }
    // Moves a share of the remaining way each frame, so the pitch nears its end value ever more
    // slowly: a frame of 0.02 s covers a fiftieth of the gap.
    m_pitch = TE::Mathf::Lerp(m_pitch, up ? kPitchUp : kPitchDown, TE::Time::get_deltaTime());
    if (auto* source = m_countingSound->GetComponent<TE::AudioSource>(); CounterLive(source))
        source->set_pitch(m_pitch);
}

void AnimatedCounter::StopCountingSound()
{
    if (m_countingSound == nullptr || !CounterLive(m_countingSound))
        return;
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); CounterLive(audio))
        audio->StopLoop(m_countingSound);
    // Puts the source object back to normal pitch before letting go of it, since the glide has
    // changed it.
    if (auto* source = m_countingSound->GetComponent<TE::AudioSource>(); CounterLive(source))
        source->set_pitch(1.0f);
    m_pitch = 1.0f;
    // Forgetting the object makes the next count ask the audio manager again, and makes the calls
    // from idle frames return at the top.
    m_countingSound = nullptr;
}

void AnimatedCounter::SpawnBurst(TE::GameObject* source, int32_t count, float delay, float interval)
{
    // The cast is null for counters of other kinds, so this build check stops only the currency
    // counter's bursts.
    if (auto* currency = rt::As<CurrencyCounter>(this); currency != nullptr && BuildConfig::IsInstantiated() &&
                                                         BuildConfig::get_Instance()->IsText3Matching())
        return;
    if (!CounterLive(m_flyIn) || !CounterLive(source))
        return;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::Vector3 velocity = CounterRandomVelocity();
        // Here interval is a rate in icons a second, and its gap is added before the first icon
        // too: with a delay of 0.5 and a rate of 20, three icons leave after 0.55, 0.60 and 0.65
        // s. A rate of 0 gives them all the plain delay.
        if (!TE::Mathf::Approximately(interval, 0.0f) && interval > 0.0f)
            sum += 1.0f / interval;
        m_flyIn->AddRewardFrom(source->get_transform(), velocity, delay + sum);
    }
}

void CurrencyCounter::SpawnBurstChecked(TE::GameObject* source, int32_t count, float delay, float interval)
{
    // The burst takes a rate (icons a second); callers of this one give seconds per icon.
    if (count < 1 || !CounterLive(source))
        return;
    // Turns seconds per icon into that rate: 0.05 becomes 20, which SpawnBurst turns back into
    // gaps of 0.05 s. Zero or less stays 0, so the icons leave together.
    SpawnBurst(source, count, delay, interval > 0.0f ? 1.0f / interval : 0.0f);
}

void CurrencyCounter::OnEnable()
{
    // A counter that follows the balance shows the current amount at once when enabled, without
    // counting up what changed while it was off.
    if (m_followBalance)
        Refresh(true);
}

void CurrencyCounter::Update()
{
    // The base step runs first, so a new balance found below starts to show on the next frame.
    AnimatedCounter::Update();
    if (!m_followBalance || (CounterLive(m_flyIn) && m_flyIn->get_InFlight() > 0))
        return;
    // The arrivals of a flight count the coins in; outside one the display walks to the balance.
    if (const int32_t balance = GameProgress::GetBalance(); m_value != balance)
    {
        m_value = balance;
        // Clears any hold left from before, so the walk to the balance can begin without a pause.
        m_nextStepTime = TE::Time::get_realtimeSinceStartup();
    }
}

int32_t CurrencyCounter::GetValueBody()
{
    return GameProgress::GetBalance();
}

rt::List<TE::Object*>* CurrencyCounter::GetArrivalSoundsBody()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    // Null, from missing or unfitting game data, is a valid answer: PlaySoundOf takes it as no
    // sounds.
    return CounterLive(data) ? data->m_coinSounds : nullptr;
}

// --- the emitter ---

void FlyingRewardEmitter::Ctor()
{
    GameBehaviour::Ctor();
    m_counter = 1;
    m_count = 1;
    m_rate = 20.0f;
    m_destroyWhenDone = true;
}

void FlyingRewardEmitter::Start()
{
    // Only the number 1 has a counter behind it; any other value leaves the target null, and the
    // emitter then has nothing to feed.
    m_targetCounter = m_counter == 1 ? static_cast<AnimatedCounter*>(CurrencyCounter::get_Instance()) : nullptr;
    // An emitter that can't do anything removes itself here if allowed to. The counter's own Start
    // has to run earlier, because that is what fills m_flyIn.
    if (m_count >= 1 && CounterLive(m_targetCounter) && CounterLive(m_targetCounter->m_flyIn))
        return;
    if (m_destroyWhenDone)
        TE::Object::Destroy(get_gameObject());
}

void FlyingRewardEmitter::Configure(int32_t count, bool emitNow, float rate)
{
    m_count = count;
    m_rate = rate;
    // Count and rate are stored first, because Emit reads them from the fields.
    if (emitNow)
        Emit();
}

// Needs the counter that Start looked up, so a call before Start launches nothing and leaves the
// emitter in place.
void FlyingRewardEmitter::Emit()
{
    if (!CounterLive(m_targetCounter) || !CounterLive(m_targetCounter->m_flyIn))
        return;
    // A floor of one icon a second keeps the division below away from zero and negative rates.
    m_rate = std::max(m_rate, 1.0f);
    float delay = 0.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const TE::Vector3 velocity = CounterRandomVelocity();
        // The position is passed by value and the collector runs the delays, so the icons still
        // come after the emitter is destroyed below. At a rate of 20, three icons get delays of 0,
        // 0.05 and 0.10 s; the first doesn't wait.
        m_targetCounter->m_flyIn->AddReward(get_transform()->get_position(), velocity, delay);
        delay += 1.0f / m_rate;
    }
    if (m_destroyWhenDone)
        TE::Object::Destroy(get_gameObject());
}

// --- the pop effect ---

void RewardPopEffect::Ctor()
{
    GameBehaviour::Ctor();
    m_lifetime = 2.0f;
    m_riseSpeed = 2.0f;
}

void RewardPopEffect::Start()
{
    // Draws on the same coin sounds as the currency counter, but plays them directly, without the
    // collector's interval or its limit on live sounds.
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (CounterLive(data))
        CounterPlayRandom(data->m_coinSounds);
}

void RewardPopEffect::Update()
{
    const float dt = TE::Time::get_deltaTime();
    // m_lifetime is the time left, not the age. At the defaults the pop rises 4 units in 2 s.
    m_lifetime -= dt;
    TE::Transform* t = get_transform();
    t->set_position(t->get_position() + TE::Vector3::get_up() * (m_riseSpeed * dt));
    // Twice the time left, held between 0 and 1: the pop keeps full size until 0.5 s remain, then
    // shrinks. With 0.25 s left the scale is about 0.5.
    t->set_localScale(TE::Vector3::Lerp(TE::Vector3{0.01f, 0.01f, 0.01f}, TE::Vector3{1.0f, 1.0f, 1.0f},
                                        TE::Mathf::Clamp01(2.0f * m_lifetime)));
    if (m_lifetime <= 0.0f)
        TE::Object::Destroy(get_gameObject());
}

void RewardPopEffect::Spawn(TE::Vector3 position, float delay)
{
    // The prefab is shared by all pops and loaded on first use, or again if it has been destroyed.
    // If the load fails, the pop is skipped.
    if (!CounterLive(s_prefab))
        s_prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
    if (!CounterLive(s_prefab))
        return;
    if (delay > 0.01f)
    {
        // Spawn is static and has no component of its own to run a coroutine, so the shared runner
        // carries the wait; without one the delayed pop is dropped.
        CoroutineRunner* runner = CoroutineRunner::get_Instance();
        if (!CounterLive(runner))
            return;
        auto* r = rt::New<PopDelayRoutine>();
        r->m_position = position;
        r->m_delay = delay;
        runner->StartCoroutine(CounterAsEnumerator(r));
        return;
    }
    TE::Object::Instantiate(s_prefab, position, TE::Quaternion::get_identity());
    ++s_spawned;
    TE::Debug::Log(rt::StringNew(("RewardPopEffect: pop " + std::to_string(s_spawned)).c_str()));
}

// --- registration ---

void FlyingReward::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<FlyingReward>(image, game::kGameNamespace, "FlyingReward", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(FlyingReward, m_transform, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(FlyingReward, m_velocity, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(FlyingReward, m_age, rt::FieldAttr::Public)
        .constructor<&FlyingReward::Ctor>();
}

void FlyingRewardCollector::RegisterClass(rt::Image* image)
{
    using F = FlyingRewardCollector;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<RewardArrivedHandler>(image, game::kGameNamespace, "RewardArrivedHandler");
    rt::ClassBuilder<F, GameBehaviour>(image, game::kGameNamespace, "FlyingRewardCollector",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_rewardPrefab, Pub)
        .TORVO_RT_FIELD(F, m_target, Pub)
        .TORVO_RT_FIELD(F, m_arrivalParticles, Pub)
        .TORVO_RT_FIELD(F, m_speedCurve, Pub)
        .TORVO_RT_FIELD(F, m_arrivalSoundInterval, Pub)
        .TORVO_RT_FIELD(F, m_launchSoundInterval, Pub)
        .TORVO_RT_FIELD(F, m_rewards, P)
        .TORVO_RT_FIELD(F, m_listener, P)
        .TORVO_RT_FIELD(F, m_baseScale, P)
        .TORVO_RT_FIELD(F, m_lastArrivalSound, P)
        .TORVO_RT_FIELD(F, m_lastLaunchSound, P)
        .TORVO_RT_FIELD(F, m_arrivals, P)
        .TORVO_RT_FIELD(F, m_launched, P)
        .TORVO_RT_FIELD(F, m_owner, P)
        .TORVO_RT_FIELD(F, m_arrivalSoundEnds, P)
        .TORVO_RT_FIELD(F, m_launchSoundEnds, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, OnDisable)
        .TORVO_RT_METHOD(F, OnDestroy)
        .TORVO_RT_METHOD(F, SetListener)
        .TORVO_RT_METHOD(F, set_Owner)
        .TORVO_RT_METHOD(F, AddReward)
        .TORVO_RT_METHOD(F, AddRewardFrom)
        .TORVO_RT_METHOD(F, PlayArrivalSound)
        .TORVO_RT_METHOD(F, PlayLaunchSound)
        .TORVO_RT_METHOD(F, get_InFlight);
}

void AnimatedCounter::RegisterClass(rt::Image* image)
{
    using A = AnimatedCounter;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The Body methods are registered as virtual under their plain names. CurrencyCounter
    // registers its own GetValue and GetArrivalSounds, so those names must stay the same in both
    // places.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<A, GameBehaviour>(image, game::kGameNamespace, "AnimatedCounter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_texts, Pub)
        .TORVO_RT_FIELD(A, m_value, P)
        .TORVO_RT_FIELD(A, m_shownValue, P)
        .TORVO_RT_FIELD(A, m_nextStepTime, P)
        .TORVO_RT_FIELD(A, m_flyIn, P)
        .TORVO_RT_FIELD(A, m_sparkle, P)
        .TORVO_RT_FIELD(A, m_panel, P)
        .TORVO_RT_FIELD(A, m_countingSound, P)
        .TORVO_RT_FIELD(A, m_pitch, P)
        .TORVO_RT_FIELD(A, m_sparkleRunning, P)
        .TORVO_RT_FIELD(A, m_sparkleTime, P)
        .TORVO_RT_FIELD(A, m_sparkleWait, P)
        .TORVO_RT_FIELD(A, m_steps, P)
        .TORVO_RT_FIELD(A, m_lastStep, P)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Start)
        .TORVO_RT_METHOD(A, OnDestroy)
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, Refresh)
        .TORVO_RT_METHOD(A, AddToTarget)
        .TORVO_RT_METHOD(A, SetShown)
        .TORVO_RT_METHOD(A, ShowNow)
        .TORVO_RT_METHOD(A, ResetSparkle)
        .TORVO_RT_METHOD(A, SpawnBurst)
        .TORVO_RT_METHOD(A, OnStoredCounterChanged)
        .TORVO_RT_METHOD(A, OnRewardArrived)
        .TORVO_RT_METHOD(A, OnRewardsFinished)
        .TORVO_RT_METHOD(A, GetStepSize, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&A::GetValueBody>("GetValue", V)
        .method<&A::GetCountingSoundBody>("GetCountingSound", V)
        .method<&A::GetArrivalSoundsBody>("GetArrivalSounds", V)
        .method<&A::GetLaunchSoundsBody>("GetLaunchSounds", V);
}

void CurrencyCounter::RegisterClass(rt::Image* image)
{
    using C = CurrencyCounter;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<C, AnimatedCounter>(image, game::kGameNamespace, "CurrencyCounter",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(C, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_followBalance, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, OnEnable)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&C::GetValueBody>("GetValue", V)
        .method<&C::GetArrivalSoundsBody>("GetArrivalSounds", V)
        .TORVO_RT_METHOD(C, SpawnBurstChecked)
        .TORVO_RT_METHOD(C, Notify);
}

void FlyingRewardEmitter::RegisterClass(rt::Image* image)
{
    using E = FlyingRewardEmitter;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<E, GameBehaviour>(image, game::kGameNamespace, "FlyingRewardEmitter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_counter, Pub)
        .TORVO_RT_FIELD(E, m_count, Pub)
        .TORVO_RT_FIELD(E, m_rate, Pub)
        .TORVO_RT_FIELD(E, m_destroyWhenDone, Pub)
        .TORVO_RT_FIELD(E, m_targetCounter, rt::FieldAttr::Private)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, Configure)
        .TORVO_RT_METHOD(E, Emit);
}

void RewardPopEffect::RegisterClass(rt::Image* image)
{
    using R = RewardPopEffect;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "RewardPopEffect",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_lifetime, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_riseSpeed, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_prefab, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, Spawn, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

// AnimatedCounter goes in before CurrencyCounter, which names it as its base. A new class or
// routine in this file needs its own entry here.
void RegisterCounterClasses(rt::Image* image)
{
    FlyingReward::RegisterClass(image);
    FlyingRewardCollector::RegisterClass(image);
    AnimatedCounter::RegisterClass(image);
    CurrencyCounter::RegisterClass(image);
    FlyingRewardEmitter::RegisterClass(image);
    RewardPopEffect::RegisterClass(image);
    // The runtime name differs from the struct's. The lambda lists the fields this routine adds;
    // m_state and m_current, which both routines have, are not among them.
    part_routine::RegisterClass<RealDelayRoutine>(image, "FlyingRewardDelayRoutine",
                                                  [](auto& b)
                                                  {
                                                      using R = RealDelayRoutine;
                                                      b.TORVO_RT_FIELD(R, m_collector, rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_source, rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_position,
                                                              rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_velocity,
                                                              rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_seconds,
                                                              rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_end, rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_fromSource,
                                                              rt::FieldAttr::Private)
                                                          .TORVO_RT_FIELD(R, m_launchSound,
                                                              rt::FieldAttr::Private);
                                                  });
    part_routine::RegisterClass<PopDelayRoutine>(image, "RewardPopDelayRoutine",
                                                 [](auto& b)
                                                 {
                                                     b.TORVO_RT_FIELD(PopDelayRoutine, m_position,
                                                         rt::FieldAttr::Private)
                                                         .TORVO_RT_FIELD(PopDelayRoutine, m_delay,
                                                             rt::FieldAttr::Private);
                                                 });
}

// HUD counters that never jump: the shown number walks toward its target in steps of random size,
// one step per 0.02 s of real time (AnimatedCounter), with an optional counting sound whose pitch
// rises while counting up and falls while counting down; the currency display (CurrencyCounter, one
// per HUD, its value the player's balance); the flying reward icons that burst from where a reward
// was earned and fly into a counter (FlyingRewardCollector on the counter, FlyingRewardEmitter where
// the reward is earned); and the small rising coin of a reward source (RewardPopEffect).
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct AudioClip;
struct AudioSource;
struct ParticleSystem;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine
struct AnimatedCounter;

// One icon in flight.
struct FlyingReward : rt::Object
{
    TorvoEngine::Transform* m_transform;
    TorvoEngine::Vector3 m_velocity;
    float m_age;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// Told of each arrival (the amount it brings) besides the listening counter: the owner of the flight
// when it is not a counter (the experience bar).
struct RewardArrivedHandler : rt::TypedDelegate<void(int32_t)>
{
};

struct FlyingRewardCollector : GameBehaviour
{
    TorvoEngine::GameObject* m_rewardPrefab;
    TorvoEngine::Transform* m_target;
    TorvoEngine::ParticleSystem* m_arrivalParticles;
    TorvoEngine::AnimationCurve* m_speedCurve;
    float m_arrivalSoundInterval;
    float m_launchSoundInterval;
    rt::List<FlyingReward*>* m_rewards; // null while idle
    AnimatedCounter* m_listener;
    TorvoEngine::Vector3 m_baseScale;
    float m_lastArrivalSound;
    float m_lastLaunchSound;
    int32_t m_arrivals; // icons arrived so far
    int32_t m_launched; // icons launched so far
    RewardArrivedHandler* m_owner;
    // When each arrival and launch sound started so far ends (real time), newest last; made at awake.
    rt::List<float>* m_arrivalSoundEnds;
    rt::List<float>* m_launchSoundEnds;

    // No sound of a kind starts while more than this many of that kind are still playing.
    static constexpr int32_t kMaxLiveSounds = 4;
    // Within this distance of the target an icon has arrived; the target pops to this scale.
    static constexpr float kArrivalDistance = 1.0f;
    static constexpr float kPopScale = 1.3f;
    // A delay up to this long launches at once.
    static constexpr float kLaunchSlack = 0.01f;
    // The icons' speed without a curve, units per second: slow enough that a frame's move (at 30 frames
    // a second) stays within the arrival distance, so no icon steps over the target.
    static constexpr float kDefaultSpeed = 12.0f;
    static constexpr float kDefaultSpeedGain = 0.0f;

    void Ctor();
    void Awake();
    void Update();
    void OnDisable();
    void OnDestroy();
    void SetListener(AnimatedCounter* listener) { m_listener = listener; }
    void set_Owner(RewardArrivedHandler* owner) { m_owner = owner; }
    void AddReward(TorvoEngine::Vector3 position, TorvoEngine::Vector3 velocity, float delay);
    void AddRewardFrom(TorvoEngine::Transform* source, TorvoEngine::Vector3 velocity, float delay);
    // Launches the icons due; the delayed launches wait in real time.
    void Launch(TorvoEngine::Vector3 position, TorvoEngine::Vector3 velocity);
    void PlayArrivalSound();
    void PlayLaunchSound();
    int32_t get_InFlight();
    // Moves every icon by the real frame step `step` (the frame's update).
    void Advance(float step);
    static void RegisterClass(rt::Image* image);

    // Whether a sound of the kind whose ends are listed may start now: from the newest end, the first
    // sound that has ended is dropped, and the start is refused while more than kMaxLiveSounds started
    // after it are still playing (all of them when none has ended).
    static bool RoomForSound(rt::List<float>* ends, float now);

private:
    void DropRewards(bool tell);
    void PlaySoundOf(rt::List<TorvoEngine::Object*>* set, rt::List<float>*& ends);
};

struct AnimatedCounter : GameBehaviour
{
    rt::Array<TorvoEngine::TextMesh*>* m_texts;
    int32_t m_value;
    int32_t m_shownValue;
    float m_nextStepTime;
    FlyingRewardCollector* m_flyIn;
    TorvoEngine::Transform* m_sparkle;
    TorvoEngine::Transform* m_panel;
    TorvoEngine::GameObject* m_countingSound;
    float m_pitch;
    bool m_sparkleRunning;
    float m_sparkleTime; // seconds into the running spin
    float m_sparkleWait; // real time at which the next spin starts
    int32_t m_steps;     // counting steps taken (for reports)
    int32_t m_lastStep;

    static constexpr float kStepInterval = 0.02f;
    static constexpr float kShowHold = 2.0f;
    static constexpr float kPitchUp = 1.5f;
    static constexpr float kPitchDown = 0.8f;
    static constexpr const char* kSparkleName = "Sparkle";
    static constexpr const char* kPanelName = "Panel";

    void Ctor();
    void Start();
    void OnDestroy();
    void Update();
    void Refresh(bool force);
    void AddToTarget(int32_t amount);
    void SetShown(bool shown);
    void ShowNow();
    void ResetSparkle();
    // Hands `count` icons from the source to the collector, the first after `delay` (+ 1/interval per
    // coin when the interval is positive); nothing without a collector.
    void SpawnBurst(TorvoEngine::GameObject* source, int32_t count, float delay, float interval);
    void OnStoredCounterChanged(StoredCounterChangedEvent) { Refresh(true); }
    // The collector's notifications: one icon arrived (the count moves on by it); the flight ended.
    void OnRewardArrived(int32_t amount) { AddToTarget(amount); }
    void OnRewardsFinished(int32_t) {}
    // Random steps: over 1000 away 500-999, over 100 50-99, over 20 10-19, under 6 one, else 1-4.
    static int32_t GetStepSize(int32_t shown, int32_t target);
    void SetTexts(int32_t value);
    void PlayCountingSound(bool up);
    void StopCountingSound();

    // Hooks: the value counted toward; the counting sound's prefab (none); the arrival and launch sounds.
    int32_t GetValue() { return rt::Virtual<&AnimatedCounter::GetValueBody>(this); }
    int32_t GetValueBody() { return 0; }
    TorvoEngine::GameObject* GetCountingSound() { return rt::Virtual<&AnimatedCounter::GetCountingSoundBody>(this); }
    TorvoEngine::GameObject* GetCountingSoundBody() { return nullptr; }
    rt::List<TorvoEngine::Object*>* GetArrivalSounds() { return rt::Virtual<&AnimatedCounter::GetArrivalSoundsBody>(this); }
    rt::List<TorvoEngine::Object*>* GetArrivalSoundsBody() { return nullptr; }
    rt::List<TorvoEngine::Object*>* GetLaunchSounds() { return rt::Virtual<&AnimatedCounter::GetLaunchSoundsBody>(this); }
    rt::List<TorvoEngine::Object*>* GetLaunchSoundsBody() { return nullptr; }

    static void RegisterClass(rt::Image* image);
};

// The HUD's currency display: class-wide instance, its value the player's balance.
struct CurrencyCounter : AnimatedCounter
{
    static inline CurrencyCounter* s_instance = nullptr;
    // Scene setting: a balance display of a screen where coins are spent or earned (the title, the shop,
    // its currency page): it shows the balance as the screen opens and, while no coins fly into it, counts
    // toward every change of the balance (a purchase, a coin pack) by itself.
    bool m_followBalance;

    void Ctor() { AnimatedCounter::Ctor(); }
    // A screen's balance display does not take the class-wide display from the HUD's (the reward dialog
    // of a screen with its own display finds that one).
    void Awake()
    {
        if (!m_followBalance || get_Instance() == nullptr)
            s_instance = this;
    }
    // A balance display shows the balance as its screen opens.
    void OnEnable();
    void Update();
    static CurrencyCounter* get_Instance() { return TorvoEngine::Object::op_Implicit(s_instance) ? s_instance : nullptr; }
    int32_t GetValueBody();
    rt::List<TorvoEngine::Object*>* GetArrivalSoundsBody();
    // `count` icons from the source into the display, the first after `delay`, then one every `interval`
    // seconds (0: all at once); nothing for a count below 1 or a source gone.
    void SpawnBurstChecked(TorvoEngine::GameObject* source, int32_t count, float delay, float interval);
    // The balance changed outside the display's own counting (a purchase): count toward it now.
    void Notify() { Refresh(true); }
    static void RegisterClass(rt::Image* image);
};

// Thrown where a reward is earned: `m_count` icons at `m_rate` per second into counter 1 (the
// currency display); removes itself when done.
struct FlyingRewardEmitter : GameBehaviour
{
    int32_t m_counter;
    int32_t m_count;
    float m_rate;
    bool m_destroyWhenDone;
    AnimatedCounter* m_targetCounter;

    void Ctor();
    void Start();
    void Configure(int32_t count, bool emitNow, float rate);
    void Emit();
    static void RegisterClass(rt::Image* image);
};

// The small rising coin a reward source spawns: 2 s of life rising 2 units per second.
struct RewardPopEffect : GameBehaviour
{
    float m_lifetime;
    float m_riseSpeed;
    static inline TorvoEngine::GameObject* s_prefab = nullptr;
    static inline int32_t s_spawned = 0;
    static constexpr const char* kPrefabPath = "Effects/RewardPop";

    void Ctor();
    void Start();
    void Update();
    // Spawns at the position now (delay 0.01 s or less) or after the delay in game time.
    static void Spawn(TorvoEngine::Vector3 position, float delay);
    static void RegisterClass(rt::Image* image);
};

void RegisterCounterClasses(rt::Image* image);

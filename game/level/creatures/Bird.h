// A level bird that hunts the running vehicle's driver part. It sleeps until the noise around it
// fills its wake meter, waits for a free line of sight from the nearest slingshot to its target,
// hops onto the slingshot, pulls back while aiming at where the target will be, is launched by the
// band and flies freely; halfway to the target it may speed up once or split into three, and it
// settles when its speed has died away. All of it runs in the fixed step.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/level/creatures/BirdAim.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider;
struct Collision;
} // namespace TorvoEngine
struct SpriteAnimation;
struct BasePart;
struct Slingshot;
struct BirdEyes;

struct Bird : GameBehaviour
{
    int32_t m_kind;
    float m_powerFactor;
    float m_boostFactor;
    int32_t m_splitCount;
    SpriteAnimation* m_animator;
    BasePart* m_target;
    int32_t m_state;
    float m_stateTimer;
    TorvoEngine::Vector3 m_aimDirection;
    TorvoEngine::Vector3 m_startPosition;
    Slingshot* m_slingshot;
    TorvoEngine::Vector3 m_slingshotPoint;
    TorvoEngine::Vector3 m_launchDirection;
    TorvoEngine::Vector3 m_prevTargetVelocity;
    TorvoEngine::Vector3 m_targetAcceleration;
    float m_launchForce;
    bool m_isStirring;
    float m_wakeMeter;
    BirdEyes* m_eyes;
    float m_smoothedSpeed;
    bool m_hasSettled;
    float m_prevSpeed;
    bool m_boostDone;
    bool m_splitDone;
    float m_baseRadius;
    float m_slingshotDistance;
    rt::List<TorvoEngine::Collider*>* m_ignoredColliders;
    bool m_hitTagged;
    bool m_isFlipped;
    TorvoEngine::GameObject* m_alertChild;
    float m_alertTimer;
    bool m_hasImpacted;

    enum State : int32_t
    {
        Sleeping = 0,
        Waiting = 1,
        Hopping = 2,
        Aiming = 3,
        Pulled = 4,
        Flying = 5,
        Settled = 6,
    };

    // The wake meter: stirring from 1, awake at 2.5; noise moves it only once the level timer has
    // passed 1 s.
    static constexpr float kStirLevel = 1.0f;
    static constexpr float kWakeLevel = 2.5f;
    static constexpr float kQuietTime = 1.0f;
    // The pouch rest point above the slingshot, the bird's depth and the pull-back limits.
    static constexpr float kPouchHeight = 2.25f;
    static constexpr float kDepth = -0.2f;
    static constexpr float kPullRate = 17.0f;
    static constexpr float kMaxPull = 3.5f;
    static constexpr float kLaunchPull = 3.499f;
    static constexpr float kBaseLaunchForce = 300.0f;
    // A flight whose smoothed speed falls below this has settled; a speed drop above kImpactDrop in
    // one step is an impact. Split copies fly off 7.5 degrees either side.
    static constexpr float kSettleSpeed = 0.75f;
    static constexpr float kImpactDrop = 5.0f;
    static constexpr float kSplitAngle = 7.5f;
    static constexpr float kAlertTime = 0.5f;
    // The hop clip's reference segment, remapped onto the segment from the start to the rest point.
    static constexpr float kHopAx = -29.46859f, kHopAy = -0.6941621f;
    static constexpr float kHopBx = -30.86662f, kHopBy = 2.937689f;

    // The game's data for the bird: tags, layers, child and animation names, achievement keys.
    static constexpr const char* kSlingshotTag = "Slingshot";
    static constexpr const char* kTrackedTag = "Contraption";
    static constexpr const char* kSightLayer = "Ground";
    static constexpr const char* kSettledLayer = "SettledBird";
    static constexpr const char* kFaceChild = "Face";
    static constexpr const char* kEyesChild = "Eyes";
    static constexpr const char* kAlertChild = "Alert";
    static constexpr const char* kSleepAnimation = "Sleep";
    static constexpr const char* kStirAnimation = "Stir";
    static constexpr const char* kWakeAnimation = "Wake";
    static constexpr const char* kTakeOffAnimation = "TakeOff";
    static constexpr const char* kHopClip = "Hop";
    static constexpr const char* kFlyAnimation = "Fly";
    static constexpr const char* kImpactAnimation = "Impact";
    static constexpr const char* kMissedFlag = "BirdMissedVehicle";
    static constexpr const char* kHitFlag = "BirdHitVehicle";
    static constexpr const char* kMissedAchievement = "achievement.bird_missed";
    static constexpr const char* kHitAchievement = "achievement.bird_hit";

    void Ctor();

    int32_t get_Kind() { return m_kind; }
    bool get_IsSleeping() { return m_state == Sleeping; }
    bool get_IsActive() { return m_state != Sleeping && m_state != Settled; }
    bool get_IsLaunched() { return m_state >= Hopping && m_state <= Flying; }
    bool get_IsDisturbed() { return m_state != Settled && m_wakeMeter >= kStirLevel; }
    // (meter / 2.5)^0.75, unclamped.
    float get_WakeFraction();
    bool get_HasImpacted() { return m_hasImpacted; }
    float get_BaseRadius() { return m_baseRadius; }
    // What the level camera asks: awake unless settled or sleeping below the stir level; moving while
    // on the slingshot or in flight.
    bool get_IsAwake() { return !(m_state == Settled || (m_state == Sleeping && m_wakeMeter < kStirLevel)); }
    bool get_IsMoving() { return m_state >= Hopping && m_state <= Flying; }

    void Start();
    void FixedUpdate();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void SetState(int32_t state);
    void SetAlertVisible(bool visible);
    void AddIgnoredCollider(TorvoEngine::Collider* collider);
    void InitSplitCopy(Bird* parent);
    rt::Iterator PlayAnimationDelayed(rt::String* animation, float delay);
    void Split();

    // The summed loudness of every live tracked or placed sound object of the audio manager at p.
    static float NoiseAt(TorvoEngine::Vector3 p);
    // The object's noise emitter's loudness over (distance + 0.1); 0 without one or when not loud.
    static float EmitterLoudnessAt(TorvoEngine::GameObject* object, TorvoEngine::Vector3 p);
    // The miss of one candidate and the search over candidates, with this bird's band force, mass,
    // drag and boost.
    float SimulateMiss(TorvoEngine::Vector3 v, TorvoEngine::Vector3 t, TorvoEngine::Vector3 u,
                       TorvoEngine::Vector3 h);
    TorvoEngine::Vector3 ChooseLaunchVector(TorvoEngine::Vector3 t, TorvoEngine::Vector3 u,
                                            TorvoEngine::Vector3 h);

    static void RegisterClass(rt::Image* image);

private:
    bird_aim::LaunchModel Model();
    void Play(const char* animation);
    void StepSleeping(float dt);
    void StepWaiting(float dt);
    void StepHopping(float dt);
    void StepAiming(float dt);
    void StepPulled();
    void StepFlying();
    void Settle();
    void ReportOnce(const char* flag, const char* achievement);
    TorvoEngine::Vector3 TargetPosition();
    TorvoEngine::Vector3 TargetVelocity();
};

// The grapple: fired, its head flies off along the launch direction; when it sticks to something
// within range and time the vehicle hangs from it on a rope of limited length that the part reels in.
// A second press, an over-stretched rope, a miss or a timeout lets go, pulls the head back, and after
// a short cooldown it is ready again. The rope is a joint on the head whose connected body is the
// part's own; the part runs a five-state machine in its physics step, draws an arm between part and
// head, shows connector pieces toward its neighbours and reports two achievements for swings from
// release to release without touching the ground.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ConfigurableJoint;
struct Rigidbody;
} // namespace TorvoEngine

// The grapple's head: it sticks to the first thing it strikes that is not part of a vehicle (a fixed
// joint to that thing's body, or to the world) and lets go when released.
struct GrappleHead : GameBehaviour
{
    bool m_attached;
    TorvoEngine::Component* m_attachJoint;

    bool IsAttached() { return m_attached; }
    // Position z and rotations x and y frozen again, the attach joint destroyed, the flag cleared.
    void Release();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    // Sticks to the object (its body when it has one).
    void AttachTo(TorvoEngine::GameObject* other);

    static void RegisterClass(rt::Image* image);
};

struct GrapplePart : BasePart
{
    float m_armDepth;
    int32_t m_headSolverIterations;
    TorvoEngine::GameObject* m_readyVisual;
    TorvoEngine::GameObject* m_arm;
    TorvoEngine::GameObject* m_head;
    TorvoEngine::Rigidbody* m_headBody;
    GrappleHead* m_headGrip;
    TorvoEngine::Object* m_headPrefab;
    bool m_isOn;
    bool m_canLaunch;
    int32_t m_state;
    float m_pullBackTime;
    float m_flightTime;
    TorvoEngine::Vector3 m_launchDirection;
    rt::Array<rt::Object*>* m_frontFilter;
    rt::Array<TorvoEngine::GameObject*>* m_connectorVisuals;
    TorvoEngine::GameObject* m_reelSound;
    TorvoEngine::ConfigurableJoint* m_joint;
    float m_launchTime;
    float m_releaseTime;
    float m_attachLength;
    float m_spring;
    float m_minLength;
    float m_maxLength;
    float m_reelSpeed;
    float m_cooldown;
    float m_resetTime;

    enum GrappleState : int32_t
    {
        Ready = 0,
        Flying = 1,
        Attached = 2,
        PullingBack = 3,
        Resetting = 4,
    };
    static constexpr float kLaunchImpulse = 20.0f;
    static constexpr float kPullForce = 40.0f;
    static constexpr float kRopeDamper = 1.5f;
    static constexpr float kSolverFactor = 1.6f;
    // Beyond this share of the longest rope the attached rope snaps.
    static constexpr double kSnapStretch = 1.1;
    // A release faster than this along x counts toward the swing achievements.
    static constexpr float kSwingSpeed = 3.0f;
    // The part type that a glued vehicle's grapple may still fire past, and the one the second swing
    // achievement wants on the vehicle.
    static constexpr int32_t kPushableWhenGlued = 24;
    static constexpr int32_t kSecondAchievementType = 32;
    static constexpr const char* kConnectorNames[8] = {"Connector0", "Connector1", "Connector2",
                                                       "Connector3", "Connector4", "Connector5",
                                                       "Connector6", "Connector7"};
    static constexpr const char* kArmName = "Arm";
    static constexpr const char* kReadyName = "Ready";
    static constexpr const char* kFirstAchievement = "achievement_grapple_1";
    static constexpr const char* kSecondAchievement = "achievement_grapple_2";

    void Ctor();

    // --- overrides of the part base ---
    bool CanBeActivatedBody() { return m_canLaunch; }
    int32_t IsToggleBody() { return 0; }
    bool IsActiveBody() { return m_isOn; }
    int32_t GetPowerUnitsBody() { return 0; }
    int32_t GetFacingDirectionBody() { return AddRotationSteps8(m_rotation, 0); }
    void InitializeComponentBody();
    // Chosen on the building screen, the part shows its unturned pose (rotation 0).
    void OnPartSelectedBody();
    void CreateRigidbodyBody();
    void OnConnectionChangedBody();
    void OnAssembledBody();
    void OnPressBody();

    // --- own operations ---
    void FixedUpdate();
    void Update();
    void BuildJoint();
    void IgnoreHeadCollisions();
    void Launch();
    float GetHeadDistance();
    void PlaySoundAtPart(TorvoEngine::GameObject* sound);
    static int32_t MapConnectionCode(int32_t code);

    static void RegisterClass(rt::Image* image);

private:
    void StopReel();
    void SetRopeLimit(float limit);
    void LimitRope();
};

void RegisterGrappleClasses(rt::Image* image);

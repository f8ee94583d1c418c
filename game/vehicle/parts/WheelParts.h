// The wheel parts that roll a vehicle without a wheel joint. Each physics step a wheel probes for ground
// with a short ray from its hub towards its last contact; the motor wheel and the skid wheel push their
// own body along the ground's tangent with a force that falls off towards their top speed (and the
// opposite force onto a movable body under them), the rolling wheel only measures its ground speed.
// Each frame they turn a hub child with the ground speed and rock a wobble child, and play loops whose
// volume follows the speed. The force and sound laws are plain functions (wheel_law) so that their
// tables can be checked without a world.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct AudioSource;
struct Collider;
struct Rigidbody;
struct RaycastHit;
} // namespace TorvoEngine

namespace wheel_law
{
// A wheel's top speed per unit of power factor.
inline constexpr float kSpeedPerPower = 15.0f;
// The throttle after `spinUpTime` seconds of motor time (capped at 1): t^0.4.
float Throttle(float spinUpTime);
// The drive force at relative speed v with top speed w: (1 - |v|/w)^0.5 x throttle x drive, and 0 unless
// w > 0 and -w < v < w.
float DriveForce(float v, float w, float throttle, float drive);
// Whether a wheel drives at all at relative speed v with top speed w: w > 0 and -w < v < w.
inline bool InDriveRange(float v, float w) { return w > 0.0f && -w < v && v < w; }
// The share of the drive force left on skid ground: clamp(v, 0, w) / w x 0.5 + 0.25 (0.25 with w <= 0).
float SkidShare(float v, float w);
// The motor loop's pitch: clamp(g x 0.9 / max, 0.1, 1); 0.1 for a wheel without a top speed.
float MotorPitch(float groundSpeed, float maxSpeed);
// The motor loop's volume at the visual speed: (|speed| - 1) x 0.15.
float MotorVolume(float speed);
// The wheel-spin volume: loud while the wheel makes no headway in its driving direction, silent at
// 10 units per second or more: (1 - clamp01(vx x (reversed ? -0.1 : 0.1))) x 0.4.
float SpinVolume(float velocityX, bool reversed);
// The rolling wheel's volume: (|speed| - 1) x 0.2 (1.0 at 6).
float RollingVolume(float speed);
// The spin angle's change in degrees over dt: speed x (-360) / circumference x dt; 0 for a wheel
// without a circumference.
float SpinDegrees(float speed, float circumference, float dt);
// The roll angle lies in the upside-down band (100, 260) degrees.
inline bool IsUpsideDown(float rollDegrees) { return rollDegrees > 100.0f && rollDegrees < 260.0f; }
} // namespace wheel_law

// The state the three wheels share: hub, wobble, probe, ground and spin.
struct WheelPartBase : BasePart
{
    TorvoEngine::Vector3 m_hubPosition;
    TorvoEngine::Vector3 m_probeDirection;
    float m_radius;
    float m_circumference;
    TorvoEngine::Transform* m_hub;
    TorvoEngine::Transform* m_wobble;
    float m_speed;
    TorvoEngine::Vector3 m_groundTangent;
    float m_spinAngle;
    TorvoEngine::Collider* m_probeCollider;
    bool m_grounded;
    TorvoEngine::Rigidbody* m_groundBody;

    // The three fixed children: the spinning hub, the rocking wobble and the probe's own collider.
    static constexpr const char* kHubName = "Hub";
    static constexpr const char* kWobbleName = "Wobble";
    static constexpr const char* kProbeColliderName = "ProbeCollider";
    // The probe reaches this far past the radius.
    static constexpr float kProbeMargin = 0.1f;
    // A wheel in the air slows by this factor per physics step.
    static constexpr float kAirDecay = 0.98f;
    static constexpr float kWobbleDegrees = 8.0f;

    void Ctor();
    TorvoEngine::Rigidbody* OwnBody();
    // Children, radius, circumference and probe collider.
    void FindWheelChildren(TorvoEngine::Transform* wheel);
    // The own body's velocity less the ground body's, along the direction.
    float GetRelativeSpeed(TorvoEngine::Vector3 direction);
    // The base's contact handling, then the probe direction from the first contact that is not with the
    // probe collider.
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void OnCollisionStay(TorvoEngine::Collision* collision);
    void TakeProbeDirection(TorvoEngine::Collision* collision);
    // The ray from the hub along the probe direction (no hit while the wheel has no contact yet).
    bool Probe(TorvoEngine::RaycastHit& hit, int32_t layerMask);
    // Whether the part has a contraption that is running.
    bool IsRunning();
    // Spins the hub and rocks the wobble (times `wobbleScale`) for the part's roll angle z.
    void TurnVisuals(float z, float wobbleScale);
    float RollAngle();
    bool IsCapable() { return true; }
    bool IsGrounded() { return m_grounded; }

    static void RegisterClass(rt::Image* image);
};

// The powered wheel with its push, rolling resistance, layer filtering and upside-down achievement.
struct MotorWheel : WheelPartBase
{
    float m_forceMultiplier;
    bool m_motorEnabled;
    float m_maxSpeed;
    float m_pushForce;
    float m_driveForce;
    float m_throttle;
    float m_spinUpTime;
    TorvoEngine::AudioSource* m_motorSound;
    bool m_hasTouchedGround;
    TorvoEngine::Vector3 m_pushVector;
    int32_t m_ignoredLayers;
    int32_t m_noPushLayer;
    float m_rollingResistance;
    float m_upsideDownTime;
    bool m_achievementReported;
    bool m_probeHit;
    bool m_attached;

    // The three layers the probe never hits and the layer that never gets the push (the same text as
    // the tag vehicle parts carry, which the bonus pickup looks for).
    static constexpr const char* kIgnoredLayers[3] = {"IgnoreTouch", "HiddenDriver", "Water"};
    static constexpr const char* kNoPushLayer = "Contraption";
    static constexpr const char* kUpsideDownAchievement = "achievement_upside_down";
    static constexpr float kUpsideDownSeconds = 3.0f;

    void Ctor();
    // The base's initialisation, then children, radius, layers and the attachment check.
    void InitializeComponentBody();
    // The running copy is joined: check the attachment again.
    void OnAssembledBody() { CheckAttachment(); }
    // The vehicle's components are built (after assembly and after each rebuild once joints broke): the
    // power factor gives drive force and top speed, and the attachment is checked against the new
    // components.
    void OnVehicleBuiltBody();
    // Whether another part of the contraption is connected to this wheel (over joints or ropes); a wheel
    // whose components are not assigned yet reaches nothing.
    void CheckAttachment();
    float RefreshPowerAndMaxSpeed();
    float RefreshDriveForce();
    bool HasPower() { return m_maxSpeed > 0.0f; }
    bool IsMotorEnabled() { return m_motorEnabled; }
    bool IsLayerProbed(int32_t layer) { return (m_ignoredLayers & (1 << (layer & 31))) == 0; }
    bool IsReversed();
    void FixedUpdate();
    void Update();
    // The per-frame sound hook of the part base.
    void UpdateRollingSoundBody() { UpdateMotorSound(); }
    void UpdateMotorSound();
    void StartMotorSound();

    static void RegisterClass(rt::Image* image);
};

// The driven wheel that loses traction on skid ground and plays a two-stage wheel-spin sound there.
struct SkidWheel : WheelPartBase
{
    float m_forceMultiplier;
    bool m_motorEnabled;
    float m_maxSpeed;
    float m_driveForce;
    float m_throttle;
    float m_spinUpTime;
    TorvoEngine::AudioSource* m_motorSound;
    TorvoEngine::AudioSource* m_spinSound;
    TorvoEngine::GameObject* m_skidStartSound;
    bool m_hasTouchedGround;
    bool m_onSkidSurface;
    bool m_skidStarted;
    bool m_reversed;
    float m_skidTime;
    // The last drive force given to the own body and the force normal ground would have given at the same
    // speed (both 0 when none).
    float m_lastDriveForce;
    float m_lastNormalForce;

    // Ground carrying this tag makes the wheel skid.
    static constexpr const char* kSkidTag = "Skid";
    // The spin loop joins this long into a skid.
    static constexpr float kSpinLoopDelay = 1.4f;
    // The fixed visual speed of a wheel spinning on skid ground.
    static constexpr float kSkidVisualSpeed = 15.0f;

    void Ctor();
    void InitializeComponentBody();
    void OnVehicleBuiltBody() { RefreshPowerAndMaxSpeed(); }
    void SetMotorEnabled(bool on);
    void ToggleMotor() { SetMotorEnabled(!m_motorEnabled); }
    void ResetSkid() { m_skidStarted = false; }
    float RefreshPowerAndMaxSpeed();
    float RefreshDriveForce();
    bool HasPower() { return m_maxSpeed > 0.0f; }
    bool IsMotorEnabled() { return m_motorEnabled; }
    void FixedUpdate();
    void Update();
    void UpdateRollingSoundBody() { UpdateSkidSounds(); }
    void UpdateSkidSounds();
    float SpinVolumeNow();
    void DestroySkidStartSound();

    static void RegisterClass(rt::Image* image);
};

// The free wheel: it turns with the vehicle's ground speed and rolls louder with it.
struct RollingWheelPart : WheelPartBase
{
    TorvoEngine::Transform* m_wheel;
    TorvoEngine::AudioSource* m_rollingLoop;

    void Ctor();
    void InitializeComponentBody();
    void FixedUpdate();
    void Update();
    void UpdateRollingSoundBody();
    // The game data's rolling sound of the part type (7 and 38 one, 19 another, 27 a third); null for
    // other types.
    TorvoEngine::GameObject* RollingSoundPrefab();
    void PlayRollingSound();

    static void RegisterClass(rt::Image* image);
};

void RegisterWheelPartClasses(rt::Image* image);

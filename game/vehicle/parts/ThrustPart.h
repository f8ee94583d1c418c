// The thrust part: a one-shot push. The player's trigger lights its fuse (the part shakes for the fuse
// time), then it pushes its rigid body along its own up direction at full strength for the burn time
// and fades the push out linearly over the fade time; the push is reduced above the top speed along
// its direction. At the end it may explode, throwing nearby bodies away. It fires once; the vehicle
// counts it among its usable parts until then, which the part buttons show.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct AudioSource;
struct ParticleSystem;
struct Rigidbody;
} // namespace TorvoEngine

struct ThrustPart : BasePart
{
    TorvoEngine::Vector3 m_thrustDirection;
    bool m_ignited;
    bool m_explodeAtEnd;
    float m_thrustForce;
    float m_fuseTime;
    float m_burnTime;
    float m_fadeTime;
    float m_maxSpeed;
    float m_explosionForce;
    float m_explosionRadius;
    float m_loopFadeTime;
    TorvoEngine::GameObject* m_loopSoundPrefab;
    TorvoEngine::GameObject* m_igniteSound;
    TorvoEngine::GameObject* m_fuseSound;
    TorvoEngine::GameObject* m_explosionEffect;
    bool m_fired;
    TorvoEngine::Vector3 m_baseScale;
    float m_ignitionTime;
    TorvoEngine::ParticleSystem* m_fuseParticles;
    TorvoEngine::ParticleSystem* m_flameParticles;
    TorvoEngine::GameObject* m_shakeObject;
    TorvoEngine::GameObject* m_loopSound;
    TorvoEngine::Component* m_fadeRendererA;
    TorvoEngine::Component* m_fadeRendererB;
    float m_alphaA;
    float m_alphaB;

    // The part's trigger time before any trigger: far enough back that no phase is running.
    static constexpr float kNoIgnition = -1000.0f;
    // The shake object's child that the fuse's end throws off, and the shake object itself.
    static constexpr const char* kShakeObjectName = "Shake";
    static constexpr const char* kCapName = "Cap";
    // The shake's travel around its rest point during the fuse.
    static constexpr float kShakeAmplitude = 0.1f;
    // The explosion effect plays this far toward the viewer.
    static constexpr float kEffectDepth = 12.0f;

    // Defaults of a part made in code (a prefab gives its own values).
    void Ctor();

    // --- overrides of the part base ---
    void InitializeComponentBody();
    // The vehicle counts it as usable in its facing group from assembly until it fires.
    void OnAssembledBody();
    void OnPressBody() { Fire(); }
    bool CanBeActivatedBody() { return !m_fired; }
    bool IsActiveBody() { return m_fired; }
    int32_t GetFacingDirectionBody() { return GetFacing(); }

    // --- own operations ---
    void Fire();
    void FixedUpdate();
    // The colour fades of the two renderers after the trigger.
    void Update();
    void OnDestroy();
    bool IsBurning();
    int32_t GetFacing() { return AddRotationSteps(m_rotation, 0); }
    // The part takes neighbours only above and below itself (directions 1 and 3).
    static bool AcceptsDirection(int32_t direction) { return direction == 1 || direction == 3; }
    // The push strength (0 to 1) at t seconds after the trigger: 1 through the fuse and burn, then
    // falling linearly to 0 over the fade time, never below 0 nor above 1.
    float StrengthAt(float t);
    // Full force up to the top speed along the world direction w, then f / (speed along w + 1 - top).
    float LimitThrust(float force, TorvoEngine::Vector3 w);
    void Explode();
    static void ReportExplosion();
    // The loop sound once the ignition sound has played (nothing when the part is gone meanwhile).
    void StartLoopSound();

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Rigidbody* Body();
};

void RegisterThrustClasses(rt::Image* image);

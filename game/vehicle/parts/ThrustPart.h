// The thrust part: a one-shot push. The player's trigger lights its fuse (the part shakes for the fuse
// time), then it pushes its rigid body along its own up direction at full strength for the burn time
// and fades the push out linearly over the fade time; the push is reduced above the top speed along
// its direction. At the end it may explode, throwing nearby bodies away. It fires once; the vehicle
// counts it among its usable parts until then, which the part buttons show.
#pragma once

#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AudioSource;
struct ParticleSystem;
struct Rigidbody;
} // namespace TorvoEngine

struct PropController;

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
    // The visuals of the connections towards the part's own directions +2, +0 and +1, and the combined one.
    rt::Array<TorvoEngine::GameObject*>* m_attachVisuals;
    TorvoEngine::Component* m_fadeRendererA;
    TorvoEngine::Component* m_fadeRendererB;
    float m_alphaA;
    float m_alphaB;
    // The burn prop among the children, taken at the trigger.
    PropController* m_explosionProp;

    // The part's trigger time before any trigger: far enough back that no phase is running.
    static constexpr float kNoIgnition = -1000.0f;
    // The shake object's child that the fuse's end throws off, and the shake object itself.
    static constexpr const char* kShakeObjectName = "Shake";
    static constexpr const char* kCapName = "Cap";
    // The shake's travel around its rest point during the fuse.
    static constexpr float kShakeAmplitude = 0.1f;
    // The child names of the four attach visuals, in the order of m_attachVisuals.
    static constexpr const char* kAttachNames[4] = {"AttachBack", "AttachFront", "AttachSide", "AttachCombined"};
    // The radius of the prop that plays the explosion's end.
    static constexpr float kExplosionPropRadius = 4.0f;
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
    // The attach visuals follow the grid neighbours.
    void OnConnectionChangedBody() { UpdateAttachVisuals(); }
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
    // Which of the four attach visuals show, from the connections towards the facing's directions +1,
    // +3, +2 and +0: the first with +2, the second with +0, the third with +1; the combined one without
    // +0 when none of +1, +3, +2 holds, hidden when only +2 of them holds, else with +3. Bit i: visual i.
    static uint32_t AttachVisualMask(bool c1, bool c3, bool c2, bool c0);
    // Shows the attach visuals for the current neighbours; a hidden visual's collider becomes a trigger.
    void UpdateAttachVisuals();
    // The burn prop: on from the fuse's end until the push has faded, then off (nothing without one).
    rt::Iterator RunBurnProp();
    // After the explosion: without a prop among the children the part goes at once; with one the prop
    // (its radius 4) plays on and off and the part goes when the prop has switched off.
    rt::Iterator RemoveAfterExplosion();
    void RemoveSelf();
    // The loop sound's fade: from volume v at its start to 0 over m_loopFadeTime, one step a frame.
    rt::Iterator FadeLoopSound(TorvoEngine::AudioSource* source, float volume);
    // The loop sound once the ignition sound has played (nothing when the part is gone meanwhile); with a
    // loop fade time it fades out over that time from its start.
    void StartLoopSound();

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Rigidbody* Body();
};

void RegisterThrustClasses(rt::Image* image);

// The spring: a neighbour-supported part that, pressed while its component holds more than itself,
// pushes its own body along a local direction for half a second with a force that rises and falls,
// squashes its visual along the local up axis and back, bursts a particle and plays its sounds. A
// cooldown of one cycle (1.1 s, or 0.95 s for a quick-cycle spring) keeps it from firing again.
#pragma once

#include "game/vehicle/parts/NeighbourSupportedPart.h"

namespace TorvoEngine
{
struct ParticleSystem;
} // namespace TorvoEngine

struct SpringPart : NeighbourSupportedPart
{
    TorvoEngine::Vector3 m_pushDirection;
    bool m_isPushing;
    bool m_quickCycle;
    float m_pushForce;
    TorvoEngine::ParticleSystem* m_burstParticles;
    TorvoEngine::Transform* m_squashTarget;
    float m_lastTriggerTime;
    bool m_isLinked;

    static inline int32_t s_quickCycleCount = 0;

    // One cycle: its length (the cooldown), the release, the push window and the end of the hold.
    static constexpr float kCycle = 1.1f;
    static constexpr float kQuickCycle = 0.95f;
    static constexpr float kRelease = 0.3f;
    static constexpr float kQuickRelease = 0.15f;
    static constexpr float kPushWindow = 0.5f;
    static constexpr float kHoldEnd = 0.8f;
    // The squash scale at full compression.
    static constexpr float kSquashed = 0.3f;
    static constexpr float kIdleTime = -1000.0f;
    // The features of a spring that picks its sound from the game data's first or second list.
    static constexpr const char* kFirstSoundFeature = "SpringSoundA";
    static constexpr const char* kSecondSoundFeature = "SpringSoundB";

    void Ctor();

    // --- overrides of the part base ---
    void TriggerBody() { Trigger(); }
    void UpdateLinkStateBody() { UpdateLinkState(); }
    bool CanBeActivatedBody() { return m_isLinked; }
    bool IsActiveBody() { return m_isPushing; }
    int32_t GetFacingDirectionBody() { return GetRotationSteps(); }
    int32_t IsToggleBody() { return 0; }

    // --- own operations ---
    void Trigger();
    void FixedUpdate();
    void Start();
    void OnDestroy();
    void UpdateLinkState();
    bool get_IsLinked() { return m_isLinked; }
    bool get_IsPushing() { return m_isPushing; }
    float GetReleaseTime() { return m_quickCycle ? kQuickRelease : kRelease; }
    float GetCycleLength() { return m_quickCycle ? kQuickCycle : kCycle; }
    int32_t GetRotationSteps() { return AddRotationSteps(m_rotation, 0); }
    static bool get_AnyQuickCycle() { return s_quickCycleCount > 0; }
    static float SquashScale(float elapsed);
    // The push at a time into the cycle, (1 - (1 - 2e)^2) x force with e the share of the push window
    // gone: 0 at the trigger, the full force at 0.25 s, 0 again at 0.5 s.
    static float PushMagnitude(float elapsed, float force);

    static void RegisterClass(rt::Image* image);
};

void RegisterSpringClasses(rt::Image* image);

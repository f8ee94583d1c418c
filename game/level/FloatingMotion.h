// A decorative level object that drifts: it bobs along its own up axis, sways along its right axis,
// pulses its scale and tilts its children forward while it sinks. It lives in the script namespace
// "Level": the shop's FloatingMotion (a plain drift of a shop item) keeps the plain name.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

namespace level
{
inline constexpr const char* kNamespace = "Level";

struct FloatingMotion : TorvoEngine::MonoBehaviour
{
    bool m_useRealtime;
    float m_bobAmplitude;
    float m_bobSpeed;
    float m_swayAmplitude;
    float m_swaySpeed;
    float m_bobPhase;
    float m_swayPhase;
    float m_pulseAmplitude;
    float m_pulseSpeed;
    float m_pulsePhase;
    // Taken at start: the world position, the local scale, the running phases, the last real time.
    TorvoEngine::Vector3 m_startPosition;
    TorvoEngine::Vector3 m_startScale;
    float m_bob;
    float m_sway;
    float m_pulse;
    float m_lastRealtime;
    TorvoEngine::Transform* m_transform;

    // The children lean this far forward while the object sinks.
    static constexpr float kSinkTilt = 50.0f;
    // A real-time step longer than this (or none) counts as this one.
    static constexpr float kLongestStep = 0.2f;
    static constexpr float kFallbackStep = 0.05f;

    void Ctor();
    void Start();
    void Update();
    // The step of this frame: the real time since the last frame, or the frame's delta time.
    float StepTime();

    static void RegisterClass(rt::Image* image);
};
} // namespace level

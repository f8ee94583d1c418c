// Small components of the menus and the HUD: a particle effect that keeps bursting and simulating in
// real time while the game clock is stopped, a skeleton animation stepped by the real-time frame step,
// the gameplay-recording button, two render-queue switches of a shared material, and a placeholder that
// gives way to an instance of its prefab.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/PressButton.h"
#include "game/liveops/SkeletonAnimation.h"

namespace TorvoEngine
{
struct ParticleSystem;
struct Renderer;
} // namespace TorvoEngine
struct SpriteFrameSelector;

struct UnscaledParticleEmitter : TorvoEngine::MonoBehaviour
{
    // Below this time scale the game counts as stopped.
    static constexpr float kStoppedTimeScale = 0.01f;

    float m_emitInterval;
    int32_t m_emitCount; // particles per burst; 0: no bursts
    TorvoEngine::ParticleSystem* m_particles;
    float m_lastEmitTime;

    void Ctor();
    void Awake();
    // While the clock is stopped: a burst every interval of real time, and the live particles simulated
    // by the real frame step (children too, without restarting).
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct UnscaledSkeletonAnimation : SkeletonAnimation
{
    void Ctor() { SkeletonAnimation::Ctor(); }
    // Steps the skeleton by the game clock's real-time frame step (0 to 1 s).
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct RecordingToggleButton : PressButton
{
    static constexpr const char* kIdleIcon = "RecordIdle";
    static constexpr const char* kRecordingIcon = "RecordActive";
    static constexpr const char* kRecordingOnEvent = "recording_on";
    static constexpr const char* kRecordingOffEvent = "recording_off";
    static constexpr const char* kRecordingAchievement = "achievement_recording";

    SpriteFrameSelector* m_iconSprite;

    void Ctor() { PressButton::Ctor(); }
    // Takes the sprite component, and makes the press call OnPressed when the button names no action.
    void Start();
    void OnEnable() { UpdateIcon(); }
    void UpdateIcon();
    // Starts, pauses or resumes the recording (nothing where recording is not supported).
    void OnPressed();

    static void RegisterClass(rt::Image* image);
};

struct RenderQueueRestorer : GameBehaviour
{
    int32_t m_savedQueue;
    bool m_restoreRequested;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct RenderQueueSetter : TorvoEngine::MonoBehaviour
{
    int32_t m_currentQueue;
    int32_t m_targetQueue; // -1: the shader's own queue
    bool m_applyRequested;
    TorvoEngine::Renderer* m_renderer;

    void Ctor();
    void FindRenderer();
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct PrefabPlaceholder : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_prefab;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();

    static void RegisterClass(rt::Image* image);
};

// A developer overlay: once the online services are up, an immediate-mode button in the top-right fifth
// of the screen names the device and its test-device state and, pressed, registers the device as a test
// device through the services' test-device service; a registered device shows a label across the top.
// The registration is stored in the local progress store.
struct TestDeviceOverlay : TorvoEngine::MonoBehaviour
{
    float m_buttonHeight;
    float m_buttonWidth;
    bool m_pending;

    // The overlay waiting for the service's answer (the answer comes in a later frame).
    static inline TestDeviceOverlay* s_waiting = nullptr;
    static constexpr const char* kRegisteredKey = "test_device_registered";
    static constexpr const char* kPendingText = "registering";
    static constexpr const char* kRegisteredText = "registered";
    static constexpr const char* kNotRegisteredText = "not registered";
    static constexpr const char* kUnavailableText = "unavailable";
    static constexpr const char* kButtonPrefix = "Test device ";
    static constexpr const char* kSeparator = ": ";
    static constexpr const char* kLabelPrefix = "This is test device ";
    static constexpr const char* kLabelSuffix = "";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void OnGUI();
    static bool IsRegistered();
    // The state the button shows: pending, else registered / not registered with a service, else
    // unavailable.
    rt::String* StateText(bool hasService);
    rt::String* ButtonText(bool hasService);
    // The button's press: with the service and nothing pending, sends the registration; false otherwise.
    bool Press();
    void OnRegistered(bool success);
    static void OnRegistrationAnswer(bool success);

    static void RegisterClass(rt::Image* image);
};

void RegisterSmallHudClasses(rt::Image* image);

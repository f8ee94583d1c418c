// A level fan that blows the player's vehicle and loose props along its up axis. It runs a cycle (start
// delay, spin-up, running, spin-down, pause), turns its blade, emits particles, plays a start sound and
// a looping sound while the camera is near, and each physics step pushes every rigid body inside its
// box trigger with a force shaped by two curves: along the axis (0 at the far end, 1 at the fan) and
// across it (0 at the box's side, 1 on the axis), times the current speed. The level's game state
// starts and stops it.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct BoxCollider;
struct Collider;
struct ParticleSystem;
struct Rigidbody;
} // namespace TorvoEngine
struct GameAudioManager;
struct BasePart;

struct WindFan : GameBehaviour
{
    TorvoEngine::GameObject* m_blade;
    TorvoEngine::ParticleSystem* m_particles;
    float m_maxSpeed;
    TorvoEngine::AnimationCurve* m_alongCurve;
    TorvoEngine::AnimationCurve* m_acrossCurve;
    TorvoEngine::AnimationCurve* m_spinUpCurve;
    bool m_alwaysOn;
    float m_startDelay;
    float m_spinUpTime;
    float m_offTime;
    float m_runTime;
    float m_soundRangeSquared;
    float m_timer;
    float m_speed;
    bool m_running;
    bool m_paused;
    rt::List<TorvoEngine::Rigidbody*>* m_bodies;
    rt::List<BasePart*>* m_pendingParts;
    TorvoEngine::Vector3 m_bladeStep;
    TorvoEngine::BoxCollider* m_box;
    TorvoEngine::GameObject* m_loopSound;
    TorvoEngine::GameObject* m_loopInstance;
    GameAudioManager* m_audio;
    TorvoEngine::Vector3 m_farEnd;
    TorvoEngine::Vector3 m_axis;
    float m_maxVolume;
    TorvoEngine::Transform* m_camera;
    int32_t m_phase;
    TorvoEngine::AnimationCurve* m_spinDownCurve;
    float m_spinDownAngle;
    // The start waits for the game's configuration; the sound steps run frame by frame.
    bool m_initialized;
    int32_t m_soundStage; // 0 none, 1 after the start sound, 2 fading in, 3 fading out
    float m_soundTimer;
    int32_t m_heardState; // the last game state heard before the fan was ready, -1 for none

    // Phases of the cycle.
    static constexpr int32_t kOff = 0, kStartDelay = 1, kSpinUp = 2, kSpinDown = 3, kRunning = 4;
    // Game states the fan hears: building (stops and pauses it), the preview's start and the run (start
    // it), the level completed (pauses it), the stock intro (resumes it). Building comes between the
    // preview and the run, so the run starts the fan again.
    static constexpr int32_t kBuildingState = 1, kStartState = 2, kRunningState = 6, kPausedState = 8,
                             kResumedState = 14;
    // The blade turns at most at speed 10; a spin-down lasts 2 s and ends below 3 degrees left.
    static constexpr float kMaxBladeSpeed = 10.0f;
    static constexpr float kSpinDownTime = 2.0f;
    static constexpr float kRestAngle = 3.0f;
    // The start sound plays 0.5 s before the loop, which fades in over 2 s and out over 0.75 s.
    static constexpr float kLoopDelay = 0.5f;
    static constexpr float kFadeInTime = 2.0f;
    static constexpr float kFadeOutTime = 0.75f;
    // Loose props carry this tag: they are pushed by their own rigid body.
    static constexpr const char* kLooseTag = "LevelProp";

    void Ctor();
    // Listens to the game states from its waking; it gets ready (its sounds, its volume, paused) once
    // the game's configuration is in, at its start or at a later frame, and then acts on the last state
    // it heard before.
    void Awake();
    void Start();
    void TryInitialize();
    void OnDestroy();
    void Init();
    void OnGameStateChanged(GameStateChangedEvent event);
    void Update();
    void FixedUpdate();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnTriggerExit(TorvoEngine::Collider* other);
    // Starts a run (spin-up) and stops one (spin-down).
    void StartBlowing();
    void StopBlowing();
    // The force at a world point inside the volume.
    TorvoEngine::Vector3 ForceAt(TorvoEngine::Vector3 point);
    // Turns the fan about z so that its axis points at the point, stretches the box to reach it and
    // answers the new far end.
    TorvoEngine::Vector3 AimAt(TorvoEngine::Vector3 point);
    // A part the wind pushes by its own body: one no joint of its vehicle holds.
    static bool IsDirectlyPushed(BasePart* part);
    int32_t get_Phase() { return m_phase; }

    static void RegisterClass(rt::Image* image);

private:
    void CacheVolume();
    // ForceAt with the box's height and width already read.
    TorvoEngine::Vector3 ForceWithin(TorvoEngine::Vector3 point, float height, float width);
    bool CameraInRange();
    void StepSound(float dt);
    void SetLoopVolume(float volume);
};

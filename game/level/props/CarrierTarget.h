// A level target with a face that carries an object below it. Its eye blinks on a fixed sequence and its
// pupil follows the running vehicle's driver; it holds a carried object frozen (a prefab it makes under
// its holder child, or a carriable scene object found by a sphere cast along its forward axis). When an
// active area prop reaches it the target is struck: its visual goes with a burst and the strike sound,
// the carried object falls, and in the mode that counts them a stored strike counter feeds an
// achievement. Building and running reset it.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider;
struct ParticleSystem;
struct SphereCollider;
struct Transform;
} // namespace TorvoEngine
struct SpriteFrameSelector;

// Marks an object a carrier target may pick up from the scene.
struct CarriableObject : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

// Marks a carried object that a reset leaves where it is instead of destroying it (a scene object that
// is picked up again rather than made anew).
struct CarriedObjectKeeper : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct CarrierTarget : GameBehaviour
{
    TorvoEngine::GameObject* m_carriedPrefab;
    TorvoEngine::GameObject* m_carried;
    TorvoEngine::GameObject* m_holder;
    rt::Array<int32_t>* m_blinkSequence;
    int32_t m_blinkIndex;
    TorvoEngine::GameObject* m_visual;
    TorvoEngine::GameObject* m_eye;
    TorvoEngine::GameObject* m_pupil;
    TorvoEngine::GameObject* m_lookTarget;
    TorvoEngine::ParticleSystem* m_burst;
    bool m_struck;
    SpriteFrameSelector* m_eyeSprite;
    float m_blinkTimer;
    rt::List<TorvoEngine::Vector3>* m_samplePoints;
    TorvoEngine::Transform* m_transform;

    // The children's names: the burst, the holder, the visual, and under the visual the eye and pupil.
    static constexpr const char* kBurstName = "Burst";
    static constexpr const char* kHolderName = "Holder";
    static constexpr const char* kVisualName = "Visual";
    static constexpr const char* kEyeName = "Eye";
    static constexpr const char* kPupilName = "Pupil";
    // The eye's frames: open, half shut (blink code 1) and shut (code 2).
    static constexpr const char* kEyeOpen = "carrier_eye_open";
    static constexpr const char* kEyeHalf = "carrier_eye_half";
    static constexpr const char* kEyeShut = "carrier_eye_shut";
    static constexpr float kHalfTime = 0.4f;
    static constexpr float kShutTime = 0.9f;
    static constexpr float kOpenMin = 3.0f;
    static constexpr float kOpenMax = 6.0f;
    static constexpr float kPupilReach = 0.035f;
    // The target keeps itself out of its own cast on this layer.
    static constexpr const char* kCastExcludedLayer = "Ignore Raycast";
    static constexpr float kCastBack = 2.0f;
    // The stored strike counter and the achievement it feeds.
    static constexpr const char* kStrikeCounterKey = "CarrierTargetsStruck";
    static constexpr const char* kStrikeAchievement = "carrier_target_striker";
    static constexpr int32_t kBlinkLength = 41;
    static constexpr int32_t kBlinkCodes[kBlinkLength] = {0, 0, 1, 0, 0, 2, 0, 1, 1, 0, 0, 0, 1, 0,
                                                          2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 2, 0, 0, 1,
                                                          0, 0, 0, 2, 0, 1, 0, 0, 1, 1, 0, 0, 2};
    // Game states that reset the target.
    static constexpr int32_t kBuildingState = 1;
    static constexpr int32_t kRunningState = 6;
    static constexpr int32_t kDriverPartType = 10;

    void Ctor();
    void Start();
    void Update();
    void OnTriggerEnter(TorvoEngine::Collider* other) { CheckStrike(other); }
    void OnTriggerStay(TorvoEngine::Collider* other) { CheckStrike(other); }
    void OnDestroy();
    void OnGameStateChanged(GameStateChangedEvent event);
    void ResetTarget();
    void PlaceCarried();
    void ClearCarried();
    // The blink step of a frame of `deltaTime` seconds.
    void Blink(float deltaTime);
    void CheckStrike(TorvoEngine::Collider* other);
    void Strike();
    bool get_IsStruck() { return m_struck; }

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::SphereCollider* OwnCollider();
    static float RandomOpenTime();
};

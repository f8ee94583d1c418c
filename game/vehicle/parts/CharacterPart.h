// The vehicle part with a face: its eyes follow the pointer or wander, it blinks at random intervals
// while at rest, switches to the falling-or-fast face when the running vehicle falls or speeds, and
// answers hard impacts with a face of its own, sounds and particle bursts. Timed faces for other game
// code run as small coroutines that hold the face while they last.
#pragma once

#include "game/core/Events.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AudioSource;
struct Collision;
struct ParticleSystem;
} // namespace TorvoEngine
struct BirdEyes;
struct SpriteAnimation;

struct CharacterPart : BasePart
{
    TorvoEngine::ParticleSystem* m_impactParticles;
    TorvoEngine::ParticleSystem* m_expression3Particles;
    TorvoEngine::ParticleSystem* m_hardImpactParticles;
    float m_speedThreshold;
    float m_fallThreshold;
    bool m_followPointer;
    float m_emitTimer;
    BirdEyes* m_eyes;
    TorvoEngine::Transform* m_eyeOffset;
    float m_noiseTime;
    rt::List<TorvoEngine::GameObject*>* m_soundsA;
    rt::List<TorvoEngine::GameObject*>* m_soundsB;
    int32_t m_expression;
    float m_expressionTime;
    SpriteAnimation* m_face;
    float m_blinkTimer;
    bool m_expressionLocked;
    TorvoEngine::AudioSource* m_expressionSound;
    bool m_eyesScaled;

    // The faces: 0 at rest (the only one that blinks), 1 the greeting, 3 falling or fast, 5 a hard
    // impact; 6's clip is also the blink.
    static constexpr int32_t kRest = 0;
    static constexpr int32_t kGreeting = 1;
    static constexpr int32_t kFalling = 3;
    static constexpr int32_t kHardImpact = 5;
    static constexpr int32_t kBlink = 6;
    static constexpr int32_t kExpressionCount = 13;
    // Impacts: a hard one from 6 (with 4 s of boosted emission), a felt one above 4.
    static constexpr float kHardImpactSpeed = 6.0f;
    static constexpr float kImpactSpeed = 4.0f;
    static constexpr float kEmitTime = 4.0f;
    // The game's data for the face: child names and camera tags.
    static constexpr const char* kEyesParent = "Face";
    static constexpr const char* kEyesChild = "Eyes";
    static constexpr const char* kEyeOffsetChild = "Pupils";
    static constexpr const char* kFaceChild = "Expression";
    static constexpr const char* kCameraTag = "MainCamera";
    static constexpr const char* kSecondCameraTag = "GUICamera";

    void InitializeComponentBody();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    int32_t ReturnsOne() { return 1; }
    void OnEnable();
    void OnDisable();
    void OnGameStateChanged(GameStateChangedEvent event);
    void PlayGreeting();
    void SetDrag();
    void Update();
    int32_t ChooseExpression();
    void SetExpression(int32_t expression);
    // The face clip of an expression; null for 2, 4 and 7, which keep the face's clip.
    static rt::String* GetExpressionClipName(int32_t expression);
    rt::Iterator ShowExpressionFor(int32_t expression, float seconds);
    rt::Iterator PlayExpressionClip(int32_t expression);
    rt::Iterator ShowExpressionThen(int32_t first, float seconds, int32_t second);
    void StartExpressionThen(int32_t first, int32_t second);
    // The hard-impact emission rate for the boosted seconds left: doubled above 2 s.
    static float EmissionRate(float emitTimer) { return emitTimer > 2.0f ? emitTimer * 2.0f : emitTimer; }

    static void RegisterClass(rt::Image* image);

private:
    void UpdateGaze();
};

void RegisterCharacterClasses(rt::Image* image);

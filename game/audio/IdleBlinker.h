// Brings a character figure that does not play to life: the animations of its two children play at
// random intervals and its face blinks (the driver's blink sprite) at random intervals of their own. The
// level can also set both animations to a time and play them.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SpriteAnimation;

struct IdleBlinker : TorvoEngine::MonoBehaviour
{
    float m_animationIntervalMin;
    float m_animationIntervalMax;
    float m_blinkIntervalMin;
    float m_blinkIntervalMax;
    float m_animationTimer;
    float m_blinkTimer;
    TorvoEngine::GameObject* m_body;
    SpriteAnimation* m_bodySprite;
    TorvoEngine::GameObject* m_second;

    // The two children, and the animation state of each that SetAnimationTime moves.
    static constexpr const char* kBodyChild = "Body";
    static constexpr const char* kSecondChild = "Arms";
    static constexpr const char* kBodyState = "BodyIdle";
    static constexpr const char* kSecondState = "ArmsIdle";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();
    void SetAnimationTime(float t);
    void PlayAnimations();

    static void RegisterClass(rt::Image* image);
};

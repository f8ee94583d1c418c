// The driver character's face and voice on a vehicle part of any kind: the eight expressions from the
// part's motion, its moods and timed expressions, the voice each change speaks in level play (coloured
// with copies of the filters on the part's object), the wandering and staring eyes and the blink, as the
// driver character shows them, on the part whose object carries this component. It has no body of its
// own: the part keeps its rigid body, drag and collisions as they are, and the face only reads its
// velocity and its contraption's contact record.
#pragma once

#include "game/audio/DriverCharacter.h"
#include "game/core/GameBehaviour.h"

struct DriverFace : GameBehaviour
{
    // The face's fields, as the driver character holds them.
    rt::Array<ExpressionSoundSet*>* m_expressionSounds;
    float m_fallSpeedThreshold;
    float m_slowSpeed;
    float m_fastSpeed;
    int32_t m_expression;
    float m_expressionTime;
    TorvoEngine::AudioSource* m_voice;
    float m_blinkTimer;
    bool m_expressionLocked;
    SpriteAnimation* m_faceSprite;
    TorvoEngine::Transform* m_pupils;
    bool m_muteVoice;
    float m_voicePitch;
    BirdEyes* m_eyeRig;
    TorvoEngine::Vector2 m_eyeDirection;
    TorvoEngine::Vector2 m_eyeGoal;
    float m_nextGlanceTime;
    bool m_hasLookTarget;
    TorvoEngine::Vector3 m_lookTarget;
    bool m_staring;
    float m_stareRadius;
    float m_stareTime;
    TorvoEngine::Vector3 m_placedPosition;
    float m_placedTime;
    bool m_moodRaisePending;
    int32_t m_raiseKind;
    bool m_moodDropPending;
    int32_t m_dropKind;
    float m_moodA;
    float m_moodB;
    bool m_idleRollArmed;
    float m_nextIdleRoll;
    TorvoEngine::AudioChorusFilter* m_chorusTemplate;
    TorvoEngine::AudioDistortionFilter* m_distortionTemplate;
    TorvoEngine::AudioEchoFilter* m_echoTemplate;
    TorvoEngine::AudioHighPassFilter* m_highPassTemplate;
    TorvoEngine::AudioLowPassFilter* m_lowPassTemplate;
    TorvoEngine::AudioReverbFilter* m_reverbTemplate;
    // The face's transform (found under its child name), and the speed of this frame and the last.
    TorvoEngine::Transform* m_face;
    float m_speed;
    float m_lastSpeed;
    // The part on the same object whose motion the face shows.
    BasePart* m_part;

    void Ctor();
    // The part, the face parts under the driver character's child names, the first glance and stare
    // radius, and the six filter templates on its own object.
    void Start();
    // The face's frame step: moods and eyes, gaze, blink, and while the part's contraption runs the
    // speed jump's startled face or the automatic expression.
    void Update();
    void SetExpression(int32_t expression);
    // The automatic expression for the part's motion (its rigid body's velocity; at rest without one).
    int32_t ChooseExpression();
    void StartTimedExpression(int32_t expression, float seconds);
    rt::Iterator CreateTimedExpression(int32_t expression, float seconds);
    void UpdateMood();
    void UpdateEyes();
    void OnEnable();
    void OnDisable();
    void OnPartRemoved(PartRemovedEvent event);
    void OnPartAdded(PartPlacedEvent event);
    void OnLookAtPoint(PartDraggedEvent event);
    void OnCheer(ObjectTriggeredEvent event);
    void OnPickStareRadius(PointerPressEvent event);

    static void RegisterClass(rt::Image* image);

private:
    bool Running();
    TorvoEngine::Vector3 Velocity();
    float ContactTime();
};

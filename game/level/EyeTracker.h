// Moves a character's pupils inside their eyes toward the player's finger (or a point game code sets):
// each pupil's rest offset is turned by one small rotation of the look direction, and the pupil is
// squashed toward the rim so that it looks turned away.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/List.h"

struct EyeTracker : TorvoEngine::MonoBehaviour
{
    // One pupil: axis locks, the pupil, the depth of its rest offset, how much the squash applies on
    // x and y, and its local position at start.
    struct Eye : rt::Object
    {
        bool m_lockX;
        bool m_lockY;
        TorvoEngine::GameObject* m_pupil;
        float m_depth;
        TorvoEngine::Vector2 m_scaleInfluence;
        TorvoEngine::Vector3 m_rest;

        void Ctor();
    };

    bool m_followPointer;
    float m_lookGain;
    float m_eyeDepth;
    rt::List<Eye*>* m_eyes;
    TorvoEngine::Vector3 m_look;
    TorvoEngine::Vector3 m_fixedTarget;
    bool m_hasFixedTarget;
    bool m_started;

    // The camera of an object with this tag sees the pointer first; else the GUI camera (the main one).
    static constexpr const char* kPointerCameraTag = "HUDCamera";
    // The pointer's offset counts three tenths toward the look vector.
    static constexpr float kPointerWeight = 0.3f;

    void Ctor();
    void Start();
    // Looks toward the vector from now on (only while the eyes do not follow the pointer).
    void SetLookTarget(TorvoEngine::Vector3 target);
    // Scales every eye's rest depth.
    void ScaleDepth(float factor);
    void Update();
    // Places and squashes every pupil for the look vector (in world axes).
    void ApplyLook(TorvoEngine::Vector3 look);

    static void RegisterClass(rt::Image* image);
};

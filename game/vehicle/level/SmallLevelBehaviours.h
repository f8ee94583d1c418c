// Small level behaviours: a sound that plays on one game state, a balloon tied by a spring joint that
// lifts up to its ceiling, flies off or pops and is back at every reset, and a label that darkens when
// it has no name.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct AudioSource;
struct Collision;
} // namespace TorvoEngine
struct AudioManager;

struct GameStateSound : TorvoEngine::MonoBehaviour
{
    int32_t m_triggerState;
    bool m_playOnce;
    TorvoEngine::AudioSource* m_source;
    AudioManager* m_audioManager;
    bool m_played;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void OnGameStateChanged(GameStateChangedEvent event);

    static void RegisterClass(rt::Image* image);
};

// A copy of a spring joint's settings from which an equal joint is put back once the first is gone (not
// its spring strength: a rebuilt joint keeps the default one). A new record holds zeros, false and null.
struct SpringJointSettings : rt::Object
{
    TorvoEngine::Vector3 m_anchor;
    TorvoEngine::Vector3 m_connectedAnchor;
    TorvoEngine::Rigidbody* m_connectedBody;
    bool m_autoConfigureConnectedAnchor;
    float m_breakForce;
    float m_breakTorque;
    float m_damper;
    float m_minDistance;
    float m_maxDistance;
    bool m_enableCollision;

    static void RegisterClass(rt::Image* image);
};

struct BuoyantBalloon : GameBehaviour
{
    bool m_popOnRelease;
    bool m_presetCeiling;
    float m_ceilingY;
    float m_lift;
    float m_popSpeed;
    TorvoEngine::MonoBehaviour* m_holder;
    TorvoEngine::SpringJoint* m_springJoint;
    TorvoEngine::Behaviour* m_tieBehaviour;
    bool m_released;
    TorvoEngine::MonoBehaviour* m_holderA;
    TorvoEngine::MonoBehaviour* m_holderB;
    SpringJointSettings* m_jointSettings;
    TorvoEngine::Vector3 m_startPosition;
    TorvoEngine::Quaternion m_startRotation;

    void Start();
    void OnDestroy();
    void FixedUpdate();
    void Release();
    void Pop();
    void FlyOff();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void OnGameStateChanged(GameStateChangedEvent event);
    void Restore();
    void SaveState();
    void RestoreJoint();
    // The lift at a height: full while released or below the ceiling, else lift x |y - ceiling - 1|.
    float LiftAt(float y);

    static void RegisterClass(rt::Image* image);
};

struct BlankLabelDimmer : TorvoEngine::MonoBehaviour
{
    rt::String* m_label;

    static constexpr const char* kColorProperty = "_Color";

    void Start();

    static void RegisterClass(rt::Image* image);
};

void RegisterSmallLevelBehaviourClasses(rt::Image* image);

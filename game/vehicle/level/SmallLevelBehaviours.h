// Small level behaviours: a sound that plays on one game state, a balloon tied by a spring joint that
// lifts up to its ceiling, flies off or pops and is back at every reset, and a label that darkens when
// it has no name; the level menu that passes a chosen option to the level and reacts to two input codes.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct AudioSource;
struct Collision;
} // namespace TorvoEngine
struct GameAudioManager;
struct PartBox;

struct GameStateSound : TorvoEngine::MonoBehaviour
{
    int32_t m_triggerState;
    bool m_playOnce;
    TorvoEngine::AudioSource* m_source;
    GameAudioManager* m_audioManager;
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
    // What the balloon holds up: a hidden coin or a part box (the two holder kinds, kept in m_holderA
    // and m_holderB); its collection releases the balloon, and one already collected takes the balloon's
    // parent object away at start.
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
    // The part box holder's collection, handed on as a release.
    void OnBoxCollected(PartBox*) { Release(); }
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

// One option of a level menu: the value it gives the level.
struct OptionItem : rt::Object
{
    int32_t m_value;

    void Ctor() {}
    int32_t get_Value() { return m_value; }
    static void RegisterClass(rt::Image* image);
};

// The crash reporter's log feed as the level menus listen to it: the codes of received log entries. Least
// form: the event and whether a reporter is up.
struct CrashReporting : rt::Object
{
    static inline KeyCodeHandler* s_logReceived = nullptr;
    static inline bool s_instantiated = false;

    static void add_LogReceived(KeyCodeHandler* handler) { rt::EventAdd(s_logReceived, handler); }
    static void remove_LogReceived(KeyCodeHandler* handler) { rt::EventRemove(s_logReceived, handler); }
    static bool IsInstantiated() { return s_instantiated; }
    static void Raise(int32_t code);
    static void RegisterClass(rt::Image* image);
};

// A level menu: the chosen option goes to the level (2 and 3 the first and second listed option, any other
// the default one) with the level's state request 26; while enabled it listens to the input hub's key
// codes (Escape, 27: the state request 3) and, in builds with option 7, to the crash reporter's log codes
// (1, 27 and 28 start the next level); its feedback sound plays when it is enabled. HideTarget moves an
// object out of sight (1000 units up), keeping its place.
struct OptionSelectRelay : GameBehaviour
{
    bool m_isVisible;
    OptionItem* m_defaultOption;
    rt::List<OptionItem*>* m_options;
    TorvoEngine::GameObject* m_feedbackObject;
    TorvoEngine::Component* m_ownerWidget;
    TorvoEngine::GameObject* m_hiddenTarget;
    TorvoEngine::Vector3 m_hiddenTargetPosition;

    static constexpr int32_t kChosenRequest = 26;
    static constexpr int32_t kBackRequest = 3;
    static constexpr int32_t kBackKey = game::kEscapeKey;
    static constexpr float kHiddenHeight = 1000.0f;

    void Ctor();
    bool get_IsVisible() { return m_isVisible; }
    // The option as decimal text; a text that is no number raises the runtime's format error.
    void OnOptionChosen(rt::String* option);
    void OnEnable();
    void OnDisable();
    void OnKeyCode(int32_t code);
    void OnLogCode(int32_t code);
    void HideTarget();

    static void RegisterClass(rt::Image* image);
};

void RegisterSmallLevelBehaviourClasses(rt::Image* image);

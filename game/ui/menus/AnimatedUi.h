// Animated menu and HUD elements: a button drawn as a skeletal animation that shows whether its gate
// still locks it, named effect sets (particles and legacy animation cross-fades) that follow the sprite
// a sprite component applies, a skeletal animation repeated after a pause, a keeper of a legacy
// animation's play time across disabling, and the colour tint that writes its colour into its own
// material copy every frame. Beside them the requirement gate (`UnlockThreshold`) and the reference to a
// static method by name (`StaticMethodReference`) that the button uses.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct Animation;
struct Material;
struct ParticleSystem;
struct TextMesh;
} // namespace TorvoEngine
struct MethodReference;
struct SkeletonAnimation;
struct SpriteFrameSelector;

// The gate's change: true when it became unlocked.
struct UnlockChanged : rt::TypedDelegate<void(bool)>
{
};

// A requirement: locked (the default) until told otherwise; while locked its locked object shows and its
// label gives the required count, once unlocked its unlocked object shows. Every set of the flag calls
// the change event with the unlocked flag. The required count is the game configuration's threshold under
// its configuration key (the thresholds section), or its own stored count while the configuration has
// none.
struct UnlockThreshold : TorvoEngine::MonoBehaviour
{
    rt::String* m_configKey;
    int32_t m_requiredCount;
    bool m_locked;
    TorvoEngine::GameObject* m_lockedObject;
    TorvoEngine::GameObject* m_unlockedObject;
    TorvoEngine::TextMesh* m_label;
    UnlockChanged* m_changed;

    void Ctor();
    bool get_IsLocked() { return m_locked; }
    int32_t get_RequiredCount();
    void SetLocked(bool locked);
    void add_Changed(UnlockChanged* h) { rt::EventAdd(m_changed, h); }
    void remove_Changed(UnlockChanged* h) { rt::EventRemove(m_changed, h); }

    static void RegisterClass(rt::Image* image);
};

// A static method named by its class and method, with one stored text argument (or none).
struct StaticMethodReference : rt::Object
{
    rt::String* m_typeName;
    rt::String* m_methodName;
    rt::String* m_argument;
    void* m_resolvedMethod; // the runtime's method descriptor, never stored

    void Ctor() {}
    // Finds the class and a static method of that name taking no argument or one.
    void Resolve();
    bool HasTarget();
    // Resolves when needed; calls the method (with the argument when it takes one); nothing without one.
    void Invoke();

    static void RegisterClass(rt::Image* image);
};

// The event handler of the skeleton's animation events: the event's name.
struct AnimationEventForwarder : rt::TypedDelegate<void(rt::String*)>
{
};

struct SpineLockableButton : HudElement
{
    static constexpr const char* kUnlockShownPrefix = "unlock_shown_"; // + the object's name

    AnimationEventForwarder* m_animationEventForwarder;
    SkeletonAnimation* m_skeleton;
    rt::String* m_lockedIdle;
    rt::String* m_unlockedIdle;
    rt::String* m_lockedPress;
    rt::String* m_unlockAnimation;
    MethodReference* m_action;
    StaticMethodReference* m_staticAction;
    UnlockThreshold* m_gate;
    bool m_locked;
    bool m_idleStarted;

    void Ctor();
    void Awake();
    void Start() { PlayIdle(false); }
    void OnDestroy();
    // The press action (the HUD element's press notification).
    void OnRefreshBody();
    // Kind 0 delivers the press to the enclosing elements and this one, kind 1 the release.
    void OnInputBody(int32_t kind, rt::Object* data);
    void OnGateChanged(bool unlocked);
    void OnAnimationEvent(int32_t track, rt::String* animation, rt::String* eventName);
    void PlayIdle(bool force);
    void PlayUnlock(bool force);
    MethodReference* get_Action() { return m_action; }
    StaticMethodReference* get_StaticAction() { return m_staticAction; }
    // Whether the gate still locks the button (no gate: unlocked).
    bool GateLocked();

    static void RegisterClass(rt::Image* image);
};

struct EffectAnimation : rt::Object
{
    rt::String* m_clipName;
    TorvoEngine::Animation* m_animation;
    float m_fadeLength;

    void Ctor() { m_clipName = rt::StringEmpty(); }
};

struct EffectSet : rt::Object
{
    rt::String* m_name;
    rt::Array<TorvoEngine::ParticleSystem*>* m_particleSystems;
    rt::Array<EffectAnimation*>* m_animations;

    void Ctor() { m_name = rt::StringEmpty(); }
};

struct SpriteEffectSets : TorvoEngine::MonoBehaviour
{
    SpriteFrameSelector* m_spriteComponent;
    rt::Array<EffectSet*>* m_sets;
    EffectSet* m_currentSet;

    void Ctor() { MonoBehaviour::Ctor(); }
    EffectSet* FindSet(rt::String* name);
    // Through the sprite component when there is one (its applied entry's name picks the set), else at once.
    void SelectSet(rt::String* name);
    // Stops the current set (animations a new set also drives are cross-faded instead), starts the named
    // set and makes it current. A name no set has stops the current set and leaves none current.
    void ApplySet(rt::String* name);

    static void RegisterClass(rt::Image* image);
};

struct SpineIdleRepeater : TorvoEngine::MonoBehaviour
{
    SkeletonAnimation* m_skeleton;
    float m_repeatDelay;
    rt::String* m_animationName;
    bool m_playing;
    float m_countdown;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();
    void OnAnimationEnd(int32_t track, rt::String* animation);

    static void RegisterClass(rt::Image* image);
};

struct AnimationTimeKeeper : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Animation* m_animation;
    float m_playTime;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();

    static void RegisterClass(rt::Image* image);
};

// A colour tint: at start its object's renderer gets a material copy of its own (registered with the
// resource indexer, so texture swaps reach it), and every frame the copy's colour property takes the
// tint's colour (an animation may drive it).
struct MaterialColorTint : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultProperty = "_Color";

    rt::String* m_propertyName;
    TorvoEngine::Color m_color;
    TorvoEngine::Material* m_material;

    void Ctor();
    void Start();
    void OnDestroy();
    void Update();

    static void RegisterClass(rt::Image* image);
};

void RegisterAnimatedUiClasses(rt::Image* image);

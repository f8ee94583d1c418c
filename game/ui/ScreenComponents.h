// Small components of the screens and their decorations, each independent of the others:
// - VariantSelector shows exactly one of its variant objects (a fixed index or a random one); an index
//   outside the list hides them all.
// - TripleAnimationTrigger plays three child animations on state 0 and runs its callback on state 1.
// - DetachedChildGroup takes its children off while hidden and puts them back when shown.
// - RealtimeAnimation and RealtimeParticles keep a legacy animation or a particle system moving on real
//   frame time while the game's time scale is not 1 (a paused or slowed game still animates them).
#pragma once

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct VariantSelector : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_variants;
    bool m_selectOnStart;
    int32_t m_index;

    void Ctor();
    void Select(int32_t index);
    void SelectFixedOrRandom();
    void Start();
    int32_t get_Index() { return m_index; }

    static void RegisterClass(rt::Image* image);
};

struct TriggerDone : rt::TypedDelegate<void()>
{
};

struct TripleAnimationTrigger : TorvoEngine::MonoBehaviour
{
    // The children whose animations the trigger plays.
    static constexpr const char* kChildA = "AnimA";
    static constexpr const char* kChildB = "AnimB";
    static constexpr const char* kChildC = "AnimC";

    TriggerDone* m_onDone;
    TorvoEngine::Animation* m_animationA;
    TorvoEngine::Animation* m_animationB;
    TorvoEngine::Animation* m_animationC;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    // State 0 plays each animation that exists and is not playing yet; state 1 runs the callback.
    void OnStateChanged(int32_t state);
    void set_OnDone(TriggerDone* done) { m_onDone = done; }

    static void RegisterClass(rt::Image* image);
};

struct DetachedChildGroup : GameBehaviour
{
    rt::List<TorvoEngine::Transform*>* m_children;

    void Ctor() { GameBehaviour::Ctor(); }
    // Hidden: a group at the root of its scene takes its children off (kept in the list) and hides
    // itself from the hierarchy and from saving.
    void OnDisable();
    // Shown: the listed children come back under the group.
    void OnEnable();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};

struct RealtimeAnimation : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Animation* m_animation;
    float m_time;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct RealtimeParticles : TorvoEngine::MonoBehaviour
{
    TorvoEngine::ParticleSystem* m_particles;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update();

    static void RegisterClass(rt::Image* image);
};

void RegisterScreenComponentClasses(rt::Image* image);

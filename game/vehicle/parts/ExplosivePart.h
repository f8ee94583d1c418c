// The explosive: it blows up when the level enters game state 23 or when it is broken off. Every body
// within its radius is pushed away with an impulse that falls off with distance (shared among the
// body's colliders found in the blast), explosion-sensitive objects and parts nearby are told, a sound
// and an effect play, its own joints are torn and it leaves the vehicle. From the vehicle's assembly
// until it explodes it is counted in the vehicle's active counters, and every frame it reports when it
// has left the level's horizontal extent.
#pragma once

#include "game/core/EventManager.h"
#include "game/vehicle/parts/BasePart.h"

struct ExplosivePart : BasePart
{
    float m_explosionForce;
    float m_explosionRadius;
    TorvoEngine::Object* m_explosionEffect;
    TorvoEngine::GameObject* m_visual;
    bool m_mirrorVisual;
    bool m_exploded;

    // The game state in which every explosive explodes.
    static constexpr int32_t kExplodeState = 23;
    // Nearer than this, a body is pushed as if at this distance.
    static constexpr float kMinDistance = 1.0f;
    // Light bodies get a share of the force: below the first mass their mass, below the second their
    // mass over it.
    static constexpr float kLightMass = 0.1f;
    static constexpr float kMediumMass = 0.4f;
    // A driver in the blast (which also knocks it loose) is pushed this much harder.
    static constexpr float kReactiveBoost = 1.15f;
    // The effect plays this far toward the viewer.
    static constexpr float kEffectDepth = 12.0f;
    static constexpr const char* kVisualName = "Visual";

    void Ctor() { BasePart::Ctor(); }

    // --- overrides of the part base ---
    void InitializeComponentBody();
    // Counted, listening for the state, its visual mirrored.
    void OnAssembledBody();
    void SetRotationBody(int32_t rotation);
    // Broken off, it explodes; an impact does nothing.
    void BreakBody() { Explode(); }
    void OnImpactBody() {}

    // --- own operations ---
    void OnGameStateChanged(GameStateChangedEvent event);
    // Blows up once; a kind of its own (the explosive level prop) replaces the explosion.
    void Explode() { rt::Virtual<&ExplosivePart::ExplodeBody>(this); }
    void ExplodeBody();
    static TorvoEngine::GameObject* FindBodyOwner(TorvoEngine::GameObject* object);
    static int32_t CountColliders(TorvoEngine::GameObject* object, int32_t count);
    // Pushes the body owning the collider found in the blast by its share: one over the colliders of
    // its hierarchy, so a body whose colliders all lie in the blast takes the force once. A collider
    // with no body, or a body without a live collider to share over, takes nothing.
    void PushOwnerOf(TorvoEngine::GameObject* colliderObject);
    // Where the blast starts: the own body's pose (the object's position without a body).
    TorvoEngine::Vector3 BlastCentre();
    // Adds one to the explosion count the explosive boxes keep and reports each of their explosion
    // achievements whose threshold the count has passed (a box reports at the threshold itself, a part
    // one explosion later). Nothing without the achievement manager.
    static void CountExplosion();
    void ApplyBlast(TorvoEngine::GameObject* owner, float share);
    // The impulse on a body of the given mass at the given distance for a share of the force.
    static float BlastForce(float force, float share, float distance, float mass);
    void Update();
    void UpdateVisualMirror();
    rt::IEnumerator* CreateExplosionRoutine();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);

private:
    void StopListening();
    // The blast on the owner's body, found once by the caller (the owner's transform is read once too).
    void PushBody(TorvoEngine::Transform* owner, TorvoEngine::Rigidbody* body, float share);
};

// The coroutine that shows the explosion: without an animation under the part the part's object goes
// at once; with one the part's renderer goes off, the animation plays for its clip's length and stops.
struct ExplosionRoutine : rt::Object
{
    ExplosivePart* m_part;
    TorvoEngine::Component* m_animation;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

// A level object that reacts to explosions nearby: it counts them (the reaction is the object's own).
struct ExplosionReactor : GameBehaviour
{
    int32_t m_explosions;

    void OnExplosion() { ++m_explosions; }

    static void RegisterClass(rt::Image* image);
};

void RegisterExplosiveClasses(rt::Image* image);

// Small components of the level scenes: the pose sequence player, which animates a decoration by steps
// (each step switches objects on or off, places those it switches on and waits), the level condition
// check of the level's timer and counts, the empty marker whose presence is what counts, the two
// injectors that hand a scene object's settings to a component found by name at start, and the drift
// field of background objects that drift sideways and wrap around.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

// One object of a step: switched off, or switched on at the local (x, y) keeping its z.
struct PoseSequenceEntry : rt::Object
{
    TorvoEngine::Transform* m_target;
    float m_x;
    float m_y;
    bool m_active;

    static void RegisterClass(rt::Image* image);
};

struct PoseSequenceStep : rt::Object
{
    rt::List<PoseSequenceEntry*>* m_entries;
    float m_wait;

    static void RegisterClass(rt::Image* image);
};

struct PoseSequencePlayer : TorvoEngine::MonoBehaviour
{
    rt::List<PoseSequenceStep*>* m_steps;
    bool m_running;

    void Start() { Play(); }
    void OnEnable() { Play(); }
    void OnDisable() { Stop(); }
    // Starts the sequence unless one runs.
    void Play();
    // The sequence ends after the pass in progress.
    void Stop() { m_running = false; }
    rt::IEnumerator* RunSequence();
    // One step's entries applied: empty targets skipped, the others switched and placed.
    static void ApplyStep(PoseSequenceStep* step);

    static void RegisterClass(rt::Image* image);
};

struct LevelConditionCheck : GameBehaviour
{
    // Kind 0: the timer below the time limit; kind 1: counted / total below 0.25; kind 2: above 0.5; any
    // other kind false. A total of 0 gives no ratio: kinds 1 and 2 are then false.
    static bool Check(int32_t kind, float timer, float limit, int32_t counted, int32_t total);
    // The check on the level controller: its timer against its objective time, its collected count
    // against the number of its scored objects; false without a level controller.
    bool IsMet(int32_t kind);

    static void RegisterClass(rt::Image* image);
};

struct EmptyMarker : TorvoEngine::MonoBehaviour
{
    static void RegisterClass(rt::Image* image);
};

struct GridLayout;
struct EpisodeView;
struct EpisodeRecord;

// At start hands its source object and item list to the grid layout of the object named kTargetName:
// the source (when it is a game object, else none) becomes the grid's preview prefab, the list its
// items. Without such an object or grid nothing is handed.
struct LevelListInjector : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kTargetName = "LevelItemGrid";

    TorvoEngine::Object* m_source;
    rt::List<TorvoEngine::GameObject*>* m_items;

    void Ctor();
    void Start() { Inject(); }
    // The grid it handed the settings to, or null.
    GridLayout* Inject();

    static void RegisterClass(rt::Image* image);
};

// At start hands the level list of its episode record to the episode view of the object named
// kTargetName (its level entries). Without a record, such an object or view nothing is handed.
struct LevelEntriesInjector : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kTargetName = "LevelEpisodeView";

    EpisodeRecord* m_levelData;

    void Ctor();
    void Start() { Inject(); }
    EpisodeView* Inject();

    static void RegisterClass(rt::Image* image);
};

// Moves its object along its right axis at a constant speed and wraps it at the parent's x ± range.
struct DriftingObject : GameBehaviour
{
    float m_speed;
    float m_range;

    void Ctor();
    void Update() { Drift(); }
    void Drift();
    // The wrapped x of a drift that reached x: beyond parent + range (in the direction of the speed's sign
    // s) it goes to -range x s, before parent - range to range x s. A speed of 0 has sign 0.
    static float WrapX(float x, float speed, float parentX, float range);

    static void RegisterClass(rt::Image* image);
};

// Fills a box in front of itself with copies of its prefabs, each drifting sideways, and scrolls as one
// custom parallax layer.
struct DriftFieldSpawner : GameBehaviour
{
    rt::List<TorvoEngine::Transform*>* m_prefabs;
    int32_t m_count;
    float m_speed;
    float m_halfWidth;
    float m_depth;
    float m_halfHeight;
    bool m_parallax;
    rt::List<TorvoEngine::Transform*>* m_spawned;

    void Ctor();
    void Start();
    void SpawnOne();

    static void RegisterClass(rt::Image* image);
};

// A placeholder component with two empty methods.
struct EmptyBehaviour : TorvoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    static void RegisterClass(rt::Image* image);
};

void RegisterLevelDecorationClasses(rt::Image* image);

// Small components of the level scenes: the pose sequence player, which animates a decoration by steps
// (each step switches objects on or off, places those it switches on and waits), the level condition
// check of the level's timer and counts, and the empty marker whose presence is what counts.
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

void RegisterLevelDecorationClasses(rt::Image* image);

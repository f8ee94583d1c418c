// Level objects that the level controller keeps and asks: the marker of objects re-created at every
// retry, the build grid's origin, the level's challenges and its scored objects.
#pragma once

#include "game/core/GameBehaviour.h"

// Marks a level object that the level keeps as a template and re-creates at every retry.
struct ResettableObject : GameBehaviour
{
    static void RegisterClass(rt::Image* image);
};

// Marks where the level's vehicle is built (the build grid's origin).
struct ConstructionSpot : GameBehaviour
{
    static void RegisterClass(rt::Image* image);
};

// A level object that a restart of a theme level puts back where it was: the restart keeps the
// positions of the live flagged objects in one static list, and the level's first set-up after the
// reload moves the flagged objects there in the same order, then forgets the list.
struct KeepPositionObject : GameBehaviour
{
    bool m_keep;

    // The positions kept by the last restart; null when nothing waits to be put back.
    static inline rt::List<TorvoEngine::Vector3>* s_keptPositions = nullptr;

    bool get_Keep() { return m_keep; }
    void set_Keep(bool value) { m_keep = value; }
    // A new list of the positions of every live flagged object, in the order the scene lists them.
    static void KeepPositions();
    // Moves the flagged objects to the kept positions (as many as both have) and drops the list.
    static void RestorePositions();

    static void RegisterClass(rt::Image* image);
};

// A challenge of the level: an optional goal beside reaching the finish, which each kind of challenge
// decides by itself. Every awake challenge is in one list kept in the order of its game object's name;
// its number is its 1-based place in that list, and the progress keys of its state are made with it.
struct LevelChallenge : GameBehaviour
{
    int32_t m_number;
    // Shown by the results screen as the challenge's icon.
    TorvoEngine::Object* m_details;

    // Every awake challenge, in name order (made on first use).
    static inline rt::List<LevelChallenge*>* s_challenges = nullptr;

    // Waking adds the challenge to the list, destruction takes it out; both renumber the list. A
    // destroyed challenge keeps its last number.
    void Awake();
    void OnDestroy();

    int32_t get_Index() { return m_number; }
    void set_Index(int32_t value) { m_number = value; }
    TorvoEngine::Object* get_Details() { return m_details; }

    // Sorts the list by name (ChallengeNameComparer; equal names keep their waking order) and numbers
    // every entry by its place, from 1.
    static void Renumber();
    // The list itself, not a copy.
    static rt::List<LevelChallenge*>* GetAll();

    // The kind of challenge (1: timed); 0 here.
    int32_t GetKind() { return rt::Virtual<&LevelChallenge::GetKindBody>(this); }
    int32_t GetKindBody() { return 0; }
    // A number of the challenge's own; 0 here.
    float GetFloatValue() { return rt::Virtual<&LevelChallenge::GetFloatValueBody>(this); }
    float GetFloatValueBody() { return 0.0f; }
    // Whether the challenge's condition was met in the finished run; each kind answers its own.
    bool IsCompleted() { return rt::Virtual<&LevelChallenge::IsCompletedBody>(this); }
    bool IsCompletedBody() { return false; }

    static void StaticCtor();
    static void RegisterClass(rt::Image* image);
};

// The order of the challenge list: the culture-aware comparison of the two challenges' game-object
// names (a missing object counts as no name, which sorts first).
struct ChallengeNameComparer : rt::Object
{
    static int32_t Compare(LevelChallenge* a, LevelChallenge* b);
    static void RegisterClass(rt::Image* image);
};

// A challenge met while the running vehicle has lost none of its parts: the vehicle's parts-detached
// flag, raised by its detach clean-up and cleared when it is assembled for a run, is still clear.
struct ContraptionStateChallenge : LevelChallenge
{
    void Ctor();
    int32_t GetKindBody() { return 2; }
    // False without a level controller or before a run (no running vehicle).
    bool IsMet();
    bool IsCompletedBody() { return IsMet(); }
    static void RegisterClass(rt::Image* image);
};

// A timed challenge (kind 1) with a time of its own, to which the level adds the time it grants.
struct TimedChallenge : LevelChallenge
{
    float m_time;
    int32_t GetKindBody() { return 1; }
    static void RegisterClass(rt::Image* image);
};

// An object the level scores when it is set up: its score (a query each kind of object may answer in
// its own way; the stored m_score here), the points it is worth, and its scaled score, those points
// times its score.
struct ScoredObject : GameBehaviour
{
    float m_score;
    int32_t m_scoreValue;

    float GetScore() { return rt::Virtual<&ScoredObject::GetScoreBody>(this); }
    float GetScoreBody() { return m_score; }
    int32_t get_ScoreValue() { return m_scoreValue; }
    float get_ScaledScore() { return static_cast<float>(m_scoreValue) * GetScore(); }
    static void RegisterClass(rt::Image* image);
};

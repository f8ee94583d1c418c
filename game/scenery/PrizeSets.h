// The prizes a reward icon shows: an entry (a prefab placed at a local position with a uniform scale), a
// set of entries, a timed set that answers its remaining time, and a holder of one entry.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct PrizeEntry : rt::Object
{
    float m_x;
    float m_y;
    float m_z;
    float m_scale;
    TorvoEngine::GameObject* m_prefab;

    void Ctor() { m_scale = 1.0f; }
    static PrizeEntry* Make(TorvoEngine::Vector3 at, float scale, TorvoEngine::GameObject* prefab);
    static void RegisterClass(rt::Image* image);
};

struct PrizeSet : GameBehaviour
{
    rt::List<PrizeEntry*>* m_entries;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_entries = nullptr;
    }
    static void RegisterClass(rt::Image* image);
};

// A prize set on a timer: the seconds left (virtual; the base set keeps them in a field).
struct TimedPrizeSet : PrizeSet
{
    float m_secondsLeft;

    void Ctor()
    {
        PrizeSet::Ctor();
        m_secondsLeft = 0.0f;
    }
    float GetRemainingSeconds() { return rt::Virtual<&TimedPrizeSet::GetRemainingSecondsBody>(this); }
    float GetRemainingSecondsBody() { return m_secondsLeft; }
    static void RegisterClass(rt::Image* image);
};

struct SinglePrizeHolder : GameBehaviour
{
    PrizeEntry* m_entry;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_entry = nullptr;
    }
    static void RegisterClass(rt::Image* image);
};

void RegisterPrizeSetClasses(rt::Image* image);

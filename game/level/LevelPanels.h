// The two panels the small screen components act on, as far as they act: a panel that closes (stopping
// its running timer widget first) and a panel of counters read from the player's progress.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Behaviour;
}
struct CounterWidget;

struct ClosablePanel : GameBehaviour
{
    // The panel's timer widget, when it has one: closing stops it (switches it off).
    TorvoEngine::Behaviour* m_timer;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_timer = nullptr;
    }
    void Close();
    static void RegisterClass(rt::Image* image);
};

struct CounterPanel : GameBehaviour
{
    static constexpr int32_t kCounterCount = 5;
    // Up to five counters and the local progress key each shows.
    rt::Array<CounterWidget*>* m_counters;
    rt::Array<rt::String*>* m_keys;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_counters = nullptr;
        m_keys = nullptr;
    }
    // Each counter with a key shows that key's stored count (0 when never stored).
    void Refresh();
    static void RegisterClass(rt::Image* image);
};

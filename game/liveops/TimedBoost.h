// The timed boost of the live events, as far as the experience awards read it: the running boost's kind
// and its expiry in real time since start-up (kind 1 doubles experience awards while it runs).
#pragma once

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"

struct TimedBoost : Singleton<TimedBoost>
{
    int32_t m_kind;
    float m_expiry;

    void Ctor() { Singleton<TimedBoost>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    int32_t get_Kind() { return m_kind; }
    // The boost's expiry is still ahead.
    bool get_IsRunning() { return m_expiry > TorvoEngine::Time::get_realtimeSinceStartup(); }
    // Runs a boost of the kind for the seconds from now.
    void Begin(int32_t kind, float seconds)
    {
        m_kind = kind;
        m_expiry = TorvoEngine::Time::get_realtimeSinceStartup() + seconds;
    }

    static void RegisterClass(rt::Image* image)
    {
        using B = TimedBoost;
        rt::ClassOf<Singleton<TimedBoost>>();
        rt::ClassBuilder<B, Singleton<TimedBoost>>(image, game::kGameNamespace, "TimedBoost",
                                                   rt::TypeAttr::Public)
            .TORVO_RT_FIELD(B, m_kind, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(B, m_expiry, rt::FieldAttr::Private)
            .constructor<&B::Ctor>()
            .TORVO_RT_METHOD(B, Awake)
            .TORVO_RT_METHOD(B, get_Kind)
            .TORVO_RT_METHOD(B, get_IsRunning)
            .TORVO_RT_METHOD(B, Begin);
    }
};

// The coin boost of the live events, as far as the results screen reads it: whether a boost that
// doubles the level's coin rewards is running. A scene sets m_active (or Begin starts one for the
// seconds given, in real time since start-up).
#pragma once

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "platform/runtime/ClassBuilder.h"

struct CoinBoost : Singleton<CoinBoost>
{
    bool m_active;
    float m_expiry; // 0: no timed boost

    void Ctor() { Singleton<CoinBoost>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    bool get_IsActive()
    {
        return m_active || (m_expiry > 0.0f && m_expiry > TorvoEngine::Time::get_realtimeSinceStartup());
    }
    void Begin(float seconds) { m_expiry = TorvoEngine::Time::get_realtimeSinceStartup() + seconds; }
    // The running boost of the instance, false without one.
    static bool IsActiveNow() { return IsInstantiated() && get_Instance()->get_IsActive(); }

    static void RegisterClass(rt::Image* image)
    {
        using B = CoinBoost;
        rt::ClassOf<Singleton<CoinBoost>>();
        rt::ClassBuilder<B, Singleton<CoinBoost>>(image, game::kGameNamespace, "CoinBoost",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .TORVO_RT_FIELD(B, m_active, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(B, m_expiry, rt::FieldAttr::Private)
            .constructor<&B::Ctor>()
            .TORVO_RT_METHOD(B, Awake)
            .TORVO_RT_METHOD(B, get_IsActive)
            .TORVO_RT_METHOD(B, Begin);
    }
};

// The HUD's experience display, as far as the results screen uses it: switched off while the results
// build up, armed before experience items fly into it, and the items announced to it (amount and the
// delay after which they arrive). It draws nothing of its own yet.
#pragma once

#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "platform/runtime/ClassBuilder.h"

struct ExperienceDisplay : Singleton<ExperienceDisplay>
{
    bool m_enabled;
    int32_t m_armed;
    int32_t m_incoming; // experience items announced so far
    float m_lastArrival;

    void Ctor()
    {
        Singleton<ExperienceDisplay>::Ctor();
        m_enabled = true;
    }
    void Awake() { SetAsPersistentInstance(); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void Arm() { ++m_armed; }
    void Announce(int32_t amount, float delay)
    {
        m_incoming += amount;
        m_lastArrival = delay;
    }

    static void RegisterClass(rt::Image* image)
    {
        using D = ExperienceDisplay;
        rt::ClassOf<Singleton<ExperienceDisplay>>();
        rt::ClassBuilder<D, Singleton<ExperienceDisplay>>(image, game::kGameNamespace, "ExperienceDisplay",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .field("m_enabled", &D::m_enabled, rt::FieldAttr::Private)
            .field("m_armed", &D::m_armed, rt::FieldAttr::Private)
            .field("m_incoming", &D::m_incoming, rt::FieldAttr::Private)
            .field("m_lastArrival", &D::m_lastArrival, rt::FieldAttr::Private)
            .constructor<&D::Ctor>()
            .method<&D::Awake>("Awake")
            .method<&D::SetEnabled>("SetEnabled")
            .method<&D::Arm>("Arm")
            .method<&D::Announce>("Announce");
    }
};

// The screen settings behaviour: the persistent singleton whose per-frame processing (the screen's
// resolution upkeep) runs while it is enabled; the ad offers switch it off while an ad plays.
#pragma once

#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"

struct ScreenResolutionSettings : Singleton<ScreenResolutionSettings>
{
    void Ctor() { Singleton<ScreenResolutionSettings>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }

    static void RegisterClass(rt::Image* image)
    {
        using S = ScreenResolutionSettings;
        rt::ClassOf<Singleton<S>>();
        rt::ClassBuilder<S, Singleton<S>>(image, game::kGameNamespace, "ScreenResolutionSettings",
                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .constructor<&S::Ctor>()
            .TORVO_RT_METHOD(S, Awake);
    }
};

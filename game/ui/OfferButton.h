// The results screen's offer button, as far as the screen asks it: whether a rewarded offer may show
// after this run (class-wide).
#pragma once

#include "game/core/GameBehaviour.h"

struct OfferButton : GameBehaviour
{
    // Set while something else holds the screen (no offer shows then).
    static inline bool s_blocked = false;

    void Ctor() { GameBehaviour::Ctor(); }
    // An offer shows when the ads service has a rewarded video ready, the level still gives offers,
    // the level's time is not shown, nothing blocks offers and the last offer's cooldown has run out.
    static bool IsOfferAvailable();

    static void RegisterClass(rt::Image* image);
};

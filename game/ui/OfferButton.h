// The results screen's offer button, as far as the screen asks it: whether an offer is available to
// show (class-wide; false until the offers are wired to it).
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

struct OfferButton : GameBehaviour
{
    static inline bool s_offerAvailable = false;

    void Ctor() { GameBehaviour::Ctor(); }
    static bool IsOfferAvailable() { return s_offerAvailable; }

    static void RegisterClass(rt::Image* image)
    {
        rt::ClassBuilder<OfferButton, GameBehaviour>(image, game::kGameNamespace, "OfferButton",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .staticField("s_offerAvailable", &OfferButton::s_offerAvailable, rt::FieldAttr::Private)
            .constructor<&OfferButton::Ctor>()
            .method<&OfferButton::IsOfferAvailable>("IsOfferAvailable",
                                                    rt::MethodAttr::Public | rt::MethodAttr::Static);
    }
};

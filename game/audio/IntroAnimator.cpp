#include "game/audio/IntroAnimator.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void IntroAnimator::RegisterClass(rt::Image* image)
{
    using A = IntroAnimator;
    rt::ClassBuilder<A, GameBehaviour>(image, game::kGameNamespace, "IntroAnimator", rt::TypeAttr::Public)
        .field("m_first", &A::m_first, rt::FieldAttr::Public)
        .field("m_second", &A::m_second, rt::FieldAttr::Public)
        .field("m_stateName", &A::m_stateName, rt::FieldAttr::Private)
        .field("m_stateTime", &A::m_stateTime, rt::FieldAttr::Private)
        .field("m_playCount", &A::m_playCount, rt::FieldAttr::Private)
        .method<&A::SetStateTime>("SetStateTime")
        .method<&A::PlayBoth>("PlayBoth");
}

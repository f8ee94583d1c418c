#include "game/audio/PlayCounter.h"

#include "game/core/GameConstants.h"

void PlayCounter::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<PlayCounter>>();
    rt::ClassBuilder<PlayCounter, Singleton<PlayCounter>>(image, game::kGameNamespace, "PlayCounter",
                                                          rt::TypeAttr::Public)
        .field("m_count", &PlayCounter::m_count, rt::FieldAttr::Public)
        .method<&PlayCounter::get_Count>("get_Count");
}

/*
 * Registers a singleton holding one public integer count and its getter.
 */
#include "game/audio/PlayCounter.h"

#include "game/core/GameConstants.h"

void PlayCounter::RegisterClass(rt::Image* image)
{
    // Requests the base's class before the builder below uses it as parent.
    rt::ClassOf<Singleton<PlayCounter>>();
    rt::ClassBuilder<PlayCounter, Singleton<PlayCounter>>(image, game::kGameNamespace, "PlayCounter",
                                                          rt::TypeAttr::Public)
        .TORVO_RT_FIELD(PlayCounter, m_count, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(PlayCounter, get_Count);
}

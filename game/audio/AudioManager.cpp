#include "game/audio/AudioManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void AudioManager::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<AudioManager>>();
    rt::ClassBuilder<AudioManager, Singleton<AudioManager>>(image, game::kGameNamespace, "AudioManager",
                                                            rt::TypeAttr::Public);
}

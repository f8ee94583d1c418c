/*
 * Registers the featured-part mode and its level mark with the runtime under the game's namespace;
 * the level mark is also registered as serializable, because it sits on level objects, while the
 * mode is not.
 */
#include "game/ui/picker/FeaturedPartMode.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void FeaturedPartMode::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<FeaturedPartMode, DefaultLevelMode>(image, game::kGameNamespace, "FeaturedPartMode",
                                                         rt::TypeAttr::Public)
        .constructor<&FeaturedPartMode::Ctor>();
}

void FeaturedPartLevel::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<FeaturedPartLevel, TorvoEngine::MonoBehaviour>(
        image, game::kGameNamespace, "FeaturedPartLevel", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&FeaturedPartLevel::Ctor>();
}

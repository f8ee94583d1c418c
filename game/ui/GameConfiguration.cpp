#include "game/ui/GameConfiguration.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

int32_t GameConfiguration::GetThreshold(rt::String* name)
{
    int32_t value = -1;
    if (s_thresholds == nullptr || name == nullptr || !s_thresholds->TryGetValue(name, &value))
        return -1;
    return value;
}

void GameConfiguration::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GameConfiguration>(image, game::kGameNamespace, "GameConfiguration", rt::TypeAttr::Public)
        .staticField("s_thresholds", &GameConfiguration::s_thresholds, rt::FieldAttr::Private)
        .method<&GameConfiguration::GetThreshold>("GetThreshold", rt::MethodAttr::Public | rt::MethodAttr::Static);
}

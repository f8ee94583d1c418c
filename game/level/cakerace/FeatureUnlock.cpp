/*
 * Looks up a feature's opening level in the game configuration and registers that lookup with the
 * runtime.
 */
#include "game/level/cakerace/FeatureUnlock.h"

#include "game/core/GameConstants.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"

int32_t FeatureUnlock::GetRequiredLevel(rt::String* featureKey)
{
    rt::String* section = rt::StringNew(kUnlockSection);
    // The null test runs first, so a null key never reaches the lookup; an entry of "3" returns 3.
    if (featureKey == nullptr || !GameConfiguration::HasValue(section, featureKey))
        return -1;
    return GameConfiguration::GetValue<int32_t>(section, featureKey);
}

void FeatureUnlock::RegisterClass(rt::Image* image)
{
    using F = FeatureUnlock;
    rt::ClassBuilder<F>(image, game::kGameNamespace, "FeatureUnlock", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(F, GetRequiredLevel, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

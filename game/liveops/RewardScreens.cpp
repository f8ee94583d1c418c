#include "game/liveops/RewardScreens.h"

#include "game/audio/LevelProgress.h"
#include "game/liveops/LootWheelPresentation.h"
#include "game/liveops/SkeletonAnimation.h"

void RegisterRewardScreens(rt::Image* image)
{
    SkeletonAnimation::RegisterClass(image);
    LevelProgress::RegisterClass(image);
    RegisterLootWheelClasses(image);
}

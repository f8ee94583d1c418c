/*
 * Registers the classes of the reward screens with the runtime through one call, so that start-up
 * code needs a single entry point.
 */
#include "game/liveops/RewardScreens.h"

#include "game/audio/LevelProgress.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/DessertManager.h"
#include "game/vehicle/parts/CharacterExpressions.h"
#include "game/liveops/LootWheelPresentation.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardBoxPrefabs.h"
#include "game/liveops/RewardBoxReveal.h"
#include "game/liveops/RewardBoxSlots.h"
#include "game/liveops/SkeletonAnimation.h"

// Each class describes its own fields and methods; this only passes the image on. A class added to
// these screens needs its own call here, as nothing is discovered automatically.
void RegisterRewardScreens(rt::Image* image)
{
    SkeletonAnimation::RegisterClass(image);
    LevelProgress::RegisterClass(image);
    RegisterLootWheelClasses(image);
    RewardBoxItem::RegisterClass(image);
    RewardBoxReveal::RegisterClass(image);
    RewardBoxOpener::RegisterClass(image);
    DailyChallengeBox::RegisterClass(image);
    RewardBoxSlotManager::RegisterClass(image);
    CharacterExpressions::RegisterClass(image);
    DessertManager::RegisterClass(image);
    RewardBoxPrefabs::RegisterClass(image);
}

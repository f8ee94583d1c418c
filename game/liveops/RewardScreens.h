// The registration of the reward screens' classes: the skeleton component, the reward boxes' opening
// screen, reveal and items, the box pickup, the loot wheel, the box slots and the dessert screen.
#pragma once

namespace rt
{
struct Image;
}

void RegisterRewardScreens(rt::Image* image);

#pragma once
// The shop pilot (class Demo.ShopPilot, the root of the shop bundle, samples/shop.txt). Once the item
// catalogue is read it gives the player 150 coins and buys through the game's shop: a power-up pack priced
// 100 in the remote catalogue (the balance drops to 50 and the pack's power-ups arrive), the same pack
// again (refused, nothing spent), and a coin pack of the store (refused while no store is ready). Each
// step prints a "ShopPilot:" line.

namespace rt
{
struct Image;
}

void RegisterShopPilot(rt::Image* image);

#pragma once
// The shop pilot (class Demo.ShopPilot, the root of the shop bundle, samples/shop.txt). Once the item
// catalogue is read it gives the player 150 coins and buys through the game's shop: a power-up pack priced
// 100 in the remote catalogue (the balance drops to 50 and the pack's power-ups arrive), the same pack
// again (refused, nothing spent), and a coin pack of the store (refused while no store is ready). Each
// step prints a "ShopPilot:" line.

#include <string>

struct ShopManager;
namespace TorvoEngine
{
struct GameObject;
}

namespace rt
{
struct Image;
}

void RegisterShopPilot(rt::Image* image);

// The coin purchases both shop pilots begin with: 150 coins, the power-up pack of kind 3 bought (its
// price, the balance left and the power-ups that arrived printed after `who`), then the same pack again
// (refused: the balance printed).
void BuyThePowerUpPackTwice(const char* who, ShopManager* shop);

// The item views under a page (or panel), in hierarchy order: "N items: " and each view's product and what
// its price shows (the price text in quotes, or the loading, unavailable or owned marker).
std::string ShopPageStates(TorvoEngine::GameObject* page);
